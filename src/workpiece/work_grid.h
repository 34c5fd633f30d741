#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/shared_memory.h"

// The workpiece z-map: one 32-bit height per point of a regular XY grid, one attribute byte per point and,
// when kept, the NC line that last cut the point. Point (ix, iy) lies at X0 + ix * pitch, Y0 + iy * pitch and
// has index ix + iy * nx in every per-point array (rows of constant Y one after the other).

// One attribute byte per grid point (the arrays hold plain uint8_t values built from these bits).
enum CellAttr : std::uint8_t {
  kCellPaint = 0x01,         // paint mark
  kCellPenMask = 0x0E,       // pen number 0-7 of the cutting tool; pen p is stored as 2 * p
  kCellSideLeft = 0x10,      // cut left of the feed direction
  kCellSideRight = 0x20,     // cut right of the feed direction
  kCellSideVertical = 0x30,  // vertical plunge
  kCellSideMask = 0x30,
  kCellPenHigh = 0x40,     // high bit of the pen field in pen comparisons; nothing sets it
  kCellKeepOnCut = 0xB0,   // bits a cut keeps: side bits, bit 7 (the pen code replaces the rest)
  kCellKeepOnMark = 0xB1,  // bits a marking keeps
};

// A height at or below this means no material (or, in the basic model, no model value).
inline constexpr float kNoMaterial = -100000.0f;

// A screen point of the display's outlines and polygons.
struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The one workpiece grid (g_work_grid). The sizes and geometry are set by the caller before
// work_grid_alloc; the arrays are owned here. Heights and attributes always change together: z and attr
// point into the same generation (both A or both B).
struct WorkGrid {
  // Grid points along X and Y (each at least 2), nx - 1, ny - 1 and nx * ny.
  std::int32_t nx = 0, ny = 0, nx1 = 0, ny1 = 0;
  std::int32_t cells = 0;
  double pitch = 1.0;   // distance of neighbouring points in mm
  double pitch2 = 1.0;  // pitch squared, the area of one cell in mm^2
  // X0, Y0 of point (0, 0) and the bottom Z; X0 + (nx - 1) * pitch, Y0 + (ny - 1) * pitch and the top Z.
  double work_min[3] = {0.0, 0.0, 0.0};
  double work_max[3] = {100.0, 100.0, 30.0};
  // The box to be gridded (loaded data or the defined size).
  double box_min[3] = {0.0, 0.0, 0.0};
  double box_max[3] = {100.0, 100.0, 30.0};
  double base_z = 0.0;  // Z down to which side walls are drawn (stored in the DMF trailer)

  // Data level: undo buffers B kept, line numbers kept (DATA_LEVEL 1: both, 2: undo, 3: lines, 4: none).
  bool keep_backup = true;
  bool keep_line_numbers = true;
  // Share mode: heights A, attributes A and line numbers live in named shared memory
  // share_name + "_TOP", "_TOPC", "_TOPN".
  bool share_mode = false;
  std::string share_name = "RORERIRIZ";

  float* z_a = nullptr;            // heights A
  float* z_b = nullptr;            // heights B (only with undo)
  float* z = nullptr;              // current heights, A or B
  std::uint8_t* attr_a = nullptr;  // CellAttr bytes A
  std::uint8_t* attr_b = nullptr;  // CellAttr bytes B (only with undo)
  std::uint8_t* attr = nullptr;    // current attributes, the twin of z
  std::int32_t* line = nullptr;  // signed NC line that last cut each point, 0 never (only with line numbers)
  float* basic_z = nullptr;      // basic model heights (own capacity basic_cap_cells)
  std::int64_t basic_cap_cells = 0;
  float* merge_z = nullptr;  // merge model heights while a merge is applied
  std::int64_t merge_cap_cells = 0;
  double* coord = nullptr;  // coord[i] = i * pitch, max(nx, ny) entries
  // Screen x of every point, then screen y (screen + cells); 32 bits, so that a point far off screen at a
  // high zoom keeps its true position instead of wrapping around.
  std::int32_t* screen = nullptr;
  std::uint32_t* row_buffer = nullptr;    // one row of raw 4-byte file values, nx entries
  ScreenPoint* wall_points_x = nullptr;   // side-wall outline along X, nx + 2 points
  ScreenPoint* wall_points_y = nullptr;   // side-wall outline along Y, ny + 2 points
  ScreenPoint* polygon_points = nullptr;  // polygon scratch, max(300, nx, ny) + 3 points

