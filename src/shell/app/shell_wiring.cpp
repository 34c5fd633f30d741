#include "shell/app/shell_wiring.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QMetaObject>
#include <QApplication>
#include <QTimer>
#include <QCoreApplication>
#include <QEventLoop>

#include "common/language.h"
#include "common/log.h"
#include "common/settings.h"
#include "common/message_pump.h"
#include "common/paths.h"
#include "common/progress.h"
#include "display/display_grid.h"
#include "display/display_setup.h"
#include "display/render.h"
#include "display/view_setup.h"
#include "nc/nc_extensions.h"
#include "nc/nc_hooks.h"
#include "nc/nc_state.h"
#include "platform/key_state.h"
#include "platform/os_info.h"
#include "platform/qt/canvas.h"
#include "shell/actions/def_watch.h"
#include "shell/actions/sounds.h"
#include "shell/batch/batch_driver.h"
#include "shell/batch/cmdline.h"
#include "shell/window/menu_views.h"
#include "shell/window/main_window.h"
#include "shell/actions/nc_selection.h"
#include "shell/run/run_controller.h"
#include "shell/window/ui_notify.h"
#include "shell/window/view_input.h"
#include "shell/window/window_title.h"
#include "shell/commands/commands_work_files.h"
#include "shell/window/work_file_host.h"
#include "shell/actions/work_define.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

MainWindow* g_window = nullptr;

void message_box(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, g_window);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

bool question_box(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, g_window);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  return box.exec() == QMessageBox::Yes;
}

void close_window() {
  if (g_window) QMetaObject::invokeMethod(g_window, "close", Qt::QueuedConnection);
}

// A batch run that paused to wait for an outside program: its timer goes on from here until the run ends.
// A paused run always has timer 5 armed; without it (the window closed) or after an abort raised by a
// signal the run is aborted.
void wait_run_end() {
  while (run_active()) {
    if (!g_window || !g_window->timer_armed(5) || key_state_abort_raised()) {
      run_abort_paused();
      break;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

// The whole view again: projection, render into the back buffer, and the window.
void redraw_full() {
  if (g_no_display || !g_window) return;
  view_project_grid();
  g_view_state.redraw_full = 1;
  g_window->repaint_view();
}

void view_after_load() {
  if (g_no_display || !g_window) return;
  view_update_rotation();
  view_fit_to_window();
  redraw_full();
}

// A new view size has moved the screen centre: the picture is projected and rendered again once the size has
// stopped changing (timer 6), refitted first when "UPDATE" asks for it.
constexpr long long kResizeSettleMs = 350;
long long g_last_resize_ms = 0;

void view_resized() {
  if (g_no_display || !g_window || g_work_grid.work_state == 0) return;
  if (g_settings.update_fit) view_fit_to_window();
  g_last_resize_ms = clock_ms();
  if (!g_window->timer_armed(6)) g_window->timer_set(6, 50);
}

void resize_redraw_tick() {
  const long long now = clock_ms();
  if (now - g_last_resize_ms <= kResizeSettleMs && now >= g_last_resize_ms) return;
  g_window->timer_kill(6);
  g_view_state.window_restored = 1;
  redraw_full();
}

// The progress dialog of interactive runs: a bar and the per-cent text over the view's top-left corner.
class ProgressDialog : public QDialog {
 public:
  ProgressDialog(QWidget* parent, const std::string& caption) : QDialog(parent) {
    setWindowTitle(QString::fromStdString(caption));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 1001);
    bar_->setTextVisible(false);
    text_ = new QLabel(this);
    layout->addWidget(bar_);
    layout->addWidget(text_);
    if (g_window) move(g_window->view_widget()->mapToGlobal(g_window->view_rect().topLeft()));
    show();
  }
  void set_value(int permille) {
    bar_->setValue(permille);
    text_->setText(QString::asprintf("%5.1f%%", permille * 0.1));
  }

 private:
  QProgressBar* bar_;
  QLabel* text_;
};

ProgressDialog* g_progress_dialog = nullptr;

}  // namespace

void shell_wire(MainWindow* window) {
  g_window = window;
  work_settings_load();
  work_file_init_from_settings();
  work_define_init_from_settings();
  display_apply_settings();
  shell_install_layer_hooks();

  g_ui_notify.message = message_box;
  // An output file that cannot be written: the message is captioned with its path.
  g_report_write_protect = [](const std::string& path) {
    ui_message(ui_text("Write protect", "書き込み保護されています"), path);
  };
  g_ui_notify.ask_yes_no = question_box;
  g_batch_host.close_program = close_window;
  g_batch_host.wait_run_end = wait_run_end;

  DefWatchHost& d = g_def_watch_host;
  d.queue = [](int ms) { QTimer::singleShot(ms, g_window, [] { def_watch_run_queued(); }); };
  d.modal_active = [] { return QApplication::activeModalWidget() != nullptr; };
  d.message = message_box;
  d.sound = [](const char* name) { sound_play(name, 1); };
  d.title = ui_update_title;
  d.tool_moved = [] {
    if (g_run_ui.tool_moved) g_run_ui.tool_moved();
  };
  d.repaint_all = redraw_full;
  // Its own message boxes activate the window again: no check starts from them.
  d.running = [](bool running) { g_ready = running ? 2 : 1; };

  WorkFileHost& w = g_work_file_host;
  w.english = [] { return g_english != 0; };
  w.message = [](const std::string& text, const std::string& caption) { ui_message(text, caption); };
  w.ask_yes_no = [](const std::string& text, const std::string& caption) { return ui_ask(text, caption); };
  w.view_after_load = view_after_load;
  w.redraw = redraw_full;
  w.pump = ui_pump_messages;
  work_file_host_install(window);
  menu_views_install(window);

  view_input_install(window);
  g_main_window_hooks.view_resized = [](const QRect&) { view_resized(); };
  window->set_timer_handler(6, resize_redraw_tick);

  NcSelectionHost& n = g_nc_selection_host;
  n.view_after_define = view_after_load;
  n.title = ui_update_title;
  n.close_program = close_window;

  RunUi& r = g_run_ui;
  r.message = message_box;

  g_progress_sink.open_dialog = [](const std::string& caption) {
    delete g_progress_dialog;
    g_progress_dialog = g_window ? new ProgressDialog(g_window, caption) : nullptr;
  };
  g_progress_sink.dialog_value = [](int permille) {
    if (g_progress_dialog) g_progress_dialog->set_value(permille);
  };
  g_progress_sink.close_dialog = [] {
    delete g_progress_dialog;
    g_progress_dialog = nullptr;
  };
  g_progress_sink.set_title = [](const std::string& title) {
    if (g_window) g_window->setWindowTitle(QString::fromStdString(title));
  };
}
