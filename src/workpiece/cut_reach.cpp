#include "workpiece/cut_reach.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kTile = 8;  // cells along each side of a height tile

// The largest half size of the cell square that a step of the current tool examines: the tool, its neck,
// its holder and the machine attachment (when the holder check is on) and the clearance zone; infinity when
// one of them is no number.
double largest_box_radius() {
  const ToolProfile& p = g_tool_profile;
  double r = 0.0;
  auto take = [&r](double v) { r = std::isnan(v) ? kInf : std::max(r, v); };
  take(p.cutting_radius);
  take(p.clearance_radius);
  // Without the holder check the square is the tool's alone.
  if (g_cut_settings.arbor_check == kArborNo) return r;
  take(p.neck_radius);
  take(p.holder_outer_radius);
  for (double v : p.holder_radius) take(v);
  for (double v : p.attach_half_width) take(v);
  return r;
}

// The steps i with from + (i - 1) * inc .. from + i * inc meeting [lo, hi] on one axis, widened to whole
// steps: [first, last] (either may be infinite).
void axis_steps(double from, double inc, double lo, double hi, double& first, double& last) {
  if (inc == 0.0) {
    const bool inside = from >= lo && from <= hi;
    first = inside ? -kInf : kInf;
    last = inside ? kInf : -kInf;
    return;
  }
  double u = (lo - from) / inc, w = (hi - from) / inc;
  if (inc < 0.0) std::swap(u, w);
  first = std::ceil(u);
  last = std::floor(w) + 1.0;
}

}  // namespace

void CutReach::begin_motion(const CutMotion& m) {
  const WorkGrid& g = g_work_grid;
  tiles_ = false;
  active_ = false;
  if (!g.z || !g.attr || g.nx < 2 || g.ny < 2 || !(g.pitch > 0.0) || !g_current_tool.tool.defined) return;
  const double r = largest_box_radius();
  for (int k = 0; k < 3; ++k) offset_[k] = m.work_origin[k];
  offset_[0] -= g.work_min[0];
  offset_[1] -= g.work_min[1];
  offset_[std::clamp(m.tool_axis, 0, 2)] -= g_current_tool.shift;
  // Two cells more than the square, so that rounding at its edges never rules out a step that reaches.
  reach_ = r + 2.0 * g.pitch;
  lo_[0] = lo_[1] = -reach_;
  hi_[0] = (g.nx - 1) * g.pitch + reach_;
  hi_[1] = (g.ny - 1) * g.pitch + reach_;
  const bool scriber = g_current_tool.tool.type == kToolScriber;
  top_ = scriber ? kInf : g.work_max[2];
  for (double v : {offset_[0], offset_[1], offset_[2], reach_, hi_[0], hi_[1]})
    if (!std::isfinite(v)) return;
  if (std::isnan(top_)) return;
  active_ = true;
}

bool CutReach::step_may_reach(const double from[3], const double to[3]) const {
  if (!active_) return true;
  double a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = from[k] + offset_[k];
    b[k] = to[k] + offset_[k];
    if (!std::isfinite(a[k]) || !std::isfinite(b[k])) return true;
  }
  if (b[2] > top_) return false;
  for (int k = 0; k < 2; ++k) {
    if (std::max(a[k], b[k]) < lo_[k] || std::min(a[k], b[k]) > hi_[k]) return false;
  }
  if (!tiles_) return true;
  return !(b[2] > highest_near(a, b) + tile_margin_);
}

float CutReach::highest_near(const double a[3], const double b[3]) const {
  const WorkGrid& g = g_work_grid;
  auto cells = [&g](double lo, double hi, int n, int& c0, int& c1) {
    c0 = static_cast<int>(std::clamp(std::floor(lo / g.pitch), 0.0, n - 1.0));
    c1 = static_cast<int>(std::clamp(std::ceil(hi / g.pitch), 0.0, n - 1.0));
  };
  int x0, x1, y0, y1;
  cells(std::min(a[0], b[0]) - reach_, std::max(a[0], b[0]) + reach_, g.nx, x0, x1);
  cells(std::min(a[1], b[1]) - reach_, std::max(a[1], b[1]) + reach_, g.ny, y0, y1);
  float highest = -std::numeric_limits<float>::infinity();
  for (int ty = y0 / kTile; ty <= y1 / kTile; ++ty)
    for (int tx = x0 / kTile; tx <= x1 / kTile; ++tx)
      highest = std::max(highest, tile_top_[static_cast<std::size_t>(tx + ty * tile_nx_)]);
  return highest;
}

