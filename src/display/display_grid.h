#pragma once

#include <cstdint>

#include "workpiece/grid_projection.h"
#include "workpiece/work_grid.h"

// The thinned grid the view draws: every d-th column and row of the workpiece grid with the last column and
// row always included, its projection to the screen, the part of it on screen, and the side-wall outlines.
// The display step d is g_view_projection.draw_step.

struct DisplayGrid {
  // Displayed columns and rows of points (the last one is always the grid's last column or row).
  int col_count = 0;
  int row_count = 0;
  int last_col = -1, last_row = -1;            // count - 1
  int last_cell_col = -2, last_cell_row = -2;  // count - 2
  int last_col_step = 1, last_row_step = 1;    // width in grid cells of the last cell column and row
  // Points found on screen: grid column and row ranges.
  int first_os_col = 0, last_os_col = 0, first_os_row = 0, last_os_row = 0;
  // Traversal in display cells: start, end (inclusive), step +1 or -1, grid step +d or -d, runs downward.
  int col_start = 0, col_end = -1, col_dir = 1, col_grid_step = 1, col_down = 0;
  int row_start = 0, row_end = -1, row_dir = 1, row_grid_step = 1, row_down = 0;
  // Grid edges nearest the viewer: grid index and display index.
  int wall_col = 0, wall_col_disp = 0;
  int wall_row = 0, wall_row_disp = 0;
  // Bottom corners at base Z: (0, 0), (0, Y max), (X max, 0), (X max, Y max).
  ScreenPoint bottom[4];
  // Counts the projections and full renders (what the partial redraw derived from the points is then stale).
  unsigned serial = 0;
};
extern DisplayGrid g_display_grid;

// Display step and mesh flag of the last full render, and whether it drew the shaded surface (not the
// block, the mesh or the background).
struct DrawnState {
  int step = 1;
  int mesh = 0;
  int surface = 0;
};
extern DrawnState g_drawn_state;

// Options of the display ([Define] settings and the menu).
struct RenderOptions {
  int optimize_mode = 2;        // "OPTIMIZE DRAWING": 2 "YES", 1 "NO_OLD", 0 "NO"
  float optimize_dots = 3.0f;   // "OPTIMIZE DOTS", at least 1
  int mesh = 0;                 // "MESH MODE"
  int discolor_mode = 0;        // "DISCOLORATION MODE"
  float discolor_upper = 0.0f;  // "DISCOLORATION UPPER LEVEL"
  float discolor_lower = 0.0f;  // "DISCOLORATION LOWER LEVEL"
  int cut_state = 0;            // the run's cut state; 4 (interference) draws redrawn cells red
  int no_display = 0;           // nothing is drawn at all (no-display runs)
};
extern RenderOptions g_render_options;

// Grid column of displayed column i (the last displayed column is the grid's last column).
inline int display_grid_col(int i) {
  return i >= g_display_grid.last_col ? g_work_grid.nx1 : i * g_view_projection.draw_step;
}
inline int display_grid_row(int j) {
  return j >= g_display_grid.last_row ? g_work_grid.ny1 : j * g_view_projection.draw_step;
}

// Derives the display step from the zoom (thin 1; thin 0 sets it to 1), the counts and step widths, then
// the draw order.
void view_set_display_step(int thin);

// The painter's traversal of the thinned grid and the wall column and row, from the azimuth.
void view_set_draw_order();

// Projects the thinned points (a workpiece of state 2 only), finds the on-screen range, narrows the
// traversal, and builds the wall outlines and the bottom corners.
void view_project_grid();

// Narrows the traversal to the cells of the on-screen range.
void view_visible_range();

// Builds the wall outlines from the projected grid points and the base Z.
void view_build_wall_outlines();
