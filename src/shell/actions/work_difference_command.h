#pragma once

#include <functional>

#include "common/settings.h"

// The difference painting command (32893): marks the cells of the workpiece that differ from the basic model
// beyond the margin (with the settings' "DIFFERENCE" values, or those the dialog chooses) and spreads the
// marks over the width. The basic model is loaded first when only its name is known.

enum class DifferenceResult {
  done,          // the cells were marked (an undo copy holds the workpiece before)
  cancelled,     // the dialog was cancelled
  no_model,      // no basic model is named
  model_failed,  // the basic model could not be loaded (the load reported why)
  failed,        // no workpiece, or no memory for the marking
};

// from_command_line: the command line's difference request, without the dialog.
DifferenceResult work_cmd_difference(bool from_command_line);

// The difference dialog (settings) -> OK; difference_dialog_run unless replaced.
extern std::function<bool(DifferenceSettings* settings)> g_difference_dialog;
