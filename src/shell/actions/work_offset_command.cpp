#include "shell/actions/work_offset_command.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <thread>

#include "platform/qt/sound.h"

#include "common/message_pump.h"
#include "common/progress.h"
#include "common/settings.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_controller.h"
#include "shell/window/ui_notify.h"
#include "shell/actions/work_file_commands.h"
#include "shell/dialogs/models/work_offset_dialog.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_offset.h"
#include "workpiece/work_setup.h"

namespace {

bool escape_down() {
  if (g_no_display) return false;
  return g_run_ui.key_down && g_run_ui.key_down(g_settings.escape_key);
}

void install_hooks() {
  g_offset_hooks.escape_down = escape_down;
  g_offset_hooks.progress = [] {
    if (g_progress.open) progress_update();
  };
  g_offset_hooks.pump = [] { ui_pump_messages(); };
}

void play(const char* name, int how) {
  if (g_settings.sound && g_run_ui.sound) g_run_ui.sound(name, how);
}

// The short pause between the working sound and the closing one; the window keeps painting meanwhile.
void pause_ms(int ms) {
  if (g_no_display || QCoreApplication::instance() == nullptr) return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

std::function<bool(OffsetParams*, double*, bool)> g_offset_dialog = offset_dialog_run;

int work_cmd_offset(int code) {
  WorkGrid& g = g_work_grid;
  if (g.work_state == 0 || g.z == nullptr) return 0;
  OffsetParams& p = g_offset_params;
  if (code > 0) {
    if (!offset_params_from_code(code)) return 0;
  } else {
    double value = g_settings.offset_value_mm;
    if (!g_offset_dialog || !g_offset_dialog(&p, &value, g.keep_backup)) return 0;
    g_settings.offset_value_mm = static_cast<float>(value);
  }
  p.value_mm = g_settings.offset_value_mm;
  const double d = p.value_mm;
  if (d == 0.0) return 0;
  const bool flat = p.shape != 1 && p.shape != 2;
  if (flat && g.work_state != 2) return 0;

  install_hooks();
  if (g_work_file_host.wait_cursor) g_work_file_host.wait_cursor(true);
  work_undo_save();
  const bool varied = g.work_state == 2;
  if (varied && p.shape != 2) {
    const bool progress = g_settings.progress_bar != 0;
    if (progress)
      progress_open(static_cast<unsigned>(g.cells), g_no_display != 0, g_settings.progress_name,
                    ui_text("Offset", "オフセット中"));
    if (p.painted_only && p.outside_boundary)
      work_offset_painted_alt(d, p.shape);
    else if (p.painted_only)
      work_offset_painted(d, p.shape);
    else
      work_offset_whole(d, p.shape);
    if (progress) progress_close();
  } else if (p.painted_only) {
    work_shift_z_painted(d);
  } else {
    work_shift_z(d);
  }
  if (g_work_file_host.wait_cursor) g_work_file_host.wait_cursor(false);
  // The view turns about the new workpiece; the working sound plays to its end on a block, looped on a
  // varied workpiece while the view is drawn, then the closing sound follows.
  if (g_work_hooks.centre_view_on_model) g_work_hooks.centre_view_on_model();
  if (g_settings.sound) {
    play(d > 0 ? "welding" : "grinder2", varied ? kSoundLoop : kSoundSync);
    std::this_thread::yield();
  }
  if (g_work_file_host.redraw && !g_no_display) g_work_file_host.redraw();
  if (g_settings.sound) {
    play(nullptr, -1);
    pause_ms(200);
    play(d > 0 ? "weldoku" : "grindoff", kSoundOnce);
    std::this_thread::yield();
  }
  // A partly offset workpiece (Escape) is still a changed one; the undo copy restores it.
  return 1;
}
