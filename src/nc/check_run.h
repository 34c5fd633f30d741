#pragma once

#include <string>

#include "nc/check_stats.h"

// The check run: the whole NC program through the interpreter without touching the workpiece. "Check
// Data" collects lengths, times, tools and codes for the report and the check dialog; "Check Min-Max" only
// the extents of the path and of the cutting moves.

enum NcCheckMode : int { kCheckData = 1, kCheckMinMax = 2 };

extern NcCheckStats g_nc_check;

// Runs the program at path in the given mode; returns the NC alarm (0 none). Rapid-move splitting is off
// during the check; the current tool is restored afterwards. A program that cannot be opened gives -1.
int nc_run_check(const std::string& path, int mode);

// The tool changer's decision for a block with a tool word: the pocket to change to, or -1 for none.
// atc_type 1 DIRECT, 2 WAIT, 3 WAIT2; prepared is the pocket prepared by an earlier tool word (updated).
// defined tells whether a pocket holds a tool.
int nc_atc_decide(int atc_type, int tool, bool m06, bool t_value_given, int& prepared,
                  bool (*defined)(int pocket));

// The machine and settings values of the time estimate, from the machine file and the settings.
TimeModel nc_time_model();
