#pragma once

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
