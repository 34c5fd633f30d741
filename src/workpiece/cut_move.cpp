#include "workpiece/cut_move.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/geometry.h"
#include "common/tool_profile.h"
#include "workpiece/cut_band.h"
#include "workpiece/cut_step.h"
#include "workpiece/grid_view.h"
#include "workpiece/work_grid.h"

int cut_straight_move(const double from[3], const double to[3], double move_pitch, RunMode run_mode,
                      void (*after_step)(int step, void* user), void* user) {
  if (!(move_pitch > 0.0)) return 0;
  const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double steps = std::ceil(length / move_pitch);
  if (!(steps < 1.0e9)) return 0;
  const int n = steps < 1.0 ? 1 : static_cast<int>(steps);
  const GridView grid = work_grid_view(g_work_grid);
  CutMotion& m = g_cut_motion;
  double prev[3] = {from[0], from[1], from[2]};
  for (int k = 1; k <= n; ++k) {
    double tip[3];
    for (int i = 0; i < 3; ++i) tip[i] = k == n ? to[i] : from[i] + k * d[i] / n;
    for (int i = 0; i < 3; ++i) {
      m.prev_point[i] = prev[i];
      m.control_point[i] = tip[i];
    }
    cut_step(grid, m,
             {run_mode, run_mode == RunMode::result ? 0 : k, tip[0] - prev[0], tip[1] - prev[1],
              tip[2] - prev[2]});
    if (after_step) after_step(k, user);
    for (int i = 0; i < 3; ++i) prev[i] = tip[i];
  }
  return n;
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTwoPi = 6.283185307179586;
// Interval ends are widened by this much so that rounding never drops a cell that the exact test keeps.
constexpr double kSlack = 1e-9;
// Start and end radii of an arc may differ by this much (mm): the mean radius describes it within half of
// it. Arcs that differ more are spirals and are stepped.
constexpr double kRadiusTolerance = 1e-4;

// The first and last cell index within [lo, hi] mm on an axis of n points, clamped to the grid; false when
// none (also for NaN ends).
bool cell_span(double lo, double hi, double pitch, int n, int& i0, int& i1) {
  if (!(lo <= hi)) return false;
  const double a = std::ceil((lo - kSlack) / pitch), b = std::floor((hi + kSlack) / pitch);
  if (!(a <= static_cast<double>(n - 1)) || !(b >= 0.0) || !(a <= b)) return false;
  // Both ends are clamped while still doubles: a far-away move never overflows an index.
  i0 = a < 0.0 ? 0 : static_cast<int>(a);
  i1 = b > static_cast<double>(n - 1) ? n - 1 : static_cast<int>(b);
  return i0 <= i1;
}

// The x range (mm) of row y within the stadium of radius r about the segment (sx, sy)-(ex, ey).
bool stadium_row(double sx, double sy, double ex, double ey, double r, double y, double& lo, double& hi) {
  const double r2 = r * r;
  if (sy == ey) {
    const double dy = y - sy;
    if (dy * dy > r2) return false;
    const double w = std::sqrt(r2 - dy * dy);
    lo = std::min(sx, ex) - w;
    hi = std::max(sx, ex) + w;
    return true;
  }
  lo = kInf;
  hi = -kInf;
  for (int k = 0; k < 2; ++k) {
    const double cx = k ? ex : sx, dy = y - (k ? ey : sy);
    if (dy * dy <= r2) {
      const double w = std::sqrt(r2 - dy * dy);
      lo = std::min(lo, cx - w);
      hi = std::max(hi, cx + w);
    }
  }
  // The band of the segment: 0 <= projection <= L^2 and |cross| <= r L, each linear in x.
  const double dx = ex - sx, dyl = ey - sy;
  const double l2 = dx * dx + dyl * dyl;
  if (l2 > 0.0) {
    const double l = std::sqrt(l2), qy = y - sy;
    double a = -kInf, b = kInf;
    auto clip = [&](double coef, double off, double min, double max) {
      // min <= coef * qx + off <= max
      if (coef == 0.0) {
        if (off < min || off > max) a = kInf;
        return;
      }
      double u = (min - off) / coef, v = (max - off) / coef;
      if (u > v) std::swap(u, v);
      a = std::max(a, u);
      b = std::min(b, v);
    };
    clip(dx, qy * dyl, 0.0, l2);
    clip(-dyl, qy * dx, -r * l, r * l);
    if (a <= b) {
      lo = std::min(lo, sx + a);
      hi = std::max(hi, sx + b);
    }
  }
  return lo <= hi;
}

// The angle of (x, y) in an arc's frame (u the start direction, e the direction a quarter turn along the
// arc), 0 to 2 pi.
double frame_angle(const double u[2], const double e[2], double x, double y) {
  double a = std::atan2(x * e[0] + y * e[1], x * u[0] + y * u[1]);
  if (a < 0.0) a += kTwoPi;
  return a;
}

// One whole move on the grid: the cell treatment and the results it gathers.
struct MoveCutter {
  const GridView& g;
  cut_detail::StepCtx surf;  // the tool surface of the profile at the move's tip height
  const ToolProfile& p = g_tool_profile;
  std::uint8_t pen = 0;
  std::int32_t line_no = 0;
  bool penki = false, rapid_paint = false, screen = false, watch_on = false;
  bool holder = false;
  bool sphere = false;  // the tool is a ball whose cutting surface is its sphere
  bool plain = false;   // a lowered cell needs nothing but its height, pen and line
  int arbor_check = 0;
  double end_z = 0.0;  // tip height at E (contact records)
  int cut = 0, taper = 0, arbor = 0, marks = 0, watch = 0;

  MoveCutter(const GridView& grid, const CutMotion& m, RunMode mode) : g(grid) {
    cut_detail::fill_tool_ctx(surf);
    holder = surf.holder != 0;
    pen = g_current_tool.pen_code;
    line_no = cell_line_no(m);
    penki = g_cut_settings.check_radius_penki && m.radius_alarm_pending;
    screen = mode == RunMode::skip && !m.no_display && g.screen_x;
    watch_on = !m.no_display && g_watch_cell.index >= 0;
    arbor_check = g_cut_settings.arbor_check;
    sphere = g_current_tool.tool.type == kToolBall && p.corner_centre_radius == 0.0 &&
             p.corner_radius2 <= p.cutting_radius2;
  }

  void set_tip(double tip_z) {
    surf.tip[2] = tip_z;
    surf.corner_z = tip_z + p.corner_centre_height;
  }

  // The tool and holder surface at squared distance r2 from the axis.
  double surface(double r2) const {
    if (sphere && r2 <= p.corner_radius2) return surf.corner_z - std::sqrt(p.corner_radius2 - r2);
    if (r2 <= p.cutting_radius2) return cut_detail::cutting_surface(surf, r2);
    if (r2 <= p.neck_radius2) return cut_detail::neck_surface(surf, r2);
    if (holder && r2 <= p.max_radius2) return cut_detail::holder_surface(surf, r2);
    return surf.tip[2] + p.side_slope * std::sqrt(r2) + p.side_intercept;
  }

  void paint_3x3(int ix, int iy) {
    for (int row = std::max(iy - 1, 0); row <= std::min(iy + 1, g.ny - 1); ++row) {
      std::uint8_t* at = g.attrs + static_cast<std::int64_t>(row) * g.nx;
      for (int col = std::max(ix - 1, 0); col <= std::min(ix + 1, g.nx - 1); ++col) at[col] |= kCellPaint;
    }
  }

  // Lowers cell (ix, iy) to v when v lies below it. level: the move is level, d2 the squared distance of
  // the cell from the move (the neck and holder hits); straight: the rapid paint applies.
  void lower(int ix, int iy, double v, bool level, bool straight, double d2) {
    const std::int64_t k = static_cast<std::int64_t>(iy) * g.nx + ix;
    const float fv = static_cast<float>(v);
    if (!(fv < g.heights[k])) return;
    if (plain && (!level || d2 <= p.cutting_radius2)) {
      // The common cell: no watch, screen point, paint or hit to look after.
      g.heights[k] = fv;
      g.attrs[k] = pen;
      if (g.lines) g.lines[k] = line_no;
      cut = 1;
      return;
    }
    treat(ix, iy, k, fv, v, level, straight, d2);
  }

  // The treatment of a cell that gets the new height fv (v before rounding).
  void treat(int ix, int iy, std::int64_t k, float fv, double v, bool level, bool straight, double d2) {
    const float z = g.heights[k];
    if (watch_on && k == g_watch_cell.index && (!g_watch_cell.has_height || g_watch_cell.height == z))
      watch = 1;
    g.heights[k] = fv;
    if (screen) cut_update_cell_screen(ix, iy, k, fv);
    g.attrs[k] = pen;
    if (g.lines) g.lines[k] = line_no;
    if (penki) paint_3x3(ix, iy);
    cut = 1;
    if (straight && rapid_paint) paint_3x3(ix, iy);
    if (!level || d2 <= p.cutting_radius2) return;
    if (arbor_check < kArborYes) {
      g.attrs[k] |= kCellPaint;
      return;
    }
    paint_3x3(ix, iy);
    if (d2 <= p.neck_radius2) {
      taper = 1;
    } else if (d2 <= p.holder_outer_radius * p.holder_outer_radius) {
      arbor = 1;
    }
    marks = 1;
    cut_record_contact(d2, v, end_z);
  }

  void finish() {
    CutStepResult& r = g_cut_result;
    r.cut = cut;
    r.hit_taper = taper;
    r.hit_arbor = arbor;
    if (marks) g_work_grid.marks_state = 2;
    if (watch) g_watch_cell.flag = 1;
  }
};

// The box radius of a level move at tip height tip_z: the holder step that reaches below the top, the neck,
// or the cutting radius alone when the holder is not cut.
double level_box_radius(double tip_z, double top_z) {
  const ToolProfile& p = g_tool_profile;
  const int check = g_cut_settings.arbor_check;
  if (check == kArborNo || check == kArborOutput) return p.cutting_radius;
  const ArborRecord& a = g_current_tool.arbor;
  if (a.defined) {
    for (int k = std::min(a.count, kHolderRadii - 2); k >= 1; --k) {
      if (tip_z + p.holder_height[k - 1] < top_z) {
        if (a.kind == 2 && a.taper[k - 1]) return p.holder_radius[k + 1];
        return p.holder_radius[k];
      }
    }
  }
  return std::max(p.neck_radius, p.cutting_radius);
}

// A level straight move of any tool: every cell within the box radius of the segment gets the tool surface
// at its distance from the segment.
void cut_level_line(MoveCutter& c, const double s[3], const double e[3], bool start_covered) {
  const GridView& g = c.g;
  const double rb = level_box_radius(s[2], g.top_z), rb2 = rb * rb;
  const bool skip_start = start_covered && rb <= c.p.cutting_radius;
  const double dx = e[0] - s[0], dy = e[1] - s[1];
  const double l2 = dx * dx + dy * dy;
  if (!(l2 >= 1e-8)) return;
  c.set_tip(s[2]);
  const float tip = static_cast<float>(s[2]);
  int y0, y1;
  if (!cell_span(std::min(s[1], e[1]) - rb, std::max(s[1], e[1]) + rb, g.pitch, g.ny, y0, y1)) return;
  for (int iy = y0; iy <= y1; ++iy) {
    const double y = iy * g.pitch;
    double lo, hi;
    int x0, x1;
    if (!stadium_row(s[0], s[1], e[0], e[1], rb, y, lo, hi) || !cell_span(lo, hi, g.pitch, g.nx, x0, x1))
      continue;
    const float* h = g.heights + static_cast<std::int64_t>(iy) * g.nx;
    const double qy = y - s[1];
    float floor = tip;
    int m0 = 1, m1 = 0;
    if (dy == 0.0) {
      // Along X the cells between the ends share one distance from the move and one surface height.
      const double d2 = qy * qy;
      if (d2 <= rb2 && cell_span(std::min(s[0], e[0]), std::max(s[0], e[0]), g.pitch, g.nx, m0, m1)) {
        m0 = std::max(m0, x0);
        m1 = std::min(m1, x1);
        const double v = c.surface(d2);
        const float fv = static_cast<float>(v);
        // The ends' cells lie farther from the move: none of the row can go below the middle.
        floor = std::max(floor, fv);
        for (int ix = m0; ix <= m1; ++ix) {
          if (fv < h[ix]) c.lower(ix, iy, v, true, true, d2);
        }
      }
    }
    for (int ix = x0; ix <= x1; ++ix) {
      if (ix == m0 && m0 <= m1) {
        ix = m1;
        continue;
      }
      if (h[ix] <= floor) continue;
      const double qx = ix * g.pitch - s[0];
      const double along = qx * dx + qy * dy;
      if (skip_start && along <= 0.0) continue;
      const double t = std::clamp(along / l2, 0.0, 1.0);
      const double ux = qx - t * dx, uy = qy - t * dy;
      const double d2 = ux * ux + uy * uy;
      if (d2 > rb2) continue;
      c.lower(ix, iy, c.surface(d2), true, true, d2);
    }
  }
}

// A sloped straight move of a ball: the lower surface of the ball swept along its centre line, the lowest
// of the cylinder about the line (where its contact lies between the start and end discs) and the two end
// balls.
void cut_sloped_ball(MoveCutter& c, const double s[3], const double e[3], bool start_covered) {
  const GridView& g = c.g;
  const ToolProfile& p = c.p;
  const double r = p.corner_radius, r2 = r * r;
  const double dx = e[0] - s[0], dy = e[1] - s[1], dz = e[2] - s[2];
  const double lxy = std::sqrt(dx * dx + dy * dy), l3 = std::sqrt(lxy * lxy + dz * dz);
  const double ux = lxy > 0 ? dx / lxy : 0.0, uy = lxy > 0 ? dy / lxy : 0.0;
  const bool cylinder = lxy > 1e-9;
  const double slope = cylinder ? dz / lxy : 0.0, stretch = cylinder ? l3 / lxy : 0.0;
  const double scz = s[2] + p.corner_centre_height, ecz = e[2] + p.corner_centre_height;
  const float tip = static_cast<float>(std::min(s[2], e[2]));
  int y0, y1;
  if (!cell_span(std::min(s[1], e[1]) - r, std::max(s[1], e[1]) + r, g.pitch, g.ny, y0, y1)) return;
  for (int iy = y0; iy <= y1; ++iy) {
    const double y = iy * g.pitch;
    double lo, hi;
    int x0, x1;
    if (!stadium_row(s[0], s[1], e[0], e[1], r, y, lo, hi) || !cell_span(lo, hi, g.pitch, g.nx, x0, x1))
      continue;
    const float* h = g.heights + static_cast<std::int64_t>(iy) * g.nx;
    const double qy = y - s[1], ey = y - e[1];
    // A move along X keeps one distance from the row: one section of the ball, and no cell of the row lies
    // lower than the lower end's section.
    const bool along_x = cylinder && dy == 0.0;
    double w_row = 0.0;
    float floor = tip;
    if (along_x) {
      if (qy * qy > r2) continue;
      w_row = std::sqrt(r2 - qy * qy);
      floor = std::max(tip, static_cast<float>(std::min(scz, ecz) - w_row));
      // The cylinder's contact lies between the end discs for qx * ux in [a0, a1]; before it the start ball,
      // after it the end ball.
      const double a0 = w_row * slope / stretch, a1 = (l3 + w_row * slope) / stretch;
      const double xa = s[0] + (ux > 0 ? a0 : -a1), xb = s[0] + (ux > 0 ? a1 : -a0);
      // Columns c0..c1 take the cylinder (c1 = c0 - 1 when none does), clamped to the row as doubles.
      const int c0 =
          static_cast<int>(std::clamp(std::ceil((xa - kSlack) / g.pitch), static_cast<double>(x0), x1 + 1.0));
      const int c1 = std::max(c0 - 1, static_cast<int>(std::clamp(std::floor((xb + kSlack) / g.pitch),
                                                                  x0 - 1.0, static_cast<double>(x1))));
      const double base = scz - w_row * stretch - s[0] * ux * slope, gain = ux * slope * g.pitch;
      for (int ix = c0; ix <= c1; ++ix) {
        const double v = base + ix * gain;
        if (static_cast<float>(v) < h[ix]) c.lower(ix, iy, v, false, true, 0.0);
      }
      // The balls, each on its side of the cylinder's cells.
      for (int side = 0; side < 2; ++side) {
        const bool at_end = (side == 0) == (ux < 0);
        if (!at_end && start_covered) continue;
        const double bx = at_end ? e[0] : s[0], bz = at_end ? ecz : scz, by2 = at_end ? ey * ey : qy * qy;
        const int from = side == 0 ? x0 : c1 + 1, to = side == 0 ? c0 - 1 : x1;
        for (int ix = from; ix <= to; ++ix) {
          if (h[ix] <= floor) continue;
          const double bxd = ix * g.pitch - bx, rr = bxd * bxd + by2;
          if (rr <= r2) c.lower(ix, iy, bz - std::sqrt(r2 - rr), false, true, 0.0);
        }
      }
      continue;
    }
    for (int ix = x0; ix <= x1; ++ix) {
      if (h[ix] <= floor) continue;
      const double x = ix * g.pitch;
      const double qx = x - s[0], ex = x - e[0];
      // The ball's lowest point over the cell, as a function of the ball's place along the move, is convex:
      // its minimum is the cylinder's contact when that lies between the end discs, else the nearer end.
      int end = 0;
      if (cylinder) {
        const double along = qx * ux + qy * uy;
        double w = w_row;
        if (!along_x) {
          const double across = qx * uy - qy * ux;
          const double d2 = across * across;
          if (d2 > r2) continue;
          w = std::sqrt(r2 - d2);
        }
        // Distance along the centre line of the lowest contact from the start centre.
        const double at = along * stretch - w * slope;
        if (at >= 0.0 && at <= l3) {
          c.lower(ix, iy, scz + along * slope - w * stretch, false, true, 0.0);
          continue;
        }
        end = at > l3;
      } else {
        end = ecz < scz;
      }
      if (!end && start_covered) continue;
      const double r_2 = end ? ex * ex + ey * ey : qx * qx + qy * qy;
      if (r_2 <= r2) c.lower(ix, iy, (end ? ecz : scz) - std::sqrt(r2 - r_2), false, true, 0.0);
    }
  }
}

// An arc in the frame of its plane: centre, mean radius, the start direction u and the direction e a
// quarter turn along the arc, on the plane's two axes.
struct ArcFrame {
  double c[2], s[2], e[2];
  double radius = 0.0;
  double u[2], q[2];
  double sweep = 0.0;

  double w[2] = {1.0, 0.0};  // the end direction in the frame: (cos sweep, sin sweep)

  bool in_sweep(double a) const { return a <= sweep + 1e-12; }
  // Whether the direction (x, y) from the centre lies within the sweep, without an angle: by the half
  // planes of the start and end directions.
  bool covers(double x, double y) const {
    if (sweep >= kTwoPi - 1e-12) return true;
    const double a = x * u[0] + y * u[1], b = x * q[0] + y * q[1];
    const double cross = a * w[1] - b * w[0];  // > 0: (a, b) lies short of the end direction
    const double tol = 1e-12 * (std::fabs(a) + std::fabs(b));
    if (sweep <= kTwoPi / 2) return b >= -tol && cross >= -tol;
    return !(b < -tol && cross < -tol);
  }
};

// Builds the frame of the arc on grid axes i and j (grid-relative points, normal axis n); false for an arc
// it cannot describe (start and end radii apart, a start at the centre).
bool arc_frame(const CutMoveSpec& m, const double s[3], const double e[3], const double c[3], int i, int j,
               int n, ArcFrame& f) {
  f.c[0] = c[i], f.c[1] = c[j];
  f.s[0] = s[i], f.s[1] = s[j];
  f.e[0] = e[i], f.e[1] = e[j];
  const double rs = std::hypot(f.s[0] - f.c[0], f.s[1] - f.c[1]);
  const double re = std::hypot(f.e[0] - f.c[0], f.e[1] - f.c[1]);
  if (!(rs > 1e-6) || !(std::fabs(rs - re) <= kRadiusTolerance)) return false;
  f.radius = 0.5 * (rs + re);
  f.sweep = std::clamp(m.sweep, 0.0, kTwoPi);
  // The frame of the interpreter's stepping: u the unit start radius, v = normal x u, the arc advancing
  // towards v when it turns counter-clockwise about its (possibly mirrored) normal.
  double u3[3] = {0, 0, 0}, nrm[3] = {0, 0, 0}, v3[3];
  u3[i] = (f.s[0] - f.c[0]) / rs;
  u3[j] = (f.s[1] - f.c[1]) / rs;
  nrm[n] = m.mirrored ? -1.0 : 1.0;
  vec3_cross(nrm, u3, v3);
  const double dir = m.type == 3 ? 1.0 : -1.0;
  f.u[0] = u3[i], f.u[1] = u3[j];
  f.q[0] = dir * v3[i], f.q[1] = dir * v3[j];
  f.w[0] = std::cos(f.sweep), f.w[1] = std::sin(f.sweep);
  return true;
}

// A level arc about Z of any tool: the distance of a cell from the arc is its distance from the arc's
// circle where its angle lies within the sweep, else the distance from the nearer end.
void cut_level_arc(MoveCutter& c, const ArcFrame& f, double tip_z) {
  const GridView& g = c.g;
  const double rb = level_box_radius(tip_z, g.top_z), rb2 = rb * rb;
  c.set_tip(tip_z);
  const float tip = static_cast<float>(tip_z);
  const double ro = f.radius + rb, ri = f.radius - rb;
  // The XY extent of the band: the ends and the circle's extreme points within the sweep, widened by rb.
  double bx0 = std::min(f.s[0], f.e[0]), bx1 = std::max(f.s[0], f.e[0]);
  double by0 = std::min(f.s[1], f.e[1]), by1 = std::max(f.s[1], f.e[1]);
  const double dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (const auto& d : dirs) {
    if (!f.in_sweep(frame_angle(f.u, f.q, d[0], d[1]))) continue;
    bx0 = std::min(bx0, f.c[0] + f.radius * d[0]);
    bx1 = std::max(bx1, f.c[0] + f.radius * d[0]);
    by0 = std::min(by0, f.c[1] + f.radius * d[1]);
    by1 = std::max(by1, f.c[1] + f.radius * d[1]);
  }
  int y0, y1;
  if (!cell_span(by0 - rb, by1 + rb, g.pitch, g.ny, y0, y1)) return;
  for (int iy = y0; iy <= y1; ++iy) {
    const double y = iy * g.pitch, dy = y - f.c[1];
    if (dy * dy > ro * ro) continue;
    const double wo = std::sqrt(ro * ro - dy * dy);
    const double wi = ri > 0.0 && dy * dy < ri * ri ? std::sqrt(ri * ri - dy * dy) : -kInf;
    const double lo = std::max(f.c[0] - wo, bx0 - rb), hi = std::min(f.c[0] + wo, bx1 + rb);
    // The annulus' row: left of the inner circle, then right of it (one span when the row misses it).
    const double spans[2][2] = {{lo, wi > 0 ? std::min(hi, f.c[0] - wi) : hi},
                                {wi > 0 ? std::max(lo, f.c[0] + wi) : kInf, hi}};
    const float* h = g.heights + static_cast<std::int64_t>(iy) * g.nx;
    for (const auto& span : spans) {
      int x0, x1;
      if (!cell_span(span[0], span[1], g.pitch, g.nx, x0, x1)) continue;
      for (int ix = x0; ix <= x1; ++ix) {
        if (h[ix] <= tip) continue;
        const double x = ix * g.pitch, dx = x - f.c[0];
        const double rho = std::sqrt(dx * dx + dy * dy);
        double d2;
        if (f.covers(dx, dy)) {
          d2 = (rho - f.radius) * (rho - f.radius);
        } else {
          const double sx = x - f.s[0], sy = y - f.s[1], ex = x - f.e[0], ey = y - f.e[1];
          d2 = std::min(sx * sx + sy * sy, ex * ex + ey * ey);
        }
        if (d2 > rb2) continue;
        c.lower(ix, iy, c.surface(d2), true, false, d2);
      }
    }
  }
}

// An arc of a ball in a vertical plane (axis h across, Z up; rows along the plane's normal axis n): the
// row's section of the ball, a circle of radius s, swept along the arc of ball centres. Its lowest point
// over a cell lies on the boundary of the swept region: an end circle, or the arc's circle widened or
// narrowed by s where the angle lies within the sweep. Declines an arc that passes the extreme point of h
// (it is not one-valued across the row); true when it was cut.
bool cut_vertical_arc(MoveCutter& c, const CutMoveSpec& m, const double s[3], const double e[3],
                      const double ctr[3], int h_axis, int n_axis) {
  const GridView& g = c.g;
  const ToolProfile& p = c.p;
  ArcFrame f;
  if (!arc_frame(m, s, e, ctr, h_axis, 2, n_axis, f)) return false;
  // Extreme points across the row (h) strictly inside the sweep make the arc's class 0.
  const double a_max = frame_angle(f.u, f.q, 1.0, 0.0), a_min = frame_angle(f.u, f.q, -1.0, 0.0);
  const bool extreme = (a_max > 1e-9 && a_max < f.sweep - 1e-9) || (a_min > 1e-9 && a_min < f.sweep - 1e-9);
  double lowest = std::min(s[2], e[2]);
  if (f.in_sweep(frame_angle(f.u, f.q, 0.0, -1.0))) lowest = std::min(lowest, f.c[1] - f.radius);
  if (lowest > g.top_z) return true;
  const double r = p.corner_radius, r2 = r * r;
  const double plane = ctr[n_axis];
  const int rows_n = n_axis == 1 ? g.ny : g.nx, cols_n = n_axis == 1 ? g.nx : g.ny;
  int r0, r1;
  if (!cell_span(plane - r, plane + r, g.pitch, rows_n, r0, r1)) return true;
  if (extreme) return false;
  const double cz = f.c[1] + p.corner_centre_height;
  const double sz = f.s[1] + p.corner_centre_height, ez = f.e[1] + p.corner_centre_height;
  const double h_lo = std::min(f.s[0], f.e[0]), h_hi = std::max(f.s[0], f.e[0]);
  const float tip = static_cast<float>(lowest);
  for (int row = r0; row <= r1; ++row) {
    const double dn = row * g.pitch - plane;
    if (dn * dn > r2) continue;
    const double sec2 = r2 - dn * dn, sec = std::sqrt(sec2);
    int k0, k1;
    if (!cell_span(h_lo - sec, h_hi + sec, g.pitch, cols_n, k0, k1)) continue;
    const double outer = f.radius + sec, inner = f.radius - sec;
    for (int k = k0; k <= k1; ++k) {
      const int ix = n_axis == 1 ? k : row, iy = n_axis == 1 ? row : k;
      if (g.heights[static_cast<std::int64_t>(iy) * g.nx + ix] <= tip) continue;
      const double x = k * g.pitch;
      double v = kInf;
      for (int end = 0; end < 2; ++end) {
        const double dh = x - f.s[0] * (1 - end) - f.e[0] * end;
        if (dh * dh <= sec2) v = std::min(v, (end ? ez : sz) - std::sqrt(sec2 - dh * dh));
      }
      const double dh = x - f.c[0];
      for (const double rad : {outer, inner}) {
        if (!(rad > 0.0) || dh * dh > rad * rad) continue;
        const double w = std::sqrt(rad * rad - dh * dh);
        if (cz - w < v && f.covers(dh, -w)) v = cz - w;
        if (cz + w < v && f.covers(dh, w)) v = cz + w;
      }
      if (v < kInf) c.lower(ix, iy, v, false, false, 0.0);
    }
  }
  return true;
}

bool finite3(const double v[3]) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A ball whose surface is its sphere up to the cutting radius.
bool true_ball() {
  const ToolProfile& p = g_tool_profile;
  return g_current_tool.tool.type == kToolBall && p.corner_centre_radius == 0.0 && p.corner_radius > 0.0 &&
         p.cutting_radius <= p.corner_radius + 1e-9;
}

}  // namespace

