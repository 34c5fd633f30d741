/*
 * Computes and draws the tool window's content: the strip of magazine pockets, the current tool's
 * sketch with its holder, and the parameter cells. An outline is built as strokes of (radius,
 * height above the tip) in tool units, and is scaled and mirrored into screen points only when
 * drawn. tool_draw_magazine drives the drawing with the rectangles of a ToolWindowLayout and the
 * browsed pocket in g_tool_window, which tool_window_step moves. The tool tables are read afresh
 * on each draw, so no cached outline has to be kept in step with them.
 */
#include "shell/window/tool_window_model.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/number_text.h"
#include "common/colors.h"
#include "common/language.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "display/display_grid.h"
#include "display/panels.h"
#include "display/shade_ramps.h"
#include "nc/nc_state.h"
#include "shell/run/run_controller.h"

ToolWindowState g_tool_window;

namespace {

constexpr QRgb kBlack = 0xff000000u;
constexpr QRgb kGrey = 0xff808080u;
constexpr QRgb kCyan = 0xff00ffffu;
constexpr QRgb kRed = 0xffff0000u;
constexpr QRgb kYellow = 0xffffff00u;
constexpr QRgb kMagenta = 0xffff00ffu;
constexpr QRgb kWhite = 0xffffffffu;

const char* tr(const char* en, const char* ja) {
  return g_english ? en : ja;
}

// Null for an invalid pocket; otherwise a pointer into the live table, to be used at once and not
// stored.
const ToolRecord* tool_of(int pocket) {
  return tool_pocket_valid(pocket) ? &g_tool_tables.tools[pocket] : nullptr;
}
const ToolLengthRecord& length_of(int pocket) {
  // Static because a reference to it is returned; a pocket beyond the table thus reads as a
  // default record and callers need no null test.
  static const ToolLengthRecord none;
  return tool_pocket_valid(pocket) && pocket < (int)g_tool_tables.lengths.size()
             ? g_tool_tables.lengths[pocket]
             : none;
}
const ArborRecord& holder_of(int pocket) {
  static const ArborRecord none;
  return tool_pocket_valid(pocket) && pocket < (int)g_tool_tables.arbors.size() ? g_tool_tables.arbors[pocket]
                                                                                : none;
}

// The smaller limit bounds browsing. It may be below 1, which tool_pocket_wrap turns into pocket
// 0.
int largest_pocket() {
  return std::min(g_tool_tables.max_pocket, g_tool_tables.max_magazine);
}

// Rejects NaN and infinity as well as zero and negatives, so the result can serve as a divisor or
// a scale.
bool finite_positive(double v) {
  return std::isfinite(v) && v > 0;
}

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Drops non-finite points and immediate repeats, so adjoining pieces of an outline may both supply
// their shared point.
void add_point(SketchStroke& s, double r, double z) {
  if (!std::isfinite(r) || !std::isfinite(z)) return;
  if (s.empty() || s.back() != std::pair<double, double>{r, z}) s.emplace_back(r, z);
}

// A convex corner: the arc about (cr, cz) of radius r from the angle `from` to `to` (degrees from straight
// down towards the outside), 10 segments.
void tool_sketch_corner_arc(SketchStroke& s, double cr, double cz, double r, double from, double to) {
  for (int i = 0; i <= 10; ++i) {
    const double a = (from + (to - from) * i / 10.0) * kDeg;
    // Angle 0 gives (cr, cz - r), straight below the centre; 90 gives (cr + r, cz), the outermost
    // point.
    add_point(s, cr + r * std::sin(a), cz - r * std::cos(a));
  }
}

// A concave corner of radius rho ending at (k, top): 0 to 90 degrees in 9-degree steps about (k, top - rho).
void tool_sketch_concave_arc(SketchStroke& s, double k, double top, double rho) {
  for (int i = 0; i <= 10; ++i) {
    const double a = 9.0 * i * kDeg;
    // The arc runs from (k - rho, top - rho) to (k, top).
    add_point(s, k - rho * std::cos(a), top - rho + rho * std::sin(a));
  }
}

// The oval's bottom: the ellipse of half axes e (across) and f (up) about (0, f) from the tip out to radius
// `to` (at most e), 10 segments.
void tool_sketch_bottom_arc(SketchStroke& s, double e, double f, double to) {
  // Written as a negation so that NaN is refused too; e is a divisor below.
  if (!(e > 0)) return;
  // The ellipse parameter at which the radius equals `to`: half of e gives 30 degrees, the whole
  // of e gives 90 and ends the arc at (e, f).
  const double end = std::asin(std::clamp(to / e, 0.0, 1.0));
  for (int i = 0; i <= 10; ++i) {
    const double a = end * i / 10.0;
    add_point(s, e * std::sin(a), f - f * std::cos(a));
  }
}

// The radius tool's full circle about (cr, r) of radius r in 40 segments, starting and ending at the angle
// `from` (degrees from straight down towards the outside).
void tool_sketch_side_arc(SketchStroke& s, double cr, double r, double from) {
  for (int i = 0; i <= 40; ++i) {
    const double a = (from + 360.0 * i / 40.0) * kDeg;
    // From 270 degrees the circle starts at its innermost point (cr - r, r); its lowest point lies
    // at height 0.
    add_point(s, cr + r * std::sin(a), r - r * std::cos(a));
  }
}

// The flute top, the neck by the length type and the shank up to `top`, continuing the last stroke.
void neck_and_shank(SketchStroke& s, const ToolRecord& t, const ToolLengthRecord& len, const ToolProfile& p,
                    double top) {
  const int lt = len.type;
  const bool neck = lt == 2 || lt == 3 || lt == 12 || lt == 13;
  const double rt = p.cutting_radius;
  const double h = t.flute_length;
  if (t.type != kToolRadius) {
    // When the corner ends inside the cutting radius, the side goes on along height = slope *
    // radius + intercept until it reaches that radius.
    if (p.corner_end_radius < rt) add_point(s, rt, p.side_slope * rt + p.side_intercept);
    // With a neck, this point is set no higher than l[1]: a flute of 30 with l[1] = 20 is drawn to
    // 20.
    if (s.empty() || s.back().second < h) add_point(s, rt, neck ? std::min<double>(h, len.l[1]) : h);
  }
  if (neck) {
    // l[5] is a diameter, hence the halving; at 0 the neck is left out and the shank goes straight
    // up.
    const double l1 = len.l[1], l2 = len.l[2], rn = len.l[5] / 2.0;
    if (rn > 0) {
      // The larger height keeps the stroke from turning back down when the flute already reaches
      // above l[1].
      add_point(s, s.back().first, std::max(l1, s.back().second));
      if (lt == 3 || lt == 13) {
        add_point(s, p.neck_step_radius, l1 + l2);
        // The height grows with the change of radius: l1 + l2 = 30, step radius 3, rn = 5 and
        // slope 2 give 34.
        add_point(s, rn, l1 + l2 + (rn - p.neck_step_radius) * p.neck_slope);
      } else {
        add_point(s, rn, l1 + l2);
      }
    }
  }
  // The shank keeps the radius of the last point; a top at or below that point adds nothing.
  if (!s.empty() && top > s.back().second) add_point(s, s.back().first, top);
}

}  // namespace

