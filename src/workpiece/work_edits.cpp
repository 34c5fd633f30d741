/*
 * Edits the global workpiece grid in place, rewriting heights, attributes, line numbers and
 * extents so that they go on describing the same points. Crop, rotation and move read the undo
 * generation when there is one, otherwise the current heights or a private copy, and write to the
 * current generation. An edit that changes the origin sets it before the maxima, which follow from
 * origin, counts and pitch. The thinning functions at the end leave the grid alone and only work
 * out counts and byte sizes.
 */
#include "workpiece/work_edits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "workpiece/work_grid.h"

namespace {

// The comparison is strict: a height of exactly kNoMaterial counts as empty, and so does a NaN.
bool has_material(float h) {
  return h > kNoMaterial;
}

bool grid_ready() {
  const WorkGrid& g = g_work_grid;
  return g.z != nullptr && g.attr != nullptr && g.nx >= 2 && g.ny >= 2 && g.cells > 0 && g.pitch > 0;
}

// The highest height with material; `none` when no point has material.
double highest(const float* z, std::int64_t n, double none) {
  double top = none;
  bool any = false;
  for (std::int64_t i = 0; i < n; ++i) {
    if (!has_material(z[i])) continue;
    // The first material height replaces `none` outright, so a `none` above the real heights
    // cannot win.
    top = any ? std::max(top, double(z[i])) : double(z[i]);
    any = true;
  }
  return top;
}

void clear_lines() {
  WorkGrid& g = g_work_grid;
  if (g.line && g.keep_line_numbers) std::fill(g.line, g.line + g.cells, 0);
}

// The input of an edit: the other generation after the caller's undo save, or a private copy.
struct Source {
  std::vector<float> z_copy;
  std::vector<std::uint8_t> attr_copy;
  // These point into the vectors above or into the grid's other generation. Moving a Source keeps
  // them valid because the vectors hand over their buffers; a copied Source would still point at
  // the original's buffers.
  const float* z = nullptr;
  const std::uint8_t* attr = nullptr;
  bool ok = false;
};

// A private copy of the current heights and attributes; ok is false without memory.
Source copy_of_grid() {
  const WorkGrid& g = g_work_grid;
  Source s;
  try {
    s.z_copy.assign(g.z, g.z + g.cells);
    s.attr_copy.assign(g.attr, g.attr + g.cells);
  } catch (const std::bad_alloc&) {
    return s;
  }
  s.z = s.z_copy.data();
  s.attr = s.attr_copy.data();
  s.ok = true;
  return s;
}

Source source_of_grid() {
  const WorkGrid& g = g_work_grid;
  // With a second generation no memory is taken: writes go to the current one and cannot overwrite
  // input that is still to be read.
  if (!(g.keep_backup && g.other_z() && g.other_attr())) return copy_of_grid();
  Source s;
  s.z = g.other_z();
  s.attr = g.other_attr();
  s.ok = true;
  return s;
}

void set_maxima_from_counts() {
  WorkGrid& g = g_work_grid;
  for (int a = 0; a < 2; ++a) {
    const std::int32_t n = a == 0 ? g.nx : g.ny;
    // n points span n - 1 steps: 5 points at pitch 0.5 from X 10 end at 12. The box starts from
    // its own minimum, which may differ from the grid's.
    g.work_max[a] = g.work_min[a] + (n - 1) * g.pitch;
    g.box_max[a] = g.box_min[a] + (n - 1) * g.pitch;
  }
}

// Grid index of a limit along one axis, clamped to the grid.
std::int64_t limit_index(double limit, double origin, double pitch, std::int32_t n) {
  // The 0.1 lets a limit just short of a grid line still reach it. With origin 0 and pitch 0.5, a
  // limit of 0.96 gives 2.02 and index 2, while 0.9 gives 1.9 and index 1.
  const double t = (limit - origin) / pitch + 0.1;
  // Written as a negation so that a NaN also ends at index 0. The upper bound is tested before the
  // cast, which could not represent a huge quotient.
  if (!(t > 0)) return 0;
  if (t >= n - 1) return n - 1;
  return static_cast<std::int64_t>(t);
}

}  // namespace

