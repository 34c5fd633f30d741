/*
 * Finds the grid point under a mouse position and turns a measuring click into recorded data. A
 * click goes through view_pick_at, which updates the mouse point, the view-plane point and the
 * picked cell, and then reads height and line number from the work grid. The new point is compared
 * with the points in g_track_points, measured against them and stored there, or it becomes the
 * watched cell, depending on the mode. The measurements must be taken before the point is stored,
 * because they read the end of that list as the earlier points.
 */
#include "display/view_pick.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/controller_def.h"
#include "display/render_cells.h"
#include "display/stroke_points.h"
#include "display/view_mouse.h"
#include "display/view_setup.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

PickState g_pick;
MeasureState g_measure;
int g_editor_jump_line = kNoJumpLine;

void view_pick_reset() {
  g_pick = PickState{};
  g_measure = MeasureState{};
  g_editor_jump_line = kNoJumpLine;
}

bool view_pick_cell(int x, int y, int* ix, int* iy) {
  *ix = -1;
  *iy = 0;
  const ViewState& v = g_view_state;
  // The outermost pixels of the view do not count as inside.
  if (!(x > v.rect_left && x < v.rect_right - 1 && y > v.rect_top && y < v.rect_bottom - 1)) return false;
  const WorkGrid& g = g_work_grid;
  if (!g.screen || g.work_state <= 0 || g.cells <= 0) return false;
  // The walk goes in painter's order: the last cell that holds the point is the front-most one.
  bool found = false;
  // Each hit overwrites the result of the one before, so the walk must run to its end; stopping at
  // the first hit would return a cell hidden behind others.
  render_cells::walk_cells([&](int cx, int cy, int dx, int dy) {
    const int corner[4][2] = {{cx, cy}, {cx + dx, cy}, {cx, cy + dy}, {cx + dx, cy + dy}};
    int sx[4], sy[4];
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    for (int k = 0; k < 4; ++k) {
      const std::int64_t i = g.index(corner[k][0], corner[k][1]);
      sx[k] = g.screen[i];
      // The screen array holds the x values of all grid points first, then the y values, hence the
      // offset by the number of cells.
      sy[k] = g.screen[g.cells + i];
      if (k == 0 || sx[k] < min_x) min_x = sx[k];
      if (k == 0 || sx[k] > max_x) max_x = sx[k];
      if (k == 0 || sy[k] < min_y) min_y = sy[k];
      if (k == 0 || sy[k] > max_y) max_y = sy[k];
    }
    // Tests the box around the four projected corners, not the exact outline of the cell, so a
    // point just beside a slanted edge still counts.
    if (x < min_x || x > max_x || y < min_y || y > max_y) return;
    long long best = -1;
    for (int k = 0; k < 4; ++k) {
      const long long d =
          std::llabs(static_cast<long long>(sx[k]) - x) + std::llabs(static_cast<long long>(sy[k]) - y);
      // Strictly smaller, so among equally near corners the first in the list wins. The start
      // value -1 marks that no distance is known yet.
      if (best < 0 || d < best) {
        best = d;
        *ix = corner[k][0];
        *iy = corner[k][1];
      }
    }
    found = true;
  });
  if (!found) {
    *ix = -1;
    *iy = 0;
  }
  return found;
}

void view_screen_to_world(int x, int y, double out[3]) {
  const ViewState& v = g_view_state;
  const ViewProjection& p = g_view_projection;
  const double zoom = p.zoom > 0.0 ? p.zoom : 1.0;
  const int width = v.rect_right - v.rect_left, height = v.rect_bottom - v.rect_top;
  // u runs to the right and w upward from the middle of the view, in lengths. In a view 800 wide
  // starting at 0, x = 500 at zoom 2 gives u = 50.
  const double u = (x - width / 2 - v.rect_left) / zoom;
  const double w = -(y - height / 2 - v.rect_top) / zoom;
  const double cos_a = p.trig[0], sin_a = p.trig[1], cos_b = p.trig[2], sin_b = -p.trig[3];
  // Undoes tilt and azimuth for a point without depth: w splits into a level part t and a height.
  // At tilt 0 the height stays that of the centre.
  const double t = w * cos_b;
  out[0] = sin_a * t + cos_a * u + p.center[0];
  out[1] = cos_a * t - sin_a * u + p.center[1];
  out[2] = p.center[2] + w * sin_b;
}