// Builds the right half; the mirror image is made when drawing. An undefined tool gives no
// strokes, kToolRadius gives the face and then the body, other types one stroke. The body is
// pushed last, which the T-slot step relies on when it takes out.back().
std::vector<SketchStroke> tool_sketch_outline(const ToolRecord& t, const ToolLengthRecord& len, double top) {
  std::vector<SketchStroke> out;
  if (!t.defined) return out;
  const ToolProfile p = tool_profile_of(t, len);
  const double k = t.diameter / 2.0;
  const double rb = p.bottom_radius, cr = p.corner_centre_radius, cz = p.corner_centre_height;
  const double rp = p.corner_radius;
  SketchStroke s;
  switch (t.type) {
    // The inner end is held at the axis when X3 exceeds the bottom radius; a radius of 25 with X3
    // = 8 draws the ring from 17 to 25.
    case kToolVertical:
      // A ring of chip width X3 cuts; the centre does not.
      add_point(s, std::max(rb - t.x3, 0.0), 0);
      add_point(s, rb, 0);
      break;
    case kToolRadius: {
      // The flat centre at height F, then the full circle of the radius R whose inner side it meets.
      const double r = std::fabs(t.corner_r), e = t.e_width, f = t.f_height;
      SketchStroke face;
      add_point(face, 0, f);
      add_point(face, e, f);
      double from = 270.0;  // the circle's innermost point
      if (r < f) {
        // The face edge drops straight to the height of the circle's centre, where the circle
        // begins at 270 degrees.
        add_point(face, e, r);
      } else if (r > 0) {
        // The angle at which the circle's inner side has height f: r = 10 and f = 5 give acos(0.5)
        // = 60, so 300 degrees.
        from = 360.0 - std::acos(std::clamp((r - f) / r, -1.0, 1.0)) / kDeg;
      }
      if (r > 0) tool_sketch_side_arc(face, k - r, r, from);
      out.push_back(face);
      // The body starts at the circle's outermost point; neck_and_shank adds no flute top for this
      // type.
      add_point(s, k, r);
      break;
    }
    case kToolOval: {
      const double e = t.e_width, f = t.f_height;
      // An ellipse wider than the tool is cut off at the bottom radius; otherwise it runs out to
      // its full half width e at height f.
      tool_sketch_bottom_arc(s, e, f, e > k ? rb : e);
      // The start angle solves cr + rp * sin(from) = rb: cr = 6, rp = 4 and rb = 8 give 30
      // degrees.
      if (e > k && rp > 0) {
        // The corner from where it leaves the ellipse up to the side.
        const double from = std::asin(std::clamp((rb - cr) / rp, -1.0, 1.0)) / kDeg;
        tool_sketch_corner_arc(s, cr, cz, rp, from, 90.0);
      } else {
        add_point(s, k, e > k ? p.oval_rim_height : f);
      }
      break;
    }
    default: {
      // Tip: flat, a cone, or a flat tip with a cone.
      add_point(s, 0, 0);
      if (p.tip_radius > 0) add_point(s, p.tip_radius, 0);
      // The cone rises from the edge of the flat tip: tip radius 2, rb = 5 and slope 0.5 give a
      // height of 1.5. Without a tip radius it starts at the axis.
      if (rb > 0) add_point(s, rb, (rb - p.tip_radius) * p.bottom_slope);
      if (t.corner_r < 0) {
        // Here cz is the height of the arc's upper end at radius k, not that of a centre.
        tool_sketch_concave_arc(s, k, cz, rp);
      } else if (rp > 0) {
        // The corner between the bottom angle and the side angle (0 to 90 degrees on a plain corner).
        const double b = t.bottom_angle > 0 ? double(t.bottom_angle) : 0.0;
        const double sa = t.side_angle > 0 ? double(t.side_angle) : 0.0;
        // A bottom angle of 30 and a side angle of 10 give an arc from 30 to 80 degrees, so it
        // meets both lines without a kink.
        tool_sketch_corner_arc(s, cr, cz, rp, b, 90.0 - sa);
      } else if (p.corner_end_radius > rb) {
        // Without a corner radius a straight line leads to the corner's end.
        add_point(s, p.corner_end_radius, cz);
      }
      break;
    }
  }
  neck_and_shank(s, t, len, p, top);
  out.push_back(std::move(s));
  // A T-slot cutter's neck above its disc, when narrower.
  if (t.type == 7 && t.side_value > 0 && t.side_value < t.diameter && out.back().size() > 1) {
    // The points above the flute height are dropped and replaced by a step inwards: diameter 40
    // and side_value 16 give (20, h), (8, h) and then the neck at radius 8.
    SketchStroke& m = out.back();
    const double h = t.flute_length, rn = t.side_value / 2.0;
    SketchStroke cut;
    for (const auto& q : m)
      if (q.second <= h) cut.push_back(q);
    add_point(cut, k, h);
    add_point(cut, rn, h);
    // The neck never ends below the disc, even when top is lower than the flute.
    add_point(cut, rn, std::max(top, h));
    m = std::move(cut);
  }
  return out;
}

