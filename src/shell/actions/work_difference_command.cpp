/*
 * Runs the difference marking from checks to redraw: settings come from the dialog or stay as
 * stored, the basic model is loaded if needed, then cells are marked and the marks spread.
 */
#include "shell/actions/work_difference_command.h"

#include <cstdint>
#include <vector>

#include "common/progress.h"
#include "shell/batch/cmdline.h"
#include "shell/window/ui_notify.h"
#include "shell/dialogs/models/work_difference_dialog.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/work_difference.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

std::function<bool(DifferenceSettings*)> g_difference_dialog = difference_dialog_run;

DifferenceResult work_cmd_difference(bool from_command_line) {
  WorkGrid& g = g_work_grid;
  if (g.work_state == 0 || g.z == nullptr) return DifferenceResult::failed;
  DifferenceSettings& d = g_settings.difference;
  // The dialog gets the settings themselves, not a copy. An empty g_difference_dialog counts as
  // cancelled.
  if (!from_command_line && (!g_difference_dialog || !g_difference_dialog(&d)))
    return DifferenceResult::cancelled;
  if (g.basic_z == nullptr) {
    if (g_work_file.basic_model_path.empty()) return DifferenceResult::no_model;
    if (!work_load_basic_model()) return DifferenceResult::model_failed;
  }

  WorkFileHost& host = g_work_file_host;
  if (host.wait_cursor) host.wait_cursor(true);
  // Taken before the marking, so that an undo can bring back the earlier workpiece.
  work_undo_save();
  const bool progress = g_settings.progress_bar != 0 && d.normal != 0;
  if (progress)
    progress_open(static_cast<unsigned>(g.cells), g_no_display != 0, g_settings.progress_name,
                  ui_text("Checking of Difference", "差分計算中"));
  std::vector<std::int32_t> flags;
  const int marked = diff_mark_cells(d, &flags);
  if (progress) progress_close();
  // A negative count means the marking failed, so flags are not used. With an offset of 0 the
  // marks stay unspread.
  if (marked >= 0 && d.offset_mm > 0.0)
    paint_dilate_marked(d.pen_mode ? d.pen : kDifferencePaintPen, d.offset_mm, flags);
  // Reached after a failed marking too, so the cursor is always restored.
  if (host.wait_cursor) host.wait_cursor(false);
  if (host.redraw && !g_no_display) host.redraw();
  return marked >= 0 ? DifferenceResult::done : DifferenceResult::failed;
}
