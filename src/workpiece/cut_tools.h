#pragma once

#include "workpiece/cut_step.h"
#include "workpiece/grid_view.h"

// The step routines of the two tools with rules of their own: the radius tool (a flat centre encircled by
// a cutting arc), cut by the band cutter with its own rules on the calling thread, and the scriber, which
// marks a line of constant depth below the surface the run started from.

// Cuts a radius tool at motion's control point as one band on the calling thread; axis_dir is the step's
// direction along a grid axis (see CutParams). The results are in g_cut_result.
void cut_step_radius_tool(const GridView& grid, const CutMotion& motion, const CutStepDelta& step,
                          int axis_dir);

// Scribes at motion's control point: every cell under the tool goes down to the reference surface minus
// the tool's effective length. Nothing at a feed at or above "RAPID FEEDRATE".
void cut_step_kegaki(const GridView& grid, const CutMotion& motion, const CutStepDelta& step);

// Takes a private copy of the heights as the scriber's reference when the grid keeps no other
// generation and the run can scribe (called with the run's model; a continued run keeps the copy it has);
// frees it otherwise. The copy is released when the run ends (cut_threads_stop).
void cut_kegaki_take_reference(const GridView& grid);
void cut_kegaki_release_reference();