namespace {

// The stick-out plus the holder's steps: l[0] = 60 with steps of 30 and 40 gives 130. The clamp
// keeps a bad count inside the array.
double holder_top(const ToolLengthRecord& len, const ArborRecord& a) {
  double z = len.l[0];
  for (int i = 0; i < std::clamp(a.count, 0, kArborMaxSteps); ++i) z += a.length[i];
  return z;
}

QRgb pen_colour(int pocket) {
  const int pen =
      tool_pocket_valid(pocket) && pocket < (int)g_tool_tables.pen.size() ? g_tool_tables.pen[pocket] : 0;
  // A pocket without a pen entry uses pen 0, and the clamp keeps the index within the eight pens.
  return color_to_qrgb(g_display_colors.current.work_pens[std::clamp(pen, 0, 7)]);
}

CanvasPoint sketch_point(const std::pair<double, double>& q, int axis_x, int base_y, double scale, int side) {
  // Limited before the conversion, since a huge product would not fit an int. Radius and axis are
  // rounded apart, so both halves are exact mirror images.
  auto px = [scale](double v) { return static_cast<int>(std::lround(std::clamp(v * scale, -1e6, 1e6))); };
  return {axis_x + side * px(q.first), base_y - px(q.second)};
}

// A polyline through the points, consecutive equal screen points dropped; its last point drawn too.
void draw_points(Canvas& c, std::vector<CanvasPoint>& pts, const CanvasPen& pen) {
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  // A stroke that shrinks to a single screen point is not drawn.
  if (pts.size() < 2) return;
  pts.push_back({pts.back().x + 1, pts.back().y});
  c.polyline(pts.data(), (int)pts.size(), pen);
}

// The strip's two ends (the right ends of the upper and the lower row) rounded off: each outer corner of an
// end cell is cut back to a black quarter arc.
void strip_end_arcs(Canvas& c, const ToolWindowLayout& l) {
  const CanvasPen black{kBlack, PenStyle::kSolid, 1};
  for (const int i : {0, kStripCells - 1}) {
    const CanvasRect& r = l.cell[i];
    // A quarter of the shorter side, held between 2 and 10 pixels: a cell 24 wide and 100 high
    // gets 6.
    const int q = std::clamp(std::min(r.right - r.left, r.bottom - r.top) / 4, 2, 10);
    // Top-right corner (0 to 90 degrees), bottom-right corner (270 to 360 degrees).
    for (const bool top : {true, false}) {
      const int cx = r.right - q, cy = top ? r.top + q : r.bottom - q;
      const CanvasPoint corner{r.right, top ? r.top : r.bottom};
      // The polygon is the cell corner plus seven arc points 15 degrees apart, which covers just
      // the part outside the rounding.
      std::vector<CanvasPoint> wedge{corner};
      for (int k = 0; k <= 6; ++k) {
        const double a = (top ? 0.0 : 270.0) + 15.0 * k;
        wedge.push_back(
            {cx + (int)std::lround(q * std::cos(a * kDeg)), cy - (int)std::lround(q * std::sin(a * kDeg))});
      }
      const int n = (int)wedge.size();
      c.fill_polygons(wedge.data(), &n, 1, kBlack);
      // The box encloses the full circle; the two points passed with it select the quarter.
      const CanvasRect box{cx - q, cy - q, cx + q, cy + q};
      if (top)
        c.arc(box, {r.right, cy}, {cx, r.top}, black);
      else
        c.arc(box, {cx, r.bottom}, {r.right, cy}, black);
    }
  }
}

}  // namespace