void work_clip_z(const ClipParams& c) {
  WorkGrid& g = g_work_grid;
  if (!grid_ready()) return;
  // Taken before the bottom is overwritten below, and rounded to float so that stored heights can
  // compare equal to it.
  const float b = static_cast<float>(g.work_min[2]);
  const float u = c.cut_level, l = c.z_min;
  const bool lines = g.line && g.keep_line_numbers;
  bool kept = false;
  for (std::int64_t i = 0; i < g.cells; ++i) {
    const float h = g.z[i];
    if (!has_material(h)) continue;
    float to;
    // With U 10 and L 2 and both options off, 12 becomes 10, 1 becomes 2, and 5 or exactly 10
    // stays as it is.
    if (c.cut_to_bottom ? h >= u : h > u)
      to = c.cut_to_bottom ? b : u;
    else if (h < l || (c.bottom_to_min && h == b))
      to = l;
    else {
      kept = true;
      continue;
    }
    g.z[i] = to;
    g.attr[i] = 0;
    if (lines) g.line[i] = 0;
    // Once one point has lost its mark, the points can no longer be called all marked alike.
    if (g.marks_state == 1) g.marks_state = 2;
  }
  // When no material point came through unchanged, no mark can be left on the material.
  if (!kept) g.marks_state = 0;
  g.work_max[2] = u;
  g.box_max[2] = u;
  g.base_z = l;
  g.work_min[2] = l;
  g.box_min[2] = l;
}

bool work_crop_xy(double xmin, double ymin, double xmax, double ymax, const ClipParams& c) {
  WorkGrid& g = g_work_grid;
  if (!grid_ready()) return false;
  const double p = g.pitch;
  const std::int64_t fx = limit_index(xmin, g.work_min[0], p, g.nx);
  const std::int64_t lx = limit_index(xmax, g.work_min[0], p, g.nx);
  const std::int64_t fy = limit_index(ymin, g.work_min[1], p, g.ny);
  const std::int64_t ly = limit_index(ymax, g.work_min[1], p, g.ny);
  if (lx - fx + 1 < 2 || ly - fy + 1 < 2) return false;
  const std::int32_t nw = static_cast<std::int32_t>(lx - fx + 1);
  const std::int32_t nh = static_cast<std::int32_t>(ly - fy + 1);
  const std::int32_t old_nx = g.nx;
  const bool other = g.keep_backup && g.other_z() && g.other_attr();
  // Each row lands at or before where it was read, so without an undo copy the rows compact in place.
  const float* sz = other ? g.other_z() : g.z;
  const std::uint8_t* sa = other ? g.other_attr() : g.attr;
  for (std::int64_t i = 0; i < nh; ++i) {
    const std::int64_t from = fx + (fy + i) * old_nx;
    const std::int64_t to = i * nw;
    // Source rows are old_nx apart and target rows nw apart. With old_nx 5, fx 1, fy 1 and nw 3,
    // row 0 goes from index 6 to 0 and row 1 from 11 to 3. Source and target may overlap, hence
    // memmove.
    std::memmove(g.z + to, sz + from, std::size_t(nw) * sizeof(float));
    std::memmove(g.attr + to, sa + from, std::size_t(nw));
    if (g.line) std::memmove(g.line + to, g.line + from, std::size_t(nw) * sizeof(*g.line));
  }
  // Needs the old origin, and must precede work_grid_set_size, which derives the maxima from
  // work_min.
  const double x0 = g.work_min[0] + fx * p, y0 = g.work_min[1] + fy * p;
  g.work_min[0] = g.box_min[0] = x0;
  g.work_min[1] = g.box_min[1] = y0;
  work_grid_set_size(nw, nh, p);
  set_maxima_from_counts();
  const double top = highest(g.z, g.cells, -9999999.0);
  g.work_max[2] = g.box_max[2] = top;
  // Skipping the clip keeps the attributes and line numbers. With cut_to_bottom a top exactly at
  // the cut level would still be cut, so equality is ruled out there.
  const bool z_unchanged =
      top <= c.cut_level && (!c.cut_to_bottom || double(c.cut_level) != top) && double(c.z_min) == g.base_z;
  if (!z_unchanged) work_clip_z(c);
  return true;
}

