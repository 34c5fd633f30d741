#pragma once

#include <vector>

#include "workpiece/stl_read.h"

// STL facets into the workpiece grid (g_work_grid): the bounds size the grid, the rasteriser fills it.
// The facets come from stl_read_file; with the load rotation on (g_load_rotation) they are turned first.

// The (rotated) bounds of the facets become the box to be gridded (box_min, box_max). False when there are
// no facets or the bounds are not finite.
bool stl_scan_bounds(const std::vector<StlFacet>& facets);

// Sizes the grid for the box at the given pitch: nx = trunc((max X - min X) / pitch + 1.001), ny likewise,
// each at least 2; X0, Y0 and bottom Z := box minimum; box maximum X and Y := minimum + (n - 1) * pitch; top
// Z := box maximum Z. False (grid unchanged) when the counts do not fit a grid.
bool stl_size_grid(double pitch);

// The workpiece heights from the facets (fill: the bottom Z); workpiece state 2, base Z := bottom Z. pump
// (optional) is called once per facet.
void stl_calc_z(const std::vector<StlFacet>& facets, void (*pump)() = nullptr);

// Model heights on the current grid, never rotated (basic model: fill -100000; merge model: fill the
// bottom Z).
void stl_calc_model_z(const std::vector<StlFacet>& facets, float fill, float* heights,
                      void (*pump)() = nullptr);
