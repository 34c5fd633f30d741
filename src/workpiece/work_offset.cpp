/*
 * Moves workpiece heights by a distance, for the whole grid or around painted cells, either
 * through a neighbourhood kernel or as a plain Z shift. The kernel offsets read a frozen input and
 * write elsewhere, since results fed back in would spread beyond the distance. offset_kernel_build
 * tabulates reach and height once, and offset_point or painted_offset walks that table for each
 * point. work_offset_run hands separate row ranges to workers, while the hooks are called from the
 * calling thread, which turns Escape into the shared stop flag. work_offset_whole then refits the
 * Z range and clears the attributes.
 */
#include "workpiece/work_offset.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "common/progress.h"
#include "common/settings.h"
#include "workpiece/work_grid.h"

OffsetParams g_offset_params;
OffsetHooks g_offset_hooks;
OffsetRunState g_offset_run;

namespace {

bool escape_down() {
  return g_offset_hooks.escape_down && g_offset_hooks.escape_down();
}
void show_progress() {
  if (g_offset_hooks.progress) g_offset_hooks.progress();
}
void pump() {
  if (g_offset_hooks.pump) g_offset_hooks.pump();
}

// Every other shape value, 2 included, gets the flat kernel in the offset functions.
bool is_ball(int shape) {
  return shape == 1;
}

// Everything a worker reads while the threaded offset runs.
struct OffsetJob {
  // Workers hold this struct by reference, and it owns none of the arrays or the kernel, so all of
  // them must outlive the last worker.
  float* out = nullptr;
  const float* in = nullptr;
  int nx = 0, ny = 0;
  double d = 0.0;
  bool ball = true;
  const OffsetKernel* kernel = nullptr;
};

// The offset height of point (ix, iy) with input height g.
float offset_point(const OffsetJob& job, int ix, int iy, float g) {
  const OffsetKernel& k = *job.kernel;
  const int n = k.n;
  // Rows are clipped to the grid here and columns below, so points near an edge simply see fewer
  // neighbours.
  const int row_lo = std::max(iy - n, 0), row_hi = std::min(iy + n, job.ny - 1);
  const float d = static_cast<float>(job.d);
  if (job.ball) {
    float out = g + d;
    for (int row = row_lo; row <= row_hi; ++row) {
      const int dr = std::abs(row - iy);
      const int w = k.width[dr];
      const int c_lo = std::max(ix + k.lower[dr], 0), c_hi = std::min(ix + w, job.nx - 1);
      const float* r_row = job.in + static_cast<std::int64_t>(row) * job.nx;
      const float* caps = k.cap.data() + static_cast<std::size_t>(dr) * (n + 1);
      if (d > 0) {
        for (int c = c_lo; c <= c_hi; ++c) {
          // The cap is at most d, so a neighbour no higher than out - d cannot raise the result
          // and its lookup is skipped. With g 10 and d 5, out starts at 15; a neighbour of 12 one
          // point away at pitch 1 has cap 4.899 and lifts it to 16.899, after which only heights
          // above 11.899 matter.
          const float r = r_row[c];
          if (r > out - d) out = std::max(out, r + caps[std::abs(c - ix)]);
        }
      } else {
        for (int c = c_lo; c <= c_hi; ++c) {
          const float r = r_row[c];
          // For a shrink the caps are negative and no lower than d, so the same test works
          // mirrored and the lowest candidate wins.
          if (r < out - d) out = std::min(out, r + caps[std::abs(c - ix)]);
        }
      }
    }
    return out;
  }
  // The flat kernel has no height of its own: d sets only the radius, and its sign chooses between
  // highest and lowest neighbour.
  float out = g;
  for (int row = row_lo; row <= row_hi; ++row) {
    const int dr = std::abs(row - iy);
    const int c_lo = std::max(ix + k.lower[dr], 0), c_hi = std::min(ix + k.width[dr], job.nx - 1);
    const float* r_row = job.in + static_cast<std::int64_t>(row) * job.nx;
    if (d > 0) {
      for (int c = c_lo; c <= c_hi; ++c) out = std::max(out, r_row[c]);
    } else {
      for (int c = c_lo; c <= c_hi; ++c) out = std::min(out, r_row[c]);
    }
  }
  return out;
}

// One output row. On the calling thread every point advances the progress and pumps, and Escape skips the
// rest of the row.
void offset_row(const OffsetJob& job, int iy, bool on_caller) {
  const std::int64_t base = static_cast<std::int64_t>(iy) * job.nx;
  for (int ix = 0; ix < job.nx; ++ix) {
    const float g = job.in[base + ix];
    // A point without material is not written, so out must already hold what should stay there.
    if (g > kNoMaterial) job.out[base + ix] = offset_point(job, ix, iy, g);
    if (on_caller) {
      progress_increment();
      show_progress();
      pump();
      if (escape_down()) {
        g_offset_run.stop.store(true);
        return;  // the rest of the row keeps its output
      }
    }
  }
}

std::mutex g_done_mutex;
std::condition_variable g_done_cv;

int worker_main(const OffsetJob& job, OffsetSlice slice) {
  for (int iy = slice.first_row; iy < slice.end_row; ++iy) {
    // The flag is checked only between rows, so a worker leaves each row either fully computed or
    // untouched.
    if (g_offset_run.stop.load(std::memory_order_relaxed)) break;
    offset_row(job, iy, false);
    progress_add(static_cast<unsigned>(job.nx));
    g_offset_run.done.fetch_add(static_cast<std::uint64_t>(job.nx), std::memory_order_relaxed);
  }
  {
    // The count drops under the mutex so that the last decrement cannot fall between the waiter's
    // test and its sleep, where the notification would be lost until the timeout.
    std::lock_guard<std::mutex> lock(g_done_mutex);
    g_offset_run.running.fetch_sub(1);
  }
  g_done_cv.notify_all();
  return 1;
}

// The highest height (from the search start) and the lowest, over points with material.
void height_range(const float* z, std::int64_t cells, double* top, double* low) {
  // The start values lie outside the range of real heights, so a grid without material returns
  // them unchanged, and refit_z_range recognises that case by the top.
  double hi = -99999999.9, lo = 99999999.9;
  for (std::int64_t i = 0; i < cells; ++i) {
    if (z[i] <= kNoMaterial) continue;
    hi = std::max(hi, static_cast<double>(z[i]));
    lo = std::min(lo, static_cast<double>(z[i]));
  }
  *top = hi;
  *low = lo;
}

void clear_attributes_and_lines() {
  WorkGrid& g = g_work_grid;
  if (g.attr) std::memset(g.attr, 0, static_cast<std::size_t>(g.cells));
  if (g.line && g.keep_line_numbers)
    std::memset(g.line, 0, static_cast<std::size_t>(g.cells) * sizeof(*g.line));
}

// After a shift or offset: top Z from the heights, and for a shrink the bottom and base Z lowered.
void refit_z_range(double d, bool search_top) {
  WorkGrid& g = g_work_grid;
  double top = 0, low = 0;
  height_range(g.z, g.cells, &top, &low);
  if (top <= -99999999.9) return;  // no point with material
  if (search_top) g.work_max[2] = top;
  // The bottom only moves down: with base Z -10 and a lowest height of -12, base and bottom become
  // -12, while a lowest height of -8 leaves them alone.
  if (d < 0 && low < g.base_z) {
    g.base_z = low;
    g.work_min[2] = low;
    g.box_min[2] = std::min(g.box_min[2], low);
  }
}

// The input generation of an operation: the other generation after the caller's undo save, or a copy.
struct InputHeights {
  std::vector<float> copy_z;
  std::vector<std::uint8_t> copy_attr;
  const float* z = nullptr;
  const std::uint8_t* attr = nullptr;
  bool ok = false;
};

InputHeights input_heights(bool with_attr) {
  WorkGrid& g = g_work_grid;
  InputHeights in;
  const std::size_t cells = static_cast<std::size_t>(g.cells);
  try {
    // With an undo generation present no copy is needed, but it must hold the state before the
    // operation, which is why the caller saves first.
    if (g.keep_backup && g.other_z() != nullptr) {
      in.z = g.other_z();
      in.attr = g.other_attr();
    } else {
      in.copy_z.assign(g.z, g.z + cells);
      in.z = in.copy_z.data();
      if (with_attr && g.attr) {
        in.copy_attr.assign(g.attr, g.attr + cells);
        in.attr = in.copy_attr.data();
      }
    }
  } catch (const std::bad_alloc&) {
    return in;
  }
  in.ok = true;
  return in;
}

bool grid_ready() {
  const WorkGrid& g = g_work_grid;
  return g.z != nullptr && g.nx > 0 && g.ny > 0 && g.cells > 0 && g.pitch > 0;
}

// Works outward from each painted point, pushing its height onto the neighbours, where
// offset_point gathers from them. Paint and heights come from the input generation, so a cell
// whose attribute is cleared during the run still acts as a source.
int painted_offset(double d, int shape, bool outside) {
  WorkGrid& g = g_work_grid;
  if (!grid_ready()) return 0;
  InputHeights in = input_heights(true);
  if (!in.ok || in.attr == nullptr) return 0;
  OffsetKernel k;
  try {
    // Both limits use the longer side of the grid, so the row and column distances reached below
    // stay within the kernel tables.
    k = offset_kernel_build(d, g.pitch, std::max(g.nx, g.ny) - 1, std::max(g.nx, g.ny) - 1, !is_ball(shape));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  g.marks_state = 0;
  const int n = k.n, nx = g.nx, ny = g.ny;
  const double limit = d * d;
  const double p2 = g.pitch * g.pitch;
  const bool lines = g.line != nullptr && g.keep_line_numbers;
  for (int iy = 0; iy < ny; ++iy) {
    for (int ix = 0; ix < nx; ++ix) {
      const std::int64_t src = g.index(ix, iy);
      if ((in.attr[src] & kCellPaint) != 0 && in.z[src] > kNoMaterial) {
        const float h = in.z[src];
        const float c = static_cast<float>(h + d);
        for (int row = std::max(iy - n, 0); row <= std::min(iy + n, ny - 1); ++row) {
          const int dr = std::abs(row - iy);
          for (int col = std::max(ix - n, 0); col <= std::min(ix + n, nx - 1); ++col) {
            const int dc = std::abs(col - ix);
            // The loops cover a square; this cuts it to the disc. At pitch 1 and d 5, distances
            // (3, 4) give exactly 25 and stay, while (4, 4) gives 32 and is skipped.
            if (p2 * (static_cast<double>(dr) * dr + static_cast<double>(dc) * dc) > limit) continue;
            const std::int64_t dst = g.index(col, row);
            if (!outside && (in.attr[dst] & kCellPaint) == 0) continue;
            // Caps are stored only up to the half width of the row, so the column is checked
            // before the lookup.
            const float target = h + (dc <= k.width[dr] ? k.cap_at(dr, dc) : 0.0f);
            float& a = g.z[dst];
            // The test uses the current output, which may already hold a value from another
            // painted point. Overlapping reaches therefore end with the highest candidate when
            // growing and the lowest when shrinking, whatever the visiting order.
            const bool change = d > 0 ? (a <= c && a < target) : (a >= c && a > target);
            if (!change) continue;
            a = target;
            g.attr[dst] = 0;
            if (lines) g.line[dst] = 0;
            if (d > 0 && a > g.work_max[2]) g.work_max[2] = a;
          }
        }
      }
      if (outside) {
        progress_increment();
        show_progress();
        pump();
        if (escape_down()) break;
      }
    }
    if (!outside) {
      progress_add(static_cast<unsigned>(nx));
      show_progress();
      pump();
      if (escape_down()) return 0;
    }
  }
  return 1;
}

}  // namespace

bool offset_params_from_code(int code) {
  OffsetParams& p = g_offset_params;
  switch (code) {
    case 1:
    case 2:
    case 3:
      p.shape = 1;
      break;
    case 11:
    case 12:
      p.shape = 2;
      break;
    case 21:
    case 22:
    case 23:
      p.shape = 3;
      break;
    default:
      return false;
  }
  // The last digit selects the form: 23 gives 3, which sets painted and outside, while 12 gives 2,
  // which sets painted and leaves the boundary flag alone because the shape is 2.
  const int form = code % 10;
  p.painted_only = form >= 2 ? 1 : 0;
  if (form == 3)
    p.outside_boundary = 1;
  else if (p.shape != 2)
    p.outside_boundary = 0;
  return true;
}

OffsetKernel offset_kernel_build(double d, double pitch, int max_rows, int max_cols, bool flat) {
  OffsetKernel k;
  k.d = d;
  // Written as a negated comparison so that a NaN pitch is caught as well. The result is a usable
  // kernel of a single point.
  if (!(pitch > 0) || !std::isfinite(d)) {
    k.width.assign(1, 0);
    k.lower.assign(1, 0);
    k.cap.assign(1, flat ? 0.0f : static_cast<float>(std::isfinite(d) ? d : 0.0));
    return k;
  }
  const double reach = std::trunc(std::fabs(d) / pitch);
  const int bound = std::max(std::max(max_rows, max_cols), 0);
  // The limit is applied while the reach is still a double, because a huge offset at a fine pitch
  // might not fit an int.
  k.n = reach > bound ? bound : static_cast<int>(reach);
  const int n = k.n;
  // With d 5 and pitch 2 the squared radius is trunc(6.25) = 6 and n is 2, so rows 0, 1 and 2 get
  // half widths 2, 2 and 1.
  const double r2 = std::trunc(d * d / (pitch * pitch));
  k.width.resize(static_cast<std::size_t>(n) + 1);
  k.lower.resize(static_cast<std::size_t>(n) + 1);
  k.cap.assign((static_cast<std::size_t>(n) + 1) * (static_cast<std::size_t>(n) + 1), 0.0f);
  const double p2 = pitch * pitch, d2 = d * d;
  for (int i = 0; i <= n; ++i) {
    const double rest = r2 - static_cast<double>(i) * i;
    int w = rest > 0 ? static_cast<int>(std::min(std::trunc(std::sqrt(rest)), static_cast<double>(n))) : 0;
    // A width of -1 makes the lower bound 1, so the column loops over this row run empty.
    if (i > std::max(max_rows, 0)) w = -1;  // beyond the grid: no columns
    w = std::min(w, std::max(max_cols, 0));
    k.width[i] = w;
    k.lower[i] = -w;
    for (int j = 0; j <= w; ++j) {
      const double q = (static_cast<double>(i) * i + static_cast<double>(j) * j) * p2;
      float cap = 0.0f;
      // This is the height of a sphere of radius |d| above its centre plane, carrying the sign of
      // d: with d 5 and pitch 2, row 1 column 2 has q 20 and cap 5 * sqrt(0.2) = 2.236.
      if (!flat && q <= d2) cap = static_cast<float>(d * std::sqrt(1.0 - q / d2));
      k.cap[static_cast<std::size_t>(i) * (n + 1) + j] = cap;
    }
  }
  return k;
}

std::vector<OffsetSlice> offset_slices(int ny, int t) {
  std::vector<OffsetSlice> slices;
  ny = std::max(ny, 0);
  if (t <= 0) {
    slices.push_back({0, ny, 0});
    return slices;
  }
  for (int s = 0; s < t; ++s) {
    // Each end is computed like the next start, so the slices meet without gap or overlap: 10 rows
    // on 3 threads give 0 to 3, 3 to 6 and 6 to 10, ends exclusive. The product is taken in 64
    // bits to avoid overflow.
    const auto first = static_cast<int32_t>(static_cast<std::int64_t>(s) * ny / t);
    const auto end = static_cast<int32_t>(static_cast<std::int64_t>(s + 1) * ny / t);
    slices.push_back({first, end, 1});
  }
  return slices;
}

int work_offset_run(float* out, const float* in, int nx, int ny, double pitch, double d, int shape,
                    int threads) {
  if (out == nullptr || in == nullptr || nx <= 0 || ny <= 0) return 0;
  OffsetKernel kernel;
  try {
    kernel = offset_kernel_build(d, pitch, ny - 1, nx - 1, !is_ball(shape));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  OffsetJob job;
  job.out = out;
  job.in = in;
  job.nx = nx;
  job.ny = ny;
  job.d = d;
  job.ball = is_ball(shape);
  job.kernel = &kernel;
  // Cleared on each run, so an Escape from an earlier one does not end this one at once.
  g_offset_run.stop.store(false);
  g_offset_run.done.store(0);

  // Limiting the count to ny gives every worker at least one row.
  const int t = std::clamp(threads, 0, std::min(kSettingsMaxThreads, ny));
  if (t == 0) {
    for (int iy = 0; iy < ny; ++iy) offset_row(job, iy, true);
    return g_offset_run.stop.load() ? 0 : 1;
  }

  const std::vector<OffsetSlice> slices = offset_slices(ny, t);
  std::vector<std::thread> workers;
  workers.reserve(slices.size());
  g_offset_run.running.store(0);
  for (const OffsetSlice& s : slices) {
    // Counted before the thread starts, because a short slice may finish and count down at once.
    // If no thread can be created, the direct call below counts down in the same way, so the total
    // still reaches zero.
    g_offset_run.running.fetch_add(1);
    try {
      workers.emplace_back(worker_main, std::cref(job), s);
    } catch (const std::system_error&) {
      worker_main(job, s);  // no thread to be had: the slice runs here
    }
  }
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(g_done_mutex);
      // The wait ends every 100 ms so that this thread can refresh the display, pump messages and
      // ask for Escape while the workers compute.
      if (g_done_cv.wait_for(lock, std::chrono::milliseconds(100),
                             [] { return g_offset_run.running.load() <= 0; }))
        break;
    }
    show_progress();
    pump();
    if (escape_down()) g_offset_run.stop.store(true);
  }
  // A count of zero only shows that the rows are finished; the threads may still be returning.
  // They must be joined before job and kernel go out of scope, and destroying a joinable
  // std::thread terminates the program.
  for (std::thread& w : workers) w.join();
  show_progress();
  return g_offset_run.stop.load() ? 0 : 1;
}

