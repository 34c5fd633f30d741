#pragma once

#include <cstdint>

// The two tools with a step of their own: the radius tool (a flat centre encircled by a cutting arc), which
// the band cutter cuts by the radius tool's rules as a single band, and the scriber, which the band cutter
// does not cut: it marks a line of constant depth below the surface the run started from.

// Cuts a radius tool at the current control point as one band on the calling thread (no workers); the
// results are in g_cut_result.
void cut_step_radius_tool(float* heights, std::uint8_t* attrs, std::int32_t* lines, int nx, int ny, int nx1,
                          int ny1, double pitch, double cell_area, int run_mode, int step_index, int axis_dir,
                          double dx, double dy);

// Scribes at the current control point: every cell under the tool goes down to the reference surface
// minus the tool's effective length. Nothing at a feed at or above "RAPID FEEDRATE".
void cut_step_kegaki(float* heights, std::uint8_t* attrs, std::int32_t* lines, int run_mode, int step_index);

// Takes a private copy of the heights as the scriber's reference when the grid keeps no other
// generation and the run can scribe (called with the run's model; a continued run keeps the copy it has);
// frees it otherwise. The copy is released when the run ends (cut_threads_stop).
void cut_kegaki_take_reference(const float* heights, int nx, int ny);
void cut_kegaki_release_reference();