bool view_pick_at(int x, int y, int* ix, int* iy) {
  // The flag is used up here, and the mouse point and g_pick.world keep their old values.
  if (g_pick.no_pick_once) {
    g_pick.no_pick_once = 0;
    *ix = -1;
    *iy = 0;
    g_pick.cell_ix = -1;
    g_pick.cell_iy = 0;
    return false;
  }
  // The old point must be saved before the new one replaces it. World and mouse point are updated
  // even when no cell is hit.
  g_pick.prev_x = g_view_mouse.pos_x;
  g_pick.prev_y = g_view_mouse.pos_y;
  g_view_mouse.pos_x = x;
  g_view_mouse.pos_y = y;
  view_screen_to_world(x, y, g_pick.world);
  const bool found = view_pick_cell(x, y, ix, iy);
  g_pick.cell_ix = *ix;
  g_pick.cell_iy = *iy;
  return found;
}

double geom_circle_radius3(const float p1[3], const float p2[3], const double p3[3]) {
  const double a[3] = {p1[0], p1[1], p1[2]};
  const double b[3] = {p2[0], p2[1], p2[2]};
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double w[3] = {p3[0] - b[0], p3[1] - b[1], p3[2] - b[2]};
  // Normal of the plane through the points.
  const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  // The normal's length is this product times the sine of the angle between the two chords, so the
  // test below compares that sine with 1e-9. Two equal neighbouring points give 0 and count as a
  // line.
  const double spread =
      std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  const double n_len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // On a line (relative to the points' spread, so that the test does not depend on the units).
  if (!(spread > 0.0) || !(n_len > 1e-9 * spread)) return kRadiusLine;
  // The centre c: n.c = n.a, u.c = u.(a+b)/2, w.c = w.(b+p3)/2, solved by Cramer's rule.
  const double m[3][3] = {{n[0], n[1], n[2]}, {u[0], u[1], u[2]}, {w[0], w[1], w[2]}};
  // The rows say that the centre lies in the points' plane and on the perpendicular bisector plane
  // of each chord. For (0,0,0), (2,0,0) and (2,2,0) they give the centre (1,1,0) and a radius of
  // about 1.414.
  const double r[3] = {n[0] * a[0] + n[1] * a[1] + n[2] * a[2],
                       (u[0] * (a[0] + b[0]) + u[1] * (a[1] + b[1]) + u[2] * (a[2] + b[2])) / 2.0,
                       (w[0] * (b[0] + p3[0]) + w[1] * (b[1] + p3[1]) + w[2] * (b[2] + p3[2])) / 2.0};
  auto det = [](const double q[3][3]) {
    return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
           q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
           q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
  };
  const double d = det(m);
  if (!(std::fabs(d) > 0.0) || !std::isfinite(d)) return kRadiusLine;
  double c[3];
  for (int k = 0; k < 3; ++k) {
    double q[3][3];
    // Cramer's rule: column k is replaced by the right-hand side to get coordinate k.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q[i][j] = j == k ? r[i] : m[i][j];
    c[k] = det(q) / d;
  }
  const double dx = c[0] - p3[0], dy = c[1] - p3[1], dz = c[2] - p3[2];
  const double radius = std::sqrt(dx * dx + dy * dy + dz * dz);
  return std::isfinite(radius) ? radius : kRadiusLine;
}

double view_curvature_radius(double a, double b, double pitch) {
  // A straight slope has a = -b and counts as flat too, since no finite circle passes through its
  // three points.
  if (a + b == 0.0 || !(pitch > 0.0)) return kRadiusFlat;
  const double p2 = pitch * pitch;
  // Centre of the circle through (-pitch, a), (0, 0) and (pitch, b); its distance from the origin
  // is the radius. With a, b and pitch all 1 the centre is (0, 1) and the radius 1.0. Higher
  // neighbours put the centre above the surface and make the radius positive, a peak makes it
  // negative.
  const double y0 = (a * a + b * b + 2.0 * p2) / (2.0 * (a + b));
  const double x0 = (2.0 * a * y0 - a * a - p2) / (2.0 * pitch);
  const double r = std::trunc(std::sqrt(x0 * x0 + y0 * y0) * 10.0 + 0.5) * 0.1;
  return y0 < 0.0 ? -r : r;
}