void tool_window_state_reset() {
  g_tool_window = ToolWindowState{};
  // Takes the current pocket from the tool tables, so they must be filled before this call; 1 is
  // the lowest start.
  g_tool_window.browsed = std::max(g_tool_tables.cur_pocket, 1);
}

ToolWindowLayout tool_window_layout(int w, int h) {
  ToolWindowLayout l;
  l.sketch = {5, 5, std::max(2 * h / 3 - 5, 5), std::max(h - 5, 5)};
  const int c = w / 11 + 1;
  const int upper_bottom = h / 2 - h / 12;
  const int lower_top = h / 2 + h / 12;
  // Columns are counted from the right edge, column 0 being the rightmost.
  auto column = [&](int k) { return w - 3 - c * (k + 1); };
  // The strip forms a U open to the right: indices rise leftwards along the upper row, pass the
  // centre cell and return rightwards along the lower row. Cell kStripCells - 1 - i therefore lies
  // under cell i.
  for (int i = 0; i < kStripCentre; ++i) {
    const int x = column(i);
    l.cell[i] = {x, 5, x + c - 2, upper_bottom};
    const int xl = column(i);
    l.cell[kStripCells - 1 - i] = {xl, lower_top, xl + c - 2, h - 5};
  }
  const int xb = column(5);
  const int ch = upper_bottom - 5;
  // As high as an upper cell and centred on the window's half height.
  l.cell[kStripCentre] = {xb, h / 2 - ch / 2, xb + c - 2, h / 2 - ch / 2 + ch};
  // The two buttons sit in the gap between the rows, under columns 4 and 3.
  l.backward = {column(4) + 4, upper_bottom + 3, column(4) + c - 2 - 4, lower_top - 2};
  l.forward = {column(3) + 4, upper_bottom + 3, column(3) + c - 2 - 4, lower_top - 2};
  l.number_width = 22;
  return l;
}

