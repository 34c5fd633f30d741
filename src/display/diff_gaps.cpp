/*
 * Draws a line between model height and surface height at the displayed grid points where the two
 * differ. A redraw enters through diff_draw_kept_gaps, which turns the stored state into a side
 * and passes it to diff_draw_gap. That function walks the thinned grid, so the display step and
 * counts must be set first, and for a cut surface the on-screen range too.
 */
#include "display/diff_gaps.h"

#include <algorithm>

#include "display/display_grid.h"
#include "display/shade_ramps.h"
#include "common/settings.h"
#include "workpiece/grid_projection.h"
#include "workpiece/work_grid.h"

DifferenceDisplay g_difference_display;

int diff_state_side(int state) {
  return state == 2 ? 1 : state == 3 ? -1 : 0;
}

void diff_draw_kept_gaps(Canvas& canvas, const CanvasRect& clip) {
  const int state = g_difference_display.state;
  if (g_settings.difference_always != 1 || state <= 0) return;
  diff_draw_gap(canvas, clip, diff_state_side(state));
}

int diff_draw_gap(Canvas& canvas, const CanvasRect& clip, int side) {
  const WorkGrid& g = g_work_grid;
  const DisplayGrid& dg = g_display_grid;
  if (g.z == nullptr || g.basic_z == nullptr || clip.empty()) return 0;
  // An uncut block is drawn from its corners and its points are not projected: all of them are tried.
  const bool ranged = g.work_state == 2;
  const int c0 = ranged ? dg.first_os_col : 0, c1 = ranged ? dg.last_os_col : g.nx1;
  const int r0 = ranged ? dg.first_os_row : 0, r1 = ranged ? dg.last_os_row : g.ny1;
  canvas.set_clip(clip);
  for (int j = 0; j <= dg.last_row; ++j) {
    const int iy = display_grid_row(j);
    if (iy < r0 || iy > r1) continue;
    for (int i = 0; i <= dg.last_col; ++i) {
      const int ix = display_grid_col(i);
      if (ix < c0 || ix > c1) continue;
      const std::int64_t k = g.index(ix, iy);
      const float m = g.basic_z[k], s = g.z[k];
      // Heights are compared exactly, so the smallest difference counts; a point without model
      // material has no height to start a line from.
      if (m == kNoMaterial || m == s) continue;
      const bool over_cut = m > s;
      // With m = 10 and s = 9.5 the point is over-cut: side 1 skips it, sides 0 and -1 draw it.
      if (over_cut ? side > 0 : side < 0) continue;
      const double x = g.coord ? g.coord[ix] : ix * g.pitch, y = g.coord ? g.coord[iy] : iy * g.pitch;
      CanvasPoint a{}, b{};
      view_project_int(x, y, m, a.x, a.y);
      view_project_int(x, y, s, b.x, b.y);
      // A line wholly beside the clip (most of them in a partial redraw) is not handed to the canvas.
      if (std::max(a.x, b.x) < clip.left || std::min(a.x, b.x) >= clip.right ||
          std::max(a.y, b.y) < clip.top || std::min(a.y, b.y) >= clip.bottom)
        continue;
      canvas.line(a, b, over_cut ? g_display_pens.minus : g_display_pens.plus);
    }
  }
  canvas.clear_clip();
  return 0;
}
