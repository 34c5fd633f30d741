#include "shell/window/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "common/message_pump.h"
#include "common/settings.h"
#include "common/tool_display_model.h"
#include "display/render.h"
#include "display/shade_ramps.h"
#include "display/view_setup.h"
#include "platform/key_state.h"
#include "platform/os_info.h"
#include "shell/window/menu_language.h"
#include "shell/window/menus.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_gate.h"
#include "shell/app/startup_steps.h"
#include "shell/window/window_title.h"

MainWindow* g_main_window = nullptr;
int g_ready = 0;

namespace {

QRgb background_colour() {
  return g_display_pens.background ? g_display_pens.background : qRgb(255, 255, 255);
}

QImage new_picture(int width, int height) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.fill(background_colour());
  return image;
}

}  // namespace

ViewWidget::ViewWidget(MainWindow* owner) : QWidget(owner), owner_(owner) {
  // The widget paints every pixel itself from the client picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void ViewWidget::paintEvent(QPaintEvent* event) {
  ++paint_count_;
  if (!copy_only_) owner_->paint_surface();
  QPainter painter(this);
  painter.drawImage(event->rect().topLeft(), owner_->surface(), event->rect());
}

void ViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  owner_->client_resized(width(), height());
}

MainWindow::MainWindow(bool no_display, int status_font_height) : no_display_(no_display) {
  g_main_window = this;
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAcceptDrops(true);

  // The menu comes from its definition; in English mode its captions are replaced from the message file.
  menu_build(menuBar());
  lang_apply_to_menus();
  startup_run(g_startup_steps.plugin_init_menus);
  menu_update_checks();

  make_status_font(status_font_height);

  view_ = new ViewWidget(this);
  setCentralWidget(view_);

  // The back buffer covers the whole screen so that no window size ever needs a larger one.
  QSize screen(1, 1);
  if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
  back_buffer_ = new_picture(screen.width(), screen.height());
  surface_ = new_picture(view_->width(), view_->height());
  set_view_rect(view_->width(), view_->height());

  for (int i = 0; i < kMainTimerCount; ++i) {
    timers_[i] = new QTimer(this);
    timers_[i]->setTimerType(Qt::PreciseTimer);
    QObject::connect(timers_[i], &QTimer::timeout, this, [this, i] { timer_fired(i + 1); });
  }

  view_set_rect(view_rect_.left(), view_rect_.top(), view_rect_.right() + 1, view_rect_.bottom() + 1);
  view_update_rotation();
  startup_run(g_startup_steps.ui_dialog_defaults_init);

  if (!no_display_) {
    g_pump.enabled = kOsPumpAvailable ? 1 : 0;
    startup_run(g_startup_steps.hand_menu_build);
    startup_run(g_startup_steps.palette_create);
    startup_run(g_startup_steps.tool_window_create);
  }
  g_ready = 1;
}

MainWindow::~MainWindow() {
  if (g_main_window == this) g_main_window = nullptr;
}

QMenuBar* MainWindow::main_menu_bar() {
  return menuBar();
}

namespace {

// The largest pixel size whose line (ascent + descent) is at most the height: a font height in pixels is the
// height of the character cell, internal leading included, so that the text fits the 15-pixel panel cells.
int pixel_size_for_line(QFont font, int height) {
  int size = height;
  for (; size > 1; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).height() <= height) break;
  }
  return size;
}

// The labels that fill their cells the most, with the room inside the cell's borders: the work-offset
// button, the pitch cell and a parameter row of the tool window.
struct WidestLabel {
  const char* text;
  int room;
};
constexpr WidestLabel kWidestLabels[] = {
    {"Workpiece", 65 - 4}, {"Pitch:0.000", 70 - 4}, {"Dia =100.00", 80 - 4}};

bool labels_fit(QFont font, int size) {
  font.setPixelSize(size);
  const QFontMetrics m(font);
  for (const WidestLabel& l : kWidestLabels)
    if (m.horizontalAdvance(QString::fromLatin1(l.text)) > l.room) return false;
  return true;
}

}  // namespace

void MainWindow::make_status_font(int height) {
  QFont font = QGuiApplication::font();
  if (height <= 0) {
    height = 13;
    // Internal leading: the part of the character cell above the characters.
    const int leading = height - pixel_size_for_line(font, height);
    if (leading > 0) height += leading / 2;
    // A wide face is made smaller until the panel's labels fit their cells.
    int size = pixel_size_for_line(font, height);
    while (size > 8 && !labels_fit(font, size)) --size;
    font.setPixelSize(size);
  } else {
    font.setPixelSize(pixel_size_for_line(font, height));
  }
  status_font_ = font;
  status_font_height_ = height;
}

void MainWindow::set_view_rect(int width, int height) {
  view_rect_ = QRect(kSidePanelWidth, kStatusLineHeight, std::max(width - kSidePanelWidth, 0),
                     std::max(height - kStatusLineHeight, 0));
}

void MainWindow::timer_set(int id, int interval_ms) {
  if (QTimer* t = timer(id)) t->start(std::max(interval_ms, 0));
}

void MainWindow::timer_kill(int id) {
  if (QTimer* t = timer(id)) t->stop();
}

