/*
 * Sums the height differences by the trapezoidal rule into one global, taking g.pitch2 as the cell
 * area, so that must match the pitch.
 */
#include "workpiece/work_volume.h"

#include "workpiece/work_grid.h"

double g_work_volume_change = 0.0;

void work_cut_volume() {
  const WorkGrid& g = g_work_grid;
  const float* cur = g.z;
  const float* other = g.other_z();
  if (!cur || !other || g.nx < 2 || g.ny < 2) return;
  double v = 0.0;
  for (int iy = 0; iy < g.ny; ++iy) {
    // Row and edge halving multiply to a quarter at corners: a 3 x 3 grid at pitch 1 has weights
    // totalling 4, its area.
    const double row_w = (iy == 0 || iy == g.ny - 1) ? g.pitch2 * 0.5 : g.pitch2;
    const std::int64_t base = static_cast<std::int64_t>(iy) * g.nx;
    const float* c = cur + base;
    const float* o = other + base;
    const double edge_w = row_w * 0.5;
    v += edge_w * (static_cast<double>(c[0]) - static_cast<double>(o[0]));
    for (int ix = 1; ix < g.nx - 1; ++ix)
      v += row_w * (static_cast<double>(c[ix]) - static_cast<double>(o[ix]));
    v += edge_w * (static_cast<double>(c[g.nx - 1]) - static_cast<double>(o[g.nx - 1]));
  }
  g_work_volume_change = v;
}