void CutReach::lower_top_along(const double from[3], const double to[3]) {
  if (!tiles_) return;
  double a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = from[k] + offset_[k];
    b[k] = to[k] + offset_[k];
    if (!std::isfinite(a[k]) || !std::isfinite(b[k])) return;
  }
  top_ = std::min(top_, static_cast<double>(highest_near(a, b)) + tile_margin_);
}

void CutReach::line_steps(const double from[3], const double inc[3], double n, double& first,
                          double& last) const {
  first = 1.0;
  last = n;
  if (!active_) return;
  double lo = -kInf, hi = kInf;
  for (int k = 0; k < 2; ++k) {
    double f, l;
    axis_steps(from[k] + offset_[k], inc[k], lo_[k], hi_[k], f, l);
    lo = std::max(lo, f);
    hi = std::min(hi, l);
  }
  // The tip height at the step's end must not lie above the top.
  const double z = from[2] + offset_[2];
  if (inc[2] > 0.0) {
    hi = std::min(hi, std::floor((top_ - z) / inc[2]));
  } else if (inc[2] < 0.0) {
    lo = std::max(lo, std::ceil((top_ - z) / inc[2]));
  } else if (z > top_) {
    hi = -kInf;
  }
  if (std::isnan(lo) || std::isnan(hi)) return;
  // Two steps more on either side absorb the rounding of the step points.
  first = std::max(1.0, lo - 2.0);
  last = std::min(n, hi + 2.0);
}

double CutReach::steps_clear_after(const double p[3], double travel) const {
  if (!active_ || !(travel > 0.0) || !std::isfinite(travel)) return 0.0;
  double a[3], size = 0.0;
  for (int k = 0; k < 3; ++k) {
    a[k] = p[k] + offset_[k];
    if (!std::isfinite(a[k])) return 0.0;
    size += std::abs(a[k]);
  }
  // How far p lies beyond one side of the box or above the top, less what rounding of far points may take.
  double gap = std::max({lo_[0] - a[0], a[0] - hi_[0], lo_[1] - a[1], a[1] - hi_[1], a[2] - top_});
  gap -= 1e-9 * (size + std::abs(top_ == kInf ? 0.0 : top_)) + 1e-9;
  if (!(gap > travel)) return 0.0;
  // Steps 1 .. m after p end within m * travel of it, which is less than the gap: on the same side.
  return std::ceil(gap / travel) - 1.0;
}

void CutReach::use_tile_tops() {
  const WorkGrid& g = g_work_grid;
  const int type = g_current_tool.tool.type;
  if (!active_ || tiles_ || type == kToolScriber || type == kToolRadius) return;
  const double extra = g_tool_profile.clearance_extra;
  if (!std::isfinite(extra)) return;
  // The tool's lowest point is its tip; the enlarged tool of the clearance test reaches lower by its extra
  // radius, and the clearance test looks 0.1 mm further.
  tile_margin_ = std::max(extra, 0.0) + 1.0;
  tile_nx_ = (g.nx + kTile - 1) / kTile;
  tile_ny_ = (g.ny + kTile - 1) / kTile;
  tile_top_.assign(static_cast<std::size_t>(tile_nx_) * tile_ny_, -std::numeric_limits<float>::infinity());
  for (int iy = 0; iy < g.ny; ++iy) {
    const float* row = g.z + g.index(0, iy);
    float* tiles = tile_top_.data() + static_cast<std::size_t>(iy / kTile) * tile_nx_;
    for (int ix = 0; ix < g.nx; ++ix) {
      const float h = row[ix];
      float& t = tiles[ix / kTile];
      // A cell that is no number could be met by anything: its tile never rules a step out.
      if (!(h <= t)) t = std::isnan(h) ? std::numeric_limits<float>::infinity() : std::max(t, h);
    }
  }
  tiles_ = true;
}
