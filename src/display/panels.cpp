/*
 * Turns the NC state, the measuring results and the workpiece extents into text and paints it into
 * the rectangles of g_panel_layout. panel_draw lays the background down first, puts the cells on
 * it and ends with the status line; the smaller functions can repaint their own group of cells in
 * between. Nothing is kept from one call to the next, so a cell shows what the globals held when
 * it was last painted. The status line does more than paint: it moves the border between its two
 * cells in the shared layout and writes to the NC input state.
 */
#include "display/panels.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <QFontMetrics>
#include <QGuiApplication>

#include "common/number_text.h"
#include "common/controller_def.h"
#include "common/language.h"
#include "display/display_grid.h"
#include "nc/nc_state.h"
#include "workpiece/work_grid.h"

PanelState g_panel_state;

namespace {

const char* tr(const char* en, const char* ja) {
  return g_english ? en : ja;
}

bool drawing(Canvas&) {
  return g_render_options.no_display == 0;
}

const CanvasRect& cell(int id) {
  return g_panel_layout.cell[id];
}

// Cells with an empty rectangle are skipped, so callers may loop over ids without checking them.
// The sunken border is the default for value cells; buttons pass the raised one.
void put(Canvas& c, int id, std::string_view text, CellBorder border = CellBorder::kSunken) {
  if (!cell(id).empty()) c.status_cell(cell(id), text, border);
}

// "\t" + letter + suffix.
std::string axis_label(int axis, const char* suffix) {
  std::string s = "\t";
  s += g_controller.char_letter[axis];
  s += suffix;
  return s;
}

// Font metrics need a running Qt GUI application. Without one the width is estimated at 7 pixels a
// byte, so a three-byte Japanese character counts as 21.
int text_width(std::string_view text) {
  if (!QGuiApplication::instance()) return static_cast<int>(text.size()) * 7;
  return QFontMetrics(g_panel_state.font).horizontalAdvance(QString::fromUtf8(text.data(), text.size()));
}

// The block's subprogram name while one runs, else empty.
const std::string* subprogram_name() {
  const NcLineInput& in = g_nc_state.in;
  // Levels 1 to 4 give a pointer into g_nc_state, not a copy, so use it before the NC state
  // changes. Level 0, or 5 and above, gives null, which the status line takes as "show the line
  // number instead".
  return in.level > 0 && in.level < 5 ? &in.levels[in.level].name : nullptr;
}

long running_line() {
  const NcLineInput& in = g_nc_state.in;
  const PreReadBuffer& p = in.preread;
  // While blocks are read ahead, the line being run is the one at the buffer's cursor. The range
  // check falls back to display_line when the cursor is outside the list.
  if (p.active && p.cursor >= 0 && p.cursor < static_cast<int>(p.line_numbers.size()))
    return p.line_numbers[p.cursor];
  return in.display_line;
}

std::string line_text_without_end() {
  // The line ends must go before panel_cell_text is called, since it would turn them into trailing
  // blanks.
  std::string text = g_nc_state.in.line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return panel_cell_text(text);
}

}  // namespace

void panel_state_reset() {
  // The font is carried across the reset: it comes from outside, and a default PanelState would
  // lose it.
  const QFont font = g_panel_state.font;
  g_panel_state = PanelState{};
  g_panel_state.font = font;
}

std::string panel_cell_text(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7f) ch = ' ';
  }
  // Drop a lead byte whose continuation bytes were cut off.
  size_t i = out.size();
  // Steps back over at most three continuation bytes, the most a UTF-8 character can have, to
  // reach the byte that leads them.
  int cont = 0;
  while (i > 0 && (static_cast<unsigned char>(out[i - 1]) & 0xc0) == 0x80 && cont < 3) {
    --i;
    ++cont;
  }
  if (i > 0) {
    const auto lead = static_cast<unsigned char>(out[i - 1]);
    // The lead byte tells how many continuation bytes must follow. With E3 83 at the end, need is
    // 2 and cont is 1, so both bytes go; with E3 83 87 cont is 2 and the text stays whole. An
    // ASCII byte has need 0 and is kept.
    const int need = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
    if (lead >= 0xc0 && need > cont) out.resize(i - 1);
  }
  return out;
}

