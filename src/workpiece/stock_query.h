#pragma once

// Stock queries: questions the NC side asks the workpiece without changing it, on the current heights of
// g_work_grid and the current tool's profile (g_tool_profile). Points are in work coordinates (relative to
// the given work origin, internal axis order); the grid-relative position is origin + x - X0. Heights given
// to and returned by the clearance queries are compared with the grid heights as they stand.

// No result: the clearance of nothing found.
inline constexpr double kStockNoHeight = -9999999.0;

// The first cell (rows from the lowest, each from its lowest column) higher than z + origin Z - the tool's
// SHIFT inside the XY rectangle of p1 and p2: 1 and its XY in work coordinates; 0 when none, when the
// rectangle misses the grid or when there is no workpiece.
int stock_first_cell_above(const double p1[2], const double p2[2], double z, const double origin[3],
                           double out[2]);

// The lowest tool-tip height, at least z, at which the current tool (with neck, holder and attachment when
// "ARBOR CHECK" is on) touches no cell around the point (x, y).
double stock_clear_z_at(double x, double y, double z, const double origin[3]);

// The clearance height along the move from p1 to p2: sampled at the move pitch for moves along X or Y alone
// (kStockNoHeight when nothing is under them), otherwise the highest cell in the move's widened box (the
// larger end Z when the box misses the grid).
double stock_clear_z_along(const double p1[3], const double p2[3], const double origin[3]);
