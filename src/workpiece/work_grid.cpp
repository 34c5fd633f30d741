/*
 * Holds the single global workpiece grid and manages the memory of its arrays. The size is set
 * first, then work_grid_alloc checks the request against the memory limit, frees what is too
 * small, allocates it anew and records the capacities that later calls compare with. A failure at
 * any stage frees the whole grid, so heights worth keeping must be copied beforehand. The basic
 * and merge models use the same memory check but keep their own capacities.
 */
#include "workpiece/work_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/os_info.h"
#include "workpiece/fill_cells.h"

WorkGrid g_work_grid;
MemoryRefusal g_memory_refusal;

namespace {

// Nulling the pointer makes a second release harmless and lets null stand for "not allocated"
// everywhere else.
template <typename T>
void free_array(T*& p) {
  std::free(p);
  p = nullptr;
}

template <typename T>
bool heap_array(T*& p, std::uint64_t count) {
  // The old block goes first, so its contents are lost even when the new allocation fails. calloc
  // zeroes the new one, which leaves attributes and line numbers cleared.
  free_array(p);
  // Rejects a count whose byte size would not fit size_t, before any multiplication.
  if (count == 0 || count > std::numeric_limits<std::size_t>::max() / sizeof(T)) return false;
  p = static_cast<T*>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
  return p != nullptr;
}

template <typename T>
bool shared_array(T*& p, SharedMemory& shm, const std::string& name, std::uint64_t count) {
  // Drops the old mapping and the pointer into it together. The new pointer belongs to the mapping
  // and must not go to std::free.
  shm.close();
  p = nullptr;
  if (count == 0 || count > std::numeric_limits<std::size_t>::max() / sizeof(T)) return false;
  if (!shm.open(name, static_cast<std::size_t>(count * sizeof(T)))) {
    if (shm.refused()) g_work_grid.share_refused = shared_memory_system_name(name);
    return false;
  }
  p = static_cast<T*>(shm.data());
  return true;
}

// Heights A, attributes A and line numbers: heap arrays, or shared mappings in share mode.
template <typename T>
void release_cell_array(T*& p, SharedMemory& shm) {
  // Asks the mapping itself, not share_mode, since the setting may have changed after the array
  // was made.
  if (shm.is_open()) {
    shm.close();
    p = nullptr;
  } else {
    free_array(p);
  }
}

std::int32_t grid_max_dim() {
  return std::max(g_work_grid.nx, g_work_grid.ny);
}

// Bytes the allocation for the current size would newly take (the arrays that must be made anew).
std::uint64_t bytes_to_allocate(bool first) {
  const WorkGrid& g = g_work_grid;
  const std::uint64_t cells = static_cast<std::uint64_t>(g.nx) * static_cast<std::uint64_t>(g.ny);
  const std::uint64_t m = static_cast<std::uint64_t>(grid_max_dim());
  const std::uint64_t c = static_cast<std::uint64_t>(std::max(g.cap_nx, g.cap_ny));
  std::uint64_t bytes = 0;
  if (first || (m > 300 && c < m)) bytes += 8 * std::max<std::uint64_t>(300, m) + 24;
  if (first || c < m) bytes += 8 * m;
  if (first || static_cast<std::uint64_t>(g.cap_nx) * static_cast<std::uint64_t>(g.cap_ny) < cells) {
    // 13 bytes per point: height 4, attribute 1, screen x and y 8. With undo and line numbers that
    // makes 22, so a first 1000 x 1000 grid needs 22,000,000 bytes for its cell arrays.
    bytes += (5 + 2 * sizeof(*g.screen)) * cells;
    if (g.keep_backup) bytes += 5 * cells;
    if (g.keep_line_numbers) bytes += 4 * cells;
  }
  if (first || g.cap_nx < g.nx) bytes += 12 * static_cast<std::uint64_t>(g.nx) + 16;
  if (first || g.cap_ny < g.ny) bytes += 8 * static_cast<std::uint64_t>(g.ny) + 16;
  return bytes;
}

}  // namespace

std::uint64_t work_available_memory() {
  return static_cast<std::uint64_t>(os_memory_status().free_physical_kb) * 1024;
}

