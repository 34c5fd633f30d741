/*
 * Fills the hooks of g_work_file_host so that the work file commands can reach the window, cursor,
 * menus, sounds and dialogs. Several hooks keep the window pointer, so the window must outlive
 * their use.
 */
#include "shell/window/work_file_host.h"

#include <QApplication>
#include <QCursor>

#include "common/colors.h"
#include "common/message_pump.h"
#include "display/stl_wire.h"
#include "platform/qt/canvas.h"
#include "shell/actions/sounds.h"
#include "shell/actions/work_file_commands.h"
#include "shell/commands/command_ids.h"
#include "shell/dialogs/models/work_load_dialog_logic.h"
#include "shell/window/main_window.h"
#include "shell/window/menus.h"

void work_file_host_install(MainWindow* window) {
  WorkFileHost& h = g_work_file_host;
  // Qt stacks override cursors. Switching off pops the whole stack, so several "on" calls need
  // just one "off".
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
  // A call with false does nothing; this hook does not disable the items.
  h.work_menu_items = [](bool on) {
    if (on) menu_enable_work_items();
  };
  h.difference_paint = [](bool on) { menu_set_enabled(kCmdDifferencePaint, on); };
  h.clear_view = [window] {
    if (window->no_display()) return;
    ImageCanvas canvas(window->back_buffer());
    const QRect r = window->view_rect();
    const ColorRef bg = g_display_colors.current.background;
    // QRect's right() and bottom() name the last pixel inside, so 1 is added to get the exclusive
    // edges.
    canvas.fill_rect({r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                     qRgb(color_red(bg), color_green(bg), color_blue(bg)));
    window->repaint_view();
  };
  h.draw_stl_wire = [window](const std::string& path) {
    ImageCanvas canvas(window->back_buffer());
    stl_draw_wire(canvas, path, [] { ui_pump_messages(); });
    window->repaint_view();
  };
  // The wait flag is inverted: true passes 0 to sound_play, false passes 1.
  h.play_sound = [](const char* name, bool wait) { sound_play(name, wait ? 0 : 1); };
  h.swing_dialog = swing_dialog_run;
  h.reverse_dialog = reverse_dialog_run;
  h.merge_dialog = merge_dialog_run;
}