namespace {

void watch_none() {
  g_watch_cell.index = -1;
  g_watch_cell.has_height = 0;
  g_watch_cell.height = 0.0f;
}

void curvature_at(int ix, int iy) {
  const WorkGrid& g = g_work_grid;
  // A point on the border is moved one inward so that it has a neighbour on both sides: with nx =
  // 100, column 0 uses 1 and column 99 uses 98. The inner maximum keeps the clamp's limits in
  // order on tiny grids.
  const int i = std::clamp(ix, 1, std::max(1, g.nx - 2));
  const int j = std::clamp(iy, 1, std::max(1, g.ny - 2));
  if (g.nx < 3) {
    g_measure.radius_x = kRadiusFlat;
  } else {
    const double z = g.z[g.index(i, j)];
    g_measure.radius_x =
        view_curvature_radius(g.z[g.index(i - 1, j)] - z, g.z[g.index(i + 1, j)] - z, g.pitch);
  }
  if (g.ny < 3) {
    g_measure.radius_y = kRadiusFlat;
  } else {
    const double z = g.z[g.index(i, j)];
    g_measure.radius_y =
        view_curvature_radius(g.z[g.index(i, j - 1)] - z, g.z[g.index(i, j + 1)] - z, g.pitch);
  }
}

}  // namespace

MeasureClick view_measure_click(int mode, int x, int y, void (*sound)(const char* name)) {
  MeasureClick out;
  const WorkGrid& g = g_work_grid;
  if (g.work_state == 0 || !g.z) return out;
  int ix = -1, iy = 0;
  if (!view_pick_at(x, y, &ix, &iy)) {
    // A miss also clears what an earlier click left, so neither a line jump nor a height watch
    // refers to an old point.
    g_editor_jump_line = kNoJumpLine;
    if (mode == 8 || mode == 9) watch_none();
    return out;
  }
  out.picked = true;
  out.ix = ix;
  out.iy = iy;
  const std::int64_t k = g.index(ix, iy);
  out.line = g.line ? g.line[k] : 0;
  if (g.line) g_editor_jump_line = out.line;
  if (mode == 5 && sound) sound("touch");
  const double* origin = g_work_hooks.work_origin;
  const double o[3] = {origin ? origin[0] : 0.0, origin ? origin[1] : 0.0, origin ? origin[2] : 0.0};
  // Grid index to work coordinates: index 10 at pitch 0.5 with a minimum of -20 and an origin of 5
  // gives -20. A null origin counts as zero.
  double p[3] = {ix * g.pitch + g.work_min[0] - o[0], iy * g.pitch + g.work_min[1] - o[1], g.z[k] - o[2]};
  for (int c = 0; c < 3; ++c) out.point[c] = p[c];
  StrokePointList& t = g_track_points;
  if (t.count > 0 && t.count <= kStrokePointCapacity) {
    const float* last = t.points[t.count - 1];
    // The list holds floats, so the new point is narrowed before comparing; as doubles, equal
    // points could differ. A repeated click returns here with its pick and line but changes no
    // measurement or watch.
    if (static_cast<float>(p[0]) == last[0] && static_cast<float>(p[1]) == last[1] &&
        static_cast<float>(p[2]) == last[2])
      return out;
  }
  out.recorded = true;
  if (sound && mode == 1) sound("workset");
  if (mode == 1) {
    curvature_at(ix, iy);
    // Needs the two points before this one, so it runs before a full list is cleared and before
    // the new point is stored.
    g_measure.radius_3pt = t.count >= 2 && t.count <= kStrokePointCapacity
                               ? geom_circle_radius3(t.points[t.count - 2], t.points[t.count - 1], p)
                               : 0.0;
  }
  if (stroke_points_full()) {
    stroke_points_clear();
    if (mode == 8 || mode == 9) watch_none();
  }
  if (mode != 8 && mode != 9) {
    if (mode == 1) {
      if (t.count > 0) {
        double d2 = 0.0;
        for (int c = 0; c < 3; ++c) {
          g_measure.delta[c] = p[c] - t.last[c];
          d2 += g_measure.delta[c] * g_measure.delta[c];
        }
        g_measure.distance = std::sqrt(d2);
      } else {
        for (double& d : g_measure.delta) d = 0.0;
        g_measure.distance = 0.0;
      }
    }
    stroke_points_put(p);
    // The count grows for a measuring click alone; a line search click stores its point without
    // counting it.
    if (mode == 1) ++t.count;
  } else {
    g_watch_cell.index = k;
    g_watch_cell.has_height = mode == 8 ? 1 : 0;
    g_watch_cell.height = g.z[k];
  }
  t.last_ix = ix;
  t.last_iy = iy;
  return out;
}

std::string measure_radius_text(double radius) {
  // The exact comparison works because geom_circle_radius3 returns this very constant for a line.
  // The flat value is printed as an ordinary number.
  if (radius == kRadiusLine) return "\t*LINE*";
  const int unit = g_controller.nc_unit;
  const char* format = unit == 1000 ? "\t\t%9.3f" : unit == 100 ? "\t\t%8.2f" : "\t\t%10.4f";
  char buf[64];
  std::snprintf(buf, sizeof buf, format, radius);
  return buf;
}
