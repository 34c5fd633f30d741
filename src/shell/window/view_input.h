#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QObject>

class MainWindow;
class QMouseEvent;
class QWheelEvent;
class QKeyEvent;
class QDropEvent;
class QDragEnterEvent;

// The mouse over the main window: panel cells as buttons; in the view the left button does what the mouse
// mode says (turn, zoom or pan the view, turn the light, measure, pick heights, search NC lines, hand tools),
// the right button switches modes or opens the hand-tool menu, the wheel zooms; timers 1 (jog repeat), 2 and
// 3 (view and light spin), 4 (full redraw after wheel zooming). Positions come from the events themselves.

// MouseMode values.
enum MouseMode : int {
  kModeMeasure = 1,
  kModeWelding = 2,
  kModeGrinder = 3,
  kModeSander = 4,
  kModeLineSearch = 5,
  kModeBrush = 6,
  kModeSpatula = 7,
  kModePickStop = 8,
  kModePickAny = 9,
  kModeRotate = 11,
  kModeZoom = 12,
  kModePan = 13,
  kModeLight = 14,
};

struct MouseInputState {
  int mode = kModeRotate;  // g_mouse_mode
  int left_drag = 0;       // a view drag (11, 12, 13)
  int light_drag = 0;
  int drag_changed = 0;  // the drag has changed the view
  int stroke = 0;        // the tool mode of a stroke in progress (height pick: 8 or 9 as it watches)
  int right_down = 0;
  int swallow_click = 0;
  int origin_note_shown = 0;
  // Zoom box.
  int zoom_box_active = 0;
  int zoom_box_started = 0;
  int box_x0 = 0, box_y0 = 0, box_x1 = 0, box_y1 = 0;
  // Jog.
  int jog_button = 0;  // 0 none, 1..6, -1 the cursor left the button
  int jog_held = 0;    // the button held (while the cursor is off it)
  double jog_step = 1.0;
  // Spin and wheel.
  int spinning = 0;
  int wheel_pending = 0;
  std::int64_t last_wheel_ms = 0;
  std::int64_t last_release_ms = 0;
  // The last mouse point over the view widget (for the keys that act at the cursor).
  int hover_x = 0, hover_y = 0;
};
extern MouseInputState g_mouse_input;

// What the mouse handling needs of other parts of the window; unset entries do nothing.
struct ViewInputHost {
  // The panel cell pressed (a panel_cell_at id) at (x, y); the panel owner's buttons.
  std::function<void(int cell, int x, int y)> panel_press;
  // The recorded point, the measured values, the NC line search text or gap, after a click.
  std::function<void()> show_measure;
  // The status line: mode (1 the NC file, 4 "-", 6 a found line) and the text.
  std::function<void(int mode, const std::string& text)> status_line;
  // The linked editor jumps to the line (byte offset of its start).
  std::function<void(int line, long long offset)> editor_jump;
  // Chooses from the hand-tool menu at the client point; returns the command id or 0.
  std::function<int(int x, int y)> popup_menu;
  // Time in milliseconds (tests replace it).
  std::function<std::int64_t()> now_ms;
};
extern ViewInputHost g_view_input_host;

// Back to the start values (tests; host entries stay).
void view_input_reset();

// Installs the handling on the window's view widget and the window (drops), and the timer handlers.
void view_input_install(MainWindow* window);

// Ends a flick spin (timers 2 and 3).
void ui_stop_spin();

// The mouse mode of a pop-up command, 0 for another id.
int view_popup_mode(int id);

// Sets the mouse mode from a pop-up command (248..257, 261); with Ctrl held the recorded points stay.
void view_input_popup_command(int id, bool ctrl);

// Project the grid, render the view into the back buffer and show it.
void view_input_full_render();

// The view area from the back buffer again (the figures of a drag removed).
void view_input_restore();

class ViewInput : public QObject {
  Q_OBJECT
 public:
  explicit ViewInput(MainWindow* window);
  bool eventFilter(QObject* watched, QEvent* event) override;

  void mouse_press(QMouseEvent* e);
  void mouse_move(QMouseEvent* e);
  void mouse_release(QMouseEvent* e);
  void wheel(QWheelEvent* e);
  bool key_press(QKeyEvent* e);
  void key_release(QKeyEvent* e);
  void drop(QDropEvent* e);

 private:
  MainWindow* window_;
};