CanvasPoint tool_window_position(const CanvasRect& owner, int w, int h, const CanvasRect& available) {
  // Pulls the window back inside the far edge: v = 900, size 300 and hi = 1080 give 780. The lower
  // bound wins when the window is larger than the area.
  auto fit = [](int v, int size, int lo, int hi) { return std::max(std::min(v, hi - size), lo); };
  return {fit(owner.left, w, available.left, available.right),
          fit(owner.bottom, h, available.top, available.bottom)};
}

// Maps any number into 1..largest, and to 0 when there are no pockets. With 20 pockets, 21 becomes
// 1 and 0 becomes 20.
int tool_pocket_wrap(int p, int largest) {
  if (largest < 1) return 0;
  int m = (p - 1) % largest;
  // The remainder of a negative number is negative in C++, so it is shifted up.
  if (m < 0) m += largest;
  return m + 1;
}

void tool_strip_pockets(int browsed, int largest, int out[kStripCells]) {
  // The browsed pocket lands in the centre cell. With fewer pockets than cells, a pocket appears
  // more than once.
  for (int i = 0; i < kStripCells; ++i) out[i] = tool_pocket_wrap(browsed + i - kStripCentre, largest);
}

std::string tool_type_name(const ToolRecord& t) {
  if (!t.defined) return tr("No Tool", "工具無し");
  // A name from the tool record takes precedence over the type's name.
  if (!t.name.empty()) return panel_cell_text(t.name);
  switch (t.type) {
    case kToolBall:
      return tr("Ball End mill", "ボールエンドミル");
    case kToolFlat:
      return tr("Flat End mill", "フラットエンドミル");
    case kToolBull:
      return tr("Bull End mill", "ブルエンドミル");
    case kToolTaperBall:
      return tr("Taper Ball End mill", "テーパーボールエンドミル");
    case kToolVertical:
      return tr("Vertical Mill", "バーティカルミル");
    case kToolOval:
      // The same comparison as in tool_sketch_outline: an ellipse wider than the tool's radius is
      // cut off by a corner.
      return t.diameter / 2.0 >= t.e_width ? tr("Oval Mill", "オーバルミル")
                                           : tr("Oval-R Mill", "複合楕円ミル");
    case 7:
      return tr("T-Throw", "Tスロー");
    case kToolRadius:
      return tr("Radius Mill", "ラジアスミル");
    case kToolScriber:
      return tr("Kegaki Tool", "ケガキ工具");
    default:
      return tr("Other Tool", "その他の工具");
  }
}

std::string tool_param_label(int index) {
  if (index >= 0 && index < kToolParamLabelCount) return g_tool_param_labels[index];
  // The T-slot cutter's rows beyond the message file's table.
  static const char* const kTSlot[] = {"T-R", "T-E", "T-H", "T-X3"};
  if (index >= 20 && index <= 23) return kTSlot[index - 20];
  return "";
}

std::string tool_window_title(int pocket) {
  const ToolRecord* t = tool_of(pocket);
  std::string s = t ? tool_type_name(*t) : tr("No Tool", "工具無し");
  s += holder_of(pocket).defined ? tr("(Arbor Exists)", "(保持具定義有り)")
                                 : tr("(None Arbor)", "(保持具定義無し)");
  // A temporary tool gets no file path in the title.
  if (!g_current_tool.temp_tool) s += " in " + panel_cell_text(g_tool_tables.ttl_path);
  s += g_english ? text_printf(" Move Pitch=%2.2f", g_settings.move_pitch_mm)
                 : text_printf(" 移動ピッチ=%2.2f", g_settings.move_pitch_mm);
  return s;
}