std::string panel_value_text(double value) {
  // For 12.3456 the three formats give 12.346, 12.35 and 12.3456, padded on the left to a fixed
  // width so that the digits of successive values line up.
  switch (g_controller.nc_unit) {
    case 1000:
      return text_printf("\t\t%9.3f", value);
    case 100:
      return text_printf("\t\t%8.2f", value);
    default:
      return text_printf("\t\t%10.4f", value);
  }
}

std::string panel_path_element_text(const PathReaderElement& e, double feed, bool hit) {
  static const char* const kRun[] = {"RAPID:", "LINE:", "ARC(CW):", "ARC(CCW):", "OTHER:"};
  static const char* const kHit[] = {"RAPID    ", "LINE     ", "ARC(CW)  ", "ARC(CCW) ", "OTHER    "};
  // A type outside 0 to 3 falls to the last entry, which keeps the index inside both tables.
  const int k = e.type >= 0 && e.type <= 3 ? e.type : 4;
  std::string text = (hit ? kHit : kRun)[k];
  text += text_printf("%9.3f,%9.3f,%9.3f", e.end[0], e.end[1], e.end[2]);
  // Type 0 is the rapid, which has no programmed feed to show.
  if (!hit && k != 0) text += text_printf(" , FEED=%9.3f", feed);
  return text;
}

CanvasRect panel_bounds() {
  const PanelLayout& p = g_panel_layout;
  // The minimums matter before the client size is known: the background's bottom is then 0, and
  // the height still comes out as 15.
  return CanvasRect{0, 0, std::max(p.cell[kCellStatusValue].right, kPanelWidth),
                    std::max(p.background.bottom, kStatusHeight)};
}

void panel_draw_status_line(Canvas& c) {
  if (!drawing(c)) return;
  PanelState& s = g_panel_state;
  CanvasRect& label = g_panel_layout.cell[kCellStatusLabel];
  CanvasRect& value = g_panel_layout.cell[kCellStatusValue];
  NcLineInput& in = g_nc_state.in;
  std::string label_text;
  std::string value_text;
  // Back to the normal width on every draw, or a label widened for an earlier subprogram would
  // stay wide in the other modes.
  label.right = 220;
  switch (s.status_mode) {
    case kStatusNoProgram:
      label_text = tr("\tNcdata\t", "\tNCﾃﾞｰﾀ\t");
      value_text = tr("- Not Selected -", "- 未選択 -");
      break;
    case kStatusSelected:
      label_text = tr("\tNcdata\t", "\tNCﾃﾞｰﾀ\t");
      value_text = panel_cell_text(in.nc_path);
      // Drawing this mode also sets the displayed line back to 1, so running_line gives 1 until
      // something else sets it or the read-ahead buffer supplies a number.
      in.display_line = 1;
      break;
    case kStatusRunning:
      if (const std::string* name = subprogram_name()) {
        const std::string shown = panel_cell_text(*name);
        label_text = "\t\t" + shown;
        const int w = text_width(shown);
        // The label starts at 140, so w + 150 leaves 10 pixels beside the name. At w = 70 that is
        // exactly the normal 220, hence the threshold; a name 100 pixels wide moves the edge to
        // 250.
        if (w >= 70) label.right = w + 150;
        value_text = text_printf("%8ld:", static_cast<long>(in.levels[in.level].line_counter)) +
                     line_text_without_end();
      } else {
        label_text = text_printf("\t\t%ld:", running_line());
        value_text = line_text_without_end();
      }
      // A path reader's program has no text: its element is shown.
      if (in.path_reader_open)
        value_text = panel_path_element_text(g_nc_state.path_element, g_nc_state.feed, false);
      break;
    case kStatusNotCut:
      value_text = tr("Not Cut", "そこは選択中のNCデータで切削されていません");
      break;
    case kStatusDash:
      value_text = "-";
      break;
    case kStatusSearchHit:
      value_text = panel_cell_text(s.search_text);
      break;
    default:
      break;
  }
  // The value cell starts where the label ends, so a widened label never lies under it.
  value.left = label.right;
  c.status_cell(label, label_text, CellBorder::kSunken);
  // The line number is painted over the empty label, so it must follow the label's status_cell
  // call. It ends 3 pixels left of the label's edge. A search_line of 12 appears as "12: " in red,
  // -12 as the same text in yellow; zero counts as not positive.
  if (s.status_mode == kStatusSearchHit) {
    const bool positive = s.search_line > 0;
    const std::string n = text_printf("%ld: ", positive ? s.search_line : -s.search_line);
    const int x = label.right - 3 - text_width(n);
    c.text(x, label.top + 1, n, positive ? 0xffff0000u : 0xffffff00u);
  }
  // A label reaching the right edge of the window leaves no room for the value, which is then
  // skipped.
  if (!value.empty()) c.status_cell(value, value_text, CellBorder::kSunken);
  if (s.status_mode == kStatusSelected || s.status_mode == kStatusRunning || s.status_mode == kStatusDash)
    in.editor_jump_line = 0;
}

