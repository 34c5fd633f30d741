/*
 * Handles the display, definition-file, memory, output and help commands by registering small
 * handlers with the dispatcher. A typical display handler changes a field of g_settings, copies it
 * into the render or view state if drawing reads it there, and then asks for a redraw. Drawing,
 * printing and tool windows are reached through hooks in g_work_file_host and
 * g_menu_command_hooks; an unset hook is either skipped or answered with a message. Definition
 * files and the data level have functions with external linkage, which the registered handlers
 * merely forward to.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/log.h"
#include "common/machine_def.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "display/diff_gaps.h"
#include "display/display_grid.h"
#include "display/view_setup.h"
#include "nc/nc_state.h"
#include "platform/launch.h"
#include "shell/actions/nc_selection.h"
#include "shell/actions/menu_command_hooks.h"
#include "shell/actions/sounds.h"
#include "shell/actions/work_file_commands.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "shell/commands/command_families.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/models/colour_dialog.h"
#include "shell/dialogs/models/display_settings_dialogs.h"
#include "shell/dialogs/models/offset_dialogs.h"
#include "shell/dialogs/models/version_dialog.h"
#include "shell/window/drop_files.h"
#include "shell/window/menus.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"
#include "shell/window/window_title.h"
#include "workpiece/work_grid.h"

namespace {

// The product's web page.
constexpr const char* kWebPage = "https://www.morvex.example/";

bool has_work() {
  return g_work_grid.work_state != 0;
}

// An unset hook counts as nothing to do, because invoking an empty std::function would throw.
void call(const std::function<void()>& f) {
  if (f) f();
}

void play(const char* name) {
  if (g_settings.sound) sound_play(name, 1);
}

void wait_cursor(bool on) {
  if (g_work_file_host.wait_cursor) g_work_file_host.wait_cursor(on);
}

// Without a workpiece nothing is drawn, so handlers may call this unconditionally after changing a
// setting.
void redraw_work() {
  if (has_work()) call(g_work_file_host.redraw);
}

// A service that another part of the program provides is not there: said, never silently ignored.
void not_available(const char* english, const char* japanese) {
  ui_message(ui_text(english, japanese), "MORVEX2000");
}

// The tool dialog is refreshed even without a workpiece; the view follows only when there is one
// and the tool display is on.
void tool_refreshes() {
  call(g_menu_command_hooks.refresh_tool_dialog);
  if (!has_work() || !g_settings.tool_display) return;
  // Repainting the whole window is the fallback when no hook for the tool and axis alone is
  // installed.
  call(g_menu_command_hooks.redraw_tool_and_axis ? g_menu_command_hooks.redraw_tool_and_axis
                                                 : g_menu_command_hooks.invalidate_window);
}

// Any nonzero value counts as on: a flag holding 2 goes to 0, and the next call makes it 1.
void toggle(int* flag) {
  *flag = *flag ? 0 : 1;
}

void open_in_desktop(const std::string& target) {
  if (target.empty()) {
    ui_message(ui_text("No help page was found.", "ヘルプが見つかりません。"), "MORVEX2000");
    return;
  }
  // Without a display the target is only written to the log, and no desktop program is started.
  if (g_no_display) {
    log_write("not opened (no display): " + target + "\n");
    return;
  }
  std::string error;
  if (!ui_services().open_default(target, &error))
    ui_message(target + "\n" + error, ui_text("Cannot open", "開けません"));
}

// Command 32793: the recorded strokes as an NC program.
void strokes_nc_command() {
  if (!g_menu_command_hooks.write_strokes_nc)
    return not_available("The NC output of strokes is not available.",
                         "ストロークのNC出力は使用できません。");
  // Being static, the name outlives the call, so the next save dialog proposes the path chosen
  // last, starting from "morvex".
  static std::string name = "morvex";
  std::string folder = g_settings.nc_dir, path = name;
  // The dialog works on copies; cancelling leaves both the remembered name and g_settings.nc_dir
  // as they were.
  if (!dlg_save_file(kSaveDialogNc, g_english != 0, &folder, &path)) return;
  g_settings.nc_dir = folder;
  name = path;
  wait_cursor(true);
  // The hook returns an empty string on success, otherwise the text shown under the path as title.
  const std::string failure = g_menu_command_hooks.write_strokes_nc(path);
  wait_cursor(false);
  if (!failure.empty()) ui_message(failure, path);
}

// Command 32813 without a linked editor: "EXEC_PROGRAM" started on the program with "EXEC_OPTION" ("%1" the
// path, "%2" the line), only for a program the built-in interpreter reads.
void register_display() {
  Settings& s = g_settings;
  struct Toggle {
    int id;
    int* flag;
  };
  // Each handler captures the flag's address by value, since the loop variable is gone when the
  // command runs; the address stays valid because g_settings is global. These four handlers
  // request no redraw themselves.
  for (const Toggle& t :
       {Toggle{kCmdPathWhileCutting, &s.path_start}, Toggle{kCmdPathOnResult, &s.path_result},
        Toggle{kCmdPathPoints, &s.construction_point}, Toggle{kCmdBoundingBox, &s.boundary_box}})
    command_register(t.id, [flag = t.flag](int, std::intptr_t) { toggle(flag); });

  command_register(kCmdAxes, [](int, std::intptr_t) {
    toggle(&g_settings.basic_axis);
    // A repaint of the whole window draws the axes or leaves them out, and keeps the tool and the axis
    // icon, which copying the back buffer over the view alone would erase with the axes.
    call(g_menu_command_hooks.invalidate_window);
  });
  command_register(kCmdProgressBar, [](int, std::intptr_t) {
    toggle(&g_settings.progress_bar);
    if (!g_settings.progress_bar) call(g_menu_command_hooks.close_progress);
  });
  command_register(kCmdMeshDisplay, [](int, std::intptr_t) {
    toggle(&g_settings.mesh_mode);
    // Copied before the workpiece test, so the render option agrees with the setting even when
    // there is nothing to redraw yet.
    g_render_options.mesh = g_settings.mesh_mode;
    if (!has_work()) return;
    wait_cursor(true);
    redraw_work();
    wait_cursor(false);
  });
  command_register(kCmdDisplayPrecision, [](int, std::intptr_t) {
    Settings& st = g_settings;
    // Off is the way the settings file switched it off: 1 for "NO_OLD", else 0.
    const int off = st.optimize_drawing_return == 1 ? 1 : 0;
    // From 2 the mode goes to the off value, and from anything else to 2. With
    // optimize_drawing_return at 1 the sequence is 2, 1, 2; otherwise it is 2, 0, 2.
    st.optimize_drawing = st.optimize_drawing == 2 ? off : 2;
    g_render_options.optimize_mode = st.optimize_drawing;
    if (!has_work()) return;
    wait_cursor(true);
    // The step, visible range and projection are renewed before the redraw, which would otherwise
    // draw from the old projection.
    view_set_display_step(1);
    view_visible_range();
    view_project_grid();
    redraw_work();
    wait_cursor(false);
  });
  command_register(kCmdDifferenceTemporary, [](int, std::intptr_t) { g_settings.difference_always = 0; });
  command_register(kCmdDifferenceConstant, [](int, std::intptr_t) {
    // Choosing the mode already in force returns early and spares a redraw.
    if (g_settings.difference_always == 1) return;
    g_settings.difference_always = 1;
    if (g_difference_display.state > 0) redraw_work();  // the chosen gaps are kept from now on
  });
  command_register(kCmdToolDisplay, [](int, std::intptr_t) {
    if (!g_menu_command_hooks.send_key)
      return not_available("The tool display key is not available.", "工具表示キーは使用できません。");
    menu_send_key('T', false);
  });
  command_register(kCmdCommandPalette, [](int, std::intptr_t) {
    if (!g_menu_command_hooks.toggle_palette)
      return not_available("The command menu is not available.", "コマンドメニューは使用できません。");
    g_menu_command_hooks.toggle_palette();
  });
  command_register(kCmdToolDialog, [](int, std::intptr_t) {
    if (!g_menu_command_hooks.toggle_tool_dialog)
      return not_available("The tool display dialog is not available.",
                           "工具表示ダイアログは使用できません。");
    g_menu_command_hooks.toggle_tool_dialog();
  });
  command_register(kCmdResizeAdjust, [](int, std::intptr_t) {
    AutoResizeDialog logic(&g_settings.update_fit);
    dialog_run(logic);
  });
  command_register(kCmdZoomRate, [](int, std::intptr_t) {
    ExpandRateDialog logic(&g_settings.expand_rate);
    // The view keeps its own copy of the rate, which is updated only when the dialog returns 1.
    if (dialog_run(logic) == 1) g_view_state.zoom_step = g_settings.expand_rate;
  });
  command_register(kCmdHandToolParams, [](int, std::intptr_t) {
    HandToolDialog logic(&g_settings);
    dialog_run(logic);
  });
  command_register(kCmdStartupState, [](int, std::intptr_t) {
    StartupStateDialog logic(&g_settings);
    dialog_run(logic);
  });
  command_register(kCmdColours, [](int, std::intptr_t) {
    // A false result skips both the redraw and the sound.
    if (!colour_dialog_command()) return;
    redraw_work();
    play("workset");
  });
}

void register_memories_and_outputs() {
  // The two ids are consecutive, so the difference selects the table: 32841 gives 0 for radius,
  // 32842 gives 1 for length.
  command_register_range(kCmdToolRadiusOffsets, kCmdToolLengthOffsets, [](int id, std::intptr_t) {
    tool_offset_dialog_command(id - kCmdToolRadiusOffsets);
  });
  command_register(kCmdWorkCoordinates, [](int, std::intptr_t) { work_coord_dialog_command(); });
  command_register(kCmdVersion, [](int, std::intptr_t) { version_dialog_command(); });
  command_register(kCmdHelp, [](int, std::intptr_t) { open_in_desktop(g_settings.help_path); });
  command_register(kCmdWebPage, [](int, std::intptr_t) { open_in_desktop(kWebPage); });
  command_register(kCmdNcOutput, [](int, std::intptr_t) { strokes_nc_command(); });
  command_register(kCmdPrint, [](int, std::intptr_t) {
    if (!g_menu_command_hooks.print_view)
      return not_available("Printing is not available.", "印刷できません。");
    g_menu_command_hooks.print_view();
  });
  command_register(kCmdSaveImage, [](int, std::intptr_t) {
    if (!g_menu_command_hooks.save_image)
      return not_available("Saving the image is not available.", "画像保存できません。");
    g_menu_command_hooks.save_image();
  });
}

}  // namespace

// Reads a tool, controller or machine file whose name comes from a drop or from the dialog.
// Returns false only when the dialog yields no file; true does not tell whether reading succeeded.
// The refusal during a run is made in main_command, not here.
bool definition_file_command(int id) {
  Settings& s = g_settings;
  // A drop leaves its name in the request's field of the kind.
  const bool from_drop = g_drop_pending != 0;
  const bool dropped = g_definition_drop_pending || from_drop;
  // The tool file's values are the starting point, and the branches below replace all four
  // together, so that kind, folder, path and dropped name belong to the same file type.
  int kind = kFileDialogTtl;
  std::string* folder = &s.ttl_dir;
  std::string* path = &s.ttl_path;
  const std::string* dropped_name = &g_batch.tool_file;
  if (id == kCmdControllerFile) {
    kind = kFileDialogCtl;
    folder = &s.ctl_dir;
    path = &s.ctl_path;
    dropped_name = &g_batch.controller_file;
  } else if (id == kCmdMachineFile) {
    kind = kFileDialogMtl;
    folder = &s.mtl_dir;
    path = &s.mtl_path;
    dropped_name = &g_batch.machine_file;
  }
  if (dropped) {
    call(g_work_file_host.raise_window);
    // Only a drop marked by g_drop_pending has its name in g_batch; with g_definition_drop_pending
    // alone, the path already in the settings is read.
    if (from_drop) *path = *dropped_name;
  } else {
    std::string chosen;
    // The choice goes into a local string first, so a cancelled dialog cannot overwrite the
    // current path.
    if (!dlg_open_definition_file(kind, g_english != 0, folder, &chosen)) return false;
    *path = chosen;
  }
  g_definition_drop_pending = false;
  if (id == kCmdToolFile) {
    TtlReadOptions options;
    options.english = g_english != 0;
    options.work_pitch = g_work_grid.pitch;
    ttl_read_file(*path, options);
    ui_update_title();
    play("toolchg");
    tool_refreshes();
  } else if (id == kCmdControllerFile) {
    ctl_read_file(*path);
    play("workset");
    call(g_menu_command_hooks.invalidate_window);
  } else {
    mtl_read_file(*path);
    // Done after the machine file is read and before the title and tool refreshes, so that these
    // follow the renewed selection.
    tool_select(g_current_tool.pocket, 1, 0.0);
    tool_select(g_current_tool.pocket, 0, g_work_grid.pitch);
    ui_update_title();
    play("workset");
    tool_refreshes();
  }
  return true;
}

// Expects an id from 32867 to 32870, which map to levels 1 to 4; for example, 32869 gives 3.
void data_level_command(int id) {
  Settings& s = g_settings;
  s.data_level = id - kCmdDataLevelAll + 1;  // 1 both kept, 2 no line numbers, 3 no undo, 4 neither
  // The grid's flags: read by the next allocation (no workpiece exists while the level can change).
  work_grid_set_data_level(s.data_level);
  // Levels 2 and 4 keep no line numbers, and for these the mouse is switched to its rotate mode.
  if (id == kCmdDataLevelNoLines || id == kCmdDataLevelNeither) call(g_menu_command_hooks.mouse_mode_rotate);
  // The removed-volume item is enabled at levels 1 and 2, the ones that keep the undo buffers.
  if (has_work()) menu_set_enabled(kCmdRemovedVolume, s.data_level <= 2);
}

void commands_menus_register() {
  register_display();
  register_memories_and_outputs();
  // The range covers 32781 to 32783, so the three definition-file ids must stay consecutive, with
  // no other command between them.
  command_register_range(kCmdToolFile, kCmdMachineFile,
                         [](int id, std::intptr_t) { definition_file_command(id); });
  command_register_range(kCmdDataLevelAll, kCmdDataLevelNeither,
                         [](int id, std::intptr_t) { data_level_command(id); });
}
