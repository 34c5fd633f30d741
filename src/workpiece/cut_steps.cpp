#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "workpiece/cut_band.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"

// The steps of one motion cut at once: the rows that the steps reach are split into fixed bands, and each
// band is cut by one thread for all steps, in step order, so that every cell sees its steps in the order
// one thread would give them. Every band keeps its results per step; they are merged per step when the run
// takes them. The rectangle the steps reach is copied first, so that a run that ends after a step the
// batch has cut past can be put back exactly.

using cut_detail::BandState;
using cut_detail::BandTally;
using cut_detail::StepCtx;

namespace {

// Bounds of one batch: steps, cells of the rectangle (its copy) and row sums.
constexpr int kMaxSteps = 2048;
constexpr std::int64_t kMaxCells = std::int64_t{1} << 20;
constexpr std::size_t kMaxRowSums = std::size_t{1} << 20;
// Tallies of a batch (steps x bands): a batch of many steps has fewer bands.
constexpr int kMaxTallies = 1 << 15;
// Bands per thread: several, so that a thread that starts late or is held up by the system leaves little
// work for the others to wait for.
constexpr int kBandsPerThread = 4;

struct StepPlan {
  int active = 0;  // the step reaches the grid
  int y0 = 0, y1 = -1;
  std::size_t sums = 0;  // the step's first row sum
  CutStepDelta delta;
  double point[3] = {0, 0, 0};
};

struct Batch {
  GridView grid;
  int count = 0;
  int bands = 1;
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // the rectangle the steps reach (and paint), with its copy
  ReqLengths req_start;
  std::vector<StepPlan> plan;
  std::vector<StepCtx> ctx;
  std::vector<BandTally> tally;   // count x bands
  std::vector<BandTally> merged;  // per step: the bands' tallies combined in band order
  std::vector<double> step_volume, step_rvolume;
  int merge_parts = 1;
  std::vector<double> volume, rvolume;
  std::vector<int> band_first, band_last;
  std::vector<double> row_weight;  // per row of the rectangle: the work the steps give it
  std::vector<BandState> state;    // one per band
  std::atomic<int> outside{0};     // a paint bit fell into another band's rows
  std::vector<float> copy_z;
  std::vector<std::uint8_t> copy_attr;
  std::vector<std::int32_t> copy_line, copy_sx, copy_sy;
  bool copy_screen = false;
};

Batch& batch() {
  static Batch b;
  return b;
}

std::int64_t rect_cells(int x0, int x1, int y0, int y1) {
  return static_cast<std::int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
}

// Copies rows first .. last of the rectangle into the batch's copy (to_grid: back into the grid).
void copy_rows(Batch& b, int first, int last, bool to_grid) {
  const GridView& g = b.grid;
  const int w = b.x1 - b.x0 + 1;
  for (int iy = first; iy <= last; ++iy) {
    const std::int64_t at = static_cast<std::int64_t>(iy) * g.nx + b.x0;
    const std::size_t k = static_cast<std::size_t>(iy - b.y0) * static_cast<std::size_t>(w);
    auto move = [&](auto* grid_row, auto& saved) {
      using T = std::remove_reference_t<decltype(*grid_row)>;
      if (to_grid) {
        std::memcpy(grid_row + at, saved.data() + k, sizeof(T) * static_cast<std::size_t>(w));
      } else {
        std::memcpy(saved.data() + k, grid_row + at, sizeof(T) * static_cast<std::size_t>(w));
      }
    };
    move(g.heights, b.copy_z);
    move(g.attrs, b.copy_attr);
    if (g.lines) move(g.lines, b.copy_line);
    if (b.copy_screen) {
      move(g.screen_x, b.copy_sx);
      move(g.screen_y, b.copy_sy);
    }
  }
}

// Cuts band j's rows of steps first .. last in step order, keeping each step's tally.
void cut_band_steps(Batch& b, int j, int first, int last) {
  BandState& bs = b.state[static_cast<std::size_t>(j)];
  // The band's rows of the rectangle (the outer bands also hold the rows beside the steps' rows, which
  // only paint bits reach).
  const int lo = b.band_first[static_cast<std::size_t>(j)];
  const int hi = b.band_last[static_cast<std::size_t>(j)];
  for (int k = first; k <= last; ++k) {
    BandTally& out = b.tally[static_cast<std::size_t>(k) * static_cast<std::size_t>(b.bands) +
                             static_cast<std::size_t>(j)];
    const StepPlan& p = b.plan[static_cast<std::size_t>(k)];
    const int r0 = std::max(p.y0, lo), r1 = std::min(p.y1, hi);
    if (!p.active || r0 > r1) {
      out = cut_detail::empty_tally();
      continue;
    }
    // The step's row sums of the band's rows start from zero here, on the thread that adds to them.
    const StepCtx& c = b.ctx[static_cast<std::size_t>(k)];
    if (c.volume_on) {
      std::fill(c.row_volume + r0, c.row_volume + r1 + 1, 0.0);
      std::fill(c.row_rvolume + r0, c.row_rvolume + r1 + 1, 0.0);
    }
    bs.begin(b.req_start, b.grid.nx);
    bs.band.first_row = r0;
    bs.band.last_row = r1;
    bs.own_first = lo;
    bs.own_last = hi;
    cut_detail::cut_rows_owned(bs, c, false);
    out = bs;
    if (bs.painted_outside()) {
      b.outside.store(1, std::memory_order_relaxed);
      bs.clear_paint_masks();
    }
  }
}

// Combines the bands' tallies and row sums of a share of the steps.
void merge_part(int part, void* user) {
  Batch& b = *static_cast<Batch*>(user);
  const int first = static_cast<int>(static_cast<std::int64_t>(b.count) * part / b.merge_parts);
  const int end = static_cast<int>(static_cast<std::int64_t>(b.count) * (part + 1) / b.merge_parts);
  for (int k = first; k < end; ++k) {
    const StepPlan& p = b.plan[static_cast<std::size_t>(k)];
    BandTally& acc = b.merged[static_cast<std::size_t>(k)];
    acc = cut_detail::empty_tally();
    double v = 0.0, rv = 0.0;
    if (p.active && p.y0 <= p.y1) {
      for (int j = 0; j < b.bands; ++j) {
        const BandTally& t = b.tally[static_cast<std::size_t>(k) * static_cast<std::size_t>(b.bands) +
                                     static_cast<std::size_t>(j)];
        if (t.active) cut_detail::combine_tally(acc, t);
      }
      const std::size_t rows =
          b.ctx[static_cast<std::size_t>(k)].volume_on ? static_cast<std::size_t>(p.y1 - p.y0 + 1) : 0;
      for (std::size_t i = p.sums; i < p.sums + rows; ++i) {
        v += b.volume[i];
        rv += b.rvolume[i];
      }
    }
    b.step_volume[static_cast<std::size_t>(k)] = v;
    b.step_rvolume[static_cast<std::size_t>(k)] = rv;
  }
}

void band_part(int part, void* user) {
  Batch& b = *static_cast<Batch*>(user);
  const int j = part;
  copy_rows(b, b.band_first[static_cast<std::size_t>(j)], b.band_last[static_cast<std::size_t>(j)], false);
  cut_band_steps(b, j, 0, b.count - 1);
}

// Splits the rectangle's rows into n bands.
void split_bands(Batch& b, int n) {
  b.bands = n;
  b.band_first.resize(static_cast<std::size_t>(n));
  b.band_last.resize(static_cast<std::size_t>(n));
  int first = b.y0;
  for (int i = 0; i < n; ++i) {
    b.band_first[static_cast<std::size_t>(i)] = first;
    const int last = b.y0 + static_cast<int>((static_cast<std::int64_t>(b.y1 - b.y0) * (i + 1)) / n);
    b.band_last[static_cast<std::size_t>(i)] = last;
    first = last + 1;
  }
  if (b.state.size() < static_cast<std::size_t>(n)) b.state.resize(static_cast<std::size_t>(n));
}

// Splits the rectangle's rows into n bands of about equal work: a step examines about as many cells of a
// row as the tool's outline is wide there, so that the middle rows of the steps weigh most. Every band
// holds at least one row.
void split_weighted(Batch& b, int n) {
  const int rows = b.y1 - b.y0 + 1;
  n = std::max(1, std::min(n, rows));
  std::vector<double>& w = b.row_weight;
  w.assign(static_cast<std::size_t>(rows), 0.0);
  for (int k = 0; k < b.count; ++k) {
    const StepPlan& p = b.plan[static_cast<std::size_t>(k)];
    if (!p.active || p.y0 > p.y1) continue;
    const double half = 0.5 * (p.y1 - p.y0 + 1), mid = 0.5 * (p.y0 + p.y1);
    double* row = w.data() + (p.y0 - b.y0);
    for (int i = 0; i <= p.y1 - p.y0; ++i) {
      const double d = p.y0 + i - mid;
      row[i] += 1.0 + std::sqrt(std::max(half * half - d * d, 0.0));
    }
  }
  double total = 0.0;
  for (double v : w) total += v;
  b.bands = n;
  b.band_first.resize(static_cast<std::size_t>(n));
  b.band_last.resize(static_cast<std::size_t>(n));
  int at = 0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    b.band_first[static_cast<std::size_t>(i)] = b.y0 + at;
    const double goal = total * (i + 1) / n;
    // At least one row, and a row left for every later band.
    const int last_allowed = rows - (n - i);
    sum += w[static_cast<std::size_t>(at)];
    while (at < last_allowed && (i == n - 1 || sum + 0.5 * w[static_cast<std::size_t>(at + 1)] < goal)) {
      ++at;
      sum += w[static_cast<std::size_t>(at)];
    }
    b.band_last[static_cast<std::size_t>(i)] = b.y0 + at;
    ++at;
  }
  if (b.state.size() < static_cast<std::size_t>(n)) b.state.resize(static_cast<std::size_t>(n));
}