void panel_draw_stop_cells(Canvas& c, int blink_on) {
  if (!drawing(c)) return;
  const int mode = g_nc_state.in.stop_mode;
  // The button of the active stop mode looks pressed in. A mode other than 0, 2, 3 and 4 leaves
  // the four buttons raised.
  auto style = [mode](int sunken_at) {
    return mode == sunken_at ? CellBorder::kSunken : CellBorder::kRaised;
  };
  put(c, kCellStopM01, "\tM01", style(2));
  put(c, kCellStopSingle, tr("\tSingle", "\tｼﾝｸﾞﾙ"), style(3));
  put(c, kCellStopDefine, tr("\tDefine", "\t指定"), style(4));
  put(c, kCellStopNone, tr("\tNone", "\tﾉﾝｽﾄｯﾌﾟ"), style(0));
  const bool paused = g_nc_state.in.run_paused != 0;
  // In a pause, blink_on 1 shows the texts and 0 blanks them, so alternating calls make them
  // flash. A negative value leaves both cells as they are, which keeps a text set by
  // panel_show_go_pane. Outside a pause they are blanked and sunken whatever blink_on is.
  if (paused && blink_on >= 0) {
    put(c, kCellGo, blink_on ? "\tGO" : "", CellBorder::kRaised);
    put(c, kCellEsc, blink_on ? "\tESC" : "", CellBorder::kRaised);
  } else if (!paused) {
    put(c, kCellGo, "\t ", CellBorder::kSunken);
    put(c, kCellEsc, "\t ", CellBorder::kSunken);
  }
}

void panel_show_go_pane(Canvas& c, std::string_view text) {
  if (!drawing(c)) return;
  put(c, kCellGo, text, CellBorder::kRaised);
}

void panel_draw_axis_cells(Canvas& c) {
  if (!drawing(c)) return;
  const char* suffix = g_panel_state.coord_display[0] ? "" : "m";
  for (int a = 0; a < 3; ++a) put(c, kCellAxisLetter + a, axis_label(a, suffix), CellBorder::kSunken);
}

void panel_draw_measure_axis_cells(Canvas& c) {
  if (!drawing(c)) return;
  const PanelState& s = g_panel_state;
  // The "w" needs both work coordinates and an active offset; otherwise the letter carries "m".
  const char* suffix = s.coord_display[1] ? (s.measure.offset_active ? "w" : "m") : "m";
  for (int a = 0; a < 3; ++a) put(c, kCellMeasureLabel + kMeasurePointX + a, axis_label(a, suffix));
}

void panel_show_axes(Canvas& c, int all) {
  if (!drawing(c)) return;
  const NcMotion& m = g_nc_state.motion;
  for (int a = 0; a < 3; ++a) {
    // With all at 0, an axis the current move leaves in place keeps the value painted earlier.
    // After a switch of coordinate display all must be nonzero, or those axes would still show the
    // old system.
    if (!all && m.move_start[a] == m.move_end[a]) continue;
    double v = g_nc_state.control_point[a];
    // The control point is held in work coordinates; adding the work origin gives the machine
    // position. With 10 and an origin of 100 the cell shows 110.
    if (!g_panel_state.coord_display[0]) v += g_nc_state.work_origin[a];
    put(c, kCellAxisValue + a, panel_value_text(v));
  }
}

