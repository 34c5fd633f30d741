/*
 * Thins the workpiece grid to a step that suits the zoom, projects the thinned points to the
 * screen and derives what a renderer needs to draw them back to front. view_set_display_step fixes
 * the step and counts and then calls view_set_draw_order, which picks directions from the azimuth
 * and lets view_visible_range narrow them. view_project_grid relies on those counts; it fills the
 * screen coordinates, finds the on-screen range, narrows the traversal again and rebuilds the wall
 * outlines. The results are shared through g_display_grid, so a changed zoom, angle or grid size
 * needs these steps again in that order.
 */
#include "display/display_grid.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#include "display/view_setup.h"

DisplayGrid g_display_grid;
DrawnState g_drawn_state;
RenderOptions g_render_options;

namespace {

// Start value for a search of the smallest index. It must stay above any real grid index, since a
// minimum that still equals it means that no point was found.
constexpr int kNotFound = 3000000;

// Counts the displayed points along one side whose last index is n1. With n1 = 10 and d = 3 they
// are 0, 3, 6, 9 and 10: count 5, last cell 1 wide. With n1 = 9 the last step is a full one: count
// 4, last cell 3 wide. d must not be 0.
void set_counts(int n1, int d, int& count, int& last_step) {
  const int b = n1 / d;
  last_step = n1 - d * b;
  if (last_step == 0) {
    last_step = d;
    count = b + 1;
  } else {
    count = b + 2;
  }
}

}  // namespace

void view_set_display_step(int thin) {
  const WorkGrid& g = g_work_grid;
  DisplayGrid& dg = g_display_grid;
  int& d = g_view_projection.draw_step;
  // A grid under two points wide has no cell. The last indexes become -1 so that loops running up
  // to them do nothing.
  if (g.nx < 2 || g.ny < 2) {
    d = 1;
    dg.col_count = dg.row_count = 0;
    dg.last_col = dg.last_row = -1;
    dg.last_cell_col = dg.last_cell_row = -2;
    return;
  }
  const int nx1 = g.nx1, ny1 = g.ny1;
  if (thin) {
    const RenderOptions& o = g_render_options;
    double step = 1.0;
    if (o.optimize_mode != 0) {
      const double dots = o.optimize_mode == 2 ? std::max(1.0f, o.optimize_dots) : 1.0;
      // Adding 0.5 makes the later cut to int round to the nearest step: 3 dots over a divisor of
      // 0.8 give 4.25, so 4.
      step = dots / (g_view_projection.zoom * g.pitch * 1.1111111111111112) + 0.5;
    }
    // A zoom of 0 or infinity gives no usable step; the largest meaningful step is the grid size.
    if (!(step >= 1.0)) step = 1.0;
    // Capped before the conversion to int, which is undefined for infinity or a value outside the
    // range of int.
    if (!(step <= static_cast<double>(std::max(nx1, ny1)))) step = std::max(nx1, ny1);
    d = static_cast<int>(step);
    if (d <= 0) d = 1;
    // Limits the step to the shorter side so that both directions keep at least one cell. With nx1
    // = 100 and ny1 = 40 a step of 60 becomes 40.
    if (std::min(d, nx1) >= ny1) {
      d = ny1;
    } else if (d >= nx1) {
      d = nx1;
    }
    set_counts(nx1, d, dg.col_count, dg.last_col_step);
    set_counts(ny1, d, dg.row_count, dg.last_row_step);
  } else {
    d = 1;
    dg.col_count = g.nx;
    dg.row_count = g.ny;
    dg.last_col_step = dg.last_row_step = 1;
  }
  dg.last_col = dg.col_count - 1;
  dg.last_row = dg.row_count - 1;
  dg.last_cell_col = dg.col_count - 2;
  dg.last_cell_row = dg.row_count - 2;
  view_set_draw_order();
}

// Cells are traversed towards the wall side, so nearer cells are painted over farther ones. At
// azimuth 315 columns run upward with the wall at the last column, and rows run downward with the
// wall at row 0.
void view_set_draw_order() {
  DisplayGrid& dg = g_display_grid;
  const WorkGrid& g = g_work_grid;
  const double a = g_view_state.azimuth;
  const int d = g_view_projection.draw_step;
  if (a > 180.0) {
    dg.col_start = 0;
    dg.col_end = dg.last_cell_col;
    dg.col_dir = 1;
    dg.col_grid_step = d;
    dg.col_down = 0;
    dg.wall_col = g.nx - 1;
    dg.wall_col_disp = dg.last_col;
  } else {
    dg.col_start = dg.last_cell_col;
    dg.col_end = 0;
    dg.col_dir = -1;
    dg.col_grid_step = -d;
    dg.col_down = 1;
    dg.wall_col = 0;
    dg.wall_col_disp = 0;
  }
  if (a >= 90.0 && a <= 270.0) {
    dg.row_start = 0;
    dg.row_end = dg.last_cell_row;
    dg.row_dir = 1;
    dg.row_grid_step = d;
    dg.row_down = 0;
    dg.wall_row = g.ny - 1;
    dg.wall_row_disp = dg.last_row;
  } else {
    dg.row_start = dg.last_cell_row;
    dg.row_end = 0;
    dg.row_dir = -1;
    dg.row_grid_step = -d;
    dg.row_down = 1;
    dg.wall_row = 0;
    dg.wall_row_disp = 0;
  }
  // Replaces the full ranges set above with the on-screen part; it reads col_down and row_down, so
  // it has to come after them.
  view_visible_range();
}

