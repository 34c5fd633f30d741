/*
 * Finds how high the tool must be to clear the stock, and whether a cell in a rectangle stands
 * above a height, without changing the grid. Points are shifted to grid-relative positions, search
 * windows become index ranges, and the cells in range are compared. clear_z_grid serves single
 * points and, sample by sample, moves along one axis; slanting moves take the highest cell of
 * their box, whatever the tool's shape.
 */
#include "workpiece/stock_query.h"

#include <algorithm>
#include <cmath>

#include "common/controller_def.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"

namespace {

// Upper bound of the samples of one move along an axis.
constexpr double kMaxSamples = 1'000'000.0;

bool have_grid() {
  const WorkGrid& g = g_work_grid;
  return g.allocated && g.work_state != 0 && g.z && g.nx >= 2 && g.ny >= 2 && g.pitch > 0;
}

// Index range of grid points within [lo, hi] (grid-relative mm) on an axis of n points; false when none.
bool point_range(double lo, double hi, int n, int& first, int& last) {
  const double p = g_work_grid.pitch;
  const double a = std::ceil(lo / p), b = std::trunc(hi / p);
  // Written as a negation so that NaN is refused too, and done before the casts so that they stay
  // in range. With pitch 0.5, lo 0.6 and hi 0.9 give a = 2 and b = 1: no grid point lies between.
  if (!(a <= b) || b < 0 || a > n - 1) return false;
  first = static_cast<int>(std::max(a, 0.0));
  last = static_cast<int>(std::min(b, static_cast<double>(n - 1)));
  return first <= last;
}

void grid_xy(double x, double y, const double origin[3], double& gx, double& gy) {
  const WorkGrid& g = g_work_grid;
  gx = origin[g_controller.axis_index[0]] + x - g.work_min[0];
  gy = origin[g_controller.axis_index[1]] + y - g.work_min[1];
}

bool arbor_check_on() {
  return g_settings.arbor_check != 0;
}

// Half width of the area around a point that the tool, neck, holder and attachment can reach.
double search_half_width() {
  const ToolProfile& p = g_tool_profile;
  if (arbor_check_on()) {
    if (p.attachment_check) return p.attach_outer_half_width;
    if (g_current_tool.arbor.defined) return p.holder_outer_radius;
  }
  return std::max(p.clearance_radius, p.neck_radius);
}

// Tool surface height above a cell at (dx, dy) from the axis, r2 the squared distance; false when the
// attachment passes the cell over.
bool surface_at(double tip_z, double dx, double dy, double r2, double& height) {
  const ToolProfile& p = g_tool_profile;
  const bool holder = g_current_tool.arbor.defined && r2 <= p.max_radius2;
  if (arbor_check_on() && p.attachment_check && r2 > p.cutting_radius2 && r2 > p.neck_radius2 && !holder) {
    const double ax = std::fabs(dx), ay = std::fabs(dy);
    if (ax > p.attach_outer_half_width || ay > p.attach_outer_half_width) return false;
    height = tip_z + p.holder_top;
    // Slot i's half width pairs with height i - 1: a cell within attach_half_width[1] takes
    // attach_height[0]. The first match wins, and a cell in no slot keeps holder_top.
    for (int i = 1; i < kAttachSlots; ++i) {
      if (ax <= p.attach_half_width[i] && ay <= p.attach_half_width[i]) {
        height = tip_z + p.attach_height[i - 1];
        break;
      }
    }
    return true;
  }
  height = tool_profile_z(tip_z, tip_z + p.corner_centre_height, std::sqrt(r2), r2);
  return true;
}

// Clearance at a grid-relative point.
double clear_z_grid(double gx, double gy, double z) {
  const WorkGrid& g = g_work_grid;
  const ToolProfile& p = g_tool_profile;
  if (!have_grid()) return z;
  const double w = search_half_width();
  int r0, r1, c0, c1;
  if (!point_range(gy - w, gy + w, g.ny, r0, r1) || !point_range(gx - w, gx + w, g.nx, c0, c1)) return z;
  const bool check = arbor_check_on();
  const double limit2 = check ? p.max_radius2 : p.cutting_radius2;
  // The attachment is tested as a square, whose corners reach past a circle of its half width, so
  // no circular limit may end the scan.
  const bool no_limit = check && p.attachment_check;
  // The column under the point, then the scans outward: towards lower columns from it, towards higher
  // columns from the next one.
  const double under = std::floor(gx / g.pitch);
  // Clamping first keeps the cast in range and, for a point beside the window, leaves one scan
  // empty while the other covers all the columns.
  const int cu = static_cast<int>(std::clamp(under, c0 - 1.0, c1 + 1.0));
  for (int row = r0; row <= r1; ++row) {
    const double dy = gy - row * g.pitch;
    for (int dir = -1; dir <= 1; dir += 2) {
      double previous = z;
      const int first = dir < 0 ? std::min(cu, c1) : std::max(cu + 1, c0);
      for (int col = first; col >= c0 && col <= c1; col += dir) {
        const float h = g.z[g.index(col, row)];
        // Skips a cell no higher than the tool surface at the last cell tested, which relies on
        // that surface not dropping further out.
        if (!(h > previous)) continue;
        const double dx = gx - col * g.pitch;
        // Cells count as nearer by clearance_extra: with 0.5, one at 3.0 from the axis is tested
        // at 2.5.
        const double d = std::hypot(dx, dy) - p.clearance_extra;
        const double r2 = d > 0 ? d * d : 0.0;
        // Distance grows along the scan, so the rest of it is out of reach as well.
        if (!no_limit && r2 > limit2) break;
        double s;
        if (!surface_at(z, dx, dy, r2, s)) continue;
        // The tip rises by exactly the overlap: a surface at 2 under a cell at 5 lifts z by 3, and
        // the raised z carries over to later cells and rows.
        if (s < h) {
          z += h - s;
          s = h;
        }
        previous = s;
      }
    }
  }
  return z;
}

}  // namespace