int cut_move(const GridView& grid, const CutMotion& motion, const CutMoveSpec& move, RunMode run_mode) {
  const ToolRecord& tool = g_current_tool.tool;
  const bool arc = move.type == 2 || move.type == 3;
  if (tool.type == kToolScriber || tool.type == kToolRadius) return kCutMoveDeclined;
  if (arc && move.axes[2] == 2 && move.start[2] != move.end[2]) return kCutMoveDeclined;
  if (arc && move.axes[2] != 2 && (!true_ball() || move.start[move.axes[2]] != move.end[move.axes[2]]))
    return kCutMoveDeclined;
  if (!arc && move.start[2] != move.end[2] && !true_ball()) return kCutMoveDeclined;

  CutStepResult& r = g_cut_result;
  r.cut = r.hit_taper = r.hit_arbor = r.hit_beyond = r.hit_length = r.hit_chip = 0;
  r.volume = r.radius_volume = 0.0;
  if (!grid.heights || !grid.attrs || grid.nx < 2 || grid.ny < 2 || !(grid.pitch > 0.0) || !tool.defined)
    return kCutMoveDone;
  // Grid-relative points: work origin + point - grid origin, the SHIFT taken off Z.
  double s[3], e[3], c[3];
  for (int k = 0; k < 3; ++k) {
    const double off = motion.work_origin[k] - (k < 2 ? grid.origin[k] : g_current_tool.shift);
    s[k] = move.start[k] + off;
    e[k] = move.end[k] + off;
    c[k] = move.centre[k] + off;
  }
  if (!finite3(s) || !finite3(e) || (arc && (!finite3(c) || !std::isfinite(move.sweep)))) return kCutMoveDone;

  MoveCutter cutter(grid, motion, run_mode);
  cutter.end_z = e[2];
  const CutSettings& st = g_cut_settings;
  cutter.rapid_paint = st.interference != 0 && (move.type == 0 || st.rapid_feedrate <= motion.feed);
  cutter.plain = !cutter.watch_on && !cutter.screen && !cutter.penki && !cutter.rapid_paint;
  if (arc) {
    if (move.axes[2] == 2) {
      ArcFrame f;
      if (!arc_frame(move, s, e, c, 0, 1, 2, f)) return kCutMoveDeclined;
      if (run_mode == RunMode::skip) g_dirty_rect.clear();
      if (s[2] <= grid.top_z) cut_level_arc(cutter, f, s[2]);
    } else {
      const int h_axis = move.axes[2] == 1 ? 0 : 1;
      // A declined arc leaves everything as it was: the rectangle is emptied only once the arc is cut.
      const DirtyRect before = g_dirty_rect;
      if (run_mode == RunMode::skip) g_dirty_rect.clear();
      if (!cut_vertical_arc(cutter, move, s, e, c, h_axis, move.axes[2])) {
        g_dirty_rect = before;
        return kCutMoveDeclined;
      }
    }
  } else {
    if (run_mode == RunMode::skip) g_dirty_rect.clear();
    if (s[2] <= grid.top_z || e[2] <= grid.top_z) {
      if (s[2] == e[2]) {
        cut_level_line(cutter, s, e, move.start_covered != 0);
      } else {
        cut_sloped_ball(cutter, s, e, move.start_covered != 0);
      }
    }
  }
  cutter.finish();
  if (r.cut) g_work_grid.work_state = 2;
  return kCutMoveDone;
}
