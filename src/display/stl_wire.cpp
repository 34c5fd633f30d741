/*
 * Reads the whole file into memory before the first line is drawn, then takes each facet through
 * rotation, projection and a four-point polyline that ends where it began.
 */
#include "display/stl_wire.h"

#include <vector>

#include "platform/qt/canvas.h"
#include "workpiece/grid_projection.h"
#include "workpiece/load_rotation.h"
#include "workpiece/stl_read.h"
#include "workpiece/work_grid.h"

int stl_draw_wire(Canvas& canvas, const std::string& path, void (*pump)()) {
  std::vector<StlFacet> facets;
  int form = 0;
  if (stl_read_file(path, &form, facets) != StlReadStatus::ok) return 0;
  const CanvasPen red{0xffff0000, PenStyle::kSolid, 1};
  const WorkGrid& g = g_work_grid;
  for (const auto& f : facets) {
    CanvasPoint pts[4];
    for (int j = 0; j < 3; ++j) {
      // A copy that can be turned in place; the rotation comes before the grid origin is
      // subtracted from x and y.
      double p[3] = {f.v[j][0], f.v[j][1], f.v[j][2]};
      if (g_load_rotation.on) load_rotate_point(p);
      std::int32_t sx, sy;
      view_project_int(p[0] - g.work_min[0], p[1] - g.work_min[1], p[2], sx, sy);
      pts[j] = {sx, sy};
    }
    pts[3] = pts[0];
    canvas.polyline(pts, 4, red);
    if (pump) pump();
  }
  return static_cast<int>(facets.size());
}
