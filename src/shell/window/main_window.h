#pragma once

#include <functional>

#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QWidget>

#include "display/panel_layout.h"
#include "shell/window/main_window_hooks.h"

struct WindowPlacement;
class QMenuBar;
class QTimer;

// Side panel width and status line height (the panels' own): the view rectangle starts right of the one and
// below the other.
constexpr int kSidePanelWidth = kPanelWidth;
constexpr int kStatusLineHeight = kStatusHeight;
constexpr int kMainTimerCount = 7;

class MainWindow;

// The central widget: the window's client area. Its paint handler lets the main window draw the client
// picture (MainWindow::surface) and copies that picture to the screen.
class ViewWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ViewWidget(MainWindow* owner);
  int paint_count() const { return paint_count_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class MainWindow;
  MainWindow* owner_;
  int paint_count_ = 0;
  bool copy_only_ = false;  // the next paint only copies the client picture
};

// The main window: menu bar, the central view widget, the back buffer, the status font and timers 1 to 7.
// It carries no title until the title is built elsewhere.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // no_display: the window is never shown and nothing is drawn. status_font_height: pixels, 0 = derive it.
  MainWindow(bool no_display, int status_font_height);
  ~MainWindow() override;

  QMenuBar* main_menu_bar();
  ViewWidget* view_widget() { return view_; }
  // The off-screen picture of the workpiece, as large as the screen, RGB32.
  QImage& back_buffer() { return back_buffer_; }
  // The client picture the view widget shows (the central widget's size, RGB32).
  QImage& surface() { return surface_; }
  const QFont& status_font() const { return status_font_; }
  int status_font_height() const { return status_font_height_; }
  // The 3-D view in client pixels: left = side panel width, top = status line height, right and bottom the
  // client's edges (exclusive).
  QRect view_rect() const { return view_rect_; }
  bool no_display() const { return no_display_; }

  // Timers by number 1..7: set arms (or re-arms) a repeating timer with the interval in ms, kill stops it.
  // Numbers outside 1..7 are ignored.
  void timer_set(int id, int interval_ms);
  void timer_kill(int id);
  bool timer_armed(int id) const;
  QTimer* timer(int id);
  // The handler of timer id, called on each tick (it checks the run guard itself).
  void set_timer_handler(int id, std::function<void()> handler);

  // The size handling of a window that was never shown (a no-display run gets no resize from the system).
  void handle_first_size();

  // Draws the client picture now and copies it to the screen (paint is synchronous, as the run needs).
  void repaint_view();
  // Copies the part r (client pixels) of the back buffer to the screen at once, without the paint steps (the
  // run's partial redraw).
  void present(const QRect& r);
  // The same, then draw(surface) paints over the copy before it goes to the screen (drag figures).
  void present(const QRect& r, const std::function<void(QImage& surface)>& draw);
  // Shows the part r of the client picture as it stands (what was drawn onto it outside a paint).
  void show_surface(const QRect& r);

  // The normal (restored) rectangle and the show command (1 normal, 2 minimised, 3 maximised).
  WindowPlacement placement() const;

  // Called by ViewWidget: draws the client picture for a paint.
  void paint_surface();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  friend class ViewWidget;
  void make_status_font(int height);
  void set_view_rect(int width, int height);
  void client_resized(int width, int height);
  void timer_fired(int id);

  bool no_display_;
  ViewWidget* view_ = nullptr;
  QImage back_buffer_;
  QImage surface_;
  QFont status_font_;
  int status_font_height_ = 13;
  QRect view_rect_;
  QTimer* timers_[kMainTimerCount] = {};
  std::function<void()> timer_handlers_[kMainTimerCount];
  int minimised_width_ = 0, minimised_height_ = 0;
  bool ended_ = false;
};

// The one main window (null before it exists and after it is gone).
extern MainWindow* g_main_window;

// 0 until the main window is built, then 1 (2 while the definition watch runs).
extern int g_ready;
