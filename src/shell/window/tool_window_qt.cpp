// The tool window's Qt view: a tool window of the main window that draws itself through the canvas from the
// tool window model and turns mouse, wheel, keys and its three buttons into the model's browsing.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include "common/language.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "display/tool_overlay.h"
#include "shell/actions/sounds.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/run/run_controller.h"
#include "shell/window/editor_launch.h"
#include "shell/window/main_window.h"
#include "shell/window/tool_window.h"
#include "shell/window/tool_window_model.h"
#include "shell/window/window_title.h"
#include "workpiece/work_grid.h"

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 240;
constexpr int kButtonHeight = 22;

bool contains(const CanvasRect& r, QPoint p) {
  return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}

class ToolWindow : public QWidget {
 public:
  explicit ToolWindow(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kWidth, kHeight + kButtonHeight + 6);
    const bool en = g_english != 0;
    first_ = new QPushButton(en ? "1-st" : "先頭", this);
    editor_ = new QPushButton(en ? "Editor" : "編集", this);
    change_ = new QPushButton(en ? "Change" : "変更", this);
    QPushButton* buttons[3] = {first_, editor_, change_};
    for (int i = 0; i < 3; ++i) {
      buttons[i]->setGeometry(5 + 80 * i, kHeight + 3, 75, kButtonHeight);
      buttons[i]->setFocusPolicy(Qt::NoFocus);
    }
    connect(first_, &QPushButton::clicked, this, [this] { first(); });
    connect(editor_, &QPushButton::clicked, this, [this] { editor(); });
    connect(change_, &QPushButton::clicked, this, [this] { change(); });
    repeat_.setTimerType(Qt::PreciseTimer);
    connect(&repeat_, &QTimer::timeout, this, [this] { repeat_tick(); });
    connect(&walk_, &QTimer::timeout, this, [this] { walk_tick(); });
    layout_ = tool_window_layout(kWidth, kHeight);
    picture_ = canvas_make_image(kWidth, kHeight, 0xff000000u);
  }

  void refresh() { redraw(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (g_tool_window.press == 0 || !drawn_) {
      ImageCanvas c(picture_);
      if (auto* w = g_main_window) c.set_font(w->status_font());
      c.fill_rect({0, 0, kWidth, kHeight}, 0xff000000u);
      tool_draw_magazine(c, layout_, 3);
      c.status_cell(layout_.forward, "\t>>\t",
                    g_tool_window.press == 1 ? CellBorder::kSunken : CellBorder::kRaised);
      c.status_cell(layout_.backward, "\t<<\t",
                    g_tool_window.press == -1 ? CellBorder::kSunken : CellBorder::kRaised);
      drawn_ = true;
    }
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.drawImage(0, 0, picture_);
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || g_current_tool.temp_tool) return;
    const QPoint p = e->position().toPoint();
    if (contains(layout_.sketch, p)) {
      g_tool_window.sketch_mode = (g_tool_window.sketch_mode + 1) % 3;
      redraw();
      return;
    }
    if (contains(layout_.cell[kStripCentre], p)) return make_current();
    if (contains(layout_.forward, p) || contains(layout_.backward, p)) {
      g_tool_window.press = contains(layout_.forward, p) ? 1 : -1;
      g_tool_window.ticks = 0;
      step(g_tool_window.press);
      repeat_.start(10);
      return;
    }
    for (int i = 0; i < kStripCells; ++i) {
      if (i == kStripCentre || !contains(layout_.cell[i], p)) continue;
      // Upper row backwards, lower row forwards, as many steps as the cell lies away from the centre.
      walk(i < kStripCentre ? -(kStripCentre - i) : i - kStripCentre, 100);
      return;
    }
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    const int held = g_tool_window.press;
    if (held == 0) return;
    const CanvasRect& b = held == 1 ? layout_.forward : layout_.backward;
    if (!contains(b, e->position().toPoint())) stop_repeat();
  }

  void mouseReleaseEvent(QMouseEvent*) override {
    if (g_tool_window.press != 0) stop_repeat();
  }

  void wheelEvent(QWheelEvent* e) override {
    if (g_current_tool.temp_tool) return;
    const int d = e->angleDelta().y();
    // A sideways scroll or a touchpad gesture's begin and end turn nothing.
    if (d == 0) return;
    // Wheel up shows the previous pockets.
    const int n = std::abs(d) > 120 ? d / 120 : (d > 0 ? 1 : -1);
    for (int i = 0; i < std::abs(n); ++i) tool_window_step(n > 0 ? -1 : 1);
    redraw();
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (g_current_tool.temp_tool) return QWidget::keyPressEvent(e);
    switch (e->key()) {
      case Qt::Key_Left:
      case Qt::Key_Up:
        step(-1);
        break;
      case Qt::Key_Right:
      case Qt::Key_Down:
        step(1);
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        make_current();
        break;
      default:
        QWidget::keyPressEvent(e);
    }
  }

  void closeEvent(QCloseEvent* e) override {
    g_settings.view_tool_display = 0;
    QWidget::closeEvent(e);
  }

 private:
  void redraw() {
    drawn_ = false;
    update_title();
    update();
  }

  void update_title() { setWindowTitle(QString::fromStdString(tool_window_title(g_current_tool.pocket))); }

  void step(int direction) {
    tool_window_step(direction);
    redraw();
  }

  void stop_repeat() {
    repeat_.stop();
    g_tool_window.press = 0;
    g_tool_window.ticks = 0;
    redraw();
  }

  void repeat_tick() {
    ToolWindowState& s = g_tool_window;
    if (s.press == 0) return repeat_.stop();
    if (s.ticks == 5) repeat_.start(50);
    if (s.ticks > 5) step(s.press);
    if (++s.ticks > 1000) s.ticks = 200;
  }

  // Steps with a pause between them, on a timer (the window keeps answering).
  void walk(int steps, int pause_ms) {
    walk_left_ = steps;
    if (walk_left_ == 0) return;
    walk_tick();
    if (walk_left_ != 0) walk_.start(pause_ms);
  }
  void walk_tick() {
    if (walk_left_ == 0) return walk_.stop();
    const int dir = walk_left_ > 0 ? 1 : -1;
    step(dir);
    walk_left_ -= dir;
    if (walk_left_ == 0) walk_.stop();
  }

  void first() {
    if (g_current_tool.temp_tool) return;
    const int dir = tool_window_first_direction();
    if (dir == 0) return;
    const int largest = std::min(g_tool_tables.max_pocket, g_tool_tables.max_magazine);
    const int steps = dir > 0 ? largest - g_tool_window.browsed + 1 : g_tool_window.browsed - 1;
    walk(dir * steps, 50);
  }

  // The browsed pocket becomes current (not while a run is paused or active).
  void make_current() {
    const int p = g_tool_window.browsed;
    if (run_active() || p == g_current_tool.pocket || !tool_pocket_valid(p) ||
        !g_tool_tables.tools[p].defined)
      return;
    tool_select(p, 1, 0.0);
    tool_select(p, 0, g_work_grid.allocated ? g_work_grid.pitch : 0.0);
    g_tool_tables.cur_pocket = p;
    if (g_settings.sound) sound_play("toolchg", 1);
    redraw();
    tool_moved_in_view();
  }

  void tool_moved_in_view() {
    if (g_work_grid.work_state > 0 && g_settings.tool_display && g_run_ui.tool_moved) g_run_ui.tool_moved();
  }

  void editor() {
    if (g_current_tool.temp_tool) return;
    const std::string& program =
        g_settings.ttl_editor.empty() ? g_settings.exec_program : g_settings.ttl_editor;
    if (program.empty()) return;
    // The program gets the files as arguments; no shell ever sees them, and a failure to start is shown.
    if (!g_tool_tables.default_atl_path.empty()) open_with_editor(program, g_tool_tables.default_atl_path);
    if (!g_tool_tables.ttl_path.empty()) open_with_editor(program, g_tool_tables.ttl_path);
  }

  // Another tool file; refused while a run is active or paused (its tool tables are in use).
  void change() {
    if (run_active()) return;
    std::string folder = g_settings.ttl_dir;
    std::string name = g_settings.ttl_path;
    if (dlg_open_definition_file(0, g_english != 0, &folder, &name) != 1) return;
    g_settings.ttl_dir = folder;
    g_settings.ttl_path = name;
    TtlReadOptions o;
    o.english = g_english != 0;
    o.work_pitch = g_work_grid.allocated ? g_work_grid.pitch : g_settings.work_pitch_mm;
    ttl_read_file(name, o);
    tool_window_state_reset();
    ui_update_title();
    if (g_settings.sound) sound_play("toolchg", 1);
    redraw();
    tool_moved_in_view();
  }

  QPushButton* first_;
  QPushButton* editor_;
  QPushButton* change_;
  QTimer repeat_;
  QTimer walk_;
  int walk_left_ = 0;
  bool drawn_ = false;
  ToolWindowLayout layout_;
  QImage picture_;
};

