/*
 * Turns the mouse, wheel, key and drop events of the view into view motion, measuring, hand-tool
 * strokes and jogging. ViewInput filters the events and keeps its progress in g_mouse_input: a
 * press picks an activity from the current mode, moves continue it and the release ends it. Four
 * window timers carry on between events, for jog repeat, view spin, light spin and the render
 * after the wheel settles. view_input_install must run first, as it sets g_window and connects the
 * timers, hooks and commands. Drawing is either a full render or the back buffer presented with a
 * figure on top.
 */
#include "shell/window/menu_views.h"
#include "shell/window/view_input.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

#include "common/controller_def.h"
#include "common/settings.h"
#include "display/display_grid.h"
#include "display/hand_tools.h"
#include "display/panel_layout.h"
#include "display/panels.h"
#include "display/path_overlay.h"
#include "display/render.h"
#include "display/stroke_points.h"
#include "display/view_mouse.h"
#include "display/view_pick.h"
#include "display/view_setup.h"
#include "nc/nc_state.h"
#include "platform/os_info.h"
#include "platform/qt/canvas.h"
#include "shell/actions/nc_line_search.h"
#include "shell/actions/nc_selection.h"
#include "shell/plugins/plugin_nc.h"
#include "shell/actions/sounds.h"
#include "shell/actions/work_file_commands.h"
#include "shell/commands/command_dispatch.h"
#include "shell/run/run_controller.h"
#include "shell/window/drop_files.h"
#include "shell/window/main_window.h"
#include "shell/window/panel_buttons.h"
#include "shell/window/panel_refresh.h"
#include "shell/window/ui_notify.h"
#include "shell/window/view_keys.h"
#include "shell/window/drag_figures.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_difference.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

MouseInputState g_mouse_input;
ViewInputHost g_view_input_host;

