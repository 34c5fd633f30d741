/*
 * Repaints only the part of the view that changed points can have altered and returns that
 * rectangle. The dirty rectangle is grown to the cells it touches and cleared to the background,
 * then the cells that meet it are drawn again in painter's order under a clip, followed by the
 * side faces and the kept gaps. g_tiles holds a screen box per tile so that the walks can pass
 * over distant cells; the first walk also refreshes the boxes of the tiles it visits.
 */
#include "display/render.h"

#include <algorithm>
#include <vector>

#include "display/diff_gaps.h"
#include "display/render_cells.h"
#include "workpiece/cut_step.h"

using namespace render_cells;

namespace render_cells {

CellTiles g_tiles;

// Leaves the boxes invalid on the early return, in which case tiles_usable keeps the walks from
// consulting them and every visible cell is visited.
void tiles_rebuild() {
  const DisplayGrid& dg = g_display_grid;
  const WorkGrid& g = g_work_grid;
  g_tiles.valid = false;
  if (dg.col_count < 2 || dg.row_count < 2 || !g.screen) return;
  const int d = std::max(1, g_view_projection.draw_step);
  // Rounds up to whole tiles: a last cell index of 15 gives 31 / 16 = 1 tile, 16 gives 2.
  g_tiles.tiles_x = (dg.last_cell_col + kTile) / kTile;
  g_tiles.tiles_y = (dg.last_cell_row + kTile) / kTile;
  g_tiles.box.assign(4 * static_cast<size_t>(g_tiles.tiles_x) * g_tiles.tiles_y, 0);
  // Inverted limits let the first corner set all four values, and a tile without visible cells
  // keeps them, so that it meets no area.
  for (size_t t = 0; t < g_tiles.box.size(); t += 4) {
    g_tiles.box[t] = g_tiles.box[t + 1] = INT64_MAX;
    g_tiles.box[t + 2] = g_tiles.box[t + 3] = INT64_MIN;
  }
  walk_cells([&](int ix, int iy, int dx, int dy) {
    std::int64_t* b =
        &g_tiles.box[4 * (static_cast<size_t>(iy / d / kTile) * g_tiles.tiles_x + ix / d / kTile)];
    const std::int64_t k = g.index(ix, iy);
    const std::int64_t ks[4] = {k, k + dx, k + static_cast<std::int64_t>(dy) * g.nx,
                                k + static_cast<std::int64_t>(dy) * g.nx + dx};
    for (std::int64_t c : ks) {
      const std::int64_t x = g.screen[c], y = g.screen[g.cells + c];
      b[0] = std::min(b[0], x);
      b[1] = std::min(b[1], y);
      b[2] = std::max(b[2], x);
      b[3] = std::max(b[3], y);
    }
  });
  g_tiles.step = g_view_projection.draw_step;
  g_tiles.col_count = dg.col_count;
  g_tiles.row_count = dg.row_count;
  g_tiles.sector = g_view_state.sector;
  g_tiles.serial = dg.serial;
  g_tiles.valid = true;
}

}  // namespace render_cells

namespace {

// A thinned cell: corner grid point and steps.
struct CellRef {
  int ix, iy, dx, dy;
};
std::vector<CellRef> g_near_cells;

}  // namespace

