/*
 * Scribes on the workpiece height grid: each cell under the tool's disc goes to a fixed depth
 * under a reference surface, not under its present height. The reference is the grid's other
 * height generation when there is one, else a private copy held here. That copy has to be taken
 * before the steps run, because a step that finds no reference changes no cell. Steps edit
 * heights, attributes and line numbers in place and leave the removed volume in g_cut_result.
 */
#include "workpiece/cut_tools.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"

namespace {

std::vector<float> g_reference;
std::int64_t g_reference_cells = 0;
// Compared as an address only; together with the cell count it tells whether the copy still
// belongs to the grid at hand.
const float* g_reference_source = nullptr;  // the heights the copy was taken of

// Converting a double outside the int range is undefined, so the limits come first. The negated
// comparisons also catch NaN, which becomes 0.
int clamp_int(double v) {
  if (!(v > -2.0e9)) return v != v ? 0 : -2000000000;
  if (!(v < 2.0e9)) return 2000000000;
  return static_cast<int>(v);
}

// The surface the run started from: the other generation, or the private copy.
const float* reference_for(const float* heights, std::int64_t cells) {
  const WorkGrid& g = g_work_grid;
  if (heights == g.z_a && g.z_b) return g.z_b;
  if (heights == g.z_b && g.z_a) return g.z_a;
  if (g_reference_cells >= cells && !g_reference.empty()) return g_reference.data();
  return nullptr;
}

}  // namespace

void cut_kegaki_take_reference(const GridView& grid) {
  const WorkGrid& g = g_work_grid;
  const float* heights = grid.heights;
  const std::int64_t cells = static_cast<std::int64_t>(grid.nx) * grid.ny;
  const bool has_other = (heights == g.z_a && g.z_b) || (heights == g.z_b && g.z_a);
  // Only a run that can scribe needs the copy (it doubles the heights' memory).
  bool scriber = g_current_tool.tool.defined && g_current_tool.tool.type == kToolScriber;
  for (const ToolRecord& t : g_tool_tables.tools) scriber = scriber || (t.defined && t.type == kToolScriber);
  const std::uint64_t bytes = static_cast<std::uint64_t>(cells) * sizeof(float);
  const std::uint64_t available = work_available_memory();
  // A reported 0 from work_available_memory does not bar the copy; any other figure must cover its
  // full size in bytes.
  if (!heights || cells <= 0 || has_other || !scriber || (available != 0 && bytes > available)) {
    cut_kegaki_release_reference();
    return;
  }
  // A paused run that goes on keeps the surface its start found.
  if (g_reference_source == heights && g_reference_cells == cells) return;
  try {
    g_reference.assign(heights, heights + cells);
    g_reference_cells = cells;
    g_reference_source = heights;
  } catch (const std::bad_alloc&) {
    cut_kegaki_release_reference();
  }
}

void cut_kegaki_release_reference() {
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<float>().swap(g_reference);
  g_reference_cells = 0;
  g_reference_source = nullptr;
}

void cut_step_kegaki(const GridView& grid, const CutMotion& m, const CutStepDelta& step) {
  if (m.feed >= g_cut_settings.rapid_feedrate) return;
  // A scriber step starts from clear results so that an earlier tool's hits are not read as its own.
  g_cut_result = CutStepResult{};
  const RunMode run_mode = step.run_mode;
  if (run_mode == RunMode::real || (run_mode == RunMode::skip && step.step_index == 1)) g_dirty_rect.clear();
  float* heights = grid.heights;
  std::uint8_t* attrs = grid.attrs;
  std::int32_t* lines = grid.lines;
  const int nx = grid.nx, ny = grid.ny;
  const double pitch = grid.pitch;
  if (!heights || !attrs || nx < 2 || ny < 2 || !(pitch > 0.0)) return;
  const std::int64_t cells = static_cast<std::int64_t>(nx) * ny;
  const float* ref = reference_for(heights, cells);
  if (!ref) return;
  const double tip_x = m.work_origin[0] + m.control_point[0] - grid.origin[0];
  const double tip_y = m.work_origin[1] + m.control_point[1] - grid.origin[1];
  const ToolProfile& p = g_tool_profile;
  const double rt = p.cutting_radius;
  // Rounding inwards keeps to grid points within the radius: tip_x 1.0, rt 0.25 and pitch 0.1 give
  // 7.5 and 12.5, so columns 8 to 12.
  int x0 = clamp_int(std::ceil((tip_x - rt) / pitch));
  int x1 = clamp_int(std::trunc((tip_x + rt) / pitch));
  int y0 = clamp_int(std::ceil((tip_y - rt) / pitch));
  int y1 = clamp_int(std::trunc((tip_y + rt) / pitch));
  if (x0 >= nx || x1 < 0 || y0 >= ny || y1 < 0) return;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, nx - 1);
  y1 = std::min(y1, ny - 1);
  const double depth = g_current_tool.tool.flute_length;
  const std::uint8_t pen_code = g_current_tool.pen_code;
  const bool paint_only = g_current_tool.pen == 0 && depth == 0.0;
  const std::int32_t line_no = cell_line_no(m);
  double volume = 0.0;
  for (int iy = y0; iy <= y1; ++iy) {
    const double area = (iy == 0 || iy == ny - 1) ? grid.cell_area * 0.5 : grid.cell_area;
    const double dy = tip_y - iy * pitch;
    bool inside_seen = false;
    for (int ix = x0; ix <= x1; ++ix) {
      const double dx = tip_x - ix * pitch;
      if (dx * dx + dy * dy > p.max_radius2) {
        // A row crosses the disc in one unbroken stretch, so the first miss after a hit ends it.
        if (inside_seen) break;
        continue;
      }
      inside_seen = true;
      const std::int64_t k = ix + static_cast<std::int64_t>(iy) * nx;
      const float z = heights[k];
      const float v = static_cast<float>(ref[k] - depth);
      // Cells already deeper are left alone. At equal height the cell is still marked, with zero
      // volume, so a second crossing does not deepen the line: reference 10 and depth 0.5 give 9.5
      // both times.
      if (!(v <= z)) continue;
      if (paint_only) {
        attrs[k] |= kCellPaint;
      } else if (m.run_fast) {
        attrs[k] = pen_code;
      } else {
        attrs[k] = static_cast<std::uint8_t>((attrs[k] & kCellKeepOnCut) | pen_code);
      }
      if (lines) lines[k] = line_no;
      g_work_grid.work_state = 2;
      double dv = (static_cast<double>(z) - v) * area;
      // Border points stand for half a cell, and corners for a quarter since the row's area was
      // halved too.
      if (ix == 0 || ix == nx - 1) dv *= 0.5;
      volume += dv;
      if (m.no_display) {
        heights[k] = v;
        continue;
      }
      if (k == g_watch_cell.index && (!g_watch_cell.has_height || g_watch_cell.height == z))
        g_watch_cell.flag = 1;
      heights[k] = v;
      if (run_mode != RunMode::result) cut_update_cell_screen(ix, iy, k, v);
    }
  }
  g_cut_result.volume = volume;
}