bool work_rotate_mirror(int op) {
  WorkGrid& g = g_work_grid;
  if (op < kRotate90 || op > kMirrorY || !grid_ready()) return false;
  const std::int32_t nx = g.nx, ny = g.ny;
  const bool quarter = op == kRotate90 || op == kRotateMinus90;
  // Always a private copy of the input when the per-row arrays must grow: a failed reallocation frees the
  // whole grid, and the copy puts the workpiece back as it was.
  const bool regrow = quarter && (ny > g.cap_nx || nx > g.cap_ny);
  Source src = regrow ? copy_of_grid() : source_of_grid();
  if (!src.ok) return false;
  // Saved now because a failed allocation frees the grid and sets work_state to 0.
  const std::int32_t work_state = g.work_state, marks_state = g.marks_state;
  if (quarter) {
    work_grid_set_size(ny, nx, g.pitch);
    // A 300 x 200 grid turned to 200 x 300 keeps its cell arrays, as the point count is equal, but
    // its arrays along Y must grow from 200 to 300.
    if (regrow && !work_grid_alloc(1)) {
      // Taking back the memory the grid held before is no growth: the budget does not apply to it.
      const std::uint64_t budget = g.memory_budget;
      // With 0 the memory check falls back to a share of what the system can give. The caller's
      // budget is put back whether or not the allocation succeeds.
      g.memory_budget = 0;
      work_grid_set_size(nx, ny, g.pitch);
      const int restored = work_grid_alloc(1);
      g.memory_budget = budget;
      if (!restored) return false;
      const std::size_t n = src.z_copy.size();
      // The fresh arrays hold no workpiece, so both generations receive the saved one.
      for (float* z : {g.z_a, g.z_b})
        if (z) std::copy(src.z, src.z + n, z);
      for (std::uint8_t* a : {g.attr_a, g.attr_b})
        if (a) std::copy(src.attr, src.attr + n, a);
      // work_grid_alloc leaves this flag to its caller.
      g.allocated = 1;
      g.work_state = work_state;
      g.marks_state = marks_state;
      clear_lines();
      return false;
    }
  }
  for (std::int64_t i = 0; i < ny; ++i) {
    for (std::int64_t j = 0; j < nx; ++j) {
      // Target rows are ny long after a quarter turn. For nx 3 and ny 2, kRotate90 sends point (2,
      // 0) to column 1 of row 2, index 1 + 2 * 2 = 5.
      std::int64_t to = 0;
      switch (op) {
        case kRotate90:
          to = (ny - 1 - i) + std::int64_t(ny) * j;
          break;
        case kRotate180:
          to = (nx - 1 - j) + (ny - 1 - i) * nx;
          break;
        case kRotateMinus90:
          to = i + std::int64_t(ny) * (nx - 1 - j);
          break;
        case kMirrorX:
          to = (nx - 1 - j) + i * nx;
          break;
        default:
          to = j + (ny - 1 - i) * nx;
          break;
      }
      const std::int64_t from = j + i * nx;
      g.z[to] = src.z[from];
      g.attr[to] = src.attr[from];
    }
  }
  // Uses the old counts and origin: turning or mirroring about zero makes a negated old maximum
  // the new minimum. X from 10 to 12 becomes -12 to -10.
  const double max_x = g.work_min[0] + (nx - 1) * g.pitch, max_y = g.work_min[1] + (ny - 1) * g.pitch;
  const double x0 = g.work_min[0], y0 = g.work_min[1];
  double nx0 = x0, ny0 = y0;
  switch (op) {
    case kRotate90:
      nx0 = -max_y;
      ny0 = x0;
      break;
    case kRotate180:
      nx0 = -max_x;
      ny0 = -max_y;
      break;
    case kRotateMinus90:
      nx0 = y0;
      ny0 = -max_x;
      break;
    case kMirrorX:
      nx0 = -max_x;
      break;
    default:
      ny0 = -max_y;
      break;
  }
  g.work_min[0] = g.box_min[0] = nx0;
  g.work_min[1] = g.box_min[1] = ny0;
  set_maxima_from_counts();
  clear_lines();
  return true;
}

