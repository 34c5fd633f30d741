#include "display/render.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <system_error>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "display/display_grid.h"
#include "display/shade_ramps.h"
#include "display/view_setup.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"

void (*g_first_paint_hook)() = nullptr;

namespace {

int g_top_shade = 25;
bool g_first_paint_done = false;

// Polygons of one brush collected for one fill call.
struct PolygonBatch {
  std::vector<CanvasPoint> points;
  std::vector<int> counts;
  int brush = -1;

  void flush(Canvas& canvas) {
    if (!counts.empty() && brush >= 0)
      canvas.fill_polygons(points.data(), counts.data(), static_cast<int>(counts.size()),
                           g_shade_brushes.brush[brush]);
    points.clear();
    counts.clear();
  }
  // Adds a polygon, drawing the batch first when its brush differs or it already holds 300 points or more.
  void add(Canvas& canvas, int new_brush, const CanvasPoint* p, int n) {
    if (brush != new_brush || points.size() >= 300) flush(canvas);
    brush = new_brush;
    points.insert(points.end(), p, p + n);
    counts.push_back(n);
  }
};

PolygonBatch g_batch;

// A thinned cell: corner grid point and steps.
struct CellRef {
  int ix, iy, dx, dy;
};
std::vector<CellRef> g_near_cells;

inline CanvasPoint screen_point(const WorkGrid& g, std::int64_t k) {
  return {g.screen[k], g.screen[g.cells + k]};
}

inline bool in_band(float z) {
  const RenderOptions& o = g_render_options;
  return o.discolor_mode && o.discolor_lower <= z && z <= o.discolor_upper;
}

// Colour class of a corner: its pen number, or its cut side in cut-direction colour mode.
inline int corner_class(std::uint8_t a) {
  return g_color_mode == 0 ? (a >> 1) & 7 : (a >> 4) & 3;
}

// The class at least two corners share when not 0; else the one non-zero class of a single marked corner.
inline int triangle_class(int a, int b, int c) {
  if (a != 0 && (a == b || a == c)) return a;
  if (b != 0 && b == c) return b;
  const int nonzero = (a != 0) + (b != 0) + (c != 0);
  if (nonzero == 1) return a | b | c;
  return 0;
}

// Facing value and shade of a facet normal (not yet unit length).
inline void shade_facet(double nx, double ny, double nz, float* facing, int* shade) {
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  const double* v = g_view_state.view_vector;
  if (!(len > 0.0)) {
    *facing = 0.0f;
    *shade = 0;
    return;
  }
  const float n[3] = {static_cast<float>(nx / len), static_cast<float>(ny / len),
                      static_cast<float>(nz / len)};
  *facing = static_cast<float>(n[0] * v[0] + n[1] * v[1] + n[2] * v[2]);
  *shade = *facing > 0.0f ? view_shade_level(n) : 0;
}

// The ramp offset of a facet: interference, paint, class, discoloration band, else the work colour.
inline int facet_offset(bool painted, int cls, bool band) {
  if (g_render_options.cut_state == 4) return kRampInterference;
  if (painted) return kRampPaint;
  if (cls) return (cls + 1) * 50;
  if (band) return kRampDiscolor;
  return kRampWork;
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

int face_brush(double nx, double ny) {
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

void draw_side_faces(Canvas& canvas) {
  draw_side_faces_with(
      [&](const CanvasPoint* pts, int n, QRgb colour) { canvas.fill_polygons(pts, &n, 1, colour); });
}

CanvasRect view_rect() {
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
CellTiles g_tiles;

struct Box {
  long long left, top, right, bottom;  // inclusive
  bool meets(const std::int64_t* b) const {
    return b[2] >= left && b[0] <= right && b[3] >= top && b[1] <= bottom;
  }
};

bool tiles_usable() {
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

// The tile boxes from the current screen points.
void tiles_rebuild() {
  const DisplayGrid& dg = g_display_grid;
  const WorkGrid& g = g_work_grid;
  g_tiles.valid = false;
  if (dg.col_count < 2 || dg.row_count < 2 || !g.screen) return;
  const int d = std::max(1, g_view_projection.draw_step);
  g_tiles.tiles_x = (dg.last_cell_col + kTile) / kTile;
  g_tiles.tiles_y = (dg.last_cell_row + kTile) / kTile;
  g_tiles.box.assign(4 * static_cast<size_t>(g_tiles.tiles_x) * g_tiles.tiles_y, 0);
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

bool grid_ready() {
  const WorkGrid& g = g_work_grid;
  return g.z && g.attr && g.screen && g.nx >= 2 && g.ny >= 2 && g_display_grid.col_count >= 2 &&
         g_display_grid.row_count >= 2;
}

}  // namespace

int view_shade_level(const float n[3]) {
  const double* l = g_light.vector;
  const double* v = g_view_state.view_vector;
  int shade = static_cast<int>(24.5 * n[2]);
  const double r[3] = {2.0 * n[0] - l[0], 2.0 * n[1] - l[1], 2.0 * n[2] - l[2]};
  double t = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
  if (t > 0.0) {
    t /= std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double t2 = t * t, t4 = t2 * t2;
    shade = static_cast<int>(shade + (49 - shade) * (t4 * t4));
  }
  return std::clamp(shade, 0, 49);
}

void view_cell_color(int ix, int iy, int dx, int dy, int brush[2], float* facing1, float* facing2) {
  const WorkGrid& g = g_work_grid;
  const std::int64_t k00 = g.index(ix, iy), k10 = k00 + dx, k01 = k00 + static_cast<std::int64_t>(dy) * g.nx,
                     k11 = k01 + dx;
  const float z00 = g.z[k00], z10 = g.z[k10], z01 = g.z[k01], z11 = g.z[k11];
  const std::uint8_t a00 = g.attr[k00], a10 = g.attr[k10], a01 = g.attr[k01], a11 = g.attr[k11];
  const float cos_b = static_cast<float>(g_view_projection.trig[2]);
  const bool interference = g_render_options.cut_state == 4;
  const bool flat = z00 == z10 && z00 == z01 && z00 == z11;
  brush[0] = brush[1] = -1;
  bool planar = false;
  int cls1 = 0, cls2 = 0;
  bool paint1 = false, paint2 = false;
  if (g.marks_state <= 0 && (a00 | a10 | a01 | a11) == 0) {
    if (flat) {
      const int b = g_top_shade + (interference   ? kRampInterference
                                   : in_band(z00) ? kRampDiscolor
                                                  : kRampWork);
      brush[0] = brush[1] = b;
      *facing1 = *facing2 = cos_b;
      return;
    }
    planar = (z00 == z10 && z01 == z11) || (z00 == z01 && z10 == z11);
  } else {
    const int c00 = corner_class(a00), c10 = corner_class(a10), c01 = corner_class(a01),
              c11 = corner_class(a11);
    cls1 = triangle_class(c00, c10, c01);
    cls2 = triangle_class(c10, c11, c01);
    paint1 = (a00 & a10 & a01 & kCellPaint) != 0;
    paint2 = (a10 & a11 & a01 & kCellPaint) != 0;
    if (flat && (interference || paint1 || cls1 || in_band(z00))) {
      brush[0] = brush[1] = g_top_shade + facet_offset(paint1, cls1, in_band(z00));
      *facing1 = *facing2 = cos_b;
      return;
    }
  }
  const double p = g.pitch;
  double n1[3], n2[3];
  if (dx == dy) {
    n1[0] = static_cast<double>(z00) - z10;
    n1[1] = static_cast<double>(z00) - z01;
    n1[2] = dx * p;
    n2[0] = static_cast<double>(z01) - z11;
    n2[1] = static_cast<double>(z10) - z11;
    n2[2] = dx * p;
  } else {
    // The true facets of a cell whose column and row steps differ.
    n1[0] = (static_cast<double>(z00) - z10) * dy;
    n1[1] = (static_cast<double>(z00) - z01) * dx;
    n1[2] = static_cast<double>(dx) * dy * p;
    n2[0] = (static_cast<double>(z01) - z11) * dy;
    n2[1] = (static_cast<double>(z10) - z11) * dx;
    n2[2] = static_cast<double>(dx) * dy * p;
  }
  int shade;
  shade_facet(n1[0], n1[1], n1[2], facing1, &shade);
  if (*facing1 > 0.0f) {
    const bool band = in_band(z00) && in_band(z10) && in_band(z01);
    brush[0] = shade + facet_offset(paint1, cls1, band);
  }
  if (planar) {
    brush[1] = brush[0];
    *facing2 = *facing1;
    return;
  }
  shade_facet(n2[0], n2[1], n2[2], facing2, &shade);
  if (*facing2 > 0.0f) {
    const bool band = in_band(z11) && in_band(z10) && in_band(z01);
    brush[1] = shade + facet_offset(paint2, cls2, band);
  }
}

void view_draw_mesh(Canvas& canvas) {
  const WorkGrid& g = g_work_grid;
  const DisplayGrid& dg = g_display_grid;
  if (!g.screen || dg.col_count < 2 || dg.row_count < 2) return;
  const CanvasPen& pen = g_display_pens.work;
  std::vector<CanvasPoint> pts;
  for (int j = 0; j < dg.row_count; ++j) {
    const int iy = display_grid_row(j);
    if (iy < dg.first_os_row || iy > dg.last_os_row) continue;
    pts.clear();
    for (int i = 0; i < dg.col_count; ++i) {
      const int ix = display_grid_col(i);
      if (ix < dg.first_os_col || ix > dg.last_os_col) continue;
      pts.push_back(screen_point(g, g.index(ix, iy)));
    }
    canvas.polyline(pts.data(), static_cast<int>(pts.size()), pen);
  }
  for (int i = 0; i < dg.col_count; ++i) {
    const int ix = display_grid_col(i);
    if (ix < dg.first_os_col || ix > dg.last_os_col) continue;
    pts.clear();
    for (int j = 0; j < dg.row_count; ++j) {
      const int iy = display_grid_row(j);
      if (iy < dg.first_os_row || iy > dg.last_os_row) continue;
      pts.push_back(screen_point(g, g.index(ix, iy)));
    }
    canvas.polyline(pts.data(), static_cast<int>(pts.size()), pen);
  }
  const ScreenPoint* b = dg.bottom;
  const CanvasPoint rect[5] = {
      {b[0].x, b[0].y}, {b[1].x, b[1].y}, {b[3].x, b[3].y}, {b[2].x, b[2].y}, {b[0].x, b[0].y}};
  canvas.polyline(rect, 5, pen);
  // Vertical edges at the corners whose column and row both lie at the edge of the on-screen range.
  const bool left = dg.first_os_col == 0, right = dg.last_os_col == g.nx - 1;
  const bool front = dg.first_os_row == 0, back = dg.last_os_row == g.ny - 1;
  const struct {
    bool on;
    int ix, iy, corner;
  } corners[4] = {{left && front, 0, 0, 0},
                  {left && back, 0, g.ny - 1, 1},
                  {right && front, g.nx - 1, 0, 2},
                  {right && back, g.nx - 1, g.ny - 1, 3}};
  for (const auto& c : corners) {
    if (!c.on) continue;
    const CanvasPoint top = screen_point(g, g.index(c.ix, c.iy));
    canvas.line(top, {b[c.corner].x, b[c.corner].y}, pen);
  }
}

namespace {

// All four points left of, right of, above or below the view (the per-cell culling test).
inline bool outside_view(const CanvasPoint (&p)[4], const ViewState& v) {
  if (p[0].x < v.rect_left && p[1].x < v.rect_left && p[2].x < v.rect_left && p[3].x < v.rect_left)
    return true;
  if (p[0].x > v.rect_right && p[1].x > v.rect_right && p[2].x > v.rect_right && p[3].x > v.rect_right)
    return true;
  if (p[0].y < v.rect_top && p[1].y < v.rect_top && p[2].y < v.rect_top && p[3].y < v.rect_top) return true;
  return p[0].y > v.rect_bottom && p[1].y > v.rect_bottom && p[2].y > v.rect_bottom && p[3].y > v.rect_bottom;
}

// The surface drawn straight into the pixels by horizontal screen bands, one thread each. Every band walks
// the cells in the same painter's order and fills only its own rows, so the picture equals the one-thread
// render whatever the number of bands.
void draw_surface_in_bands(const PixelSpanFiller& base, bool cull) {
  const WorkGrid& g = g_work_grid;
  const ViewState& v = g_view_state;
  const int top = base.clip.top, height = base.clip.bottom - base.clip.top;
  const unsigned hw = std::thread::hardware_concurrency();
  const int bands = std::max(1, std::min({static_cast<int>(hw ? std::min(hw, 8u) : 1u), height / 32}));
  auto band = [&](int b) {
    PixelSpanFiller f = base;
    f.clip.top = top + static_cast<int>(static_cast<long long>(height) * b / bands);
    f.clip.bottom = top + static_cast<int>(static_cast<long long>(height) * (b + 1) / bands);
    if (f.clip.empty()) return;
    walk_cells([&](int ix, int iy, int dx, int dy) {
      CanvasPoint p[4];
      if (!load_cell(g, ix, iy, dx, dy, p)) return;
      const int y_min = std::min({p[0].y, p[1].y, p[2].y, p[3].y});
      const int y_max = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
      if (y_max <= f.clip.top || y_min >= f.clip.bottom) return;
      if (cull && outside_view(p, v)) return;
      cell_polygons(ix, iy, dx, dy, p, [&](int brush, const CanvasPoint* pts, int n, bool) {
        f.fill_polygon(pts, n, g_shade_brushes.brush[brush]);
      });
    });
    draw_side_faces_with([&](const CanvasPoint* pts, int n, QRgb colour) { f.fill_polygon(pts, n, colour); });
  };
  std::vector<std::thread> threads;
  int next = 1;
  for (; next < bands; ++next) {
    try {
      threads.emplace_back(band, next);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the rest is drawn here
    }
  }
  band(0);
  for (int b = next; b < bands; ++b) band(b);
  for (std::thread& t : threads) t.join();
}

}  // namespace

void view_draw_surface(Canvas& canvas) {
  const WorkGrid& g = g_work_grid;
  const ViewState& v = g_view_state;
  const CanvasRect vr = view_rect();
  canvas.set_clip(vr);
  canvas.fill_rect(vr, g_display_pens.background);
  if (g_render_options.mesh) {
    view_draw_mesh(canvas);
    canvas.clear_clip();
    return;
  }
  if (!grid_ready()) {
    canvas.clear_clip();
    return;
  }
  // Per-cell culling only when some top corner of the grid lies outside the view.
  bool cull = false;
  const std::int64_t corner_k[4] = {g.index(0, 0), g.index(g.nx - 1, 0), g.index(0, g.ny - 1),
                                    g.index(g.nx - 1, g.ny - 1)};
  for (std::int64_t k : corner_k) {
    const CanvasPoint c = screen_point(g, k);
    if (!(c.x > vr.left && c.x < vr.right && c.y > vr.top && c.y < vr.bottom)) cull = true;
  }
  PixelSpanFiller pixels;
  if (canvas.pixel_filler(&pixels)) {
    draw_surface_in_bands(pixels, cull);
    canvas.clear_clip();
    return;
  }
  PolygonBatch& batch = g_batch;
  batch.points.clear();
  batch.counts.clear();
  batch.brush = -1;
  walk_cells([&](int ix, int iy, int dx, int dy) {
    CanvasPoint p[4];
    if (!load_cell(g, ix, iy, dx, dy, p)) return;
    if (cull) {
      if (p[0].x < v.rect_left && p[1].x < v.rect_left && p[2].x < v.rect_left && p[3].x < v.rect_left)
        return;
      if (p[0].x > v.rect_right && p[1].x > v.rect_right && p[2].x > v.rect_right && p[3].x > v.rect_right)
        return;
      if (p[0].y < v.rect_top && p[1].y < v.rect_top && p[2].y < v.rect_top && p[3].y < v.rect_top) return;
      if (p[0].y > v.rect_bottom && p[1].y > v.rect_bottom && p[2].y > v.rect_bottom &&
          p[3].y > v.rect_bottom)
        return;
    }
    cell_polygons(ix, iy, dx, dy, p, [&](int brush, const CanvasPoint* pts, int n, bool first_of_two) {
      batch.add(canvas, brush, pts, n);
      if (first_of_two) {
        batch.flush(canvas);
        batch.brush = -1;
      }
    });
  });
  batch.flush(canvas);
  draw_side_faces(canvas);
  canvas.clear_clip();
}

void view_draw_cell(Canvas& canvas, int ix, int iy, int dx, int dy) {
  const WorkGrid& g = g_work_grid;
  CanvasPoint p[4];
  if (!load_cell(g, ix, iy, dx, dy, p)) return;
  cell_polygons(ix, iy, dx, dy, p, [&](int brush, const CanvasPoint* pts, int n, bool) {
    canvas.fill_polygons(pts, &n, 1, g_shade_brushes.brush[brush]);
  });
}

void view_draw_block(Canvas& canvas) {
  const WorkGrid& g = g_work_grid;
  const CanvasRect vr = view_rect();
  canvas.set_clip(vr);
  canvas.fill_rect(vr, g_display_pens.background);
  if (g_render_options.mesh) {
    view_draw_mesh(canvas);
    canvas.clear_clip();
    return;
  }
  if (!g.z || g.nx < 2 || g.ny < 2) {
    canvas.clear_clip();
    return;
  }
  const double xm = g.nx1 * g.pitch, ym = g.ny1 * g.pitch, top = g.z[0], base = g.base_z;
  auto project = [](double x, double y, double z) {
    std::int32_t sx, sy;
    view_project_int(x, y, z, sx, sy);
    return CanvasPoint{sx, sy};
  };
  const CanvasPoint t00 = project(0, 0, top), t10 = project(xm, 0, top), t11 = project(xm, ym, top),
                    t01 = project(0, ym, top);
  int offset = kRampWork;
  if (g.attr && g.attr[0] == kCellPaint) {
    offset = kRampPaint;
  } else if (in_band(g.z[0])) {
    offset = kRampDiscolor;
  }
  const CanvasPoint top_face[4] = {t00, t10, t11, t01};
  const int four = 4;
  canvas.fill_polygons(top_face, &four, 1, g_shade_brushes.brush[g_top_shade + offset]);
  const int sector = g_view_state.sector;
  const int rs = row_face_sign(sector), cs = col_face_sign(sector);
  if (rs != 0) {
    const double y = rs < 0 ? 0.0 : ym;
    const CanvasPoint face[4] = {project(0, y, top), project(xm, y, top), project(xm, y, base),
                                 project(0, y, base)};
    canvas.fill_polygons(face, &four, 1, g_shade_brushes.brush[face_brush(0.0, rs)]);
  }
  if (cs != 0) {
    const double x = cs < 0 ? 0.0 : xm;
    const CanvasPoint face[4] = {project(x, 0, top), project(x, ym, top), project(x, ym, base),
                                 project(x, 0, base)};
    canvas.fill_polygons(face, &four, 1, g_shade_brushes.brush[face_brush(cs, 0.0)]);
  }
  canvas.clear_clip();
}

void view_render(Canvas& back) {
  if (g_render_options.no_display) return;
  ++g_display_grid.serial;  // points may have moved without a partial redraw being told
  const float up[3] = {0.0f, 0.0f, 1.0f};
  g_top_shade = view_shade_level(up);
  g_drawn_state.step = g_view_projection.draw_step;
  g_drawn_state.mesh = g_render_options.mesh;
  const WorkGrid& g = g_work_grid;
  if (g.work_state == 2 || g.marks_state == 2) {
    view_draw_surface(back);
  } else if (g.work_state == 1) {
    view_draw_block(back);
  } else {
    back.fill_rect(view_rect(), g_display_pens.background);
  }
  g_view_state.motion &= ~(kViewZoomedOut | kViewPanned);
  g_view_state.redraw_full = 0;
}

CanvasRect view_redraw_dirty_rect(Canvas& canvas) {
  const DirtyRect& d = g_dirty_rect;
  const CanvasRect none{0, 0, 0, 0};
  if (g_render_options.no_display || d.empty() || !grid_ready()) return none;
  const WorkGrid& g = g_work_grid;
  const CanvasRect vr = view_rect();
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
  const long long n_left = r_left - reach, n_right = r_right + reach, n_top = r_top - reach,
                  n_bottom = r_bottom + reach;
  std::vector<CellRef>& near = g_near_cells;
  near.clear();
  if (!tiles_usable()) tiles_rebuild();
  CellTiles& tiles = g_tiles;
  tiles.fresh.assign(tiles.box.size(), 0);
  for (size_t t = 0; t < tiles.fresh.size(); t += 4) {
    tiles.fresh[t] = tiles.fresh[t + 1] = INT64_MAX;
    tiles.fresh[t + 2] = tiles.fresh[t + 3] = INT64_MIN;
  }
  tiles.visited.assign(tiles.box.size() / 4, 0);
  const Box keep_near{n_left, n_top, n_right, n_bottom};
  walk_cells_kept(&keep_near, [&](int ix, int iy, int dx, int dy, int tile) {
    CanvasPoint p[4];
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
  for (size_t t = 0; t < tiles.visited.size(); ++t)
    if (tiles.visited[t]) std::copy_n(&tiles.fresh[4 * t], 4, &tiles.box[4 * t]);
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
  if (left >= n_left && right <= n_right && top >= n_top && bottom <= n_bottom) {
    for (const CellRef& c : near) redraw(c.ix, c.iy, c.dx, c.dy);
  } else {
    const Box keep_area{left, top, right, bottom};
    walk_cells_kept(&keep_area, [&](int ix, int iy, int dx, int dy, int) { redraw(ix, iy, dx, dy); });
  }
  view_build_wall_outlines();
  const DisplayGrid& dg = g_display_grid;
  const int sector = g_view_state.sector;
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
  // The part of the view that changed, for the caller to show.
  return area;
}

void view_paint(QImage& back_buffer, Canvas& surface, bool render) {
  if (g_render_options.no_display) return;
  g_view_state.reproject = 0;
  g_view_state.window_restored = 0;
  const CanvasRect vr = view_rect();
  if (render || g_view_state.redraw_full) {
    ImageCanvas back(back_buffer);
    view_render(back);
  }
  if (g_work_grid.work_state > 0) {
    surface.copy_from(back_buffer, vr, {vr.left, vr.top});
  } else {
    surface.fill_rect(vr, g_display_pens.background);
  }
  if (!g_first_paint_done) {
    g_first_paint_done = true;
    // The hook (a sound) runs from the event loop after this paint, so painting never waits for it.
    if (g_first_paint_hook && QCoreApplication::instance())
      QTimer::singleShot(0, [] { g_first_paint_hook(); });
  }
}