void tool_window_step(int direction) {
  ToolWindowState& s = g_tool_window;
  // Any direction that is not negative steps forward, 0 included.
  s.browsed = tool_pocket_wrap(s.browsed + (direction < 0 ? -1 : 1), largest_pocket());
  // During a run only the strip moves; the NC state's tool number stays as it is.
  if (!run_active() && s.browsed > 0) g_nc_state.tool = s.browsed;
}

int tool_window_first_direction() {
  const int b = g_tool_window.browsed;
  if (b <= 1) return 0;
  // The shorter way round to pocket 1: with 20 pockets, 15 goes forward past the end, while 5 and
  // the exact middle 10 go backward.
  return largest_pocket() - b < b ? 1 : -1;
}

void tool_draw_info(Canvas& c, const CanvasRect& area, int pocket) {
  c.fill_rect(area, kBlack);
  const ToolRecord* tp = tool_of(pocket);
  if (!tp || !tp->defined) return;
  const ToolRecord& t = *tp;
  const ToolLengthRecord& len = length_of(pocket);
  const ArborRecord& a = holder_of(pocket);
  // Starts one row above the first cell, because row() moves down 15 pixels before it draws.
  CanvasRect cell{area.left + 5, area.top + 5 - 15, area.left + 85, area.top + 5};
  int rows = 0;
  auto row = [&](int label, double value) {
    cell.top += 15;
    cell.bottom += 15;
    ++rows;
    c.status_cell(cell, tool_param_label(label) + text_printf("=%6.2f", value), CellBorder::kSunken);
  };
  if (t.type != kToolTaperBall) row(0, t.diameter);
  switch (t.type) {
    case kToolBall:
    case kToolFlat:
    case kToolScriber:
      break;
    case kToolBull:
    case kToolRadius:
      row(1, t.corner_r);
      break;
    case kToolTaperBall:
      row(8, t.corner_r);
      row(5, t.side_angle);
      if (t.side_value != 0) row(18, t.side_value);
      break;
    case kToolVertical:
      row(9, t.x3);
      break;
    case kToolOval:
      row(13, t.f_height);
      row(14, t.e_width);
      if (t.e_width > t.diameter / 2) row(1, t.corner_r);
      break;
    case 7:
      if (t.side_value != 0 && t.side_value != t.diameter) row(18, t.side_value);
      row(20, t.corner_r);
      row(21, t.e_width);
      row(22, t.flute_length);
      row(23, t.x3);
      break;
    default:
      if (t.corner_r != 0) {
        row(1, t.corner_r);
        if (t.corner_r < 0 && t.f_height > 0) row(3, t.f_height);
      }
      if (t.bottom_angle > 0) row(4, t.bottom_angle);
      if (t.side_angle > 0) {
        row(5, t.side_angle);
        if (t.side_value != 0) row(18, t.side_value);
      }
      break;
  }
  if (t.type == kToolRadius)
    row(17, t.f_height);
  else if (t.type != 7)
    row(6, t.flute_length);
  const int height = area.bottom - area.top;
  // An optional row needs both few enough rows so far and height for one more. A limit of 80
  // allows it after at most five rows (75 pixels), a limit of 65 after at most four.
  auto room = [&](int limit) { return rows * 15 <= limit && (rows + 1) * 15 + 5 <= height; };
  if (len.type > 1) {
    if (room(80)) row(10, len.l[1]);
    if (room(65)) row(11, len.l[2]);
    if (len.type == 3) {
      if (room(35)) row(15, len.l[3]);
      if (room(20)) row(16, len.l[4]);
    }
    if (room(50)) row(12, len.l[5]);
  }
  if (len.type > 0 && room(95)) row(7, len.l[0]);
  if (a.defined) {
    CanvasRect h{area.left + 90, area.top + 5 - 15, area.left + 170, area.top + 5};
    // At most four holder steps are listed, each as a diameter row and a length row; after the
    // first, a step without a positive diameter ends the list.
    for (int i = 0; i < std::min(a.count, 4); ++i) {
      if (i > 0 && !(a.diameter[i] > 0)) break;
      for (int k = 0; k < 2; ++k) {
        h.top += 15;
        h.bottom += 15;
        const double v = k == 0 ? a.diameter[i] : a.length[i];
        c.status_cell(h, text_printf("%c%d=%6.2f", k == 0 ? 'D' : 'H', i + 1, v), CellBorder::kSunken);
      }
    }
  }
}