std::uint64_t work_memory_limit(std::uint64_t more_available) {
  // A set budget applies as it stands, without adding more_available.
  if (g_work_grid.memory_budget != 0) return g_work_grid.memory_budget;
  const std::uint64_t available = work_available_memory();
  // With 8 GB available and 2 GB about to be freed, the limit is 5 GB.
  return available == 0 ? 0 : (available + more_available) / 2;
}

bool work_memory_admits(std::uint64_t bytes, std::uint64_t more_available) {
  const std::uint64_t limit = work_memory_limit(more_available);
  if (limit == 0 || bytes <= limit) return true;
  // Written only on a refusal, so the figures stay after later successes.
  g_memory_refusal.needed = bytes;
  g_memory_refusal.allowed = limit;
  return false;
}

void work_grid_set_data_level(int level) {
  // Changes the flags only. The buffers follow when the cell arrays are next made, which is why
  // other code tests the pointer as well as the flag.
  g_work_grid.keep_backup = level == 1 || level == 2 || (level < 1 || level > 4);
  g_work_grid.keep_line_numbers = level == 1 || level == 3 || (level < 1 || level > 4);
}

bool work_grid_set_size(std::int32_t nx, std::int32_t ny, double pitch) {
  // The negated comparison also rejects a NaN pitch.
  if (nx < 2 || ny < 2 || !(pitch > 0.0)) return false;
  const std::int64_t cells = static_cast<std::int64_t>(nx) * ny;
  if (cells > std::numeric_limits<std::int32_t>::max()) return false;
  WorkGrid& g = g_work_grid;
  g.nx = nx;
  g.ny = ny;
  g.nx1 = nx - 1;
  g.ny1 = ny - 1;
  g.cells = static_cast<std::int32_t>(cells);
  g.pitch = pitch;
  g.pitch2 = pitch * pitch;
  // Set work_min beforehand, as the maxima build on it. The box and the arrays are not touched,
  // and the capacities keep their old values until work_grid_alloc runs.
  g.work_max[0] = g.work_min[0] + g.nx1 * pitch;
  g.work_max[1] = g.work_min[1] + g.ny1 * pitch;
  return true;
}

void work_grid_release_small() {
  WorkGrid& g = g_work_grid;
  const std::int32_t m = grid_max_dim();
  const std::int32_t c = std::max(g.cap_nx, g.cap_ny);
  if (g.ny > g.cap_ny) free_array(g.wall_points_y);
  if (g.nx > g.cap_nx) {
    free_array(g.wall_points_x);
    free_array(g.row_buffer);
  }
  // Compares point counts, not sides: going from 300 x 200 to 200 x 300 keeps these arrays.
  if (static_cast<std::int64_t>(g.cap_nx) * g.cap_ny < static_cast<std::int64_t>(g.nx) * g.ny) {
    release_cell_array(g.line, g.shm_line);
    free_array(g.attr_b);
    free_array(g.z_b);
    release_cell_array(g.attr_a, g.shm_attr);
    release_cell_array(g.z_a, g.shm_z);
    // The current pointers refer to one of the generations just freed and would otherwise dangle.
    g.z = nullptr;
    g.attr = nullptr;
    free_array(g.screen);
  }
  if (c < m) {
    free_array(g.coord);
    // This array never has fewer than 303 entries, so up to 300 points a side it still fits.
    if (m > 300) free_array(g.polygon_points);
  }
}

