#pragma once

#include <cstdint>
#include <vector>

#include "workpiece/stl_read.h"

// Rasterising STL facets onto a z-map: every grid point takes the highest facet height above it.

// The grid the facets are drawn into: point (ix, iy) lies at (x0 + ix * pitch, y0 + iy * pitch).
struct StlGridSpec {
  int nx = 0, ny = 0;
  double x0 = 0.0, y0 = 0.0;
  double pitch = 1.0;
  double bottom_z = 0.0;  // the height a facet plane far off its own Z range gives
};

// Box of all vertices, rotated about the load centre when the load rotation is on. Returns false (box left
// inverted) when there are no facets.
bool stl_facet_bounds(const std::vector<StlFacet>& facets, bool rotate, double box_min[3], double box_max[3]);

// Where a point lies against a triangle in the XY plane: 1 within vertex_tol of a vertex, 2 on an edge, 3
// inside, 0 outside. tri holds three (x, y) pairs.
int stl_point_in_triangle(const double tri[3][2], double px, double py, double vertex_tol = 0.01);

// The vertex tolerance the rasteriser uses: 0.01 mm, but at most half the pitch, so that a fine grid does
// not give a facet's height to points a few cells away from its corners.
double stl_vertex_tolerance(double pitch);

// True when two of the three vertices are equal in X, Y and Z.
bool stl_triangle_degenerate_d(const double a[3], const double b[3], const double c[3]);

// Fills heights (nx x ny, row by row) with fill, then raises every point to the highest facet height above
// it. With rotate, the vertices (and a given normal) are turned by the load rotation first. A normal with X
// and Y 0 while the vertex Z differ, or a zero normal, is recomputed from the vertices; facets vertical in
// the plan or with |normal Z| < 1e-8 add nothing. pump (optional) is called after each facet.
void stl_rasterize_facets(const std::vector<StlFacet>& facets, const StlGridSpec& grid, bool rotate,
                          float fill, float* heights, void (*pump)() = nullptr);

// The "STL FILTER": along every row, then every column, a single point within 0.0001 of the bottom between
// two neighbours more than 0.1 above the bottom takes their mean.
void stl_fill_pits(float* heights, int nx, int ny, double bottom_z);
