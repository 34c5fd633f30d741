/*
 * Chooses the pitch of the height grid, fills a new grid, exchanges it with its undo generation
 * and thins it. Settings are read first, the pitch is then chosen from the box, and after
 * allocation the heights, the watched cell and the view are prepared. Undo keeps the cells in the
 * grid's second pair of buffers and the matching scalars in g_work_undo, so the two have to change
 * together.
 */
#include "workpiece/work_setup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "common/settings.h"
#include "workpiece/cut_step.h"
#include "workpiece/fill_cells.h"
#include "workpiece/grid_projection.h"
#include "workpiece/work_grid.h"

WorkPitchSettings g_pitch_settings;
WorkThinSettings g_thin_settings;
WorkUndoHeader g_work_undo;
WorkHooks g_work_hooks;

namespace {

double g_fallback_control_point[3] = {0, 0, 0};
double g_fallback_work_origin[3] = {0, 0, 0};

double* live_control_point() {
  return g_work_hooks.control_point ? g_work_hooks.control_point : g_fallback_control_point;
}
double* live_work_origin() {
  return g_work_hooks.work_origin ? g_work_hooks.work_origin : g_fallback_work_origin;
}

std::size_t capacity_cells() {
  return static_cast<std::size_t>(g_work_grid.cap_nx) * static_cast<std::size_t>(g_work_grid.cap_ny);
}

}  // namespace

void work_settings_load() {
  const Settings& s = g_settings;
  WorkPitchSettings& p = g_pitch_settings;
  // In automatic mode this value still matters: work_select_pitch keeps it when no candidate fits
  // the budget.
  p.pitch_setting = s.auto_pitch ? s.pitch_setting_mm : s.work_pitch_mm;
  p.pitch_auto = s.auto_pitch != 0;
  p.auto_cells = s.auto_pitch_cells;
  p.min_pitch = s.min_work_pitch_mm;
  p.move_auto = s.auto_move_pitch != 0;
  p.move_factor = s.auto_move_factor;
  p.move_pitch = s.move_pitch_mm;
  work_grid_set_data_level(s.data_level);
  g_work_grid.share_mode = s.share_mode != 0;
  g_work_grid.share_name = s.share_name.substr(0, 35);
}

std::int32_t work_points_for_span(double span, double pitch) {
  if (!(pitch > 0.0) || !std::isfinite(span)) return 0;
  // One point more than the intervals, plus a half to round: span 10 at pitch 3 gives 4.83, so 4
  // points; span 11 gives 5.17, so 5.
  const double n = std::trunc(span / pitch + 1.5);
  if (!(n < static_cast<double>(std::numeric_limits<std::int32_t>::max()))) return 0;
  return std::max<std::int32_t>(2, static_cast<std::int32_t>(n));
}

void work_select_pitch() {
  WorkPitchSettings& s = g_pitch_settings;
  const WorkGrid& g = g_work_grid;
  if (s.pitch_auto) {
    const std::int64_t budget = s.auto_cells > 0 ? s.auto_cells : 20000;
    // Candidates ascend, so the first fit is the finest: a 100 x 100 box with 20000 cells refuses
    // 0.5 (201 x 201 = 40401) and takes 1.0 (101 x 101 = 10201).
    for (double c : kPitchCandidates) {
      const std::int64_t nx = work_points_for_span(g.box_max[0] - g.box_min[0], c);
      const std::int64_t ny = work_points_for_span(g.box_max[1] - g.box_min[1], c);
      if (nx > 0 && ny > 0 && nx * ny <= budget) {
        s.pitch_setting = c;
        break;
      }
    }
    if (s.min_pitch > 0.0 && !(s.pitch_setting > s.min_pitch)) s.pitch_setting = s.min_pitch;
  }
  g_work_grid.pitch = s.pitch_setting;
  if (s.move_auto) s.move_pitch = s.move_factor * s.pitch_setting;
}

void work_after_load() {
  WorkGrid& g = g_work_grid;
  if (!g.z) return;
  // State 0 means the heights are still unset. The state moves on below, so a second call does not
  // overwrite them.
  if (g.work_state == 0) {
    const float top = static_cast<float>(g.work_max[2]);
    fill_cells(g.z, static_cast<std::size_t>(g.cells), top);
    g.base_z = g.work_min[2];
    g.work_state = g.share_mode ? 2 : 1;
  }
  g_watch_cell.index = static_cast<std::int64_t>(g.cells) + 1;
  ViewProjection& v = g_view_projection;
  if (g_work_hooks.centre_view_on_model) {
    g_work_hooks.centre_view_on_model();
  } else {
    v.center[0] = g.nx1 * g.pitch / 2.0;
    v.center[1] = g.ny1 * g.pitch / 2.0;
    v.center[2] = (g.base_z + g.work_max[2]) / 2.0;
  }
  // Uses the centre set just above: a centre of 20, 20 and a height of 10 give max(400, 400, 300,
  // 100) = 400.
  v.eye = std::max({20.0 * v.center[0], 20.0 * v.center[1], 300.0, 10.0 * (g.work_max[2] - g.base_z)});
}

void work_undo_save() {
  WorkGrid& g = g_work_grid;
  if (!g.keep_backup || !g.z || !g.z_b || !g.attr_b) return;
  WorkUndoHeader& h = g_work_undo;
  h.marks_state = g.marks_state;
  h.max_x = g.work_max[0];
  h.max_y = g.work_max[1];
  h.top_z = g.work_max[2];
  std::copy(live_control_point(), live_control_point() + 3, h.control_point);
  h.x0 = g.work_min[0];
  h.y0 = g.work_min[1];
  h.bottom_z = g.work_min[2];
  h.work_state = g.work_state;
  h.nx = g.nx;
  std::copy(live_work_origin(), live_work_origin() + 3, h.work_origin);
  h.ny = g.ny;
  h.pitch = g.pitch;
  const std::size_t n = static_cast<std::size_t>(g.cells);
  copy_cells(g.other_attr(), g.attr, n);
  copy_cells(g.other_z(), g.z, n);
}

