#pragma once

// Pieces shared by the full render and the partial redraw of the workpiece: the painter's walk over the
// thinned cells, the cell polygons, the side faces and the tile boxes of the partial redraw. Internal to
// the display's renderer.

#include <cstdint>
#include <vector>

#include "display/display_grid.h"
#include "display/render.h"
#include "display/shade_ramps.h"
#include "display/view_setup.h"
#include "workpiece/work_grid.h"

namespace render_cells {

inline CanvasPoint screen_point(const WorkGrid& g, std::int64_t k) {
  return {g.screen[k], g.screen[g.cells + k]};
}

// Whether the row and column side faces are drawn in the sector, and the sign of their normals.
inline int row_face_sign(int sector) {
  if (sector <= 2 || sector >= 10) return -1;
  if (sector >= 4 && sector <= 8) return 1;
  return 0;
}
inline int col_face_sign(int sector) {
  if (sector >= 1 && sector <= 5) return -1;
  if (sector >= 7) return 1;
  return 0;
}

inline int face_brush(double nx, double ny) {
  const float n[3] = {static_cast<float>(nx), static_cast<float>(ny), 0.0f};
  return kRampWork + view_shade_level(n);
}

// The two side faces from the wall outlines; only when their edge lies in the on-screen range.
// fill(points, count, colour) draws one polygon.
template <typename Fill>
void draw_side_faces_with(Fill&& fill) {
  const WorkGrid& g = g_work_grid;
  const DisplayGrid& dg = g_display_grid;
  const int sector = g_view_state.sector;
  const int rs = row_face_sign(sector), cs = col_face_sign(sector);
  std::vector<CanvasPoint> pts;
  if (rs != 0 && g.wall_points_x && dg.col_count >= 2) {
    const bool edge_on = rs < 0 ? dg.first_os_row == 0 : dg.last_os_row == g.ny - 1;
    if (edge_on) {
      const int n = dg.col_count + 2;
      pts.resize(n);
      for (int i = 0; i < n; ++i) pts[i] = {g.wall_points_x[i].x, g.wall_points_x[i].y};
      fill(pts.data(), n, g_shade_brushes.brush[face_brush(0.0, rs)]);
    }
  }
  if (cs != 0 && g.wall_points_y && dg.row_count >= 2) {
    const bool edge_on = cs < 0 ? dg.first_os_col == 0 : dg.last_os_col == g.nx - 1;
    if (edge_on) {
      const int n = dg.row_count + 2;
      pts.resize(n);
      for (int i = 0; i < n; ++i) pts[i] = {g.wall_points_y[i].x, g.wall_points_y[i].y};
      fill(pts.data(), n, g_shade_brushes.brush[face_brush(cs, 0.0)]);
    }
  }
}

inline CanvasRect view_rect() {
  const ViewState& v = g_view_state;
  return {v.rect_left, v.rect_top, v.rect_right, v.rect_bottom};
}

// Screen boxes of 16 x 16 tiles of display cells over the visible range, so that the partial redraw can pass
// over tiles far from the change. Valid from a projection until the layout changes; the partial redraw keeps
// the boxes of the tiles it looks at up to date (the points that move in between are those it is told of).
constexpr int kTile = 16;
struct CellTiles {
  bool valid = false;
  int tiles_x = 0, tiles_y = 0;
  int step = 0, col_count = 0, row_count = 0, sector = -1;
  unsigned serial = 0;            // DisplayGrid::serial when built
  std::vector<std::int64_t> box;  // min x, min y, max x, max y per tile
  std::vector<std::int64_t> fresh;
  std::vector<char> visited;
};
extern CellTiles g_tiles;

struct Box {
  long long left, top, right, bottom;  // inclusive
  bool meets(const std::int64_t* b) const {
    return b[2] >= left && b[0] <= right && b[3] >= top && b[1] <= bottom;
  }
};

inline bool tiles_usable() {
  const DisplayGrid& dg = g_display_grid;
  return g_tiles.valid && g_tiles.serial == dg.serial && g_tiles.step == g_view_projection.draw_step &&
         g_tiles.col_count == dg.col_count && g_tiles.row_count == dg.row_count &&
         g_tiles.sector == g_view_state.sector;
}

// Calls f(ix, iy, dx, dy, tile) for every cell of the visible range in painter's order; with keep (and usable
// tiles) the cells of tiles whose box misses keep are passed over (tile is -1 without tiles).
template <typename F>
void walk_cells_kept(const Box* keep, F&& f) {
  const DisplayGrid& dg = g_display_grid;
  const int d = g_view_projection.draw_step;
  if (dg.col_count < 2 || dg.row_count < 2) return;
  const int sector = g_view_state.sector;
  const bool columns_outer = (sector >= 2 && sector <= 4) || (sector >= 8 && sector <= 10);
  const bool use_tiles = keep && tiles_usable();
  const int cn = (dg.col_end - dg.col_start) * dg.col_dir + 1;
  const int rn = (dg.row_end - dg.row_start) * dg.row_dir + 1;
  if (cn <= 0 || rn <= 0) return;
  auto cell_x = [&](int ci, int& ix, int& dx) {
    ix = ci * d;
    dx = ci == dg.last_cell_col ? dg.last_col_step : d;
  };
  auto cell_y = [&](int rj, int& iy, int& dy) {
    iy = rj * d;
    dy = rj == dg.last_cell_row ? dg.last_row_step : d;
  };
  // The inner loop over n cells from start in direction dir; tile_of(index) gives the tile.
  auto inner = [&](int start, int n, int dir, auto&& tile_of, auto&& visit) {
    int idx = start;
    for (int done = 0; done < n;) {
      const int tile = use_tiles ? tile_of(idx) : -1;
      if (use_tiles && !keep->meets(&g_tiles.box[4 * static_cast<size_t>(tile)])) {
        // Pass to the first index of the next tile in the walking direction.
        const int next = dir > 0 ? (idx / kTile + 1) * kTile : (idx / kTile) * kTile - 1;
        const int skipped = (next - idx) * dir;
        done += skipped;
        idx = next;
        continue;
      }
      visit(idx, tile);
      ++done;
      idx += dir;
    }
  };
  if (columns_outer) {
    for (int a = 0, ci = dg.col_start; a < cn; ++a, ci += dg.col_dir) {
      int ix, dx;
      cell_x(ci, ix, dx);
      const int tc = ci / kTile;
      inner(
          dg.row_start, rn, dg.row_dir, [&](int rj) { return (rj / kTile) * g_tiles.tiles_x + tc; },
          [&](int rj, int tile) {
            int iy, dy;
            cell_y(rj, iy, dy);
            f(ix, iy, dx, dy, tile);
          });
    }
  } else {
    for (int b = 0, rj = dg.row_start; b < rn; ++b, rj += dg.row_dir) {
      int iy, dy;
      cell_y(rj, iy, dy);
      const int tr = (rj / kTile) * g_tiles.tiles_x;
      inner(
          dg.col_start, cn, dg.col_dir, [&](int ci) { return tr + ci / kTile; },
          [&](int ci, int tile) {
            int ix, dx;
            cell_x(ci, ix, dx);
            f(ix, iy, dx, dy, tile);
          });
    }
  }
}

// Calls f(ix, iy, dx, dy) for every cell of the visible range in painter's order.
template <typename F>
void walk_cells(F&& f) {
  walk_cells_kept(nullptr, [&](int ix, int iy, int dx, int dy, int) { f(ix, iy, dx, dy); });
}

// The cell's polygons: its quad when both triangles share a facing brush, else its facing triangles
// (triangle 2 first in sectors 0 to 4). out(brush, points, count, first_of_two).
template <typename Out>
void cell_polygons(int ix, int iy, int dx, int dy, const CanvasPoint (&p)[4], Out&& out) {
  int brush[2];
  float f1, f2;
  view_cell_color(ix, iy, dx, dy, brush, &f1, &f2);
  // p: P00, P10, P11, P01.
  if (brush[0] == brush[1] && f1 > 0.0f && f2 > 0.0f) {
    out(brush[0], p, 4, false);
    return;
  }
  const CanvasPoint t1[3] = {p[0], p[1], p[3]};
  const CanvasPoint t2[3] = {p[1], p[2], p[3]};
  const bool two = f1 > 0.0f && f2 > 0.0f;
  if (g_view_state.sector <= 4) {
    if (f2 > 0.0f) out(brush[1], t2, 3, two);
    if (f1 > 0.0f) out(brush[0], t1, 3, false);
  } else {
    if (f1 > 0.0f) out(brush[0], t1, 3, two);
    if (f2 > 0.0f) out(brush[1], t2, 3, false);
  }
}

inline bool load_cell(const WorkGrid& g, int ix, int iy, int dx, int dy, CanvasPoint (&p)[4]) {
  const std::int64_t k00 = g.index(ix, iy), k10 = k00 + dx, k01 = k00 + static_cast<std::int64_t>(dy) * g.nx,
                     k11 = k01 + dx;
  p[0] = screen_point(g, k00);
  p[1] = screen_point(g, k10);
  p[2] = screen_point(g, k11);
  p[3] = screen_point(g, k01);
  if (p[0].x == p[1].x && p[0].x == p[2].x && p[0].x == p[3].x) return false;
  if (p[0].y == p[1].y && p[0].y == p[2].y && p[0].y == p[3].y) return false;
  return true;
}

inline bool grid_ready() {
  const WorkGrid& g = g_work_grid;
  return g.z && g.attr && g.screen && g.nx >= 2 && g.ny >= 2 && g_display_grid.col_count >= 2 &&
         g_display_grid.row_count >= 2;
}

// The tile boxes from the current screen points (the partial redraw).
void tiles_rebuild();

}  // namespace render_cells
