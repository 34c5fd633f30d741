/*
 * Defines a new workpiece block from a dialog, by two corners or from an origin, and registers
 * these commands along with the control point and pitch ones. A define command stops unless its
 * dialog returns 1, keeps the entered values as the initial ones and then builds the block.
 * Success clears the names of the old work file and shows the new block. The host's callbacks may
 * be unset, so each is tested before its call.
 */
#include "common/settings.h"
#include "shell/commands/command_dispatch.h"
#include "shell/commands/command_families.h"
#include "shell/dialogs/models/control_point_dialog.h"
#include "shell/dialogs/models/pitch_dialog.h"
#include "shell/dialogs/models/work_define_dialogs.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/work_grid.h"

namespace {

// The new block replaces whatever came from a file; the view shows it from the configured direction.
void show_new_workpiece() {
  WorkFileHost& h = g_work_file_host;
  g_work_file.work_file.clear();
  g_work_file.read_name.clear();
  if (h.clear_recorded_points) h.clear_recorded_points();
  if (h.work_menu_items) h.work_menu_items(true);
  if (h.view_after_load) h.view_after_load();
  if (g_settings.sound && h.play_sound) h.play_sound("workset", false);
}

// After a failed allocation no grid is left to show.
void show_no_workpiece() {
  if (g_work_file_host.clear_view) g_work_file_host.clear_view();
}

void wait_cursor(bool on) {
  if (g_work_file_host.wait_cursor) g_work_file_host.wait_cursor(on);
}

// True only if max exceeds min on all three axes. Equal values fail, so corners at z 0 and z 0
// give false, and so does a NaN, because the test is written as a negated "greater than".
bool corners_ordered(const double* min, const double* max) {
  for (int k = 0; k < 3; ++k)
    if (!(max[k] > min[k])) return false;
  return true;
}

}  // namespace

void work_define_two_points_command() {
  WorkGrid& g = g_work_grid;
  TwoPointDialog logic(g.box_min, g.box_max, &g_pitch_settings);
  if (dialog_run(logic) != 1) return;
  // The corners are copied out of the grid, so the calls below keep working with the entered
  // values even if the grid's own box changes.
  const double min[3] = {g.box_min[0], g.box_min[1], g.box_min[2]};
  const double max[3] = {g.box_max[0], g.box_max[1], g.box_max[2]};
  work_define_keep_initial_box(min, max);
  // Decides what a failure means: with ordered corners the view is cleared, with unordered ones it
  // stays as it was and no wait cursor appears.
  const bool ordered = corners_ordered(min, max);
  if (ordered) wait_cursor(true);
  const int ok = work_define_two_points(min, max);
  if (ordered) wait_cursor(false);
  if (ok)
    show_new_workpiece();
  else if (ordered)
    show_no_workpiece();
}

void work_define_origin_command() {
  OriginDialog logic(&g_origin_definition, &g_pitch_settings);
  if (dialog_run(logic) != 1) return;
  work_define_keep_initial_placement(g_origin_definition);
  wait_cursor(true);
  const int ok = work_define_origin();
  wait_cursor(false);
  if (ok)
    show_new_workpiece();
  else
    show_no_workpiece();
}

void commands_work_define_register() {
  command_register(kCmdWorkDefineTwoPoints, [](int, std::intptr_t) { work_define_two_points_command(); });
  command_register(kCmdWorkDefineFromOrigin, [](int, std::intptr_t) { work_define_origin_command(); });
  command_register(kCmdControlPoint, [](int, std::intptr_t) { control_point_command(); });
  command_register(kCmdPitch, [](int, std::intptr_t) { pitch_command(); });
}
