/*
 * Turns the height grid into the shaded picture of the workpiece. view_paint has view_render fill
 * the back buffer when needed, then copies the view rectangle to the window. view_render refreshes
 * the top shade and picks surface, block or background by workpiece state. The surface is filled
 * either straight into pixels by bands of rows or through batches of same-brush polygons, with the
 * side faces last. A brush number is a ramp offset plus a shade from 0 to 49. Grid, view and
 * options are shared globals, so they must be up to date before a render.
 */
#include "display/render.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <system_error>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "display/diff_gaps.h"
#include "display/display_grid.h"
#include "display/render_cells.h"
#include "display/shade_ramps.h"
#include "display/view_setup.h"
#include "workpiece/work_grid.h"

// Null means no hook. It has to be set before the first paint, since that paint uses up the single
// chance to call it.
void (*g_first_paint_hook)() = nullptr;

using namespace render_cells;

namespace {

// Shade of a facet that points straight up, used for flat cells and the block's top without
// computing a normal. view_render refreshes it, so cells drawn on their own use the value of the
// last full render.
int g_top_shade = 25;
bool g_first_paint_done = false;

// Polygons of one brush collected for one fill call.
struct PolygonBatch {
  // The corners of all collected polygons back to back; counts tells how many belong to each. A
  // brush of -1 means that none is chosen yet.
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
    // Flushing before a brush change keeps the polygons in the order they were added, which
    // painter's order depends on. The limit is tested before adding, so a batch of 299 points
    // still takes a quad and ends at 303.
    if (brush != new_brush || points.size() >= 300) flush(canvas);
    brush = new_brush;
    points.insert(points.end(), p, p + n);
    counts.push_back(n);
  }
};

// Kept between renders so that its vectors can reuse their memory.
PolygonBatch g_batch;

// Both limits belong to the band, and nothing is in it while the discolor mode is off.
inline bool in_band(float z) {
  const RenderOptions& o = g_render_options;
  return o.discolor_mode && o.discolor_lower <= z && z <= o.discolor_upper;
}

// Colour class of a corner: its pen number, or its cut side in cut-direction colour mode.
inline int corner_class(std::uint8_t a) {
  // The pen number sits in bits 1 to 3 and the cut side in bits 4 and 5. An attribute of 0x2A
  // gives class 5 in colour mode 0 and class 2 in the others.
  return g_color_mode == 0 ? (a >> 1) & 7 : (a >> 4) & 3;
}

// The class at least two corners share when not 0; else the one non-zero class of a single marked corner.
inline int triangle_class(int a, int b, int c) {
  // Examples: 2, 2, 3 gives 2; 0, 3, 0 gives 3; 1, 2, 0 gives 0, because two different marks have
  // no majority. The OR in the single-mark case just picks out the one value that is not 0.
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
  // Written as a negated comparison so that a NaN length is caught as well as zero; such a facet
  // counts as not facing the viewer.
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
  // The first match wins, so interference hides paint and paint hides a class. Each class has its
  // own ramp of 50 shades: class 1 starts at 100, class 3 at 200.
  if (g_render_options.cut_state == 4) return kRampInterference;
  if (painted) return kRampPaint;
  if (cls) return (cls + 1) * 50;
  if (band) return kRampDiscolor;
  return kRampWork;
}

void draw_side_faces(Canvas& canvas) {
  draw_side_faces_with(
      [&](const CanvasPoint* pts, int n, QRgb colour) { canvas.fill_polygons(pts, &n, 1, colour); });
}

}  // namespace

int view_shade_level(const float n[3]) {
  const double* l = g_light.vector;
  const double* v = g_view_state.view_vector;
  // The base shade grows with the upward tilt, from 0 for a vertical facet to 24 for a level one.
  // The highlight then moves it towards 49 by the eighth power of the cosine between r and the
  // view vector. With normal, light and view all (0, 0, 1) the cosine is 1 and the shade goes from
  // 24 to 49.
  int shade = static_cast<int>(24.5 * n[2]);
  const double r[3] = {2.0 * n[0] - l[0], 2.0 * n[1] - l[1], 2.0 * n[2] - l[2]};
  double t = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
  // A positive t also proves that r is not zero, so the division below is defined.
  if (t > 0.0) {
    t /= std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double t2 = t * t, t4 = t2 * t2;
    shade = static_cast<int>(shade + (49 - shade) * (t4 * t4));
  }
  // A facet that points downwards has a negative base shade, which would otherwise reach into the
  // ramp before its own.
  return std::clamp(shade, 0, 49);
}