namespace {

MainWindow* g_window = nullptr;

// The jog repeat: at least 10 ms between ticks.
constexpr int kJogFirstMs = 500;
constexpr int kJogRepeatMs = 10;
// Time without a wheel step before wheel_tick renders the view in full; the longer one applies
// when the boundary box is drawn meanwhile.
constexpr std::int64_t kWheelSettleMs = 200;
constexpr std::int64_t kWheelSettleBoxMs = 500;

std::int64_t now_ms() {
  return g_view_input_host.now_ms ? g_view_input_host.now_ms() : clock_ms();
}

bool have_work() {
  return g_work_grid.work_state != 0 && g_work_grid.z != nullptr;
}

bool box_display() {
  return g_settings.boundary_box != 0;
}

bool move_switch_down() {
  return g_settings.move_switch_down != 0;
}

bool in_view(int x, int y) {
  return x >= kSidePanelWidth && y >= kStatusLineHeight;
}

// The view's right and bottom are taken as exclusive, while QRect::right() is the last column
// inside: edges 200 and 800 give width 600 and right() 799. Clamping to right() and bottom(), as
// the zoom box does, therefore stays within the view.
QRect view_qrect() {
  const ViewState& v = g_view_state;
  return QRect(v.rect_left, v.rect_top, v.rect_right - v.rect_left, v.rect_bottom - v.rect_top);
}

void set_cursor(Qt::CursorShape shape) {
  if (g_window && g_window->view_widget()) g_window->view_widget()->setCursor(QCursor(shape));
}

Qt::CursorShape mode_cursor(int mode) {
  switch (mode) {
    case kModeRotate:
      return Qt::OpenHandCursor;
    case kModeZoom:
      return Qt::SizeVerCursor;
    case kModePan:
      return Qt::SizeAllCursor;
    case kModeLight:
      return Qt::PointingHandCursor;
    case kModeMeasure:
    case kModePickStop:
    case kModePickAny:
    case kModeLineSearch:
      return Qt::CrossCursor;
    default:
      return Qt::ArrowCursor;
  }
}

void sound(const char* name, int how) {
  if (g_settings.sound) sound_play(name, how);
}

void sound_once(const char* name) {
  sound(name, 1);
}

// The view area again from the back buffer, with a figure drawn over it.
void restore_with(const std::function<void(QImage&)>& draw) {
  if (g_window) g_window->present(view_qrect(), draw);
}

// Presents just the rectangle that view_redraw_dirty_rect reports for the back buffer, which is
// cheaper than the whole view during a stroke. An empty rectangle leaves the window alone.
void partial_redraw() {
  if (!g_window) return;
  ImageCanvas back(g_window->back_buffer());
  const CanvasRect r = view_redraw_dirty_rect(back);
  if (!r.empty()) g_window->present(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

// A hand-tool stroke changes the workpiece: never under a paused run, and with an undo copy first.
bool stroke_may_start() {
  if (run_active()) return false;
  // The copy has to precede the first tool point, so the hand tools call this in mouse_press
  // before they touch the grid; on false the press ends without setting a stroke.
  if (g_work_grid.keep_backup) work_undo_save();
  return true;
}

void end_stroke() {
  if (!g_mouse_input.stroke) return;
  // The tool is kept because the end sound depends on it, and that sound starts only after the
  // running one is stopped. Measuring has no end sound. Resetting g_grinder_level keeps this
  // stroke's level out of the next one.
  const int tool = g_mouse_input.stroke;
  stroke_points_break();
  if (g_settings.sound) {
    sound_stop();
    const char* end = tool == kModeWelding   ? "weldoku"
                      : tool == kModeGrinder ? "grindoff"
                      : tool == kModeSander  ? "paperoku"
                      : tool == kModeBrush   ? "kanoku"
                      : tool == kModeSpatula ? "heraoku"
                                             : nullptr;
    if (end) sound_once(end);
  }
  g_mouse_input.stroke = 0;
  g_grinder_level = kGrinderUnset;
}

void show_measure() {
  if (g_view_input_host.show_measure) g_view_input_host.show_measure();
}

void status_line(int mode, const std::string& text) {
  if (g_view_input_host.status_line) g_view_input_host.status_line(mode, text);
}

void measure_click(int mode, int x, int y) {
  const MeasureClick c = view_measure_click(mode, x, y, sound_once);
  if (!c.picked) return;
  show_measure();
  if (g_window && c.recorded) {
    // Cell indices become workpiece coordinates by the pitch, for example index 10 at pitch 0.5
    // gives 5.0. The cross is drawn at the projected surface point, not at the mouse position.
    std::int32_t sx = 0, sy = 0;
    const WorkGrid& g = g_work_grid;
    view_project_int(c.ix * g.pitch, c.iy * g.pitch, g.z[g.index(c.ix, c.iy)], sx, sy);
    restore_with([&](QImage& s) { overlay_cross(s, sx, sy); });
  }
}

// The work-origin note (the control basis note): shown while the right button is held near the work origin.
void close_origin_note() {
  control_basis_note_close();
  g_mouse_input.origin_note_shown = 0;
}

bool show_origin_note(int x, int y) {
  // The distance is the sum of both offsets: 12 and 7 pixels make 19 and show the note, 12 and 8
  // make 20 and do not. False lets mouse_press go on to the popup menu.
  const CanvasPoint o = g_path_overlay.work_origin;
  if (!g_window || !have_work() || std::abs(x - o.x) + std::abs(y - o.y) >= 20) return false;
  const QPoint at = g_window->view_widget()->mapToGlobal(QPoint(x, y));
  // The note may end itself (a click over it, its close button): the next click in the view then counts.
  control_basis_note_show(g_nc_state.work_origin, at.x(), at.y(),
                          [] { g_mouse_input.origin_note_shown = 0; });
  g_mouse_input.origin_note_shown = 1;
  return true;
}

// The search hit blinks on the status line: shown, blank, shown (twice for a main-program line).
void blink_search_hit(int line, const std::string& text) {
  status_line(6, text);
  if (!g_window) return;
  // A positive line blanks at 100 ms, shows at 200, blanks at 300 and shows at 400; a negative one
  // blanks at 200 and shows at 300. The timers have g_window as context, so they die with it, and
  // each holds its own copy of the text.
  const int first = line < 0 ? 200 : 100;
  const int steps = line > 0 ? 4 : 2;
  for (int i = 1; i <= steps; ++i) {
    QTimer::singleShot(first + (i - 1) * 100, g_window, [i, text] {
      if (i % 2 == 1) {
        status_line(5, std::string());
      } else {
        sound("pi", 1);
        status_line(6, text);
      }
    });
  }
}

// The NC line search: the line that last cut the picked point, on the status line and in the editor.
void line_search(int x, int y) {
  set_cursor(Qt::CrossCursor);
  // The basic model is loaded when a search first needs it. basic_z is tested again below, so a
  // search without a model still reports its line and only skips the gap.
  if (!g_work_grid.basic_z && !g_work_file.basic_model_path.empty()) work_load_basic_model();
  const MeasureClick c = view_measure_click(kModeLineSearch, x, y, sound_once);
  if (c.picked) show_measure();
  const NcSelection& sel = g_nc_selection;
  if (sel.selected == 0 || sel.path.empty()) return;
  // Three kinds of result follow: kNoJumpLine shows a dash, 0 shows only the program path, and
  // other values are searched. Negative numbers are searched too, and the editor then gets their
  // absolute value.
  const int line = c.picked ? c.line : kNoJumpLine;
  if (!g_work_grid.line) {
    status_line(1, sel.path);
    return;
  }
  if (line == kNoJumpLine) {
    status_line(4, "-");
    return;
  }
  if (line == 0) {
    status_line(1, sel.path);
    return;
  }
  NcLineHit hit;
  if (sel.reader >= 0) {
    // A path reader's program: the element of the line, by its motion and point.
    PathReaderElement e;
    hit.found = plugin_read_find(sel.path, line, &e);
    hit.text = hit.found ? panel_path_element_text(e, 0, true) : "not found";
  } else {
    hit = nc_line_search(sel.path, nc_subprogram_search_path(), line);
  }
  sound("pi", 1);
  if (hit.found && g_view_input_host.editor_jump) g_view_input_host.editor_jump(std::abs(line), hit.offset);
  blink_search_hit(line, hit.text);
  // The gap to the basic model at the pick, in the Delta-Z and distance cells.
  DiffMeasure d;
  // The difference is measured only with both a basic model and a pick, as c.ix and c.iy mean
  // nothing without one. The panel gets 0 for a measured gap, 1 for no pick and 2 for the other
  // outcomes.
  const int code = g_work_grid.basic_z && c.picked ? diff_measure_memory(c.ix, c.iy, &d) : kDiffNoPick;
  if (g_work_grid.basic_z && g_window) {
    ImageCanvas surface(g_window->surface());
    panel_show_difference(surface, d.gap, d.distance,
                          code == kDiffMeasured ? 0
                          : code == kDiffNoPick ? 1
                                                : 2);
    const CanvasRect b = panel_bounds();
    g_window->show_surface(QRect(b.left, b.top, b.right - b.left, b.bottom - b.top));
  }
  if (code == kDiffMeasured) {
    const WorkGrid& g = g_work_grid;
    const double here[3] = {c.ix * g.pitch, c.iy * g.pitch, g.z[g.index(c.ix, c.iy)]};
    restore_with([&](QImage& s) { overlay_gap(s, here, d); });
  }
}

// Buttons 1 to 6 pair up by axis: odd moves minus, even plus, so 4 is axis 1 plus. The sum is
// formed in control units and rounded half away from zero, which keeps the position on whole
// units: at 1000 units, 12.3456 with increments 1.5 gives 12345.6 + 1, then 12347, then 12.347.
void jog_move(int button, double increments) {
  if (button < 1 || button > 6) return;
  const int axis = (button - 1) / 2;
  const double sign = button % 2 == 0 ? 1.0 : -1.0;
  const double unit = g_controller.nc_unit > 0 ? g_controller.nc_unit : 1000;
  double& v = g_nc_state.control_point[axis];
  const double r = v * unit + sign * std::trunc(increments);
  v = (r < 0 ? -std::floor(-r + 0.5) : std::floor(r + 0.5)) / unit;
  panel_refresh(kPanelAxes);
}

// Builds the numbers jog_move takes apart: the second plus cell gives 4, the second minus cell 3.
// Zero means the cell does not jog.
int jog_button_of_cell(int cell) {
  if (cell >= kCellJogPlus && cell < kCellJogPlus + 3) return 2 * (cell - kCellJogPlus) + 2;
  if (cell >= kCellJogMinus && cell < kCellJogMinus + 3) return 2 * (cell - kCellJogMinus) + 1;
  return 0;
}

// Repeats the jog while the pointer stays on the pressed cell. Leaving the cell sets jog_button to
// -1 but keeps jog_held and the timer, so coming back resumes at the step reached. The pointer
// comes from hover_x and hover_y, as a timer has no event.
void jog_tick() {
  MouseInputState& m = g_mouse_input;
  if (!g_window) return;
  g_window->timer_set(1, kJogRepeatMs);
  const int under = jog_button_of_cell(panel_cell_at(m.hover_x, m.hover_y));
  if (m.jog_button > 0 && under == m.jog_button) {
    // jog_move drops the fraction, so the distance grows at every second tick: steps 1.5, 2.0, 2.5
    // and 3.0 move 1, 2, 2 and 3 units. Growth ends at 1000.
    if (m.jog_step < 1000.0) m.jog_step += 0.5;
    jog_move(m.jog_button, m.jog_step);
  } else if (m.jog_button > 0) {
    m.jog_held = m.jog_button;
    m.jog_button = -1;
  } else if (m.jog_button == -1 && under == m.jog_held) {
    m.jog_button = m.jog_held;
  }
}

void wheel_tick() {
  MouseInputState& m = g_mouse_input;
  const std::int64_t quiet = box_display() ? kWheelSettleBoxMs : kWheelSettleMs;
  const std::int64_t t = now_ms();
  // The timer polls every 100 ms: with the last step at 1000 and 200 ms of quiet, ticks at 1100
  // and 1200 wait and the one at 1300 renders. A clock that went back counts as settled, so it
  // cannot hold the render up.
  if (t - m.last_wheel_ms <= quiet && t >= m.last_wheel_ms) return;
  if (g_window) g_window->timer_kill(4);
  g_view_state.motion &= ~(kViewZoomedIn | kViewZoomedOut | kViewPanned);
  m.wheel_pending = 0;
  m.last_wheel_ms = 0;
  if (box_display() && (m.left_drag || m.light_drag)) return;
  view_input_full_render();
}

void spin_tick() {
  view_spin_tick();
  view_input_full_render();
}

void light_spin_tick() {
  view_light_spin_tick();
  if (g_view_state.motion & (kViewZoomedOut | kViewPanned)) view_project_grid();
  g_view_state.motion &= ~(kViewZoomedOut | kViewPanned);
  g_view_state.redraw_full = 1;
  if (g_window) g_window->repaint_view();
  restore_with([](QImage& s) { overlay_light_indicator(s, 1); });
}

int default_popup(int x, int y) {
  if (!g_window) return 0;
  QMenu menu(g_window);
  struct Item {
    int id;
    const char* en;
    const char* ja;
  };
  static const Item items[] = {
      {kCmdMouseRotate, "Rotate view", "視点回転"},
      {kCmdMouseLight, "Light direction", "光源方向"},
      {kCmdMouseMeasure, "Measure", "計測"},
      {kCmdMouseLineSearch, "NC line search", "NC行検索"},
      {kCmdMouseHeightPickStop, "Height pick (height cut)", "高さ監視(高さ)"},
      {kCmdMouseHeightPickAny, "Height pick (any cut)", "高さ監視(切削)"},
      {kCmdMouseWelding, "Welding", "溶接"},
      {kCmdMouseGrinder, "Grinder", "グラインダ"},
      {kCmdMouseSander, "Sander", "サンダー"},
      {kCmdMouseBrush, "Brush", "ハケ"},
      {kCmdMouseSpatula, "Spatula", "ヘラ"},
  };
  for (const Item& it : items) {
    QAction* a = menu.addAction(QString::fromUtf8(ui_text(it.en, it.ja)));
    a->setData(it.id);
    a->setCheckable(true);
    a->setChecked(g_mouse_input.mode == view_popup_mode(it.id));
  }
  QAction* chosen = menu.exec(g_window->view_widget()->mapToGlobal(QPoint(x, y)));
  return chosen ? chosen->data().toInt() : 0;
}

}  // namespace

void view_input_reset() {
  g_mouse_input = MouseInputState{};
}

void view_input_full_render() {
  if (!g_window || !have_work()) return;
  view_project_grid();
  g_view_state.redraw_full = 1;
  g_window->repaint_view();
}

void view_input_restore() {
  // An empty draw function presents the bare back buffer, which wipes a box or indicator without a
  // render.
  restore_with({});
}

void ui_stop_spin() {
  if (!g_mouse_input.spinning) return;
  g_mouse_input.spinning = 0;
  if (g_window) {
    // The spinning flag does not tell which spin runs, so the timers of both the view and the
    // light are stopped.
    g_window->timer_kill(2);
    g_window->timer_kill(3);
  }
}

int view_popup_mode(int id) {
  switch (id) {
    case kCmdMouseMeasure:
      return kModeMeasure;
    case kCmdMouseWelding:
      return kModeWelding;
    case kCmdMouseGrinder:
      return kModeGrinder;
    case kCmdMouseSander:
      return kModeSander;
    case kCmdMouseLineSearch:
      return kModeLineSearch;
    case kCmdMouseBrush:
      return kModeBrush;
    case kCmdMouseSpatula:
      return kModeSpatula;
    case kCmdMouseHeightPickStop:
      return kModePickStop;
    case kCmdMouseHeightPickAny:
      return kModePickAny;
    case kCmdMouseRotate:
      return kModeRotate;
    case kCmdMouseLight:
      return kModeLight;
    default:
      return 0;
  }
}

void view_input_popup_command(int id, bool ctrl) {
  const int mode = view_popup_mode(id);
  if (mode == 0) return;
  MouseInputState& m = g_mouse_input;
  m.mode = mode;
  // A click still marked to be swallowed would eat the first click of the new mode.
  m.swallow_click = 0;
  set_cursor(mode_cursor(mode));
  if (mode == kModePickStop) g_watch_cell.has_height = 1;
  if (mode == kModePickAny) g_watch_cell.has_height = 0;
  // Modes below 10 begin with an empty point list unless Ctrl keeps the points taken so far.
  if (mode < 10 && !ctrl) {
    g_track_points.count = 0;
    show_measure();
  }
}

ViewInput::ViewInput(MainWindow* window) : QObject(window), window_(window) {}

// Installed on both the window and its view widget, so mouse events are handled only when they
// come from the view, in whose coordinates they are read. Returning true ends an event's delivery.
// A double click counts as a press; otherwise the second of two quick clicks would be lost.
bool ViewInput::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (watched != window_->view_widget()) return false;
      mouse_press(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::MouseMove:
      if (watched != window_->view_widget()) return false;
      mouse_move(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::MouseButtonRelease:
      if (watched != window_->view_widget()) return false;
      mouse_release(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::Wheel:
      if (watched != window_->view_widget()) return false;
      wheel(static_cast<QWheelEvent*>(event));
      return true;
    case QEvent::KeyPress:
      // Taken here whatever the key did, so that it is not handled again by the window it propagates to.
      key_press(static_cast<QKeyEvent*>(event));
      return true;
    case QEvent::KeyRelease:
      key_release(static_cast<QKeyEvent*>(event));
      return false;
    case QEvent::DragEnter: {
      auto* e = static_cast<QDragEnterEvent*>(event);
      if (e->mimeData()->hasUrls()) e->acceptProposedAction();
      return true;
    }
    case QEvent::Drop:
      drop(static_cast<QDropEvent*>(event));
      return true;
    default:
      return false;
  }
}

// The tests run in order of precedence: right button, open origin note, swallowed click, zoom box,
// panel, then the view. A stage that takes the click returns, so moving one changes which activity
// wins.
void ViewInput::mouse_press(QMouseEvent* e) {
  MouseInputState& m = g_mouse_input;
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  m.hover_x = x;
  m.hover_y = y;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  if (e->button() == Qt::RightButton) {
    // A right click while a height pick is held switches between its two kinds. has_height must
    // change with the stroke, as it does when the mode is chosen from the menu.
    if (m.stroke == kModePickStop || m.stroke == kModePickAny) {
      m.stroke = m.stroke == kModePickStop ? kModePickAny : kModePickStop;
      g_watch_cell.has_height = m.stroke == kModePickStop ? 1 : 0;
      return;
    }
    m.right_down = 1;
    // Right pressed during a left drag changes the motion under way. With the move switch on it
    // pans until the right button comes up; without it rotate becomes pan and other motions become
    // rotate.
    if (m.left_drag) {
      if (move_switch_down()) {
        m.mode = kModePan;
      } else {
        m.mode = m.mode == kModeRotate ? kModePan : kModeRotate;
      }
      set_cursor(mode_cursor(m.mode));
      return;
    }
    if (m.light_drag) return;
    if (m.origin_note_shown) close_origin_note();
    if (show_origin_note(x, y)) return;
    if (!in_view(x, y)) return;
    m.stroke = 0;
    m.swallow_click = 1;
    const int id = g_view_input_host.popup_menu ? g_view_input_host.popup_menu(x, y) : default_popup(x, y);
    // The menu runs modally and takes the click that closes it: nothing is left to swallow afterwards.
    m.swallow_click = 0;
    m.right_down = 0;
    if (id) view_input_popup_command(id, ctrl);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  if (m.origin_note_shown) {
    close_origin_note();
    return;
  }
  if (m.swallow_click) {
    m.swallow_click = 0;
    return;
  }
  if (m.zoom_box_active) {
    if (!m.zoom_box_started) {
      m.box_x0 = m.box_x1 = x;
      m.box_y0 = m.box_y1 = y;
      m.zoom_box_started = 1;
    }
    return;
  }
  m.jog_step = 1.0;
  m.jog_button = 0;
  view_mouse_set_pos(x, y);
  if (!in_view(x, y)) {
    const int cell = panel_cell_at(x, y);
    if (cell < 0) return;
    ui_stop_spin();
    if (const int jog = jog_button_of_cell(cell)) {
      m.jog_button = jog;
      m.jog_held = jog;
      // The press itself moves one unit; repeats start only after 500 ms, so a short click is a
      // single step.
      jog_move(jog, 1.0);
      if (g_window) g_window->timer_set(1, kJogFirstMs);
      return;
    }
    if (g_view_input_host.panel_press) g_view_input_host.panel_press(cell, x, y);
    return;
  }
  ui_stop_spin();
  if (!have_work()) return;
  const int mode = m.mode;
  // Modes above 10 except light move the view. Right button with the move switch pans, Ctrl zooms,
  // the switch alone rotates, and with none of these the current mode stays. Ctrl must be held
  // both in the event and in g_key_state.
  if (mode > 10 && mode != kModeLight) {
    if ((e->buttons() & Qt::RightButton) && m.right_down && move_switch_down()) {
      m.mode = kModePan;
    } else if (ctrl && g_key_state.ctrl_held) {
      m.mode = kModeZoom;
    } else if (move_switch_down()) {
      m.mode = kModeRotate;
    }
    set_cursor(mode_cursor(m.mode));
    if (box_display()) restore_with([](QImage& s) { overlay_work_box(s); });
    m.left_drag = 1;
    m.drag_changed = 0;
    return;
  }
  switch (mode) {
    case kModeLight:
      set_cursor(mode_cursor(mode));
      restore_with([](QImage& s) { overlay_light_indicator(s, 2); });
      m.light_drag = 1;
      m.drag_changed = 0;
      break;
    case kModeMeasure:
      set_cursor(Qt::CrossCursor);
      m.stroke = kModeMeasure;
      measure_click(kModeMeasure, x, y);
      break;
    case kModePickStop:
    case kModePickAny:
      set_cursor(Qt::CrossCursor);
      m.stroke = mode;
      measure_click(mode, x, y);
      break;
    case kModeWelding:
      if (!stroke_may_start()) return;
      m.stroke = kModeWelding;
      work_hand_tool_stroke(x, y, g_settings.welding_height_mm, g_settings.welding_width_mm, kHandWelding);
      break;
    case kModeGrinder:
      if (!stroke_may_start()) return;
      m.stroke = kModeGrinder;
      g_grinder_level = kGrinderUnset;
      sound("grinder1", 2);
      // The depth is passed negated, as in the sander's strokes, while welding passes its height
      // as it is; one function serves both directions.
      work_hand_tool_stroke(x, y, -g_settings.grinder_depth_mm, g_settings.grinder_width_mm, kHandGrinder);
      break;
    case kModeSander:
      if (!stroke_may_start()) return;
      m.stroke = kModeSander;
      break;
    case kModeLineSearch:
      line_search(x, y);
      break;
    case kModeBrush:
      if (!stroke_may_start()) return;
      m.stroke = kModeBrush;
      paint_stroke_point(x, y, g_settings.brush_width_mm, kModeBrush, true);
      break;
    case kModeSpatula:
      if (!stroke_may_start()) return;
      paint_stroke_point(x, y, g_settings.hera_width_mm, kModeSpatula, false);
      m.stroke = kModeSpatula;
      break;
    default:
      break;
  }
}

void ViewInput::mouse_move(QMouseEvent* e) {
  MouseInputState& m = g_mouse_input;
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  m.hover_x = x;
  m.hover_y = y;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  if (m.zoom_box_active) {
    set_cursor(Qt::CrossCursor);
    if (!m.zoom_box_started) return;
    const QRect v = view_qrect();
    m.box_x1 = std::clamp(x, v.left(), v.right());
    m.box_y1 = std::clamp(y, v.top(), v.bottom());
    restore_with([&](QImage& s) { overlay_zoom_box(s, m.box_x0, m.box_y0, m.box_x1, m.box_y1); });
    return;
  }
  if (m.left_drag) {
    // If the button came up without a release reaching this filter, the first move after it ends
    // the drag here; otherwise the view would keep following the pointer.
    if (!(e->buttons() & Qt::LeftButton)) {
      m.mode = kModeRotate;
      m.left_drag = 0;
      set_cursor(mode_cursor(m.mode));
      return;
    }
    // Decided again at each move, so keys pressed during a drag take effect at once. Without the
    // move switch Ctrl turns rotate into zoom and letting go turns zoom back, while pan stays pan.
    if ((e->buttons() & Qt::RightButton) && m.right_down && move_switch_down()) {
      m.mode = kModePan;
    } else if (ctrl && (move_switch_down() || m.mode == kModeRotate)) {
      m.mode = kModeZoom;
    } else if (!ctrl && (move_switch_down() || m.mode == kModeZoom)) {
      m.mode = kModeRotate;
    }
    set_cursor(mode_cursor(m.mode));
    if (!view_mouse_drag(m.mode, x, y, now_ms())) return;
    m.drag_changed = 1;
    if (box_display()) {
      restore_with([](QImage& s) { overlay_work_box(s); });
    } else {
      view_input_full_render();
    }
    return;
  }
  if (m.light_drag) {
    if (!view_light_drag(x, y, now_ms())) return;
    // The shading follows at the release; meanwhile the indicator shows the direction.
    m.drag_changed = 1;
    restore_with([](QImage& s) { overlay_light_indicator(s, 2); });
    return;
  }
  // The height picks have no case here: they measure at the press, and moving with the button down
  // changes nothing.
  switch (m.stroke) {
    case kModeMeasure:
      measure_click(kModeMeasure, x, y);
      break;
    case kModeWelding:
      work_hand_tool_stroke(x, y, g_settings.welding_height_mm, g_settings.welding_width_mm, kHandWelding);
      break;
    case kModeGrinder:
      work_hand_tool_stroke(x, y, -g_settings.grinder_depth_mm, g_settings.grinder_width_mm, kHandGrinder);
      sound("grinder1", 2);
      break;
    case kModeSander:
      work_hand_tool_stroke(x, y, -g_settings.paper_depth_mm, g_settings.paper_width_mm, kHandSander);
      break;
    case kModeBrush:
    case kModeSpatula:
      paint_stroke_point(x, y, m.stroke == kModeBrush ? g_settings.brush_width_mm : g_settings.hera_width_mm,
                         m.stroke, true);
      if (g_settings.sound) sound_stop();
      break;
    default:
      break;
  }
}

void ViewInput::mouse_release(QMouseEvent* e) {
  MouseInputState& m = g_mouse_input;
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  if (e->button() == Qt::RightButton) {
    m.right_down = 0;
    if (m.origin_note_shown) close_origin_note();
    if (m.left_drag) {
      // With the right button up, a drag still under way goes on as zoom or rotate. Without Ctrl
      // or the move switch the mode stays, so a pan begun by a right click lasts until the left
      // button comes up.
      if (g_key_state.ctrl_held) {
        m.mode = kModeZoom;
      } else if (move_switch_down()) {
        m.mode = kModeRotate;
      }
      set_cursor(mode_cursor(m.mode));
    } else if (m.mode > 10 && m.mode != kModeLight && move_switch_down()) {
      m.mode = kModeRotate;
    }
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  // Height picks end here, so end_stroke below finds no stroke and leaves any sound alone.
  if (m.stroke == kModePickStop || m.stroke == kModePickAny) m.stroke = 0;
  if (m.zoom_box_active) {
    if (!m.zoom_box_started) return;
    const QRect v = view_qrect();
    const int x1 = std::clamp(x, v.left(), v.right()), y1 = std::clamp(y, v.top(), v.bottom());
    // A refused box keeps both flags and its first corner. As the box follows moves without a held
    // button, it can still be completed by a later release.
    if (!view_zoom_box_apply(m.box_x0, m.box_y0, x1, y1)) return;
    int ix = -1, iy = 0;
    if (view_pick_at(g_view_mouse.pos_x, g_view_mouse.pos_y, &ix, &iy)) {
      view_centre_on_cell(ix, iy);
    } else {
      view_centre_on_pick_point(g_pick.world);
    }
    m.zoom_box_active = 0;
    m.zoom_box_started = 0;
    set_cursor(mode_cursor(m.mode));
    view_input_full_render();
    return;
  }
  const std::int64_t t = now_ms();
  if (m.left_drag || m.light_drag) {
    const bool light = m.light_drag != 0;
    m.last_release_ms = t;
    // Only these drags put their render off; a drag without the box was rendered at each move. An
    // unchanged drag just wipes the figure, and with a wheel step pending the render is left to
    // wheel_tick, which would otherwise repeat it.
    if (box_display() || light) {
      if (!m.drag_changed) {
        view_input_restore();
      } else if (!m.wheel_pending) {
        if (g_view_state.motion & (kViewZoomedOut | kViewPanned)) g_view_state.motion &= ~kViewZoomedIn;
        view_input_full_render();
      }
    }
    m.left_drag = 0;
    m.light_drag = 0;
    m.mode = light ? kModeLight : kModeRotate;
    set_cursor(mode_cursor(m.mode));
    if (view_spin_on_release(t) && g_window) {
      m.spinning = 1;
      set_cursor(Qt::BusyCursor);
      g_window->timer_set(light ? 3 : 2, 10);
    }
    return;
  }
  // Also true for -1, the paused jog, so a release outside the cell stops the timer too.
  if (m.jog_button != 0) {
    m.jog_button = 0;
    m.jog_held = 0;
    if (g_window) {
      g_window->timer_kill(1);
      // The view again with the tool at its new place.
      if (have_work()) g_window->repaint_view();
    }
    return;
  }
  end_stroke();
  set_cursor(mode_cursor(m.mode));
}

void ViewInput::wheel(QWheelEvent* e) {
  MouseInputState& m = g_mouse_input;
  const bool fine = !e->pixelDelta().isNull() || e->phase() != Qt::NoScrollPhase;
  const int n = view_wheel_steps(e->angleDelta().y(), fine, g_settings.wheel_reverse != 0);
  if (n == 0 || !have_work()) return;
  ui_stop_spin();
  view_wheel_zoom(n);
  const std::int64_t t = now_ms();
  if (box_display()) {
    restore_with([](QImage& s) { overlay_work_box(s); });
  }
  // The timer is armed once per burst; later steps only move last_wheel_ms on, which puts the
  // render off. wheel_pending tells mouse_release that a render is already due.
  if (g_window && !g_window->timer_armed(4)) {
    m.wheel_pending = 1;
    g_window->timer_set(4, 100);
  }
  m.last_wheel_ms = t;
}

bool ViewInput::key_press(QKeyEvent* e) {
  // Alt combinations belong to the menu bar, never to the view keys.
  if (e->modifiers() & Qt::AltModifier) return false;
  KeyPress k;
  k.key = e->key();
  k.ctrl = e->modifiers() & Qt::ControlModifier;
  k.shift = e->modifiers() & Qt::ShiftModifier;
  k.keypad = e->modifiers() & Qt::KeypadModifier;
  return view_key_down(k);
}

void ViewInput::key_release(QKeyEvent* e) {
  KeyPress k;
  k.key = e->key();
  view_key_up(k);
}

void ViewInput::drop(QDropEvent* e) {
  // Remote URLs are left out, so the list can be empty when it reaches drop_files_handle.
  std::vector<std::string> names;
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) names.push_back(u.toLocalFile().toStdString());
  e->acceptProposedAction();
  if (window_) window_->activateWindow();
  drop_files_handle(names, e->modifiers() & Qt::ControlModifier);
}

// The main menu bar and the view widget must exist by now. Menus added later do not end a spin, as
// only those found here are connected.
void view_input_install(MainWindow* window) {
  g_window = window;
  auto* input = new ViewInput(window);
  window->installEventFilter(input);
  window->view_widget()->installEventFilter(input);
  window->view_widget()->setAcceptDrops(true);
  // The numbers must match those given to timer_set and timer_kill: 1 jog, 2 view spin, 3 light
  // spin, 4 wheel.
  window->set_timer_handler(1, jog_tick);
  window->set_timer_handler(2, spin_tick);
  window->set_timer_handler(3, light_spin_tick);
  window->set_timer_handler(4, wheel_tick);
  g_hand_tool_hooks.sound = sound;
  g_hand_tool_hooks.redraw = partial_redraw;
  g_hand_tool_hooks.point_recorded = show_measure;
  g_drop_host.redraw = view_input_full_render;
  // A menu opening ends a spin.
  for (QMenu* menu : window->main_menu_bar()->findChildren<QMenu*>())
    QObject::connect(menu, &QMenu::aboutToShow, window, [] { ui_stop_spin(); });
  panel_buttons_install();
  const int popup_ids[] = {kCmdMouseHeightPickStop, kCmdMouseHeightPickAny, kCmdMouseMeasure,
                           kCmdMouseWelding,        kCmdMouseGrinder,       kCmdMouseSander,
                           kCmdMouseLineSearch,     kCmdMouseBrush,         kCmdMouseSpatula,
                           kCmdMouseRotate,         kCmdMouseLight};
  // A dispatched command brings no mouse event to read Ctrl from, so the state comes from
  // g_key_state; the popup menu passes the Ctrl of its own click.
  for (int id : popup_ids)
    command_register(
        id, [](int cmd, std::intptr_t) { view_input_popup_command(cmd, g_key_state.ctrl_held != 0); });
  g_drop_host.sound = sound_once;
}