void panel_show_point(Canvas& c) {
  if (!drawing(c)) return;
  const PanelMeasure& m = g_panel_state.measure;
  put(c, kCellMeasureValue + kMeasureCount, text_printf("\t\t%5ld", m.count));
  for (int a = 0; a < 3; ++a) {
    const int id = kCellMeasureValue + kMeasurePointX + a;
    // Without recorded points there is nothing to show, except in the line search, which supplies
    // a point without counting it.
    if (m.count == 0 && !m.line_search_mode) {
      put(c, id, "\t-");
    } else {
      double v = m.point[a];
      if (!g_panel_state.coord_display[1]) v += g_nc_state.work_origin[a];
      put(c, id, panel_value_text(v));
    }
  }
}

void panel_show_measure(Canvas& c) {
  if (!drawing(c)) return;
  const PanelMeasure& m = g_panel_state.measure;
  for (int r = kMeasureDeltaX; r <= kMeasureRadius3; ++r) {
    const int id = kCellMeasureValue + r;
    if (m.count == 0) {
      put(c, id, "\t-");
    } else if (r < kMeasureDistance) {
      put(c, id, panel_value_text(m.delta[r - kMeasureDeltaX]));
    } else if (r == kMeasureDistance) {
      put(c, id, panel_value_text(m.distance));
    } else {
      const double v = m.radius[r - kMeasureRadiusX];
      // A radius of 10000 or more, of either sign, stands for no real curvature: straight for the
      // three-point radius, flat for R(X) and R(Y). Zero becomes a dash for the three-point radius
      // alone; R(X) and R(Y) print it as a number.
      if (std::fabs(v) >= 10000.0)
        put(c, id, r == kMeasureRadius3 ? "\t*LINE*" : "\t*PLANE*");
      else if (r == kMeasureRadius3 && v == 0)
        put(c, id, "\t-");
      else
        put(c, id, panel_value_text(v));
    }
  }
}

void panel_show_difference(Canvas& c, double gap, double distance, int kind) {
  if (!drawing(c)) return;
  // These two cells belong to panel_show_measure as well, so its next call overwrites the
  // difference.
  const int dz = kCellMeasureValue + kMeasureDeltaX + 2;
  const int dis = kCellMeasureValue + kMeasureDistance;
  if (kind == 1 || kind == 2) {
    const char* t = kind == 1 ? "\t-" : "\tnone";
    put(c, dz, t);
    put(c, dis, t);
    return;
  }
  // Values that round to zero at five decimals are set to plain zero; -0.000004 would otherwise
  // print as -0.00000.
  auto shown = [](double v) { return std::fabs(v) < 0.000005 ? 0.0 : v; };
  put(c, dz, text_printf("\t\t%10.5f", shown(gap)));
  put(c, dis, text_printf("\t\t%10.5f", shown(distance)));
}

void panel_show_work_extents(Canvas& c) {
  if (!drawing(c)) return;
  const WorkGrid& g = g_work_grid;
  for (int a = 0; a < 3; ++a) {
    if (g.work_state == 0) {
      put(c, kCellWorkValue + 1 + a, "\tundefined");
      put(c, kCellWorkValue + 4 + a, "\tundefined");
    } else {
      // Rows 1 to 3 hold the maxima and rows 4 to 6 the minima, the same order as the labels in
      // panel_draw.
      put(c, kCellWorkValue + 1 + a, panel_value_text(g.work_max[a]));
      put(c, kCellWorkValue + 4 + a, panel_value_text(g.work_min[a]));
    }
  }
}