  std::int32_t cap_nx = 0, cap_ny = 0;  // nx and ny of the last allocation
  std::int32_t allocated = 0;           // the arrays exist (set by the caller after a successful allocation)
  std::int32_t work_state = 0;          // 0 no workpiece, 1 uniform height, 2 varied
  std::int32_t marks_state = 0;         // 0 nothing marked, 1 all marked alike, 2 marks differ

  // Bytes one request may take (the grid beyond what it holds, a model, a file's data); 0: a share of the
  // memory the system can still give (work_memory_admits).
  std::uint64_t memory_budget = 0;

  // Shared mappings of share mode (heights A, attributes A, line numbers).
  SharedMemory shm_z, shm_attr, shm_line;
  // System name of the shared object the last allocation refused (another user's, a symbolic link, not a
  // memory object); empty when it failed for want of memory or did not fail.
  std::string share_refused;

  // True when z is buffer B.
  bool current_is_b() const { return z != nullptr && z == z_b; }
  // The height generation that is not current (null without undo).
  float* other_z() const { return current_is_b() ? z_a : z_b; }
  std::uint8_t* other_attr() const { return current_is_b() ? attr_a : attr_b; }
  // Screen y block of the projected points.
  std::int32_t* screen_y() const { return screen ? screen + cells : nullptr; }
  std::int64_t index(std::int32_t ix, std::int32_t iy) const {
    return static_cast<std::int64_t>(ix) + static_cast<std::int64_t>(iy) * nx;
  }
};

extern WorkGrid g_work_grid;

// Sets keep_backup and keep_line_numbers from a DATA_LEVEL value 1 to 4 (others count as 1).
void work_grid_set_data_level(int level);

// Sets nx, ny and the derived counts and the pitch and geometry of the grid for a box, before
// work_grid_alloc: nx - 1, ny - 1, nx * ny, pitch^2, max X and max Y from work_min. Returns false (nothing
// changed) when nx or ny is below 2 or the point count does not fit a 32-bit count.
bool work_grid_set_size(std::int32_t nx, std::int32_t ny, double pitch);

// Allocates every array the current nx, ny and data level need and that is not yet large enough (arrays
// only grow). With fill_coords the coordinate table is filled from the pitch. Checks the sizes in 64 bits
// and the new bytes against the memory budget before allocating. 1 on success; 0 on failure, after freeing
// every grid array.
int work_grid_alloc(int fill_coords);

// Frees or unmaps every grid array (the basic model aside); work_state and allocated become 0.
void work_grid_free();

// Before a reallocation, frees the arrays whose capacity is below the new size.
void work_grid_release_small();

// Estimated bytes held by the grid arrays; 0 while work_state is 0.
std::uint64_t work_grid_memory_size();

// Makes basic_z hold nx * ny heights; 1 on success (also when exactly that many exist), 0 without memory.
int work_basic_alloc();
void work_basic_free();

// Makes merge_z hold nx * ny heights; 1 on success, 0 without memory.
int work_merge_alloc();
void work_merge_free();

// When line numbers are kept, sets every point's line number to 0 and returns 1; otherwise returns 0.
int work_clear_line_numbers();

// Sets every byte of attributes A, and of attributes B when undo is kept, to 0.
void work_clear_attributes();

// Whether the workpiece can be written as it stands: every height a finite float, and the origin, the far
// corner and the base Z finite numbers (an edit far beyond any machine can overflow them). False without
// heights.
bool work_grid_finite();

// Frees everything (basic and merge models too) and restores the start values; for tests and exit.
void work_grid_reset();

// The bytes of memory the system can still give (MemAvailable), 0 when unknown.
std::uint64_t work_available_memory();

// The one memory check of everything sized from outside (counts and sizes read from files): true when bytes
// may be taken, more_available counting memory the caller frees first. The limit is memory_budget when set,
// otherwise half of what the system can still give, so that the machine stays usable; unknown memory admits.
// A refusal is kept in g_memory_refusal for the message.
bool work_memory_admits(std::uint64_t bytes, std::uint64_t more_available = 0);
// The limit work_memory_admits applies; 0 when the memory is unknown.
std::uint64_t work_memory_limit(std::uint64_t more_available = 0);

// The figures of the last refusal of work_memory_admits, in bytes.
struct MemoryRefusal {
  std::uint64_t needed = 0;
  std::uint64_t allowed = 0;
};
extern MemoryRefusal g_memory_refusal;

// Sizes v to count value-initialised elements once work_memory_admits agrees; false when refused or the
// allocation fails (v is then empty).
template <typename T>
bool work_checked_resize(std::vector<T>& v, std::uint64_t count) {
  v.clear();
  if (count > v.max_size() || !work_memory_admits(count * sizeof(T))) return false;
  try {
    v.resize(static_cast<std::size_t>(count));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}