int work_grid_alloc(int fill_coords) {
  WorkGrid& g = g_work_grid;
  if (g.nx < 2 || g.ny < 2) return 0;
  const std::int64_t cells64 = static_cast<std::int64_t>(g.nx) * g.ny;
  if (cells64 > std::numeric_limits<std::int32_t>::max()) return 0;
  g.cells = static_cast<std::int32_t>(cells64);
  g.nx1 = g.nx - 1;
  g.ny1 = g.ny - 1;
  // With allocated at 0 every array is made anew, whatever the capacities say. The caller must set
  // the flag after success, or the next call discards the contents.
  const bool first = g.allocated == 0;

  g.share_refused.clear();

  // Linux hands out memory it does not have and kills the process later: check before allocating. The
  // cell arrays that are too small are freed before the new ones are taken.
  const std::uint64_t cap = static_cast<std::uint64_t>(g.cap_nx) * static_cast<std::uint64_t>(g.cap_ny);
  const bool cells_grow = !first && cap < static_cast<std::uint64_t>(cells64);
  // Has to be worked out before work_grid_release_small, while z_b and line still show which
  // arrays exist.
  const std::uint64_t freed =
      cells_grow ? cap * (5 + 2 * sizeof(*g.screen) + (g.z_b ? 5 : 0) + (g.line ? 4 : 0)) : 0;
  if (!work_memory_admits(bytes_to_allocate(first), freed)) {
    work_grid_free();
    return 0;
  }

  if (!first) work_grid_release_small();
  const std::uint64_t cells = static_cast<std::uint64_t>(cells64);
  const std::int32_t m = grid_max_dim();
  const std::int32_t c = std::max(g.cap_nx, g.cap_ny);
  bool ok = true;
  // The null tests catch an array that is missing although the capacities look sufficient. Once ok
  // is false, the remaining steps are skipped.
  if (first || (m > 300 && c < m) || !g.polygon_points)
    ok = ok && heap_array(g.polygon_points, static_cast<std::uint64_t>(std::max(300, m)) + 3);
  if (ok && (first || c < m || !g.coord)) ok = heap_array(g.coord, static_cast<std::uint64_t>(m));
  if (ok && (first || static_cast<std::int64_t>(g.cap_nx) * g.cap_ny < cells64 || !g.z_a)) {
    ok = heap_array(g.screen, 2 * cells);
    if (g.share_mode) {
      ok = ok && shared_array(g.z_a, g.shm_z, g.share_name + "_TOP", cells);
      ok = ok && shared_array(g.attr_a, g.shm_attr, g.share_name + "_TOPC", cells);
    } else {
      ok = ok && heap_array(g.z_a, cells) && heap_array(g.attr_a, cells);
    }
    // New cell arrays always start with generation A as the current one.
    g.z = g.z_a;
    g.attr = g.attr_a;
    if (ok && g.keep_backup) ok = heap_array(g.z_b, cells) && heap_array(g.attr_b, cells);
    if (ok && g.keep_line_numbers) {
      ok = g.share_mode ? shared_array(g.line, g.shm_line, g.share_name + "_TOPN", cells)
                        : heap_array(g.line, cells);
    }
  }
  if (ok && (first || g.cap_nx < g.nx || !g.row_buffer)) {
    ok = heap_array(g.row_buffer, static_cast<std::uint64_t>(g.nx)) &&
         heap_array(g.wall_points_x, static_cast<std::uint64_t>(g.nx) + 2);
  }
  if (ok && (first || g.cap_ny < g.ny || !g.wall_points_y))
    ok = heap_array(g.wall_points_y, static_cast<std::uint64_t>(g.ny) + 2);
  if (!ok) {
    work_grid_free();
    return 0;
  }
  // Records this request even when larger arrays were kept, so growing back from 500 x 500 to 1000
  // x 1000 allocates again.
  g.cap_nx = g.nx;
  g.cap_ny = g.ny;
  // Without this the table keeps its former values, or zeros if new, so a changed pitch needs
  // fill_coords.
  if (fill_coords) {
    for (std::int32_t i = 0; i < m; ++i) g.coord[i] = i * g.pitch;
  }
  return 1;
}

// The counts, pitch and extents survive, so a caller can set a size and allocate again. The merge
// model is freed here, the basic model is not.
void work_grid_free() {
  WorkGrid& g = g_work_grid;
  release_cell_array(g.line, g.shm_line);
  free_array(g.attr_b);
  free_array(g.z_b);
  release_cell_array(g.attr_a, g.shm_attr);
  release_cell_array(g.z_a, g.shm_z);
  // The shared objects this program made go with the grid; a peer's objects stay.
  for (SharedMemory* shm : {&g.shm_z, &g.shm_attr, &g.shm_line}) shm->remove_created();
  g.z = nullptr;
  g.attr = nullptr;
  free_array(g.screen);
  free_array(g.coord);
  free_array(g.polygon_points);
  free_array(g.row_buffer);
  free_array(g.wall_points_x);
  free_array(g.wall_points_y);
  work_merge_free();
  g.cap_nx = 0;
  g.cap_ny = 0;
  g.work_state = 0;
  g.allocated = 0;
}