void panel_draw(Canvas& c) {
  if (!drawing(c)) return;
  const PanelLayout& p = g_panel_layout;
  // Must come first, because it fills the whole panel area and would wipe out cells painted before
  // it.
  c.status_cell(p.background, "", CellBorder::kRaised);
  // Title: the controller's name in its own colours.
  const CanvasRect& title = cell(kCellTitle);
  auto rgb = [](const int v[3]) { return qRgb(v[0] & 255, v[1] & 255, v[2] & 255); };
  c.fill_rect(title, rgb(g_controller.name_back_rgb));
  const std::string name = panel_cell_text(g_controller.name);
  // Centres the name; one wider than the cell starts at the left edge instead of running out over
  // it.
  const int tx = title.left + std::max(0, (title.right - title.left - text_width(name)) / 2);
  c.text(tx, title.top + 1, name, rgb(g_controller.name_text_rgb));

  put(c, kCellPointHeader, tr("\tControl Point", "\t制御点座標値"), CellBorder::kRaised);
  for (int i = 0; i < 3; ++i) {
    put(c, kCellJogPlus + i, "\t+", CellBorder::kRaised);
    put(c, kCellJogMinus + i, "\t-", CellBorder::kRaised);
  }
  panel_draw_axis_cells(c);
  panel_show_axes(c, 1);
  put(c, kCellDCode, tr("\tD-Code", "\t径補正値"), CellBorder::kRaised);
  put(c, kCellHCode, tr("\tH-Code", "\t長補正値"), CellBorder::kRaised);
  put(c, kCellWorkOffset, tr("\tWorkpiece", "\tﾜｰｸ座標"), CellBorder::kRaised);
  // Without an offer the cell is left unpainted and the raised background shows through.
  if (g_panel_state.offset_get) put(c, kCellGet, "\tGET", CellBorder::kRaised);
  if (g_panel_state.offset_put) put(c, kCellPut, "\tPUT", CellBorder::kRaised);
  panel_draw_stop_cells(c, 1);
  panel_draw_measure_axis_cells(c);

  put(c, kCellMeasureLabel, tr("\tMeasured Data", "\t計測位置のデータ"), CellBorder::kNone);
  static const char* const kLabels[][2] = {
      {"\tCount", "\t点数"}, {"\tDelta-X", "\tX増分"}, {"\tDelta-Y", "\tY増分"}, {"\tDelta-Z", "\tZ増分"},
      {"\tDis", "\t距離"},   {"\tR(X)", "\tR値(X)"},   {"\tR(Y)", "\tR値(Y)"},   {"\tR(3PT)", "\tR値(3PT)"},
  };
  put(c, kCellMeasureLabel + kMeasureCount, tr(kLabels[0][0], kLabels[0][1]));
  // Labels 1 to 7 go to rows 5 to 11. Rows 2 to 4 are left out because
  // panel_draw_measure_axis_cells writes the axis letters there.
  for (int i = 1; i < 8; ++i)
    put(c, kCellMeasureLabel + kMeasureDeltaX + i - 1, tr(kLabels[i][0], kLabels[i][1]));
  panel_draw_measure_axis_cells(c);
  panel_show_point(c);
  panel_show_measure(c);

  put(c, kCellWorkLabel, tr("\tWork\t", "\t被切削材\t"), CellBorder::kRaised);
  put(c, kCellWorkValue,
      g_english ? text_printf("\tPitch:%5.3f\t", g_work_grid.pitch)
                : text_printf("\t精度:%5.3f\t", g_work_grid.pitch),
      CellBorder::kRaised);
  static const char* const kWork[][2] = {{"\tMax-X", "\t最大Ｘ値"}, {"\tMax-Y", "\t最大Ｙ値"},
                                         {"\tMax-Z", "\t最大Ｚ値"}, {"\tMin-X", "\t最小Ｘ値"},
                                         {"\tMin-Y", "\t最小Ｙ値"}, {"\tMin-Z", "\t最小Ｚ値"}};
  for (int i = 0; i < 6; ++i) put(c, kCellWorkLabel + 1 + i, tr(kWork[i][0], kWork[i][1]));
  panel_show_work_extents(c);
  panel_draw_status_line(c);
}
