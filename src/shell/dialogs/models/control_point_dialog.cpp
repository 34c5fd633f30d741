/*
 * Shows three coordinates as text and writes them back through the caller's pointer on acceptance,
 * so the array must outlive the dialog. The command runs it on the global control point and then
 * lets the window redraw the tool.
 */
#include "shell/dialogs/models/control_point_dialog.h"

#include <string>

#include "common/controller_def.h"
#include "common/settings.h"
#include "nc/nc_state.h"
#include "shell/dialogs/dialog_numbers.h"
#include "shell/run/run_controller.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/work_grid.h"

ControlPointDialog::ControlPointDialog(double* point) : point_(point) {}

void ControlPointDialog::init(DialogItems& items) {
  for (int k = 0; k < 3; ++k) {
    // An axis letter of zero falls back to X, Y or Z by position.
    const char letter = g_controller.axis_letter[k] ? g_controller.axis_letter[k] : "XYZ"[k];
    items.set_text(kControlPointLabel + k, std::string(1, letter) + " :");
    dlg_set_real(items, kControlPointField + k, "%9.3f", point_[k]);
  }
}

bool ControlPointDialog::apply(DialogItems& items) {
  for (int k = 0; k < 3; ++k) point_[k] = dlg_get_real(items, kControlPointField + k);
  return true;
}

void control_point_command() {
  ControlPointDialog logic(g_nc_state.control_point);
  if (dialog_run(logic) != 1) return;
  WorkFileHost& h = g_work_file_host;
  // The host hooks can be empty, so they are tested before each call.
  if (h.wait_cursor) h.wait_cursor(true);
  // The tool picture follows the point (the window restores the view under the old one).
  if (g_settings.tool_display && g_work_grid.allocated && g_run_ui.tool_moved) g_run_ui.tool_moved();
  if (h.wait_cursor) h.wait_cursor(false);
}