std::uint64_t work_grid_memory_size() {
  const WorkGrid& g = g_work_grid;
  // nx and ny outlive a free, so work_state is what tells an empty grid from a filled one.
  if (g.work_state == 0) return 0;
  const std::uint64_t cells = static_cast<std::uint64_t>(g.nx) * static_cast<std::uint64_t>(g.ny);
  const std::uint64_t m = static_cast<std::uint64_t>(grid_max_dim());
  std::uint64_t bytes = 9 * cells + 12 * static_cast<std::uint64_t>(g.nx) +
                        8 * static_cast<std::uint64_t>(g.ny) + 8 * m + 32 +
                        (8 * std::max<std::uint64_t>(300, m) + 24);
  if (g.keep_backup) bytes += 5 * cells;
  if (g.keep_line_numbers) bytes += 4 * cells;
  if (g.basic_z) bytes += 4 * cells;
  return bytes;
}

int work_basic_alloc() {
  WorkGrid& g = g_work_grid;
  const std::int64_t cells = static_cast<std::int64_t>(g.nx) * g.ny;
  if (cells <= 0) return 0;
  // Demands the exact point count. A match keeps the stored heights, while a new array starts at
  // zero.
  if (g.basic_z && g.basic_cap_cells == cells) return 1;
  // The old model goes before the check, so a refusal leaves no basic model at all.
  work_basic_free();
  if (!work_memory_admits(static_cast<std::uint64_t>(cells) * sizeof(float))) return 0;
  if (!heap_array(g.basic_z, static_cast<std::uint64_t>(cells))) return 0;
  g.basic_cap_cells = cells;
  return 1;
}

void work_basic_free() {
  free_array(g_work_grid.basic_z);
  g_work_grid.basic_cap_cells = 0;
}

int work_merge_alloc() {
  WorkGrid& g = g_work_grid;
  const std::int64_t cells = static_cast<std::int64_t>(g.nx) * g.ny;
  if (cells <= 0) return 0;
  // Unlike the basic model, a larger array is reused, and it then still holds old heights.
  if (g.merge_z && g.merge_cap_cells >= cells) return 1;
  work_merge_free();
  if (!work_memory_admits(static_cast<std::uint64_t>(cells) * sizeof(float))) return 0;
  if (!heap_array(g.merge_z, static_cast<std::uint64_t>(cells))) return 0;
  g.merge_cap_cells = cells;
  return 1;
}

void work_merge_free() {
  free_array(g_work_grid.merge_z);
  g_work_grid.merge_cap_cells = 0;
}

int work_clear_line_numbers() {
  WorkGrid& g = g_work_grid;
  if (!g.keep_line_numbers || !g.line) return 0;
  fill_cells(g.line, static_cast<std::size_t>(g.cells), 0);
  return 1;
}

bool work_grid_finite() {
  const WorkGrid& g = g_work_grid;
  if (g.z == nullptr || g.cells <= 0) return false;
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(g.work_min[k]) || !std::isfinite(g.work_max[k])) return false;
  // The far corner is calculated afresh from origin and pitch, so an overflow shows even if the
  // stored maximum is finite. Points without material pass, as kNoMaterial is a finite number.
  if (!std::isfinite(g.base_z) || !std::isfinite(g.work_min[0] + g.nx1 * g.pitch) ||
      !std::isfinite(g.work_min[1] + g.ny1 * g.pitch))
    return false;
  for (std::int64_t i = 0; i < g.cells; ++i)
    if (!std::isfinite(g.z[i])) return false;
  return true;
}

void work_clear_attributes() {
  WorkGrid& g = g_work_grid;
  // Addresses A and B directly, so it does not matter which is current. marks_state is left for
  // the caller to update.
  if (g.attr_a) fill_cells(g.attr_a, static_cast<std::size_t>(g.cells), 0);
  if (g.keep_backup && g.attr_b) fill_cells(g.attr_b, static_cast<std::size_t>(g.cells), 0);
}

void work_grid_reset() {
  // Both frees must come first, as the assignment overwrites the pointers and would leak the
  // arrays.
  work_grid_free();
  work_basic_free();
  g_work_grid = WorkGrid{};
}