void work_undo_swap() {
  WorkGrid& g = g_work_grid;
  if (!g.keep_backup || !g.z || !g.z_b || !g.attr_b) return;
  WorkUndoHeader& h = g_work_undo;
  // Nothing saved yet (or a header that does not fit the arrays): there is nothing to go back to.
  if (h.nx < 2 || h.ny < 2 || !(h.pitch > 0.0) ||
      static_cast<std::size_t>(h.nx) * static_cast<std::size_t>(h.ny) > capacity_cells())
    return;
  const int old_nx = g.nx, old_ny = g.ny;
  const double old_x0 = g.work_min[0], old_y0 = g.work_min[1];
  double* cp = live_control_point();
  double* wo = live_work_origin();
  for (int i = 0; i < 3; ++i) {
    std::swap(cp[i], h.control_point[i]);
    std::swap(wo[i], h.work_origin[i]);
  }
  std::swap(g.pitch, h.pitch);
  // The squared pitch, last indexes and cell count are not in the header, so they are derived
  // again from the exchanged values.
  g.pitch2 = g.pitch * g.pitch;
  std::swap(g.marks_state, h.marks_state);
  std::swap(g.work_state, h.work_state);
  std::swap(g.work_min[0], h.x0);
  std::swap(g.work_min[1], h.y0);
  std::swap(g.work_min[2], h.bottom_z);
  std::swap(g.work_max[0], h.max_x);
  std::swap(g.work_max[1], h.max_y);
  std::swap(g.work_max[2], h.top_z);
  std::swap(g.nx, h.nx);
  std::swap(g.ny, h.ny);
  g.base_z = g.work_min[2];
  g.nx1 = g.nx - 1;
  g.ny1 = g.ny - 1;
  g.cells = g.nx * g.ny;
  if (g.nx != old_nx || g.ny != old_ny) {
    if (g_work_hooks.derive_display_step) g_work_hooks.derive_display_step();
    // The centre is measured from the grid origin: when x0 goes from 0 to 10, a centre of 50
    // becomes 40 and stays on the same model point.
    if (g.work_min[0] != old_x0) g_view_projection.center[0] -= g.work_min[0] - old_x0;
    if (g.work_min[1] != old_y0) g_view_projection.center[1] -= g.work_min[1] - old_y0;
  }
  if (g.share_mode) {
    // The peer maps buffer A: exchange the contents so that A stays the live generation.
    const std::size_t n = capacity_cells();
    // The generations may differ in size, so the whole capacity is exchanged; stopping at the
    // current count could lose the end of the larger one.
    std::swap_ranges(g.z_a, g.z_a + n, g.z_b);
    std::swap_ranges(g.attr_a, g.attr_a + n, g.attr_b);
  } else {
    const bool to_b = !g.current_is_b();
    g.z = to_b ? g.z_b : g.z_a;
    g.attr = to_b ? g.attr_b : g.attr_a;
  }
  // Line numbers have no backup and would no longer belong to the heights now current.
  work_clear_line_numbers();
}

void work_coarsen() {
  WorkGrid& g = g_work_grid;
  const int k = g_thin_settings.factor;
  if (k < 2 || !g.z || g.nx < 2 || g.ny < 2) return;
  // With nx = 11 and k = 3 the points 0, 3, 6 and 9 remain, 4 in all; keeping the last adds a
  // fifth, read from index 10.
  int nx2 = (g.nx - 1) / k + 1;
  if (g_thin_settings.keep_last_x && (g.nx - 1) % k != 0) ++nx2;
  int ny2 = (g.ny - 1) / k + 1;
  if (g_thin_settings.keep_last_y && (g.ny - 1) % k != 0) ++ny2;
  nx2 = std::max(nx2, 2);
  ny2 = std::max(ny2, 2);
  g.pitch *= k;
  // Ascending order is what allows thinning in place: dst is at most src and grows at each step,
  // so no cell is overwritten before it is read.
  for (int j = 0; j < ny2; ++j) {
    const std::int64_t sy = std::min<std::int64_t>(static_cast<std::int64_t>(k) * j, g.ny - 1);
    for (int i = 0; i < nx2; ++i) {
      const std::int64_t sx = std::min<std::int64_t>(static_cast<std::int64_t>(k) * i, g.nx - 1);
      const std::int64_t src = sx + sy * g.nx;
      const std::int64_t dst = i + static_cast<std::int64_t>(j) * nx2;
      g.z[dst] = g.z[src];
      g.attr[dst] = g.attr[src];
      if (g.line) g.line[dst] = g.line[src];
    }
  }
  g.nx = nx2;
  g.ny = ny2;
  g.work_max[0] = (nx2 - 1) * g.pitch + g.work_min[0];
  g.work_max[1] = (ny2 - 1) * g.pitch + g.work_min[1];
}

// Leaves g_work_hooks as installed. The cleared header has nx = 0, which makes work_undo_swap
// return until the next save.
void work_setup_reset() {
  g_pitch_settings = WorkPitchSettings{};
  g_thin_settings = WorkThinSettings{};
  g_work_undo = WorkUndoHeader{};
  std::fill(g_fallback_control_point, g_fallback_control_point + 3, 0.0);
  std::fill(g_fallback_work_origin, g_fallback_work_origin + 3, 0.0);
}