// Keeps each cell that touches a visible point. With d = 4 and visible columns 8 to 16 the cells
// are 1 to 4: cell 1 ends at column 8 and cell 4 starts at column 16. A visible last grid column
// selects the last cell directly, because that cell may be narrower than d.
void view_visible_range() {
  DisplayGrid& dg = g_display_grid;
  const WorkGrid& g = g_work_grid;
  const int d = std::max(1, g_view_projection.draw_step);
  const int first_c = dg.first_os_col <= 0 ? 0 : (dg.first_os_col - d) / d;
  const int last_c = dg.last_os_col >= g.nx - 1 ? dg.last_cell_col : dg.last_os_col / d;
  const int first_r = dg.first_os_row <= 0 ? 0 : (dg.first_os_row - d) / d;
  const int last_r = dg.last_os_row >= g.ny - 1 ? dg.last_cell_row : dg.last_os_row / d;
  const int fc = std::max(0, first_c), lc = std::min(last_c, dg.last_cell_col);
  const int fr = std::max(0, first_r), lr = std::min(last_r, dg.last_cell_row);
  if (dg.col_down) {
    dg.col_start = lc;
    dg.col_end = fc;
  } else {
    dg.col_start = fc;
    dg.col_end = lc;
  }
  if (dg.row_down) {
    dg.row_start = lr;
    dg.row_end = fr;
  } else {
    dg.row_start = fr;
    dg.row_end = lr;
  }
}

// Each outline holds the projected surface points along the wall, followed by two base points, far
// end first, so that the sequence closes into a polygon. The arrays therefore need room for the
// count plus 2, and the points in g.screen must already be projected.
void view_build_wall_outlines() {
  const WorkGrid& g = g_work_grid;
  const DisplayGrid& dg = g_display_grid;
  if (!g.wall_points_x || !g.wall_points_y || !g.z) return;
  const double p = g.pitch, base = g.base_z;
  std::int32_t sx, sy;
  const int wr = std::clamp(dg.wall_row, 0, g.ny - 1), wc = std::clamp(dg.wall_col, 0, g.nx - 1);
  for (int i = 0; i < dg.col_count; ++i) {
    const int ix = display_grid_col(i);
    const std::int64_t k = g.index(ix, wr);
    g.wall_points_x[i] = {g.screen[k], g.screen_y()[k]};
  }
  view_project_int(g.nx1 * p, wr * p, base, sx, sy);
  g.wall_points_x[dg.col_count] = {sx, sy};
  view_project_int(0.0, wr * p, base, sx, sy);
  g.wall_points_x[dg.col_count + 1] = {sx, sy};
  for (int j = 0; j < dg.row_count; ++j) {
    const int iy = display_grid_row(j);
    const std::int64_t k = g.index(wc, iy);
    g.wall_points_y[j] = {g.screen[k], g.screen_y()[k]};
  }
  view_project_int(wc * p, g.ny1 * p, base, sx, sy);
  g.wall_points_y[dg.row_count] = {sx, sy};
  view_project_int(wc * p, 0.0, base, sx, sy);
  g.wall_points_y[dg.row_count + 1] = {sx, sy};
}