// Splits the cell along the diagonal from k10 to k01: triangle 1 has the corners 00, 10, 01 and
// triangle 2 has 10, 11, 01. Flat and planar cells return early with the same brush for both. Both
// facing values are written on every path, and a brush left at -1 marks a triangle that must not
// be drawn.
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
  // Without marks, paint and class are out of the question, so the cheaper tests on the heights
  // alone are enough.
  if (g.marks_state <= 0 && (a00 | a10 | a01 | a11) == 0) {
    if (flat) {
      const int b = g_top_shade + (interference   ? kRampInterference
                                   : in_band(z00) ? kRampDiscolor
                                                  : kRampWork);
      brush[0] = brush[1] = b;
      *facing1 = *facing2 = cos_b;
      return;
    }
    // Equal heights along one grid direction put all four corners in one plane, for example 5, 5,
    // 3, 3 for 00, 10, 01, 11. One normal then serves both triangles, and the band test of
    // triangle 1 covers corner 11 too, whose height equals that of one of its corners.
    planar = (z00 == z10 && z01 == z11) || (z00 == z01 && z10 == z11);
  } else {
    const int c00 = corner_class(a00), c10 = corner_class(a10), c01 = corner_class(a01),
              c11 = corner_class(a11);
    cls1 = triangle_class(c00, c10, c01);
    cls2 = triangle_class(c10, c11, c01);
    paint1 = (a00 & a10 & a01 & kCellPaint) != 0;
    paint2 = (a10 & a11 & a01 & kCellPaint) != 0;
    // Triangle 1 decides for the whole flat cell here. When nothing applies to it, the code goes
    // on to the normals, so that triangle 2 can still show its own paint or class.
    if (flat && (interference || paint1 || cls1 || in_band(z00))) {
      brush[0] = brush[1] = g_top_shade + facet_offset(paint1, cls1, in_band(z00));
      *facing1 = *facing2 = cos_b;
      return;
    }
  }
  const double p = g.pitch;
  double n1[3], n2[3];
  // The normal is the cross product of two cell edges with common factors divided out; only its
  // direction matters, as shade_facet scales it. With equal steps of 2, a pitch of 0.5 and heights
  // 3, 2, 3 for 00, 10, 01, the normal is (1, 0, 1), a slope of 45 degrees. The casts make the
  // subtraction run in double.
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
    // A triangle is discoloured only when all three of its corners lie in the band, so one that
    // crosses a limit keeps the work colour.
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
  // Lines need at least two columns and two rows, and the points come from the projected grid.
  if (!g.screen || dg.col_count < 2 || dg.row_count < 2) return;
  const CanvasPen& pen = g_display_pens.work;
  std::vector<CanvasPoint> pts;
  for (int j = 0; j < dg.row_count; ++j) {
    const int iy = display_grid_row(j);
    // Rows and columns outside the on-screen range are left out of both passes, so a line runs
    // just between the first and last points within it.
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
  // The bottom corners are numbered 0 front left, 1 back left, 2 front right, 3 back right, as in
  // the table below. Going round the outline therefore takes 0, 1, 3, 2, 0; plain number order
  // would draw the diagonals.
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
  // The strict comparisons keep a cell that touches the edge. A cell beyond a corner of the view
  // with points on different sides may pass the test; it costs time but draws nothing, as the clip
  // cuts it off.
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
  // At most 8 bands, and no more than one for each 32 rows: with 16 hardware threads a height of
  // 600 gives 8 bands and a height of 100 gives 3. A view under 32 rows, or an unknown thread
  // count, gives 1.
  const int bands = std::max(1, std::min({static_cast<int>(hw ? std::min(hw, 8u) : 1u), height / 32}));
  auto band = [&](int b) {
    // Each band works on its own copy of the filler, because the clip is changed per band.
    PixelSpanFiller f = base;
    // The end of one band is computed like the start of the next, so no row is missed or filled
    // twice. A height of 100 in 3 bands splits at 33 and 66.
    f.clip.top = top + static_cast<int>(static_cast<long long>(height) * b / bands);
    f.clip.bottom = top + static_cast<int>(static_cast<long long>(height) * (b + 1) / bands);
    if (f.clip.empty()) return;
    walk_cells([&](int ix, int iy, int dx, int dy) {
      CanvasPoint p[4];
      if (!load_cell(g, ix, iy, dx, dy, p)) return;
      const int y_min = std::min({p[0].y, p[1].y, p[2].y, p[3].y});
      const int y_max = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
      // A cell that spans several bands is drawn by each of them, each filling its own part of the
      // rows.
      if (y_max <= f.clip.top || y_min >= f.clip.bottom) return;
      if (cull && outside_view(p, v)) return;
      cell_polygons(ix, iy, dx, dy, p, [&](int brush, const CanvasPoint* pts, int n, bool) {
        f.fill_polygon(pts, n, g_shade_brushes.brush[brush]);
      });
    });
    draw_side_faces_with([&](const CanvasPoint* pts, int n, QRgb colour) { f.fill_polygon(pts, n, colour); });
  };
  std::vector<std::thread> threads;
  // next ends as the first band without a thread. If the start of thread 5 of 8 fails, this thread
  // draws band 0 and then 5, 6 and 7.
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
  // The threads use band and the locals it captures by reference, so they must end before this
  // function returns; destroying a thread that was not joined would also end the program.
  for (std::thread& t : threads) t.join();
}

}  // namespace

