#pragma once

#include "common/run_mode.h"

// Steps a straight move the way the run does: n = ceil(L / move pitch) steps (at least one), tips
// FROM + k (TO - FROM) / n, the last one exactly TO, each handed to cut_step on the workpiece grid with the
// previous step's point as the previous control point. The points are control points (g_cut_motion's work
// origin applies). after_step, when given, is called after every step with its 1-based number. Returns the
// number of steps; 0 when the move pitch is not above 0.
int cut_straight_move(const double from[3], const double to[3], double move_pitch,
                      RunMode run_mode = RunMode::real, void (*after_step)(int step, void* user) = nullptr,
                      void* user = nullptr);
