#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// Growing or shrinking the workpiece surface by a distance, and the pure Z shift. A grown point takes the
// highest of its neighbours' heights plus a kernel (a ball, or a flat disc); a shrunk point the lowest. The
// whole-grid offset runs on several threads, each writing its own rows of the result from a read-only
// input; two single-threaded variants offset only around painted cells.

// The offset parameters (offset dialog, command line, batch driver).
struct OffsetParams {
  double value_mm = 5.0;     // "OFFSET VALUE"; negative shrinks
  int shape = 1;             // 1 ball ("Normal"), 2 Z shift ("Z-Axis"), other values flat ("Horizon")
  int painted_only = 0;      // "Only Paint Part"
  int outside_boundary = 0;  // "Obscure on Boundary"
};
extern OffsetParams g_offset_params;

// Sets g_offset_params from a command code: 1 normal, 2 normal painted, 3 normal painted and outside the
// boundary, 11 Z, 12 Z painted, 21 horizontal, 22 horizontal painted, 23 horizontal painted and outside.
// Codes 1, 2, 21 and 22 clear the boundary flag, 11 and 12 leave it. False (nothing changed) for other codes.
bool offset_params_from_code(int code);

// The kernel of one offset of distance d at pitch p, n = trunc(|d| / p). Row i is a row distance, column j
// a column distance. Rows and columns beyond the grid's extent are left out (they never reach a point).
struct OffsetKernel {
  int n = 0;                   // kernel radius in points (bounded by the grid)
  double d = 0.0;              // the offset
  std::vector<int32_t> width;  // half width of row i, i = 0..n
  std::vector<int32_t> lower;  // -width[i], the lower column bound
  std::vector<float> cap;      // cap[i * (n + 1) + j] for j <= width[i]
  float cap_at(int i, int j) const { return cap[static_cast<std::size_t>(i) * (n + 1) + j]; }
};

// Builds the kernel; max_rows and max_cols bound n and the half widths (the grid's ny - 1 and nx - 1).
// flat: every cap inside the disc is 0.
OffsetKernel offset_kernel_build(double d, double pitch, int max_rows, int max_cols, bool flat = false);

// One slice of rows of the threaded offset.
struct OffsetSlice {
  int32_t first_row = 0;
  int32_t end_row = 0;  // exclusive
  int32_t worker = 0;   // 1 runs on its own thread, 0 on the calling thread
};

// The slices for t threads over ny rows: slice s covers rows s * ny / t to (s + 1) * ny / t - 1. t = 0 gives
// one slice of all rows on the calling thread.
std::vector<OffsetSlice> offset_slices(int ny, int t);

// What the offset needs from the layers above; installed by the offset command and kept by work_offset_reset.
// Null entries are skipped.
struct OffsetHooks {
  bool (*escape_down)() = nullptr;  // Escape is held (never asked in runs that show nothing)
  void (*progress)() = nullptr;     // update the progress display (the counter is g_progress)
  void (*pump)() = nullptr;         // the message pump
};
extern OffsetHooks g_offset_hooks;

// Shared state of a running threaded offset.
struct OffsetRunState {
  std::atomic<bool> stop{false};       // raised by the calling thread on Escape
  std::atomic<int> running{0};         // workers not yet returned
  std::atomic<std::uint64_t> done{0};  // points computed
};
extern OffsetRunState g_offset_run;

// Offsets the nx * ny heights in into out (distinct arrays) by d with ball (shape 1) or flat kernel, on
// threads slices ("threadno" = threads; 0 on the calling thread). A point at or below the no-material height
// keeps what out holds; rows not computed after a stop keep their previous output. 1 done, 0 stopped early
// or no memory for the kernel.
int work_offset_run(float* out, const float* in, int nx, int ny, double pitch, double d, int shape,
                    int threads);

// Offsets the current workpiece by d after the caller's undo save (the input is the other generation, or a
// private copy without undo buffers), on g_settings.offset_threads slices. Afterwards the marks state is 0,
// the top Z the highest height, for a negative d the bottom and base Z lowered to the lowest height below
// the base Z, and every attribute and line number is 0. 1 done, 0 stopped early or no memory.
int work_offset_whole(double d, int shape);

// Offsets a given array of the grid's size in place through a temporary copy (the basic model).
int work_offset_grid_copy(float* heights, double d, int shape);

// The painted-cells offsets, single-threaded, after the caller's undo save: only painted input points
// offset their neighbours; the first variant changes only painted points, the second (outside_boundary)
// every point within the radius. 1 done, 0 stopped by Escape or no memory.
int work_offset_painted(double d, int shape);
int work_offset_painted_alt(double d, int shape);

// The Z shift of every point (after the caller's undo save) or of the painted points, by d.
void work_shift_z(double d);
void work_shift_z_painted(double d);

// Restores the start values of the parameters and hooks (tests).
void work_offset_reset();
