#include "shell/run/run_drawing.h"

#include "display/display_grid.h"
#include "display/render.h"
#include "workpiece/cut_step.h"

namespace {

DirtyRect g_merged;
long long g_last_draw_ms = 0;

}  // namespace

CanvasRect run_draw_step(Canvas& back, long long now_ms) {
  const DirtyRect& d = g_dirty_rect;
  if (!d.empty()) {
    g_merged.add(d.min_x, d.min_y);
    g_merged.add(d.max_x, d.max_y);
  }
  const bool due = now_ms - g_last_draw_ms >= kRunFrameMs || now_ms < g_last_draw_ms;
  if (!due && g_render_options.cut_state != 4) return {0, 0, 0, 0};
  g_last_draw_ms = now_ms;
  return run_draw_flush(back);
}

CanvasRect run_draw_flush(Canvas& back) {
  if (g_merged.empty()) return {0, 0, 0, 0};
  // The partial redraw reads the changed rectangle; the engine empties it before it grows it again.
  g_dirty_rect = g_merged;
  g_merged.clear();
  return view_redraw_dirty_rect(back);
}

void run_draw_reset() {
  g_merged.clear();
  g_last_draw_ms = 0;
}
