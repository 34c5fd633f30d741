#include "workpiece/grid_view.h"

#include "workpiece/work_grid.h"

GridView work_grid_view(const WorkGrid& g) {
  GridView v;
  v.heights = g.z;
  v.attrs = g.attr;
  v.lines = g.keep_line_numbers ? g.line : nullptr;
  // The screen block holds one x and one y per point only while the counts agree with it.
  if (g.screen && static_cast<std::int64_t>(g.nx) * g.ny == g.cells) {
    v.screen_x = g.screen;
    v.screen_y = g.screen + g.cells;
  }
  v.nx = g.nx;
  v.ny = g.ny;
  v.pitch = g.pitch;
  v.cell_area = g.pitch2;
  v.origin[0] = g.work_min[0];
  v.origin[1] = g.work_min[1];
  v.top_z = g.work_max[2];
  return v;
}
