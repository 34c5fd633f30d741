#pragma once

#include <vector>

#include "nc/nurbs.h"

// NURBS blocks (G06.2 with the knot letter K, G132 with Q): one rational B-spline path written over several
// NC lines, read into g_nurbs_curve.

// The curve of the last NURBS block (work coordinates, internal axis order); it stays until the next one.
extern NurbsCurve g_nurbs_curve;

// Reads the block that starts on the current line at `at` (the text after the G word) and goes on over the
// following lines: X, Y, Z (ordinary axis words) and R (weight) per control point, the knot letter per line,
// P (order) and F (feed) on the first line only. The control points end at the first line without X, Y, Z
// or R; reading stops when control points + order knots are read or the program ends. The block ends at
// the last control point. A block that forms no curve (beyond 1000 points, 1010 knots or order 17, fewer
// points than its order, knots that decrease, weights that are not positive) gives a warning and runs as a
// straight move to its last point.
void nc_read_nurbs_block(char knot_letter, const char* at);

// Most step points of one NURBS motion; a finer stepping takes longer steps instead.
inline constexpr int kNurbsMaxStepPoints = 1000000;

// The step points of the last NURBS block as delivered moves (length offset, rotation and mirror applied),
// span by span over the non-empty spans: per span trunc(length / pitch) + 1 segments, the first point of
// the curve left out, the last exactly the curve's end. Appends x, y, z per point to out; returns the count
// (0 when there is no curve or the pitch is not above 0).
int nurbs_step_points(double pitch_mm, std::vector<double>& out);
