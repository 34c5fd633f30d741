/*
 * Applies hand tools to the workpiece grid at the point picked under the pointer.
 * work_hand_tool_stroke changes heights and pens for welding, sanding and grinding, while
 * paint_stroke_point sets or removes paint marks and leaves heights alone. Both pick a grid point,
 * walk a path to it, change a patch of cells around each path point and call the redraw hook per
 * patch. They share g_track_points, whose last position joins one call to the next, and a failed
 * pick breaks that chain.
 */
#include "display/hand_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/settings.h"
#include "display/stroke_points.h"
#include "display/view_pick.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

HandToolHooks g_hand_tool_hooks;
float g_grinder_level = kGrinderUnset;

namespace {

void play(const char* name, int how) {
  if (g_hand_tool_hooks.sound) g_hand_tool_hooks.sound(name, how);
}

double origin(int k) {
  return g_work_hooks.work_origin ? g_work_hooks.work_origin[k] : 0.0;
}

// The path from (px, py) to (cx, cy) in grid points: n = max(1, round(distance)) points, the last exactly the
// current one. visit(x, y) per point.
template <typename Visit>
void walk_path(int px, int py, int cx, int cy, Visit&& visit) {
  const double dist = std::hypot(static_cast<double>(cx - px), static_cast<double>(cy - py));
  const int n = std::max(1, static_cast<int>(std::lround(std::min(dist, 1e6))));
  for (int i = 1; i <= n; ++i) {
    if (i == n) {
      visit(cx, cy);
    } else {
      // From (0, 0) to (3, 4) the distance is 5 and the points are (0, 0), (1, 1), (1, 2), (2, 3)
      // and (3, 4). The added 0.1 keeps a value that rounding left just under a whole number from
      // being cut to the one below.
      visit(static_cast<int>(std::trunc(static_cast<double>(i) * (cx - px) / n + px + 0.1)),
            static_cast<int>(std::trunc(static_cast<double>(i) * (cy - py) / n + py + 0.1)));
    }
  }
}

// Stores the point relative to the work origin. The count is raised later by finish_point, by one
// per call of a tool however many path points were recorded.
void record_point(int ix, int iy, double z) {
  const WorkGrid& g = g_work_grid;
  const double p[3] = {ix * g.pitch + g.work_min[0] - origin(0), iy * g.pitch + g.work_min[1] - origin(1),
                       z - origin(2)};
  if (stroke_points_full()) stroke_points_clear();
  stroke_points_put(p);
}

// The list grows by the recorded point, or restarts when it is full.
void finish_point(bool grow) {
  StrokePointList& t = g_track_points;
  if (stroke_points_full()) {
    stroke_points_clear();
    return;
  }
  if (grow) {
    ++t.count;
    if (g_hand_tool_hooks.point_recorded) g_hand_tool_hooks.point_recorded();
  }
}

// Tells whether a path may start at the previous position. The count is checked first because it
// serves as index into joined.
bool last_joined() {
  const StrokePointList& t = g_track_points;
  return t.count > 0 && t.count <= kStrokePointCapacity && t.joined[t.count - 1] && t.last_ix >= 0;
}

// The pen number sits above bit 0: pen 3 gives 6, and pen 9 is clamped to 7 and gives 14, before
// the mask.
std::uint8_t pen_code(int pen) {
  return static_cast<std::uint8_t>((std::clamp(pen, 0, 7) * 2) & kCellPenMask);
}

}  // namespace

// The grinder level outlasts a single call, so successive strokes work down to one common height
// until it is set back to kGrinderUnset.
void hand_tools_reset() {
  g_hand_tool_hooks = HandToolHooks{};
  g_grinder_level = kGrinderUnset;
}