void tool_sketch_polyline_right(Canvas& c, const SketchStroke& stroke, int axis_x, int base_y, double scale,
                                const CanvasPen& pen) {
  std::vector<CanvasPoint> pts;
  for (const auto& q : stroke) pts.push_back(sketch_point(q, axis_x, base_y, scale, 1));
  draw_points(c, pts, pen);
}

void tool_sketch_polyline_left(Canvas& c, const SketchStroke& stroke, int axis_x, int base_y, double scale,
                               const CanvasPen& pen) {
  std::vector<CanvasPoint> pts;
  // The mirrored half is walked backwards, so the extra end pixel of draw_points falls at the
  // stroke's first point.
  for (auto it = stroke.rbegin(); it != stroke.rend(); ++it)
    pts.push_back(sketch_point(*it, axis_x, base_y, scale, -1));
  draw_points(c, pts, pen);
}

void tool_draw_sketch(Canvas& c, const CanvasRect& r, int pocket, int fit_mode) {
  const ToolRecord* tp = tool_of(pocket);
  if (!tp || !tp->defined) return;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w < 10 || h < 10) return;
  const ToolRecord& t = *tp;
  const ToolLengthRecord& len = length_of(pocket);
  const ArborRecord& a = holder_of(pocket);
  const ToolProfile prof = tool_profile_of(t, len);
  double o = 2 * std::max(prof.cutting_radius, prof.neck_radius);
  double p_height;
  // Mode 0 fits tool and holder, mode 1 the stick-out, and higher modes only a height equal to the
  // width. Without a holder, mode 0 falls back to mode 1.
  if (fit_mode == 0 && len.type > 0 && a.defined) {
    p_height = holder_top(len, a);
    // Kind 2 has one diameter more than it has steps, the upper end of the last taper: two steps
    // use index 2.
    const int last = std::clamp(a.count - 1 + (a.kind == 2 ? 1 : 0), 0, kArborMaxSteps);
    o = std::max<double>(o, a.diameter[last]);
  } else if (fit_mode <= 1 && len.type > 0) {
    p_height = std::max<double>(len.l[0], o);
  } else if (fit_mode <= 1) {
    // Without length data the picture is three widths high.
    p_height = 3 * o;
  } else {
    p_height = o;
  }
  if (!finite_positive(o) || !finite_positive(p_height)) return;
  // The smaller ratio keeps the proportions and leaves 5 pixels on each side: 200 pixels for a
  // height of 100 and 100 for a width of 20 give min(2, 5) = 2.
  const double scale = std::min((h - 10) / p_height, (w - 10) / o);
  if (!finite_positive(scale)) return;
  // The shank runs up to the holder, the stick-out, or out of the picture.
  const double top = len.type > 0 ? double(len.l[0]) : p_height + o;
  const auto outline = tool_sketch_outline(t, len, top);
  const int cx = r.left + w / 2;
  const int base = r.bottom - 5;
  auto px = [&](double rr) { return static_cast<int>(std::lround(std::clamp(rr * scale, -1e6, 1e6))); };
  // Needed because the shank, and in the closer fits the holder too, can extend beyond the
  // rectangle.
  c.set_clip(r);
  // The holder, filled grey.
  if (a.defined && len.type > 0) {
    double z = len.l[0];
    std::vector<CanvasPoint> poly;
    std::vector<int> counts;
    for (int i = 0; i < std::clamp(a.count, 0, kArborMaxSteps); ++i) {
      const double d0 = a.diameter[i] / 2.0;
      // A tapered step ends at the next entry's diameter, so the diameter array must hold one
      // entry more than the steps.
      const double d1 = a.kind == 2 && a.taper[i] ? a.diameter[i + 1] / 2.0 : d0;
      const double z1 = z + a.length[i];
      if (d0 > 0 || d1 > 0) {
        poly.push_back({cx - px(d0), base - px(z)});
        poly.push_back({cx + px(d0), base - px(z)});
        poly.push_back({cx + px(d1), base - px(z1)});
        poly.push_back({cx - px(d1), base - px(z1)});
        counts.push_back(4);
      }
      // Advanced for undrawn steps as well, so the later ones keep their height.
      z = z1;
    }
    if (!counts.empty()) c.fill_polygons(poly.data(), counts.data(), (int)counts.size(), 0xffa0a0a0u);
  }
  // The cutter, both halves.
  const CanvasPen white{kWhite, PenStyle::kSolid, 1};
  for (const SketchStroke& stroke : outline) {
    tool_sketch_polyline_right(c, stroke, cx, base, scale, white);
    tool_sketch_polyline_left(c, stroke, cx, base, scale, white);
  }
  // The SHIFT point.
  const float shift = tool_pocket_valid(pocket) && pocket < (int)g_tool_tables.shift.size()
                          ? g_tool_tables.shift[pocket]
                          : 0.0f;
  const CanvasPen cross{pen_colour(pocket), PenStyle::kSolid, 1};
  const int sy = base - px(shift);
  c.line({cx - 4, sy}, {cx + 5, sy}, cross);
  c.line({cx, sy - 4}, {cx, sy + 5}, cross);
  c.clear_clip();
  // A taper ball mill is labelled by its corner_r, as tool_draw_info shows no diameter for it
  // either.
  c.text(cx - 14, r.top + 2, text_printf("%5.2f", t.type == kToolTaperBall ? t.corner_r : t.diameter),
         kYellow);
  if (a.defined && len.type > 0)
    c.text(cx - 14, r.top + 16, text_printf("%5.2f", holder_top(len, a)), kMagenta);
}

