#include "workpiece/cut_move.h"

#include <cmath>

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