// Cuts steps 0 .. last again on the calling thread as one band, from the grid as the copy holds it.
void recut_single(Batch& b, int last) {
  copy_rows(b, b.y0, b.y1, true);
  split_bands(b, 1);
  cut_band_steps(b, 0, 0, last);
}

}  // namespace

bool cut_motion_steps_apply(const GridView& grid, const CutMotion& m) {
  if (cut_threads_running() == 0 || m.run_fast) return false;
  if (!grid.heights || !grid.attrs || grid.nx < 2 || grid.ny < 2 || !(grid.pitch > 0.0)) return false;
  const ToolRecord& tool = g_current_tool.tool;
  if (!tool.defined || tool.type == kToolScriber || tool.type == kToolRadius) return false;
  return g_cut_settings.arbor_check != kArborOutput;
}

int cut_motion_steps(const GridView& grid, const CutMotion& m, const CutStepPoints* steps, int count) {
  Batch& b = batch();
  b.count = 0;
  if (count <= 0 || !cut_motion_steps_apply(grid, m)) return 0;
  count = std::min(count, kMaxSteps);

  b.grid = grid;
  b.req_start = g_req_lengths;
  if (b.plan.size() < static_cast<std::size_t>(count)) {
    b.plan.resize(static_cast<std::size_t>(count));
    b.ctx.resize(static_cast<std::size_t>(count));
  }
  CutMotion mk = m;
  CutParams base;
  base.grid = grid;
  base.run_mode = steps[0].delta.run_mode;
  StepCtx base_ctx;
  cut_detail::fill_step_ctx(base_ctx, mk, base);
  int x0 = grid.nx, x1 = -1, y0 = grid.ny, y1 = -1;
  std::size_t sums = 0;
  int n = 0;
  for (; n < count; ++n) {
    const CutStepPoints& s = steps[n];
    std::copy(s.prev, s.prev + 3, mk.prev_point);
    std::copy(s.point, s.point + 3, mk.control_point);
    StepPlan& p = b.plan[static_cast<std::size_t>(n)];
    CutParams q = base;
    p.delta = s.delta;
    std::copy(s.point, s.point + 3, p.point);
    p.active =
        cut_detail::step_params(grid, mk, s.delta, cut_detail::step_axis_dir(mk, s.delta), q, p.y0, p.y1);
    if (p.active && p.y0 <= p.y1) {
      int lo = q.x0, hi = q.x1;
      if (q.right_on) lo = std::min(lo, q.right_start);
      if (q.left_on) hi = std::max(hi, q.left_start);
      const int nx0 = std::min(x0, std::max(lo - 1, 0)), nx1 = std::max(x1, std::min(hi + 1, grid.nx - 1));
      const int ny0 = std::min(y0, std::max(p.y0 - 1, 0)),
                ny1 = std::max(y1, std::min(p.y1 + 1, grid.ny - 1));
      const std::size_t rows = static_cast<std::size_t>(p.y1 - p.y0 + 1);
      if (n > 0 && (rect_cells(nx0, nx1, ny0, ny1) > kMaxCells || sums + rows > kMaxRowSums)) break;
      x0 = nx0, x1 = nx1, y0 = ny0, y1 = ny1;
      p.sums = sums;
      sums += rows;
    }
    StepCtx& c = b.ctx[static_cast<std::size_t>(n)];
    c = base_ctx;
    static_cast<CutParams&>(c) = q;
    c.move_x = s.point[0] - s.prev[0];
    c.move_y = s.point[1] - s.prev[1];
    c.move_zero = c.move_x == 0.0 && c.move_y == 0.0;
  }
  b.count = n;
  // Zeroed by the bands, row by row, before they add to them.
  if (b.volume.size() < sums) {
    b.volume.resize(sums);
    b.rvolume.resize(sums);
  }
  for (int k = 0; k < n; ++k) {
    StepPlan& p = b.plan[static_cast<std::size_t>(k)];
    StepCtx& c = b.ctx[static_cast<std::size_t>(k)];
    if (!p.active || p.y0 > p.y1) continue;
    // Indexed by row, as the band cutter writes its row sums.
    c.row_volume = b.volume.data() + p.sums - p.y0;
    c.row_rvolume = b.rvolume.data() + p.sums - p.y0;
  }
  if (x1 < 0) {
    // No step reaches the grid: nothing to cut, nothing to copy.
    b.x0 = 0, b.x1 = -1, b.y0 = 0, b.y1 = -1;
    b.bands = 0;
    return n;
  }
  b.x0 = x0, b.x1 = x1, b.y0 = y0, b.y1 = y1;
  const std::size_t cells = static_cast<std::size_t>(rect_cells(x0, x1, y0, y1));
  b.copy_screen = base_ctx.screen_x != nullptr;
  if (b.copy_z.size() < cells) {
    b.copy_z.resize(cells);
    b.copy_attr.resize(cells);
  }
  if (grid.lines && b.copy_line.size() < cells) b.copy_line.resize(cells);
  if (b.copy_screen && b.copy_sx.size() < cells) {
    b.copy_sx.resize(cells);
    b.copy_sy.resize(cells);
  }
  const int threads = cut_threads_running() + 1;
  const int bands = std::min({threads * kBandsPerThread, (y1 - y0 + 1) / 2, kMaxTallies / n});
  split_weighted(b, std::max(1, bands));
  const std::size_t tallies = static_cast<std::size_t>(n) * static_cast<std::size_t>(b.bands);
  if (b.tally.size() < tallies) b.tally.resize(tallies);
  b.outside.store(0, std::memory_order_relaxed);
  cut_detail::run_parts(band_part, &b, b.bands);
  if (b.outside.load(std::memory_order_relaxed)) {
    // A paint bit crossed into another band: that band may have cut the row before the bit was set. Cut
    // the steps again in one band from the copy.
    recut_single(b, n - 1);
  }
  if (b.merged.size() < static_cast<std::size_t>(n)) {
    b.merged.resize(static_cast<std::size_t>(n));
    b.step_volume.resize(static_cast<std::size_t>(n));
    b.step_rvolume.resize(static_cast<std::size_t>(n));
  }
  b.merge_parts = std::max(1, std::min(threads, n / 64));
  cut_detail::run_parts(merge_part, &b, b.merge_parts);
  return n;
}

void cut_motion_take(int k) {
  Batch& b = batch();
  if (k < 0 || k >= b.count) return;
  const StepPlan& p = b.plan[static_cast<std::size_t>(k)];
  cut_detail::begin_step_results(p.delta.run_mode, p.delta.step_index);
  if (!p.active) return;
  if (b.bands > 0 && b.merged[static_cast<std::size_t>(k)].active) {
    const BandTally* list[1] = {&b.merged[static_cast<std::size_t>(k)]};
    cut_detail::merge_tallies(p.point, list, 1);
    g_cut_result.volume += b.step_volume[static_cast<std::size_t>(k)];
    g_cut_result.radius_volume += b.step_rvolume[static_cast<std::size_t>(k)];
  }
  if (g_cut_result.cut) g_work_grid.work_state = 2;
}

void cut_motion_rewind(int k) {
  Batch& b = batch();
  if (k + 1 >= b.count || b.bands == 0) return;
  if (k < 0) {
    copy_rows(b, b.y0, b.y1, true);
  } else {
    recut_single(b, k);
  }
  b.count = k + 1;
}