// Mode 1 draws only the sketch and the parameters, mode 3 these and the strip, other modes only
// the strip.
void tool_draw_magazine(Canvas& c, const ToolWindowLayout& l, int mode) {
  if (g_render_options.no_display) return;
  const int current = g_current_tool.pocket;
  if (mode == 1 || mode == 3) {
    c.fill_rect(l.sketch, kBlack);
    tool_draw_sketch(c, l.sketch, current, g_tool_window.sketch_mode);
    // The parameters use the space between the sketch and the centre cell; in a narrow window it
    // may be empty and they are skipped.
    const CanvasRect info{l.sketch.right + 5, l.sketch.top, l.cell[kStripCentre].left - 5, l.sketch.bottom};
    if (!info.empty()) tool_draw_info(c, info, current);
  }
  if (mode == 1) return;
  // With a temporary tool in use the pockets are not shown; each cell carries the same mark
  // instead.
  if (g_current_tool.temp_tool) {
    for (const CanvasRect& r : l.cell) {
      c.fill_rect(r, kGrey);
      c.text(r.left + 4, r.top + 4, "TMP", kRed);
    }
    strip_end_arcs(c, l);
    return;
  }
  int pockets[kStripCells];
  tool_strip_pockets(g_tool_window.browsed, largest_pocket(), pockets);
  for (int i = 0; i < kStripCells; ++i) {
    const CanvasRect& r = l.cell[i];
    // Cleared before the pocket test, so a cell without a pocket does not keep its old picture.
    c.fill_rect(r, kBlack);
    const int p = pockets[i];
    if (p <= 0) continue;
    const ToolRecord* t = tool_of(p);
    const bool defined = t && t->defined;
    // The pocket in use is greyed instead of sketched.
    if (defined && p == current)
      c.fill_rect(r, kGrey);
    else if (defined)
      tool_draw_sketch(c, r, p, 0);
    c.text(r.right - l.number_width, r.bottom - 16, text_printf("%02d", p), kCyan);
    const int label_y = r.top + 15;
    if (p == current) c.text(r.left + 3, label_y, tr("Used", "使用中"), kRed);
    // Placed 10 pixels lower because the centre cell can carry both labels.
    if (i == kStripCentre) c.text(r.left + 3, label_y + 10, tr("Ready", "待機中"), kRed);
  }
  // Comes last, since filling the end cells would cover the rounded corners.
  strip_end_arcs(c, l);
}
