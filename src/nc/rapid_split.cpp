/*
 * Decides whether the rapid block at hand is split and stores the resulting points in g_nc_state.
 * The exclusions are checked first, then g00_split_path plans the legs from the machine's rates,
 * and the points are copied out as a flat X, Y, Z list. When 0 is returned, rapid_points keeps its
 * earlier content, so the returned count has to be checked before reading it.
 */
#include "nc/rapid_split.h"

#include <algorithm>
#include <cmath>

#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/settings.h"
#include "nc/nc_state.h"
#include "nc/rapid_paths.h"
#include "workpiece/stock_query.h"

int nc_rapid_split() {
  NcState& s = g_nc_state;
  const NcMotion& m = s.motion;
  const int mode = g_controller.g00_mode;
  const bool path_only = run_mode_path_only(s.run_mode);
  if (mode == kG00Line) return 0;
  if (g_controller.g00_path == 1 && path_only) return 0;
  if (s.rotation_state >= 1 && s.rotation_state <= 3) return 0;
  if (s.check_run) return 0;
  if (s.comp_state != 0 && s.comp_radius != 0) return 0;
  RapidAxes axes;
  for (int a = 0; a < 3; ++a) {
    axes.rate_mm_min[a] = g_machine.rapid[a];
    axes.accel_g[a] = g_machine.rapid_accel[a];
  }
  const Point3 start{m.block_start[0], m.block_start[1], m.block_start[2]};
  const Point3 end{m.block_end[0], m.block_end[1], m.block_end[2]};
  StockFirstCellAbove stock = [path_only](const double p1[2], const double p2[2], double z, double out[2]) {
    // A path-only run reports no cell without asking the stock, so UNKNOWN falls back to its
    // dog-legs.
    return !path_only && stock_first_cell_above(p1, p2, z, g_nc_state.work_origin, out) != 0;
  };
  double pitch = g_settings.move_pitch_mm;
  RapidPath path;
  int n = g00_split_path(mode, start, end, axes, pitch, stock, path);
  if (n > kRapidMaxSteps && mode == kG00Async2) {
    // The factor is rounded up so that the new count fits: 250000 steps give a factor of 3 and
    // then 83334 steps.
    pitch *= std::ceil(static_cast<double>(n) / kRapidMaxSteps);
    n = g00_split_path(mode, start, end, axes, pitch, stock, path);
  }
  if (n <= 0 || n > kRapidMaxSteps) return 0;
  s.rapid_points.resize(static_cast<size_t>(n) * 3);
  for (int i = 0; i < n; ++i) {
    // Steps count from 1, since step 0 would be the start point.
    const Point3 p = mode == kG00Async2 ? g00_axis_position_at_step(path.async2, i + 1) : path.points[i];
    std::copy(p.begin(), p.end(), s.rapid_points.begin() + static_cast<long>(i) * 3);
  }
  return n;
}