void view_draw_surface(Canvas& canvas) {
  const WorkGrid& g = g_work_grid;
  const ViewState& v = g_view_state;
  const CanvasRect vr = view_rect();
  // The clip stays set on the canvas until it is cleared, which is why each return below clears it
  // first.
  canvas.set_clip(vr);
  canvas.fill_rect(vr, g_display_pens.background);
  if (g_render_options.mesh) {
    view_draw_mesh(canvas);
    canvas.clear_clip();
    return;
  }
  // Tested after the background fill, so a grid that is not ready leaves an empty view instead of
  // the old picture.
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
  // A canvas that gives access to its pixels takes the threaded path; the batched fill calls below
  // serve the others.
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
      // The first triangle of a split cell is drawn at once and the brush reset, so that the two
      // halves do not share a fill call even when their brushes are equal.
      if (first_of_two) {
        batch.flush(canvas);
        batch.brush = -1;
      }
    });
  });
  // The last batch has to be drawn before the side faces, which are painted over the surface.
  batch.flush(canvas);
  draw_side_faces(canvas);
  canvas.clear_clip();
}

// Sets no clip and does no culling; both are left to the caller.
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
  // An uncut block has one top height, so the first grid point stands for all of them, and four
  // projected corners replace the walk over the cells.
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
  // The corners go round the outline; listing them by row would make the quad cross itself.
  const CanvasPoint top_face[4] = {t00, t10, t11, t01};
  const int four = 4;
  canvas.fill_polygons(top_face, &four, 1, g_shade_brushes.brush[g_top_shade + offset]);
  const int sector = g_view_state.sector;
  const int rs = row_face_sign(sector), cs = col_face_sign(sector);
  // The sign picks the side that is seen: negative takes the face at y = 0, positive the one at
  // the far end, and 0 draws neither. The column faces below work the same way along x.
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
  // Must come before the drawing calls, since flat cells and the block's top read it.
  g_top_shade = view_shade_level(up);
  g_drawn_state.step = g_view_projection.draw_step;
  g_drawn_state.mesh = g_render_options.mesh;
  const WorkGrid& g = g_work_grid;
  // Marks in state 2 ask for the full surface even on an uncut block, because the block render
  // gives its top one single colour.
  const bool surface = g.work_state == 2 || g.marks_state == 2;
  // A mesh does not count as a drawn surface.
  g_drawn_state.surface = surface && !g_render_options.mesh;
  if (surface || g.work_state == 1) {
    if (surface) {
      view_draw_surface(back);
    } else {
      view_draw_block(back);
    }
    diff_draw_kept_gaps(back, view_rect());
  } else {
    back.fill_rect(view_rect(), g_display_pens.background);
  }
  // Clears these two bits and leaves the other motion flags as they are.
  g_view_state.motion &= ~(kViewZoomedOut | kViewPanned);
  g_view_state.redraw_full = 0;
}

void view_paint(QImage& back_buffer, Canvas& surface, bool render) {
  if (g_render_options.no_display) return;
  g_view_state.reproject = 0;
  g_view_state.window_restored = 0;
  const CanvasRect vr = view_rect();
  // A pending full redraw forces a render even when the caller asks for none. Otherwise the back
  // buffer still holds the last picture and the copy below is enough.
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
    // Set even when there is no hook, so a hook installed after the first paint is not called.
    g_first_paint_done = true;
    // The hook (a sound) runs from the event loop after this paint, so painting never waits for it.
    if (g_first_paint_hook && QCoreApplication::instance())
      QTimer::singleShot(0, [] { g_first_paint_hook(); });
  }
}
