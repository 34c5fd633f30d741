#include "shell/commands/commands_work_files.h"

#include <QApplication>
#include <QCursor>

#include "common/message_pump.h"
#include "common/colors.h"
#include "display/stl_wire.h"
#include "platform/qt/canvas.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "shell/window/main_window.h"
#include "shell/window/menus.h"
#include "shell/actions/sounds.h"
#include "shell/actions/work_difference_command.h"
#include "shell/actions/work_file_commands.h"
#include "shell/dialogs/models/work_load_dialog_logic.h"
#include "shell/actions/work_offset_command.h"

void commands_work_files_register() {
  // param 1: the batch driver's load of the /D name; a drop stored its name and set drop_pending.
  auto load = [](int id, std::intptr_t param) {
    const WorkNameSource source = param == 1                 ? WorkNameSource::command_line
                                  : g_work_file.drop_pending ? WorkNameSource::drop
                                                             : WorkNameSource::dialog;
    work_cmd_load(id, source);
  };
  command_register(kCmdWorkLoad, load);
  command_register(kCmdWorkLoadSwing, load);
  command_register(kCmdWorkLoadPress, load);
  command_register(kCmdWorkSave, [](int, std::intptr_t kind) {
    work_cmd_save(static_cast<int>(kind), g_batch.output_file);
  });
  command_register(kCmdBasicModel,
                   [](int, std::intptr_t) { work_cmd_basic_model(g_work_file.drop_pending); });
  command_register(kCmdMerge, [](int, std::intptr_t mode) { work_cmd_merge(static_cast<int>(mode)); });
  command_register(kCmdWorkOffset, [](int, std::intptr_t code) { work_cmd_offset(static_cast<int>(code)); });
  command_register(kCmdDifferencePaint, [](int, std::intptr_t) { work_cmd_difference(false); });
}

void work_file_host_install(MainWindow* window) {
  WorkFileHost& h = g_work_file_host;
  h.wait_cursor = [](bool on) {
    if (!qApp) return;
    if (on)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  };
  h.raise_window = [window] {
    window->raise();
    window->activateWindow();
  };
  h.work_menu_items = [](bool on) {
    if (on) menu_enable_work_items();
  };
  h.difference_paint = [](bool on) { menu_set_enabled(kCmdDifferencePaint, on); };
  h.clear_view = [window] {
    if (window->no_display()) return;
    ImageCanvas canvas(window->back_buffer());
    const QRect r = window->view_rect();
    const ColorRef bg = g_display_colors.current.background;
    canvas.fill_rect({r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                     qRgb(color_red(bg), color_green(bg), color_blue(bg)));
    window->repaint_view();
  };
  h.draw_stl_wire = [window](const std::string& path) {
    ImageCanvas canvas(window->back_buffer());
    stl_draw_wire(canvas, path, [] { ui_pump_messages(); });
    window->repaint_view();
  };
  h.play_sound = [](const char* name, bool wait) { sound_play(name, wait ? 0 : 1); };
  h.swing_dialog = swing_dialog_run;
  h.reverse_dialog = reverse_dialog_run;
  h.merge_dialog = merge_dialog_run;
}
