#pragma once

#include <functional>
#include <string>

#include "nc/nc_state.h"

// The interpreter's trace: one text line per delivered motion, in the format documented in docs/nctrace.md.
// Used by the nctrace tool and by the interpreter's tests.

// One motion line: type, line, generated flag, FROM, TO, arc centre (arcs only), feed, alarm.
std::string nc_trace_format_motion(const NcMotion& motion, int alarm);

// Runs the open program the way the run loop takes motions (next motion, transforms, control point) and hands
// every output line (motions, alarms, warnings, end) to out. Stops at an alarm, at the program's end or after
// max_calls calls of the motion generator. Returns the number of motion lines.
int nc_trace_run(const std::function<void(const std::string& line)>& out, long max_calls = 100000000);