int stock_first_cell_above(const double p1[2], const double p2[2], double z, const double origin[3],
                           double out[2]) {
  if (!have_grid()) return 0;
  const WorkGrid& g = g_work_grid;
  double x1, y1, x2, y2;
  grid_xy(p1[0], p1[1], origin, x1, y1);
  grid_xy(p2[0], p2[1], origin, x2, y2);
  int r0, r1, c0, c1;
  if (!point_range(std::min(y1, y2), std::max(y1, y2), g.ny, r0, r1) ||
      !point_range(std::min(x1, x2), std::max(x1, x2), g.nx, c0, c1))
    return 0;
  // Rounded to float like the grid: a cell stored from 0.1 is slightly above the double 0.1 and
  // would otherwise count as higher than its own height.
  const float threshold = static_cast<float>(z + origin[g_controller.axis_index[2]] - g_current_tool.shift);
  for (int row = r0; row <= r1; ++row) {
    for (int col = c0; col <= c1; ++col) {
      if (g.z[g.index(col, row)] > threshold) {
        out[0] = g.work_min[0] + col * g.pitch - origin[g_controller.axis_index[0]];
        out[1] = g.work_min[1] + row * g.pitch - origin[g_controller.axis_index[1]];
        return 1;
      }
    }
  }
  return 0;
}

double stock_clear_z_at(double x, double y, double z, const double origin[3]) {
  double gx, gy;
  grid_xy(x, y, origin, gx, gy);
  return clear_z_grid(gx, gy, z);
}

double stock_clear_z_along(const double p1[3], const double p2[3], const double origin[3]) {
  const WorkGrid& g = g_work_grid;
  double x1, y1, x2, y2;
  grid_xy(p1[0], p1[1], origin, x1, y1);
  grid_xy(p2[0], p2[1], origin, x2, y2);
  if (x1 == x2 || y1 == y2) {
    const double length = std::hypot(x2 - x1, y2 - y1);
    const double pitch = g_settings.move_pitch_mm;
    double n = pitch > 0 ? std::ceil(length / pitch) : 1.0;
    // A 10 mm move at pitch 3 gives 4 steps, so 5 samples 2.5 mm apart. The lower bound covers a
    // move with no XY length, the upper one limits the work.
    n = std::clamp(n, 1.0, kMaxSamples);
    const int count = static_cast<int>(n);
    double best = kStockNoHeight;
    for (int i = 0; i <= count; ++i) {
      const double f = static_cast<double>(i) / count;
      // Passing best as the starting height means that a sample can only raise it.
      best = std::max(best, clear_z_grid(x1 + (x2 - x1) * f, y1 + (y2 - y1) * f, best));
    }
    return best;
  }
  const double w = search_half_width();
  int r0, r1, c0, c1;
  if (!have_grid() || !point_range(std::min(y1, y2) - w, std::max(y1, y2) + w, g.ny, r0, r1) ||
      !point_range(std::min(x1, x2) - w, std::max(x1, x2) + w, g.nx, c0, c1))
    return std::max(p1[2], p2[2]);
  double best = kStockNoHeight;
  for (int row = r0; row <= r1; ++row)
    for (int col = c0; col <= c1; ++col) best = std::max(best, static_cast<double>(g.z[g.index(col, row)]));
  return best;
}
