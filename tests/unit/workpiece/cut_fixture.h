#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/tool_profile.h"
#include "workpiece/cut_move.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"
#include "workpiece/work_volume.h"

namespace cut_test {

// A plain tool with no neck or holder: FLAT (R 0), BALL (R = D / 2) or BULL, as the current tool.
inline void set_plain_tool(int type, double d, double r, int pen = 3, double h = 50.0) {
  tool_profile_reset();
  CurrentTool& c = g_current_tool;
  c.pocket = 1;
  c.tool.defined = 1;
  c.tool.type = type;
  c.tool.diameter = static_cast<float>(d);
  c.tool.corner_r = static_cast<float>(r);
  c.tool.flute_length = static_cast<float>(h);
  c.pen = pen;
  c.pen_code = static_cast<std::uint8_t>(2 * pen);
  ToolProfile& p = g_tool_profile;
  const double k = d / 2.0;
  p.corner_radius = r;
  p.corner_radius2 = r * r;
  p.full_ball = std::fabs(k - r) < 0.001;
  p.bottom_radius = (type == kToolBall) ? 0.0 : k - r;
  p.corner_centre_radius = p.full_ball ? 0.0 : p.bottom_radius;
  if (p.full_ball) p.bottom_radius = 0.0;
  p.bottom_radius2 = p.bottom_radius * p.bottom_radius;
  p.corner_centre_height = r;
  p.corner_end_radius = k;
  p.corner_end_radius2 = k * k;
  p.cutting_radius = k;
  p.cutting_radius2 = k * k;
  p.side_intercept = p.corner_centre_height;
  p.neck_radius = k;
  p.neck_radius2 = k * k;
  p.holder_outer_radius = k;
  p.max_radius2 = k * k;
  p.holder_top = 0.0;
}

// A 101 x 101 grid at pitch 1 (0..100) with a flat top at 30 and an undo copy.
// With a share name the grid lives in shared memory under that name.
inline void make_grid(int nx = 101, int ny = 101, double pitch = 1.0, double top = 30.0, int data_level = 1,
                      const std::string& share_name = "") {
  work_grid_reset();
  work_setup_reset();
  work_grid_set_data_level(data_level);
  WorkGrid& g = g_work_grid;
  g.share_mode = !share_name.empty();
  if (g.share_mode) g.share_name = share_name;
  g.work_min[0] = g.work_min[1] = g.work_min[2] = 0.0;
  g.work_max[2] = top;
  work_grid_set_size(nx, ny, pitch);
  work_grid_alloc(1);
  g.allocated = 1;
  g.marks_state = 0;
  g.work_state = 0;
  work_after_load();
  work_clear_line_numbers();
  work_clear_attributes();
  work_undo_save();
}

inline void begin_run() {
  cut_set_model(work_grid_view(g_work_grid));
}

inline void move(double x0, double y0, double z0, double x1, double y1, double z1, double pitch) {
  const double a[3] = {x0, y0, z0};
  const double b[3] = {x1, y1, z1};
  cut_straight_move(a, b, pitch);
}

inline float height(int ix, int iy) {
  return g_work_grid.z[g_work_grid.index(ix, iy)];
}
inline unsigned attr(int ix, int iy) {
  return g_work_grid.attr[g_work_grid.index(ix, iy)];
}

inline int count_below(float level) {
  int n = 0;
  for (int i = 0; i < g_work_grid.cells; ++i) n += g_work_grid.z[i] < level;
  return n;
}

}  // namespace cut_test

namespace cut_test {

// A BALL of D 6 with a LENGTH2 neck (L1 12, L2 3, neck diameter 8) and a one-step holder of diameter 20
// from 20 to 40 above the tip.
inline void set_necked_ball_with_holder(int pen = 5) {
  set_plain_tool(kToolBall, 6.0, 3.0, pen, 10.0);
  CurrentTool& c = g_current_tool;
  c.length.type = 2;
  c.length.l[0] = 20.0f;
  c.length.l[1] = 12.0f;
  c.length.l[2] = 3.0f;
  c.length.l[5] = 8.0f;
  c.arbor.defined = 1;
  c.arbor.kind = 0;
  c.arbor.count = 1;
  c.arbor.diameter[0] = 20.0f;
  c.arbor.length[0] = 20.0f;
  ToolProfile& p = g_tool_profile;
  p.neck_radius = 4.0;
  p.neck_radius2 = 16.0;
  p.neck_slope = 3.0;
  p.holder_radius[0] = 4.0;
  p.holder_radius2[0] = 16.0;
  p.holder_radius[1] = 10.0;
  p.holder_radius2[1] = 100.0;
  p.holder_height[0] = 20.0;
  p.holder_height[1] = 40.0;
  p.holder_top = 40.0;
  p.holder_outer_radius = 10.0;
  p.max_radius2 = 100.0;
}

}  // namespace cut_test
