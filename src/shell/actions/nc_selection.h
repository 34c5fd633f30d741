#pragma once

#include <functional>
#include <string>

#include "shell/commands/command_ids.h"

// Choosing the NC program the runs read (commands 32771 select, 32772 select and define the optimum
// workpiece): the name from the open dialog, a drop or the command line; the per-program reset; and, when
// asked or when no workpiece exists, the optimum workpiece: a block that just holds the program's cutting
// moves, found by a check run.

inline constexpr int kCmdNcSelectOptimum = kCmdNcSelectOptimumWork;

enum class NcNameSource { dialog, drop, command_line };

struct NcSelection {
  std::string path;  // the selected program
  int reader = -1;   // path-reader plug-in slot, -1 the built-in interpreter
  int selected = 0;  // 0 none yet, 1 after the first selection, 2 after a later one
  bool drop_pending = false;
  bool drop_with_work = false;             // the same drop also carried a workpiece
  bool command_line_work_dropped = false;  // a later program updated the workpiece the command line named
};
extern NcSelection g_nc_selection;

// What the command needs of the window; unset entries are skipped.
struct NcSelectionHost {
  std::function<bool(std::string* path)> open_dialog;  // the NC open dialog; false on Cancel
  std::function<void(bool enabled)> run_items;         // the run commands of the menu
  std::function<void()> title;
  std::function<void()> view_after_define;  // view rotation, fit, projection, full redraw
  std::function<void(int slot, const std::string& name)> reader_for;  // path-reader choice (plug-ins)
  std::function<void()> close_program;  // the program ends (a missing program in a logging batch run)
};
extern NcSelectionHost g_nc_selection_host;

// Command kCmdNcSelect or kCmdNcSelectOptimumWork. Returns 1 when a program was selected.
int nc_select_command(int command, NcNameSource source);

// Defines the optimum workpiece of the selected program; 1 on success.
int nc_define_optimum_workpiece();

// Back to the start values (host entries stay); for tests.
void nc_selection_reset();