int work_offset_whole(double d, int shape) {
  WorkGrid& g = g_work_grid;
  if (!grid_ready()) return 0;
  InputHeights in = input_heights(false);
  if (!in.ok) return 0;
  const int result = work_offset_run(g.z, in.z, g.nx, g.ny, g.pitch, d, shape, g_settings.offset_threads);
  g.marks_state = 0;
  // This also runs after an early stop, since rows finished by then have already changed.
  refit_z_range(d, true);
  clear_attributes_and_lines();
  return result;
}

int work_offset_grid_copy(float* heights, double d, int shape) {
  WorkGrid& g = g_work_grid;
  if (heights == nullptr || g.nx <= 0 || g.ny <= 0) return 0;
  std::vector<float> copy;
  try {
    // Neighbours must be read at their original heights, so the array cannot serve as both input
    // and output.
    copy.assign(heights, heights + static_cast<std::size_t>(g.cells));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return work_offset_run(heights, copy.data(), g.nx, g.ny, g.pitch, d, shape, g_settings.offset_threads);
}

int work_offset_painted(double d, int shape) {
  return painted_offset(d, shape, false);
}

int work_offset_painted_alt(double d, int shape) {
  return painted_offset(d, shape, true);
}

void work_shift_z(double d) {
  WorkGrid& g = g_work_grid;
  if (!grid_ready()) return;
  // Each point depends only on itself, so without an undo generation the shift can work in place.
  const float* src = g.keep_backup && g.other_z() ? g.other_z() : g.z;
  const float shift = static_cast<float>(d);
  g.marks_state = 0;
  double top = g.work_max[2];
  for (std::int64_t i = 0; i < g.cells; ++i) {
    if (src[i] <= kNoMaterial) {
      g.z[i] = src[i];  // no material stays no material
      continue;
    }
    g.z[i] = src[i] + shift;
    top = std::max(top, static_cast<double>(g.z[i]));
  }
  g.work_max[2] = top;
  clear_attributes_and_lines();
  // The loop starts from the old top and can only raise it, so a downward shift needs a fresh
  // search: with top 10 and d -2 the loop leaves 10 and the refit sets 8.
  if (d < 0) refit_z_range(d, true);
}

void work_shift_z_painted(double d) {
  WorkGrid& g = g_work_grid;
  if (!grid_ready() || g.attr == nullptr) return;
  const float* src = g.keep_backup && g.other_z() ? g.other_z() : g.z;
  const float shift = static_cast<float>(d);
  const bool lines = g.line != nullptr && g.keep_line_numbers;
  g.marks_state = 0;
  double top = g.work_max[2];
  for (std::int64_t i = 0; i < g.cells; ++i) {
    // Paint is read from the live attributes, which is fine although they are cleared below,
    // because each cell is visited once and no neighbour is consulted.
    if ((g.attr[i] & kCellPaint) == 0 || src[i] <= kNoMaterial) continue;
    g.z[i] = src[i] + shift;
    g.attr[i] = 0;
    if (lines) g.line[i] = 0;
    top = std::max(top, static_cast<double>(g.z[i]));
  }
  g.work_max[2] = top;
  if (d < 0) refit_z_range(d, true);
}

void work_offset_reset() {
  g_offset_params = OffsetParams{};
  g_offset_run.stop.store(false);
  g_offset_run.running.store(0);
  g_offset_run.done.store(0);
}
