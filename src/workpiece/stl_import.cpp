/*
 * Fits the work grid to a set of facets and fills it with their heights. The calls build on each
 * other through g_work_grid: stl_scan_bounds stores the box, stl_size_grid derives the counts and
 * limits from it, and stl_calc_z draws into the resulting array.
 */
#include "workpiece/stl_import.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "workpiece/load_rotation.h"
#include "workpiece/stl_raster.h"
#include "workpiece/work_grid.h"

namespace {

StlGridSpec current_spec() {
  const WorkGrid& g = g_work_grid;
  StlGridSpec s;
  s.nx = g.nx;
  s.ny = g.ny;
  s.x0 = g.work_min[0];
  s.y0 = g.work_min[1];
  s.pitch = g.pitch;
  s.bottom_z = g.work_min[2];
  return s;
}

}  // namespace

bool stl_scan_bounds(const std::vector<StlFacet>& facets) {
  WorkGrid& g = g_work_grid;
  // Gathered in locals first, so that bounds that are refused leave the stored box alone.
  double lo[3], hi[3];
  if (!stl_facet_bounds(facets, g_load_rotation.on != 0, lo, hi)) return false;
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(lo[k]) || !std::isfinite(hi[k])) return false;
  for (int k = 0; k < 3; ++k) {
    g.box_min[k] = lo[k];
    g.box_max[k] = hi[k];
  }
  return true;
}

bool stl_size_grid(double pitch) {
  WorkGrid& g = g_work_grid;
  auto points = [pitch](double extent) -> std::int64_t {
    // 10 mm at pitch 0.5 gives 21.001, so 21 points; the extra 0.001 saves the last point when
    // rounding leaves the quotient just under 20. An extent of 0 still gets 2 points.
    const double n = extent / pitch + 1.001;
    if (!std::isfinite(n) || n > std::numeric_limits<std::int32_t>::max()) return -1;
    return std::max<std::int64_t>(2, static_cast<std::int64_t>(n));
  };
  // Written as a negation so that a NaN pitch is refused too.
  if (!(pitch > 0.0)) return false;
  const std::int64_t nx = points(g.box_max[0] - g.box_min[0]), ny = points(g.box_max[1] - g.box_min[1]);
  if (nx < 0 || ny < 0 || nx * ny > std::numeric_limits<std::int32_t>::max()) return false;
  // The new origin is set before the resize, so the old one is kept to be put back if that fails.
  const double old_min[3] = {g.work_min[0], g.work_min[1], g.work_min[2]};
  for (int k = 0; k < 3; ++k) g.work_min[k] = g.box_min[k];
  if (!work_grid_set_size(static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny), pitch)) {
    for (int k = 0; k < 3; ++k) g.work_min[k] = old_min[k];
    return false;
  }
  g.box_max[0] = g.box_min[0] + (nx - 1) * pitch;
  g.box_max[1] = g.box_min[1] + (ny - 1) * pitch;
  g.work_max[0] = g.box_max[0];
  g.work_max[1] = g.box_max[1];
  g.work_max[2] = g.box_max[2];
  return true;
}

void stl_calc_z(const std::vector<StlFacet>& facets, void (*pump)()) {
  WorkGrid& g = g_work_grid;
  if (!g.z) return;
  stl_rasterize_facets(facets, current_spec(), g_load_rotation.on != 0, static_cast<float>(g.work_min[2]),
                       g.z, pump);
  g.work_state = 2;
  g.base_z = g.work_min[2];
}

void stl_calc_model_z(const std::vector<StlFacet>& facets, float fill, float* heights, void (*pump)()) {
  if (!heights || g_work_grid.cells <= 0) return;
  stl_rasterize_facets(facets, current_spec(), false, fill, heights, pump);
}