CanvasRect view_redraw_dirty_rect(Canvas& canvas) {
  const DirtyRect& d = g_dirty_rect;
  const CanvasRect none{0, 0, 0, 0};
  if (g_render_options.no_display || d.empty() || !grid_ready()) return none;
  // Cells drawn over a block's faces leave its edges as the block render drew them: the first change of an
  // uncut block renders the whole surface.
  if (!g_drawn_state.surface && !g_render_options.mesh) {
    view_build_wall_outlines();
    view_render(canvas);
    return view_rect();
  }
  const WorkGrid& g = g_work_grid;
  const CanvasRect vr = view_rect();
  // At least one pixel even when cells are smaller than that on screen; the upper bound keeps the
  // cast in range.
  const double cell = g_view_projection.zoom * g.pitch;
  const long long m = static_cast<long long>(std::clamp(cell, 1.0, 1e6));
  // R: the changed points grown by about one cell (paint marks of neighbours change without moving them).
  const long long r_left = static_cast<long long>(d.min_x) - m, r_right = static_cast<long long>(d.max_x) + m;
  const long long r_top = static_cast<long long>(d.min_y) - m, r_bottom = static_cast<long long>(d.max_y) + m;
  // E: R and every cell with a corner in R, whose picture may have changed with that corner; a cell over a
  // steep wall reaches far beyond one cell size on screen.
  long long left = r_left, right = r_right, top = r_top, bottom = r_bottom;
  // Cells near R, in painter's order: when E stays inside their reach only they need a second look.
  const long long reach = 4 * m + 8;
  // With a cell size of 10, reach is 48: for a smallest changed x of 200, r_left is 190 and n_left
  // 142.
  const long long n_left = r_left - reach, n_right = r_right + reach, n_top = r_top - reach,
                  n_bottom = r_bottom + reach;
  std::vector<CellRef>& near = g_near_cells;
  near.clear();
  if (!tiles_usable()) tiles_rebuild();
  CellTiles& tiles = g_tiles;
  // Collected apart from box, because box decides which tiles are passed over and must not change
  // while the walk comes back to the same tile line after line.
  tiles.fresh.assign(tiles.box.size(), 0);
  for (size_t t = 0; t < tiles.fresh.size(); t += 4) {
    tiles.fresh[t] = tiles.fresh[t + 1] = INT64_MAX;
    tiles.fresh[t + 2] = tiles.fresh[t + 3] = INT64_MIN;
  }
  tiles.visited.assign(tiles.box.size() / 4, 0);
  const Box keep_near{n_left, n_top, n_right, n_bottom};
  walk_cells_kept(&keep_near, [&](int ix, int iy, int dx, int dy, int tile) {
    CanvasPoint p[4];
    // The result is ignored: a cell collapsed to a line is not drawn, but its corners still count
    // for the tile box and for E.
    load_cell(g, ix, iy, dx, dy, p);
    if (tile >= 0) {
      // The tile's box is measured again from the points as they are now.
      std::int64_t* b = &tiles.fresh[4 * static_cast<size_t>(tile)];
      for (const CanvasPoint& q : p) {
        b[0] = std::min<std::int64_t>(b[0], q.x);
        b[1] = std::min<std::int64_t>(b[1], q.y);
        b[2] = std::max<std::int64_t>(b[2], q.x);
        b[3] = std::max<std::int64_t>(b[3], q.y);
      }
      tiles.visited[tile] = 1;
    }
    bool a = false, b = false, c = false, e = false;
    for (const CanvasPoint& q : p) {
      a |= q.x >= n_left;
      b |= q.x <= n_right;
      c |= q.y >= n_top;
      e |= q.y <= n_bottom;
    }
    // Dropped only when all corners lie beyond the same limit; a cell spanning the area with no
    // corner inside it is kept.
    if (!(a && b && c && e)) return;
    near.push_back({ix, iy, dx, dy});
    bool touched = false;
    for (const CanvasPoint& q : p)
      touched |= q.x >= r_left && q.x <= r_right && q.y >= r_top && q.y <= r_bottom;
    if (!touched) return;
    for (const CanvasPoint& q : p) {
      left = std::min<long long>(left, q.x);
      right = std::max<long long>(right, q.x);
      top = std::min<long long>(top, q.y);
      bottom = std::max<long long>(bottom, q.y);
    }
  });
  // A tile is walked whole or not at all, so a visited one has a complete new box; the others keep
  // theirs.
  for (size_t t = 0; t < tiles.visited.size(); ++t)
    if (tiles.visited[t]) std::copy_n(&tiles.fresh[4 * t], 4, &tiles.box[4 * t]);
  // E includes its last pixel while the rectangle excludes it, hence the + 1: 10 to 19 becomes 10
  // to 20.
  const CanvasRect area{static_cast<int>(std::max<long long>(left, vr.left)),
                        static_cast<int>(std::max<long long>(top, vr.top)),
                        static_cast<int>(std::min<long long>(right + 1, vr.right)),
                        static_cast<int>(std::min<long long>(bottom + 1, vr.bottom))};
  if (area.empty()) return none;
  canvas.set_clip(area);
  canvas.fill_rect(area, g_display_pens.background);
  auto redraw = [&](int ix, int iy, int dx, int dy) {
    CanvasPoint p[4];
    if (!load_cell(g, ix, iy, dx, dy, p)) return;
    bool right_of_left = false, left_of_right = false, below_top = false, above_bottom = false;
    for (const CanvasPoint& q : p) {
      right_of_left |= q.x >= left;
      left_of_right |= q.x <= right;
      below_top |= q.y >= top;
      above_bottom |= q.y <= bottom;
    }
    if (right_of_left && left_of_right && below_top && above_bottom) view_draw_cell(canvas, ix, iy, dx, dy);
  };
  // A cell that meets E inside the near limits also meets those limits, so the list, already in
  // painter's order, is complete. Otherwise a second walk is needed, which uses the refreshed
  // boxes.
  if (left >= n_left && right <= n_right && top >= n_top && bottom <= n_bottom) {
    for (const CellRef& c : near) redraw(c.ix, c.iy, c.dx, c.dy);
  } else {
    const Box keep_area{left, top, right, bottom};
    walk_cells_kept(&keep_area, [&](int ix, int iy, int dx, int dy, int) { redraw(ix, iy, dx, dy); });
  }
  view_build_wall_outlines();
  const DisplayGrid& dg = g_display_grid;
  const int sector = g_view_state.sector;
  // Sectors 3 and 9 see no row face and 0 and 6 no column face, the cases where the sign functions
  // give 0.
  if (sector != 3 && sector != 9) {
    const int n = dg.col_count + 2;
    std::vector<CanvasPoint> pts(n);
    for (int i = 0; i < n; ++i) pts[i] = {g.wall_points_x[i].x, g.wall_points_x[i].y};
    canvas.fill_polygons(pts.data(), &n, 1,
                         g_shade_brushes.brush[face_brush(0.0, dg.wall_row == 0 ? -1 : 1)]);
  }
  if (sector != 0 && sector != 6) {
    const int n = dg.row_count + 2;
    std::vector<CanvasPoint> pts(n);
    for (int i = 0; i < n; ++i) pts[i] = {g.wall_points_y[i].x, g.wall_points_y[i].y};
    canvas.fill_polygons(pts.data(), &n, 1,
                         g_shade_brushes.brush[face_brush(dg.wall_col == 0 ? -1 : 1, 0.0)]);
  }
  canvas.clear_clip();
  diff_draw_kept_gaps(canvas, area);
  // The part of the view that changed, for the caller to show.
  return area;
}