void work_move(const MoveParams& m) {
  WorkGrid& g = g_work_grid;
  if (!grid_ready()) return;
  const bool other = g.keep_backup && g.other_z();
  const float* src = other ? g.other_z() : g.z;
  double dz = 0.0;
  if (m.mode == 1) {
    for (int a = 0; a < 3; ++a) {
      g.work_min[a] += m.shift[a];
      g.box_min[a] += m.shift[a];
    }
    dz = m.shift[2];
    g.work_max[2] += dz;
    g.box_max[2] += dz;
    g.base_z += dz;
  } else {
    // The Z shift is measured from base_z: with base_z -5 and a target of 0, a height of 20
    // becomes 25 and the top rises by 5 as well.
    dz = m.position[2] - g.base_z;
    for (int a = 0; a < 2; ++a) g.work_min[a] = g.box_min[a] = m.position[a];
    g.work_min[2] = g.box_min[2] = m.position[2];
    g.work_max[2] += dz;
    g.box_max[2] = g.work_max[2];
    g.base_z = m.position[2];
  }
  // X and Y move through the origin alone; only Z touches the points. Empty points keep their
  // value, since shifting it could lift them above kNoMaterial.
  for (std::int64_t i = 0; i < g.cells; ++i)
    g.z[i] = has_material(src[i]) ? static_cast<float>(src[i] + dz) : src[i];
  set_maxima_from_counts();
}

void work_paint_all() {
  WorkGrid& g = g_work_grid;
  if (!grid_ready()) return;
  g.marks_state = 1;
  // Only the paint bit is set, so pen and side bits survive; points without material are painted
  // too.
  for (std::int64_t i = 0; i < g.cells; ++i) g.attr[i] |= kCellPaint;
}

void work_paint_remove() {
  WorkGrid& g = g_work_grid;
  if (!grid_ready()) return;
  g.marks_state = 0;
  for (std::int64_t i = 0; i < g.cells; ++i) g.attr[i] &= static_cast<std::uint8_t>(~kCellPaint);
}

bool work_pen_remove(int pen) {
  WorkGrid& g = g_work_grid;
  if (!work_pen_removal_valid(pen) || !grid_ready()) return false;
  // Pen 3 is stored as 6, so removing it turns 0x17 (paint, pen 3, cut left) into 0x11.
  const std::uint8_t keep = static_cast<std::uint8_t>(~kCellPenMask);
  for (std::int64_t i = 0; i < g.cells; ++i)
    if (pen == 8 || ((g.attr[i] >> 1) & 7) == pen) g.attr[i] &= keep;
  return true;
}

std::int32_t work_thin_count(std::int32_t n, int factor, bool add_end) {
  if (factor < 1) factor = 1;
  // For n 10 and factor 4 the points 0, 4 and 8 remain, giving 3; add_end adds point 9 for 4. The
  // result is at least 2, the smallest grid allowed.
  std::int64_t f = (std::int64_t(n) - 1) / factor + 1;
  if (add_end && (f - 1) * factor < std::int64_t(n) - 1) ++f;
  return static_cast<std::int32_t>(std::max<std::int64_t>(f, 2));
}

std::int64_t work_thin_dmf_bytes(std::int64_t f, std::int64_t g, int save_level) {
  // Any level other than 1 or 2 is sized as level 3. At level 2, 100 x 50 points give 25000 + 168
  // bytes.
  const std::int64_t per = save_level == 1 ? 4 : save_level == 2 ? 5 : 9;
  return f * g * per + 168;
}

std::int64_t work_thin_dme_bytes(std::int64_t f, std::int64_t g, double z_span, int factor) {
  if (factor < 1) factor = 1;
  // A span of 30 at factor 4 gives 8 + 1 = 9 levels, so 10 x 10 points come to 30 * (100 + 9 * 20)
  // + 152 = 8552. A span that is not finite falls back to 2 levels.
  const double levels = std::ceil(z_span / factor) + 1;
  const std::int64_t r = std::max<std::int64_t>(2, std::isfinite(levels) ? std::int64_t(levels) : 2);
  return 30 * (f * g + r * (f + g)) + 152;
}