void view_project_grid() {
  if (g_render_options.no_display) return;
  WorkGrid& g = g_work_grid;
  DisplayGrid& dg = g_display_grid;
  ViewState& v = g_view_state;
  // An uncut block is drawn from its corners, but its points are projected too: the first cut turns it into
  // a surface that the partial redraw draws from the points it has not changed.
  if (g.work_state < 1 || !g.z || !g.screen || dg.col_count < 2 || dg.row_count < 2) {
    // The flag is dropped here as well, so that a later projection does not limit itself to an
    // outdated range.
    v.motion &= ~kViewZoomedIn;
    return;
  }
  const double p = g.pitch, base = g.base_z;
  const int d = std::max(1, g_view_projection.draw_step);
  // After a pure zoom-in only the points of the previous on-screen range can still be on screen.
  int i0 = 0, i1 = dg.last_col, j0 = 0, j1 = dg.last_row;
  if (v.motion & kViewZoomedIn) {
    i0 = std::clamp(dg.first_os_col / d, 0, dg.last_col);
    // Rounded up because the last displayed column may be no multiple of d. With d = 4 and points
    // 0, 4, 8 and 10, column 10 is displayed column 3, while plain division would give 2.
    i1 = std::clamp((dg.last_os_col + d - 1) / d, 0, dg.last_col);
    j0 = std::clamp(dg.first_os_row / d, 0, dg.last_row);
    j1 = std::clamp((dg.last_os_row + d - 1) / d, 0, dg.last_row);
  }
  std::int32_t* sxs = g.screen;
  std::int32_t* sys = g.screen_y();
  // Rows are independent: bands of rows on several threads, each with its own on-screen range.
  struct Range {
    int first_c = kNotFound, last_c = 0, first_r = kNotFound, last_r = 0;
  };
  // Threads may run this at the same time: each band writes the coordinates of its own rows and
  // its own Range, so no lock is needed.
  auto project_rows = [&](int ja, int jb, Range& r) {
    for (int j = ja; j <= jb; ++j) {
      const int iy = display_grid_row(j);
      const double y = iy * p;
      for (int i = i0; i <= i1; ++i) {
        const int ix = display_grid_col(i);
        const std::int64_t k = g.index(ix, iy);
        const double x = ix * p;
        std::int32_t sx, sy;
        view_project_int(x, y, g.z[k], sx, sy);
        sxs[k] = sx;
        sys[k] = sy;
        // Tests the vertical line from surface to base, not just the surface point. A point above
        // the top edge still counts if its base lies below that edge, because the wall under it
        // can be visible.
        if (sx > v.rect_left && sx < v.rect_right && sy < v.rect_bottom) {
          std::int32_t bx, by;
          view_project_int(x, y, base, bx, by);
          if (by > v.rect_top) {
            r.first_c = std::min(r.first_c, ix);
            r.last_c = std::max(r.last_c, ix);
            r.first_r = std::min(r.first_r, iy);
            r.last_r = std::max(r.last_r, iy);
          }
        }
      }
    }
  };
  const long long points = static_cast<long long>(j1 - j0 + 1) * (i1 - i0 + 1);
  const unsigned hw = std::thread::hardware_concurrency();
  // Small grids stay on one thread. Otherwise there are at most 8 bands and no more than there are
  // rows; a hardware count of 0 means unknown and gives one band.
  const int bands =
      points < 20000 ? 1 : std::max(1, std::min({static_cast<int>(hw ? std::min(hw, 8u) : 1u), j1 - j0 + 1}));
  std::vector<Range> ranges(bands);
  std::vector<std::thread> threads;
  auto band_rows = [&](int b) {
    const int rows = j1 - j0 + 1;
    // Splits the rows without gap or overlap: 10 rows in 4 bands give 0-1, 2-4, 5-6 and 7-9.
    const int ja = j0 + static_cast<int>(static_cast<long long>(rows) * b / bands);
    const int jb = j0 + static_cast<int>(static_cast<long long>(rows) * (b + 1) / bands) - 1;
    project_rows(ja, jb, ranges[b]);
  };
  int started = 1;
  for (; started < bands; ++started) {
    try {
      threads.emplace_back(band_rows, started);
    } catch (const std::system_error&) {
      break;  // no more threads: the rest is projected here
    }
  }
  band_rows(0);
  // Takes over the bands for which no thread could be started.
  for (int b = started; b < bands; ++b) band_rows(b);
  // The ranges may be read only after all threads have ended.
  for (std::thread& t : threads) t.join();
  int first_c = kNotFound, last_c = 0, first_r = kNotFound, last_r = 0;
  for (const Range& r : ranges) {
    first_c = std::min(first_c, r.first_c);
    last_c = std::max(last_c, r.last_c);
    first_r = std::min(first_r, r.first_r);
    last_r = std::max(last_r, r.last_r);
  }
  // With no point on screen each range becomes 0 to 0, which still leaves cell 0 in the traversal.
  dg.first_os_col = first_c == kNotFound ? 0 : first_c;
  dg.last_os_col = last_c;
  dg.first_os_row = first_r == kNotFound ? 0 : first_r;
  dg.last_os_row = last_r;
  view_visible_range();
  view_build_wall_outlines();
  const double xm = g.nx1 * p, ym = g.ny1 * p;
  const double corners[4][2] = {{0.0, 0.0}, {0.0, ym}, {xm, 0.0}, {xm, ym}};
  for (int c = 0; c < 4; ++c) {
    std::int32_t sx, sy;
    view_project_int(corners[c][0], corners[c][1], base, sx, sy);
    dg.bottom[c] = {sx, sy};
  }
  ++dg.serial;
  v.motion &= ~kViewZoomedIn;
}
