/*
 * Puts the program's global state back to its defaults in one pass, area by area: settings and
 * definitions, workpiece, NC program, view, run and commands, and last the hooks. Areas with a
 * reset function are reset through it; plain structs are overwritten with a freshly constructed
 * value. The order matters at the end, where start-up values and the lower layers' hooks are put
 * in over the defaults.
 */
#include "nc/opt_output.h"
#include "shell/actions/editor_link.h"
#include "shell/app/program_state.h"

#include "common/colors.h"
#include "common/controller_def.h"
#include "common/def_stamp.h"
#include "common/language.h"
#include "common/machine_def.h"
#include "common/message_pump.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "display/diff_gaps.h"
#include "display/display_grid.h"
#include "display/hand_tools.h"
#include "display/stroke_points.h"
#include "display/view_mouse.h"
#include "display/view_pick.h"
#include "display/view_setup.h"
#include "nc/check_run.h"
#include "nc/cutter_comp.h"
#include "nc/line_input.h"
#include "nc/nc_state.h"
#include "nc/nurbs_block.h"
#include "platform/key_state.h"
#include "shell/batch/batch_driver.h"
#include "shell/batch/batch_status.h"
#include "shell/batch/cmdline.h"
#include "shell/window/main_window_hooks.h"
#include "shell/actions/nc_selection.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_drawing.h"
#include "shell/app/layer_hooks.h"
#include "shell/window/drop_files.h"
#include "shell/window/ui_notify.h"
#include "shell/actions/work_edit_commands.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/cut_step.h"
#include "workpiece/dmf.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_offset.h"
#include "workpiece/work_setup.h"

int g_wheel_mode = 0;

void app_initial_state() {
  // No program file is expected to carry this time, so the cached program does not pass for a
  // current one.
  g_nc_state.in.index.cached_mtime_ns = -1;
  g_wheel_mode = 2;
}

void reset_program_state() {
  cmdline_reset();
  lang_reset();
  settings_reset();
  colors_reset();
  def_stamps_reset();
  controller_reset();
  machine_reset();
  tool_tables_reset();
  tool_profile_reset();
  message_pump_reset();
  key_state_reset();

  cut_reset();
  work_grid_reset();
  work_setup_reset();
  work_offset_reset();
  dmf_reset();

  nc_close_program();
  nc_reset_program_buffers();
  // Assigning a new object gives each member its declared default, so a member added later is
  // reset without a change here; a new global needs its own line.
  g_nc_state = NcState{};
  comp_reset();
  g_nurbs_curve.clear();
  g_nc_check = NcCheckStats{};

  view_state_reset();
  view_mouse_reset();
  view_pick_reset();
  hand_tools_reset();
  stroke_points_clear();
  g_drop_pending = 0;
  g_drop_host = DropHost{};
  g_render_options = RenderOptions{};
  g_display_grid = DisplayGrid{};
  g_difference_display = DifferenceDisplay{};

  run_reset();
  run_draw_reset();
  batch_status_reset();
  nc_selection_reset();
  work_edit_commands_reset();
  out_discard_files();
  g_editor_link = EditorLink{};
  g_editor_plugin = EditorPlugin{};
  // The NcState assignment above has overwritten the cache's stale mark, so the start-up values
  // must be given again after it.
  app_initial_state();

  // No main window: its hooks stay empty, the lower layers' hooks are installed as at start-up.
  g_run_ui = RunUi{};
  g_tool_redraw_hook = nullptr;
  g_ttl_read_hook = nullptr;
  g_main_window_hooks = MainWindowHooks{};
  g_ui_notify = UiNotify{};
  g_progress_sink = ProgressSink{};
  g_work_file_host = WorkFileHost{};
  work_file_reset();
  g_nc_selection_host = NcSelectionHost{};
  g_batch_host = BatchHost{};
  // Comes after the resets above, so that none of them can clear the hooks installed here.
  shell_install_layer_hooks();
  editor_install_hooks();
}