int work_hand_tool_stroke(int x, int y, double height_change, double width, int type) {
  WorkGrid& g = g_work_grid;
  if (g.work_state == 0 || !g.z || width == 0.0 || height_change == 0.0 || !(g.pitch > 0.0)) return 0;
  if (!std::isfinite(width) || !std::isfinite(height_change)) return 0;
  int ix = -1, iy = 0;
  if (!view_pick_at(x, y, &ix, &iy)) {
    stroke_points_break();
    return 0;
  }
  StrokePointList& t = g_track_points;
  // A pointer resting on the same grid point must not change the height again with each event.
  if (t.count > 0 && ix == t.last_ix && iy == t.last_iy) return 0;
  // Half the width in whole cells: width 5 at pitch 1 gives 2, a patch of 5 by 5 cells.
  const int k = static_cast<int>(std::min(std::fabs(width) / 2.0 / g.pitch, 1e6));
  const double rho = width * width / 4.0;
  // Only the grinder fills in the path from the previous point; the other tools start and end at
  // the picked point and so work on one patch per call.
  const int px = type == kHandGrinder && last_joined() ? t.last_ix : ix;
  const int py = type == kHandGrinder && last_joined() ? t.last_iy : iy;
  const float change = static_cast<float>(height_change);
  const int pen = type == kHandWelding   ? g_settings.welding_pen
                  : type == kHandGrinder ? g_settings.grinder_pen
                                         : g_settings.paper_pen;
  int changed = 0;
  bool grinder_started = false;
  walk_path(px, py, ix, iy, [&](int sx, int sy) {
    if (sx < 0 || sy < 0 || sx >= g.nx || sy >= g.ny) return;
    const float here = g.z[g.index(sx, sy)];
    if (type == kHandWelding) play("welding", 1);
    if (type == kHandSander) play("paper", 1);
    if (type == kHandGrinder) {
      // Once a level exists, the grinder acts only where one change reaches it. With level 10 and
      // change -0.5, a height of 10.3 qualifies, but 10.8 would end at 10.3 and is left alone.
      if (g_grinder_level != kGrinderUnset && (here <= g_grinder_level || here + change > g_grinder_level))
        return;
      if (!grinder_started) {
        grinder_started = true;
        play("grinder2", 2);
      }
    }
    const double z =
        type == kHandGrinder && g_grinder_level != kGrinderUnset ? g_grinder_level : here + change;
    record_point(sx, sy, z);
    g.work_state = 2;
    g_dirty_rect.clear();
    const int x0 = std::max(0, sx - k), x1 = std::min(g.nx - 1, sx + k);
    const int y0 = std::max(0, sy - k), y1 = std::min(g.ny - 1, sy + k);
    int step_changed = 0;
    float top = 0.0f;
    for (int cy = y0; cy <= y1; ++cy) {
      for (int cx = x0; cx <= x1; ++cx) {
        const int dx = cx - sx, dy = cy - sy;
        // Welding fills a disc, the other tools the whole square. With width 5 and pitch 1 the
        // limit is 6.25: offset (2, 1) gives 5 and stays, (2, 2) gives 8 and is skipped.
        if (type == kHandWelding &&
            (static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) * g.pitch2 > rho)
          continue;
        const std::int64_t i = g.index(cx, cy);
        float& h = g.z[i];
        if (type == kHandGrinder) {
          // Without a level, the first cell visited takes the full change and its new height
          // becomes the level for the cells that follow.
          if (g_grinder_level == kGrinderUnset) {
            h += change;
            g_grinder_level = h;
          } else if (h > g_grinder_level && !(h + change > g_grinder_level)) {
            h = g_grinder_level;
          } else {
            continue;
          }
          // Grinding replaces the pen bits only, while the other tools overwrite the whole
          // attribute byte and drop whatever else it held.
          g.attr[i] = static_cast<std::uint8_t>((g.attr[i] & ~kCellPenMask) | pen_code(pen));
        } else {
          h += change;
          g.attr[i] = pen_code(pen);
        }
        if (g.line) g.line[i] = 0;
        // The first changed cell sets top directly, since heights may lie below the initial 0.
        top = step_changed == 0 ? h : std::max(top, h);
        ++step_changed;
        cut_update_cell_screen(cx, cy, i, h);
      }
    }
    if (step_changed == 0) return;
    changed += step_changed;
    if (g_hand_tool_hooks.redraw) g_hand_tool_hooks.redraw();
    // The stored maximum follows added material only; lowering a cell does not reduce it.
    if (change > 0.0f && top > g.work_max[2]) g.work_max[2] = top;
    if (g_hand_tool_hooks.work_changed) g_hand_tool_hooks.work_changed();
  });
  finish_point(changed > 0);
  t.last_ix = ix;
  t.last_iy = iy;
  return changed;
}

int paint_stroke_point(int x, int y, double width, int mode, bool stroke_active) {
  WorkGrid& g = g_work_grid;
  if (g.work_state == 0 || !g.z || !g.attr || width == 0.0 || !std::isfinite(width) || !(g.pitch > 0.0))
    return 0;
  int ix = -1, iy = 0;
  if (!view_pick_at(x, y, &ix, &iy)) {
    stroke_points_break();
    return 0;
  }
  StrokePointList& t = g_track_points;
  const bool spatula = mode == 7;
  // The first spatula event only stores the position, so that wiping begins with the next one.
  if (spatula && !stroke_active) {
    play("hera1", 1);
    t.last_ix = ix;
    t.last_iy = iy;
    return 0;
  }
  const int k = static_cast<int>(std::min(std::fabs(width) / 2.0 / g.pitch, 1e6));
  const int px = last_joined() ? t.last_ix : ix;
  const int py = last_joined() ? t.last_iy : iy;
  record_point(ix, iy, g.z[g.index(ix, iy)]);
  const bool moved_down = y > g_pick.prev_y;
  int touched = 0;
  bool started = false;
  int lx = ix, ly = iy;
  walk_path(px, py, ix, iy, [&](int sx, int sy) {
    lx = sx;
    ly = sy;
    // A spatula moving down the screen wipes nothing, yet lx and ly still follow the path to the
    // picked point.
    if (spatula && moved_down) return;
    if (!started) {
      started = true;
      play(spatula ? "hera2" : "hake", 2);
    }
    g_dirty_rect.clear();
    const int x0 = std::max(0, sx - k), x1 = std::min(g.nx - 1, sx + k);
    const int y0 = std::max(0, sy - k), y1 = std::min(g.ny - 1, sy + k);
    for (int cy = y0; cy <= y1; ++cy) {
      for (int cx = x0; cx <= x1; ++cx) {
        const std::int64_t i = g.index(cx, cy);
        if (!spatula) {
          g.attr[i] |= kCellPaint;
        } else {
          g.attr[i] &= static_cast<std::uint8_t>(~kCellPaint);
        }
        // Counts visits, not changed marks: a cell in two overlapping patches counts twice.
        ++touched;
        // Screen x values fill the first g.cells entries and the y values follow, hence the
        // offset.
        if (g.screen) g_dirty_rect.add(g.screen[i], g.screen[g.cells + i]);
      }
    }
    // Painting sets both states to 2 whatever they were; the spatula only moves marks_state from 1
    // to 2 and leaves other values alone.
    if (!spatula) {
      g.marks_state = 2;
      g.work_state = 2;
    } else if (g.marks_state == 1) {
      g.marks_state = 2;
    }
    if (g_hand_tool_hooks.redraw) g_hand_tool_hooks.redraw();
  });
  finish_point(true);
  t.last_ix = lx;
  t.last_iy = ly;
  return touched;
}