// Owned by the main window: the guard clears itself when the window goes with its owner.
QPointer<ToolWindow> g_window;

// Below the main window, kept on the screen the main window is on.
void place_below_owner() {
  if (!g_window || !g_main_window) return;
  const QRect f = g_main_window->frameGeometry();
  const QScreen* screen = g_main_window->screen();
  if (!screen) return g_window->move(f.left(), f.bottom() + 1);
  const QRect a = screen->availableGeometry();
  // The window with its frame (move places the frame's corner); the frame is known once it was shown.
  const QSize size = g_window->frameGeometry().size().expandedTo(g_window->size());
  const CanvasPoint p =
      tool_window_position({f.left(), f.top(), f.right() + 1, f.bottom() + 1}, size.width(), size.height(),
                           {a.left(), a.top(), a.right() + 1, a.bottom() + 1});
  g_window->move(p.x, p.y);
}

void show_window(bool show) {
  if (!g_main_window || g_main_window->no_display()) return;
  if (show && !g_window) {
    g_window = new ToolWindow(g_main_window);
    tool_window_state_reset();
  }
  if (!g_window) return;
  g_settings.view_tool_display = show ? 1 : 0;
  if (show) {
    place_below_owner();
    g_window->show();
    place_below_owner();  // again with the frame the window got
    g_window->refresh();
  } else {
    g_window->hide();
  }
}

}  // namespace

// The tool window's part of start-up: its services, and the window itself when [Save] VIEW_T asks for it.
void tool_window_create() {
  g_tool_window_view.refresh = [] {
    if (g_window && g_window->isVisible()) g_window->refresh();
  };
  g_tool_window_view.show = show_window;
  g_tool_window_view.shown = [] { return g_window && g_window->isVisible(); };
  auto dock = g_main_window_hooks.dock_companions;
  g_main_window_hooks.dock_companions = [dock] {
    if (dock) dock();
    if (g_window && g_window->isVisible()) place_below_owner();
  };
  if (g_settings.view_tool_display) show_window(true);
}