bool MainWindow::timer_armed(int id) const {
  return id >= 1 && id <= kMainTimerCount && timers_[id - 1]->isActive();
}

QTimer* MainWindow::timer(int id) {
  return id >= 1 && id <= kMainTimerCount ? timers_[id - 1] : nullptr;
}

void MainWindow::set_timer_handler(int id, std::function<void()> handler) {
  if (id >= 1 && id <= kMainTimerCount) timer_handlers_[id - 1] = std::move(handler);
}

void MainWindow::timer_fired(int id) {
  if (timer_handlers_[id - 1]) timer_handlers_[id - 1]();
}

void MainWindow::paint_surface() {
  if (isMinimized()) return;
  if (surface_.size() != view_->size()) surface_ = new_picture(view_->width(), view_->height());
  if (g_main_window_hooks.paint_view) {
    g_main_window_hooks.paint_view(back_buffer_, surface_);
  } else {
    ImageCanvas canvas(surface_);
    view_paint(back_buffer_, canvas, false);
  }
  // A pending resize redraw (timer 6) rebuilds the title when it fires.
  if (!timer_armed(6)) ui_update_title();
  if (g_ready == 1) startup_run(g_startup_steps.def_reload_changed);
}

void MainWindow::repaint_view() {
  if (no_display_ || !isVisible()) return;
  view_->repaint();
}

void MainWindow::present(const QRect& r) {
  present(r, {});
}

void MainWindow::present(const QRect& r, const std::function<void(QImage& surface)>& draw) {
  if (no_display_ || !isVisible() || isMinimized()) return;
  const QRect part = r.intersected(surface_.rect()).intersected(back_buffer_.rect());
  if (part.isEmpty()) return;
  QPainter(&surface_).drawImage(part.topLeft(), back_buffer_, part);
  if (draw) draw(surface_);
  view_->copy_only_ = true;
  view_->repaint(part);
  view_->copy_only_ = false;
}

void MainWindow::show_surface(const QRect& r) {
  if (no_display_ || !isVisible() || isMinimized()) return;
  const QRect part = r.intersected(surface_.rect());
  if (part.isEmpty()) return;
  view_->copy_only_ = true;
  view_->repaint(part);
  view_->copy_only_ = false;
}

void MainWindow::handle_first_size() {
  client_resized(view_->width(), view_->height());
}

void MainWindow::client_resized(int width, int height) {
  if (no_display_) return;
  set_view_rect(width, height);
  if (surface_.size() != QSize(width, height)) surface_ = new_picture(width, height);
  if (isMinimized()) return;
  if (width == minimised_width_ && height == minimised_height_) {
    if (g_main_window_hooks.restored) g_main_window_hooks.restored();
  } else {
    // The screen centre follows the view rectangle.
    view_set_rect(view_rect_.left(), view_rect_.top(), view_rect_.right() + 1, view_rect_.bottom() + 1);
    if (g_main_window_hooks.view_resized) g_main_window_hooks.view_resized(view_rect_);
  }
  minimised_width_ = minimised_height_ = 0;
  if (g_main_window_hooks.dock_companions) g_main_window_hooks.dock_companions();
  if (g_ready == 1) startup_run(g_startup_steps.def_reload_changed);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    if (isMinimized()) {
      minimised_width_ = view_->width();
      minimised_height_ = view_->height();
    } else if (minimised_width_ || minimised_height_) {
      // Back from minimised: a size change arrives as a resize; the same size only needs the restore.
      if (view_->width() == minimised_width_ && view_->height() == minimised_height_) {
        if (g_main_window_hooks.restored) g_main_window_hooks.restored();
        minimised_width_ = minimised_height_ = 0;
      }
    }
  } else if (event->type() == QEvent::ActivationChange) {
    if (g_ready == 1 && isActiveWindow()) startup_run(g_startup_steps.def_reload_changed);
  }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Ctrl with Pause is Break, as in the run's key state.
  const bool brk = event->key() == Qt::Key_Pause && (event->modifiers() & Qt::ControlModifier);
  if (run_pause_key(brk ? kVkBreak : run_gate_key_code(event->key()))) return;
  QMainWindow::keyPressEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (isMinimized()) return;
  if (g_main_window_hooks.dock_companions) g_main_window_hooks.dock_companions();
  if (g_ready == 1) startup_run(g_startup_steps.def_reload_changed);
}

WindowPlacement MainWindow::placement() const {
  // The rectangle is the window's geometry without the frame the window system adds, the one that
  // setGeometry restores.
  const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  WindowPlacement w;
  w.left = r.x();
  w.top = r.y();
  w.right = r.x() + r.width();
  w.bottom = r.y() + r.height();
  w.show = isMinimized() ? 2 : isMaximized() ? 3 : 1;
  return w;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing asks nothing and saves nothing here; the window's end steps run once.
  event->accept();
  if (ended_) return;
  ended_ = true;
  for (QTimer* t : timers_) t->stop();
  if (!no_display_) {
    ini_save_settings(placement());
    tool_mesh_free();
  }
  startup_run(g_startup_steps.print_image_free);
  startup_run(g_startup_steps.editor_close_at_exit);
  startup_run(g_startup_steps.plugin_free_all);
  QCoreApplication::exit(0);
}
