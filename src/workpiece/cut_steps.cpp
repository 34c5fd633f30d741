#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "workpiece/cut_band.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"

// The steps of one motion cut at once: the rows that the steps reach are split into fixed bands, and each
// band is cut by one thread for all steps, in step order, so that every cell sees its steps in the order
// one thread would give them. Every band keeps a small record of its results per step; the records are
// merged per step, in band order, once the bands are done. The rectangle the steps reach is copied first,
// so that a run that ends after a step the batch has cut past can be put back exactly.
//
// Where the caller reads nothing of the grid until the motion's steps are all taken, the steps fall into
// chunks; every chunk counts the bands that have cut it, and the caller takes the results of a chunk as soon
// as every band has cut it, while the threads cut the later chunks.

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
// Steps a planning thread takes at least.
constexpr int kStepsPerPlanPart = 16;
// Steps of a chunk at least, and chunks of a batch at most, where the caller takes the results while the
// later chunks are cut.
constexpr int kChunkSteps = 8;
constexpr int kMaxChunks = 8;
// Row counts of a step whose row costs are kept (a tool, its holder box).
constexpr int kCostTables = 4;
// How far the row costs move towards what the bands' times showed, after every band job.
constexpr double kCostLearnRate = 0.5;
// A band that took this many times its share of the job's time was held up (its thread lost its processor),
// and the job's times say nothing of its rows.
constexpr double kCostOutlier = 8.0;

// What a row of a step costs to cut, by its place in the step's rows. The bands are split by these costs.
// They start from the tool's outline (a step examines about as many cells of a row as the outline is wide
// there) and learn from the times the bands take: the cells a step lowers cost more than those it only
// looks at, and they lie mostly on one side of the path (the material not cut yet) and near the middle.
struct RowCosts {
  int rows = -1;
  std::uint64_t used = 0;  // when the table was last used
  std::vector<double> cost;
  std::vector<double> sum, count;  // the learning of one job
  bool learning = false;           // sum and count hold what the job showed
};

// Consecutive steps of a batch on the same rows.
struct StepRun {
  int y0 = 0, rows = 0;
  double steps = 0.0;
  RowCosts* costs = nullptr;
};

struct StepPlan {
  int active = 0;  // the step reaches the grid
  int y0 = 0, y1 = -1;
  std::size_t sums = 0;  // the step's first row sum
  CutStepDelta delta;
  double point[3] = {0, 0, 0};
  CutParams q;  // what the step's context holds beyond the batch's shared one
  double move_x = 0.0, move_y = 0.0;
};

// What one band found in one step. Most steps only cut cells, and that fits in a few bytes; a step whose
// band recorded a contact or an OUTPUT requirement keeps its whole tally beside. Kept small because the
// records are written by the band's thread and read by the merging one.
struct BandStepSum {
  std::int32_t visited = 0;
  std::uint16_t flags = 0;
  std::int8_t dir_class = -1;
  std::uint8_t clearance = 0;
  std::int32_t full = -1;  // the place of the whole tally in the band's list
};
enum : std::uint16_t {
  kSumActive = 1 << 0,
  kSumCut = 1 << 1,
  kSumTaper = 1 << 2,
  kSumArbor = 1 << 3,
  kSumBeyond = 1 << 4,
  kSumLength = 1 << 5,
  kSumChip = 1 << 6,
  kSumMarks = 1 << 7,
  kSumWatch = 1 << 8,
  kSumFull = 1 << 9,  // the whole tally is in the batch's full tallies
};

struct Batch {
  GridView grid;
  int count = 0;
  int steps = 0;  // the steps of the batch as cut (count shrinks when the motion ends early)
  int bands = 1;
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // the rectangle the steps reach (and paint), with its copy
  ReqLengths req_start;
  bool full_tallies = false;  // every band-step keeps its whole tally (OUTPUT requirements)
  StepCtx base;               // the context every step shares; the steps' own parts come from their plans
  std::vector<StepPlan> plan;
  // What the planning threads read: the motion, the parameters every step starts from, the steps.
  const CutMotion* plan_motion = nullptr;
  const CutParams* plan_base = nullptr;
  const CutStepPoints* plan_steps = nullptr;
  int plan_count = 0, plan_parts = 1;
  std::vector<BandStepSum> sum;  // count x bands
  // Per band: the whole tallies of the steps whose record says so, in step order (most steps need none);
  // each list has room for every step of the batch.
  std::vector<std::vector<BandTally>> full;
  std::vector<BandTally> merged;  // per step: the bands' tallies combined in band order
  std::vector<double> step_volume, step_rvolume;
  int merge_parts = 1;
  // Chunks: the band job runs on while the caller takes the results of the chunks cut.
  int chunks = 1;
  bool started = false;                             // the band job was started (or there was none to start)
  bool running = false;                             // the band job may still be running
  int ready = 0;                                    // steps whose merged results are ready
  std::unique_ptr<std::atomic<int>[]> chunk_bands;  // per chunk: the bands that have cut it
  // The bands whose first part is done, in the order they were done (band + 1; 0 while the place is empty).
  std::unique_ptr<std::atomic<int>[]> ready_bands;
  std::atomic<int> first_parts_done{0};
  int chunk_cap = 0, band_cap = 0;
  std::uint32_t job = 0;  // the engine job of the bands (0: none)
  // The layouts of the slot so far, and per band the layout whose band was cut last: every chunk of band j
  // of this layout is cut when band_done[j] reaches generation. The flags only grow and never need clearing,
  // and there is room for the most bands a batch can have, so that a batch chained to this one may look at
  // them while this one is laid out again.
  int generation = 0;
  std::unique_ptr<std::atomic<int>[]> band_done = std::make_unique<std::atomic<int>[]>(kMaxTallies);
  // A batch chained to the batch before (its bands start while those of the one before still run): the bands
  // of that one and their done flags, so that a band waits only for those that share its rows (none when the
  // batch is not chained).
  std::vector<int> after_first, after_last;
  const std::atomic<int>* after_done = nullptr;
  int after_generation = 0;
  std::vector<double> volume, rvolume;
  std::vector<int> band_first, band_last;
  std::vector<double> band_weight;  // the work of each band by the row costs
  std::vector<int> order;           // the bands in the order the threads claim them
  std::vector<double> row_weight;   // per row of the rectangle: the work the steps give it
  std::vector<StepRun> runs;
  // Per band: the time its parts took to cut (written by the thread of each part; a last-chunk part's wait
  // for its band is not counted).
  std::vector<double> band_seconds;
  std::vector<double> row_ratio;  // per row of the rectangle: its band's time against its share
  std::atomic<int> outside{0};    // a paint bit fell into another band's rows
  std::vector<float> copy_z;
  std::vector<std::uint8_t> copy_attr;
  std::vector<std::int32_t> copy_line, copy_sx, copy_sy;
  bool copy_screen = false;
};

// The batch of the motion being taken and, when the run has laid out the next motion's steps before the
// current ones are taken, the batch of that one: its bands follow the current ones row by row, so that the
// threads go on cutting while the caller takes the current motion's last steps.
struct Batches {
  Batch slot[2];
  int current = 0;
  bool ahead = false;  // the other slot holds the next motion's batch
};

Batches& batches() {
  static Batches b;
  return b;
}

Batch& batch() {
  Batches& s = batches();
  return s.slot[s.current];
}

Batch& ahead_batch() {
  Batches& s = batches();
  return s.slot[1 - s.current];
}

// The row costs learned so far, shared by both slots.
struct CostTables {
  std::array<RowCosts, kCostTables> table;
  std::uint64_t clock = 0;
};

CostTables& cost_tables() {
  static CostTables c;
  return c;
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

// A band's working state belongs to the thread that cuts it (its masks are emptied after every step), so
// that it stays in that thread's cache whichever band the thread claims.
BandState& thread_band_state() {
  static thread_local BandState bs;
  return bs;
}

std::size_t sum_index(const Batch& b, int k, int j) {
  return static_cast<std::size_t>(j) * static_cast<std::size_t>(b.steps) + static_cast<std::size_t>(k);
}

BandStepSum step_sum(const BandState& bs, bool full) {
  BandStepSum s;
  s.visited = static_cast<std::int32_t>(bs.visited);
  s.dir_class = static_cast<std::int8_t>(bs.dir_class);
  s.clearance = static_cast<std::uint8_t>(bs.clearance);
  s.flags = kSumActive;
  if (bs.cut) s.flags |= kSumCut;
  if (bs.hit_taper) s.flags |= kSumTaper;
  if (bs.hit_arbor) s.flags |= kSumArbor;
  if (bs.hit_beyond) s.flags |= kSumBeyond;
  if (bs.hit_length) s.flags |= kSumLength;
  if (bs.hit_chip) s.flags |= kSumChip;
  if (bs.marks) s.flags |= kSumMarks;
  if (bs.watch) s.flags |= kSumWatch;
  if (full || bs.contact.any || bs.pending.any || !bs.rect.empty()) s.flags |= kSumFull;
  return s;
}

// Copies the parameters of a step but the grid, which all steps of a batch share.
void copy_step_part(CutParams& to, const CutParams& from) {
  static_assert(std::is_trivially_copyable_v<CutParams> && std::is_standard_layout_v<CutParams>);
  static_assert(offsetof(CutParams, grid) == 0 && offsetof(CutParams, run_mode) >= sizeof(GridView));
  constexpr std::size_t at = offsetof(CutParams, run_mode);
  std::memcpy(reinterpret_cast<char*>(&to) + at, reinterpret_cast<const char*>(&from) + at,
              sizeof(CutParams) - at);
}

// Cuts band j's rows of steps first .. last in step order, keeping each step's tally.
void cut_band_steps(Batch& b, int j, int first, int last) {
  BandState& bs = thread_band_state();
  StepCtx c = b.base;
  // The band's rows of the rectangle (the outer bands also hold the rows beside the steps' rows, which
  // only paint bits reach).
  const int lo = b.band_first[static_cast<std::size_t>(j)];
  const int hi = b.band_last[static_cast<std::size_t>(j)];
  bool begun = false;
  for (int k = first; k <= last; ++k) {
    const std::size_t at = sum_index(b, k, j);
    const StepPlan& p = b.plan[static_cast<std::size_t>(k)];
    const int r0 = std::max(p.y0, lo), r1 = std::min(p.y1, hi);
    if (!p.active || r0 > r1) {
      b.sum[at] = BandStepSum{};
      continue;
    }
    copy_step_part(c, p.q);
    c.move_x = p.move_x;
    c.move_y = p.move_y;
    c.move_zero = p.move_x == 0.0 && p.move_y == 0.0;
    if (c.volume_on) {
      // Indexed by row, as the band cutter writes its row sums; they start from zero here, on the thread
      // that adds to them.
      c.row_volume = b.volume.data() + p.sums - p.y0;
      c.row_rvolume = b.rvolume.data() + p.sums - p.y0;
      std::fill(c.row_volume + r0, c.row_volume + r1 + 1, 0.0);
      std::fill(c.row_rvolume + r0, c.row_rvolume + r1 + 1, 0.0);
    }
    if (begun) {
      bs.begin_again(b.req_start);
    } else {
      bs.begin(b.req_start, b.grid.nx);
      begun = true;
    }
    bs.band.first_row = r0;
    bs.band.last_row = r1;
    bs.own_first = lo;
    bs.own_last = hi;
    // A paint bit across the band's edge cuts the batch again as one band: the cells a band's first row
    // cut need not be noted.
    bs.note_first_cut = 0;
    cut_detail::cut_rows_owned(bs, c, false);
    b.sum[at] = step_sum(bs, b.full_tallies);
    if (b.sum[at].flags & kSumFull) {
      std::vector<BandTally>& list = b.full[static_cast<std::size_t>(j)];
      b.sum[at].full = static_cast<std::int32_t>(list.size());
      list.push_back(bs);
    }
    if (bs.painted_outside()) b.outside.store(1, std::memory_order_relaxed);
    bs.clear_paint_masks();
  }
}

// Combines the bands' tallies and row sums of steps first .. end - 1.
void merge_steps(Batch& b, int first, int end) {
  for (int k = first; k < end; ++k) {
    const StepPlan& p = b.plan[static_cast<std::size_t>(k)];
    BandTally& acc = b.merged[static_cast<std::size_t>(k)];
    acc = cut_detail::empty_tally();
    double v = 0.0, rv = 0.0;
    if (p.active && p.y0 <= p.y1) {
      // Most steps hold only records of bands that examined and cut cells: their sums, flags and side
      // classes are gathered at once.
      std::int64_t visited = 0;
      unsigned flags = 0;
      int dir_class = -1, clearance = 0;
      for (int j = 0; j < b.bands; ++j) {
        const BandStepSum& t = b.sum[sum_index(b, k, j)];
        if (!(t.flags & kSumActive)) continue;
        visited += t.visited;
        flags |= t.flags;
        cut_detail::fold_side_class(dir_class, t.dir_class);
        if (t.clearance != 0) clearance = t.clearance;
      }
      if (flags & kSumFull) {
        for (int j = 0; j < b.bands; ++j) {
          const BandStepSum& t = b.sum[sum_index(b, k, j)];
          if (!(t.flags & kSumActive)) continue;
          if (t.flags & kSumFull) {
            cut_detail::combine_tally(acc,
                                      b.full[static_cast<std::size_t>(j)][static_cast<std::size_t>(t.full)]);
          } else {
            cut_detail::combine_plain_tally(acc, t.visited, (t.flags & kSumCut) != 0, t.dir_class,
                                            t.clearance, b.req_start);
          }
        }
      } else if (flags & kSumActive) {
        cut_detail::combine_plain_tally(acc, visited, (flags & kSumCut) != 0, dir_class, clearance,
                                        b.req_start);
      }
      acc.hit_taper |= (flags & kSumTaper) != 0;
      acc.hit_arbor |= (flags & kSumArbor) != 0;
      acc.hit_beyond |= (flags & kSumBeyond) != 0;
      acc.hit_length |= (flags & kSumLength) != 0;
      acc.hit_chip |= (flags & kSumChip) != 0;
      acc.marks |= (flags & kSumMarks) != 0;
      acc.watch |= (flags & kSumWatch) != 0;
      const std::size_t rows = b.base.volume_on ? static_cast<std::size_t>(p.y1 - p.y0 + 1) : 0;
      for (std::size_t i = p.sums; i < p.sums + rows; ++i) {
        v += b.volume[i];
        rv += b.rvolume[i];
      }
    }
    b.step_volume[static_cast<std::size_t>(k)] = v;
    b.step_rvolume[static_cast<std::size_t>(k)] = rv;
  }
}

// The same for a share of the steps not merged yet.
void merge_part(int part, void* user) {
  Batch& b = *static_cast<Batch*>(user);
  const std::int64_t left = b.count - b.ready;
  merge_steps(b, b.ready + static_cast<int>(left * part / b.merge_parts),
              b.ready + static_cast<int>(left * (part + 1) / b.merge_parts));
}

// The first step of chunk c (c = chunks: the end).
int chunk_first(const Batch& b, int c) {
  return static_cast<int>(static_cast<std::int64_t>(b.steps) * c / b.chunks);
}

// The chunk that holds step k: the last one that begins at or before k.
int chunk_of(const Batch& b, int k) {
  return static_cast<int>((static_cast<std::int64_t>(k + 1) * b.chunks - 1) / b.steps);
}

// Waits until v reaches goal: the part it waits for runs on another thread and ends within microseconds,
// unless that thread lost its processor; then the waiter sleeps until v changes (whoever raises v wakes it).
void wait_at_least(const std::atomic<int>& v, int goal) {
  for (int spins = 0;; ++spins) {
    const int now = v.load(std::memory_order_acquire);
    if (now >= goal) return;
    if (spins < 4096) {
      cut_detail::cpu_pause();
    } else {
      v.wait(now, std::memory_order_acquire);
    }
  }
}

// Counts v up by one and wakes whoever sleeps on it.
void count_up(std::atomic<int>& v) {
  v.fetch_add(1, std::memory_order_acq_rel);
  v.notify_all();
}

// Waits until every band of the batch before that shares a row with rows lo .. hi is cut: the band's cells
// then hold what that batch left.
void wait_for_rows_before(const Batch& b, int lo, int hi) {
  const std::size_t n = b.after_first.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (b.after_first[i] <= hi && b.after_last[i] >= lo) wait_at_least(b.after_done[i], b.after_generation);
  }
}

// The band job has a part per band for the steps of every chunk but the last and, where there are several
// chunks, another part per band for the last chunk. Those are claimed after all the others: as they are
// small, the threads end the job together. The m-th of them cuts the last chunk of the m-th band whose first
// part is done, so that a thread waits only while fewer than m + 1 first parts are done (and never for one
// band whose first part is slow while others are ready).
void band_part(int part, void* user) {
  auto start = std::chrono::steady_clock::now();
  Batch& b = *static_cast<Batch*>(user);
  const int last = b.chunks - 1;
  int j, first_chunk = 0, last_chunk = std::max(last - 1, 0);
  if (part < b.bands) {
    j = b.order[static_cast<std::size_t>(part)];
    const int lo = b.band_first[static_cast<std::size_t>(j)], hi = b.band_last[static_cast<std::size_t>(j)];
    if (b.after_done) {
      wait_for_rows_before(b, lo, hi);
      start = std::chrono::steady_clock::now();
    }
    copy_rows(b, lo, hi, false);
  } else {
    std::atomic<int>& ready = b.ready_bands[part - b.bands];
    wait_at_least(ready, 1);
    start = std::chrono::steady_clock::now();
    j = ready.load(std::memory_order_acquire) - 1;
    first_chunk = last_chunk = last;
  }
  for (int c = first_chunk; c <= last_chunk; ++c) {
    cut_band_steps(b, j, chunk_first(b, c), chunk_first(b, c + 1) - 1);
    count_up(b.chunk_bands[c]);
  }
  if (last_chunk == last) {
    b.band_done[j].store(b.generation, std::memory_order_release);
    b.band_done[j].notify_all();
  }
  // Added before the band's last chunk is handed on: its part adds its own time after this one, and the
  // caller reads the sum once the job is over.
  b.band_seconds[static_cast<std::size_t>(j)] +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (part < b.bands && b.chunks > 1) {
    // This band's last chunk may be cut now, by the next thread that claims a last-chunk part.
    const int at = b.first_parts_done.fetch_add(1, std::memory_order_acq_rel);
    b.ready_bands[at].store(j + 1, std::memory_order_release);
    b.ready_bands[at].notify_all();
  }
}

// Gives the counters room for the batch's bands and chunks and sets them to zero.
void reset_counters(Batch& b) {
  if (b.band_cap < b.bands) {
    b.band_cap = b.bands;
    b.ready_bands = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(b.band_cap));
  }
  if (b.full.size() < static_cast<std::size_t>(b.bands)) b.full.resize(static_cast<std::size_t>(b.bands));
  for (int j = 0; j < b.bands; ++j) {
    b.ready_bands[j].store(0, std::memory_order_relaxed);
    // Room for every step, so that the list never moves while the caller reads the tallies of the chunks
    // cut (only what is written takes memory).
    b.full[static_cast<std::size_t>(j)].clear();
    b.full[static_cast<std::size_t>(j)].reserve(static_cast<std::size_t>(b.steps));
  }
  b.first_parts_done.store(0, std::memory_order_relaxed);
  if (b.chunk_cap < b.chunks) {
    b.chunk_cap = b.chunks;
    b.chunk_bands = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(b.chunk_cap));
  }
  for (int c = 0; c < b.chunks; ++c) b.chunk_bands[c].store(0, std::memory_order_relaxed);
}

// The row costs of steps of `rows` rows: a table kept from earlier batches, or a new one from the outline.
RowCosts& row_costs(int rows) {
  CostTables& t = cost_tables();
  RowCosts* oldest = &t.table[0];
  for (RowCosts& c : t.table) {
    if (c.rows == rows) {
      c.used = ++t.clock;
      return c;
    }
    if (c.used < oldest->used) oldest = &c;
  }
  RowCosts& c = *oldest;
  c.rows = rows;
  c.used = ++t.clock;
  c.cost.resize(static_cast<std::size_t>(rows));
  c.sum.assign(static_cast<std::size_t>(rows), 0.0);
  c.count.assign(static_cast<std::size_t>(rows), 0.0);
  const double half = 0.5 * rows, mid = 0.5 * (rows - 1);
  for (int i = 0; i < rows; ++i) {
    const double d = i - mid;
    c.cost[static_cast<std::size_t>(i)] = 1.0 + std::sqrt(std::max(half * half - d * d, 0.0));
  }
  return c;
}

// Splits the rectangle's rows into bands for `threads` threads and orders them heaviest first, by the row
// costs of the steps. The bands shrink as the rows are handed out: each takes half a thread's share of what
// is left (at least an eighth of a thread's share of the whole, one row, and at most max_bands bands), so
// that the heavy bands start first and the small ones at the end even out the threads' times.
void split_balanced(Batch& b, int threads, int max_bands) {
  const int rows = b.y1 - b.y0 + 1;
  std::vector<double>& w = b.row_weight;
  w.assign(static_cast<std::size_t>(rows), 0.0);
  // Consecutive steps on the same rows (a move along X) are added at once.
  b.runs.clear();
  for (int k = 0; k < b.count; ++k) {
    const StepPlan& p = b.plan[static_cast<std::size_t>(k)];
    if (!p.active || p.y0 > p.y1) continue;
    const int n = p.y1 - p.y0 + 1;
    if (!b.runs.empty() && b.runs.back().y0 == p.y0 && b.runs.back().rows == n) {
      b.runs.back().steps += 1.0;
      continue;
    }
    b.runs.push_back({p.y0, n, 1.0, nullptr});
  }
  for (StepRun& r : b.runs) {
    r.costs = &row_costs(r.rows);
    const double* cost = r.costs->cost.data();
    double* row = w.data() + (r.y0 - b.y0);
    for (int i = 0; i < r.rows; ++i) row[i] += r.steps * cost[i];
  }
  double total = 0.0;
  for (double v : w) total += v;
  max_bands = std::max(1, std::min(max_bands, rows));
  threads = std::max(threads, 1);
  const double share = total / threads;
  const double least = std::max(share / 8.0, total / max_bands);
  double left = total;
  b.band_first.clear();
  b.band_last.clear();
  b.band_weight.clear();
  int at = 0;
  while (at < rows) {
    const bool last_band = static_cast<int>(b.band_first.size()) == max_bands - 1;
    const double goal = std::max(0.5 * left / threads, least);
    b.band_first.push_back(b.y0 + at);
    double sum = w[static_cast<std::size_t>(at)];
    while (at + 1 < rows && (last_band || sum + 0.5 * w[static_cast<std::size_t>(at + 1)] < goal)) {
      ++at;
      sum += w[static_cast<std::size_t>(at)];
    }
    b.band_last.push_back(b.y0 + at);
    b.band_weight.push_back(sum);
    left -= sum;
    ++at;
  }
  b.bands = static_cast<int>(b.band_first.size());
  // The bands come out nearly in that order already: an insertion sort (stable) puts them right.
  b.order.resize(static_cast<std::size_t>(b.bands));
  for (int j = 0; j < b.bands; ++j) {
    const double wj = b.band_weight[static_cast<std::size_t>(j)];
    int i = j;
    for (; i > 0 && b.band_weight[static_cast<std::size_t>(b.order[static_cast<std::size_t>(i - 1)])] < wj;
         --i)
      b.order[static_cast<std::size_t>(i)] = b.order[static_cast<std::size_t>(i - 1)];
    b.order[static_cast<std::size_t>(i)] = j;
  }
  b.band_seconds.assign(static_cast<std::size_t>(b.bands), 0.0);
}

// Moves the row costs of the batch's steps towards what the bands' times showed: every row of a band took
// the band's time against its share of the job (the band's weight) times its cost. A job in which a band was
// held up teaches nothing.
void learn_costs(Batch& b) {
  double seconds = 0.0, weight = 0.0;
  for (int j = 0; j < b.bands; ++j) {
    seconds += b.band_seconds[static_cast<std::size_t>(j)];
    weight += b.band_weight[static_cast<std::size_t>(j)];
  }
  if (!(seconds > 0.0) || !(weight > 0.0)) return;
  const double per_weight = seconds / weight;
  b.row_ratio.assign(static_cast<std::size_t>(b.y1 - b.y0 + 1), 1.0);
  for (int j = 0; j < b.bands; ++j) {
    const double expected = b.band_weight[static_cast<std::size_t>(j)] * per_weight;
    if (!(expected > 0.0)) continue;
    const double ratio = b.band_seconds[static_cast<std::size_t>(j)] / expected;
    if (ratio > kCostOutlier) return;
    const double r = std::max(ratio, 1.0 / kCostOutlier);
    for (int iy = b.band_first[static_cast<std::size_t>(j)]; iy <= b.band_last[static_cast<std::size_t>(j)];
         ++iy)
      b.row_ratio[static_cast<std::size_t>(iy - b.y0)] = r;
  }
  for (StepRun& r : b.runs) {
    RowCosts& c = *r.costs;
    // A batch of steps of more row counts than there are tables has given some of them to other counts.
    if (c.rows != r.rows) continue;
    c.learning = true;
    const double* ratio = b.row_ratio.data() + (r.y0 - b.y0);
    for (int i = 0; i < r.rows; ++i) {
      c.sum[static_cast<std::size_t>(i)] += r.steps * ratio[i];
      c.count[static_cast<std::size_t>(i)] += r.steps;
    }
  }
  // No row falls below a thousandth of the dearest, and each table keeps its sum (only the costs against
  // each other count).
  for (RowCosts& c : cost_tables().table) {
    if (!c.learning) continue;
    c.learning = false;
    double before = 0.0, most = 0.0;
    for (std::size_t i = 0; i < c.cost.size(); ++i) {
      before += c.cost[i];
      if (c.count[i] > 0.0) {
        c.cost[i] *= 1.0 - kCostLearnRate + kCostLearnRate * c.sum[i] / c.count[i];
        c.sum[i] = 0.0;
        c.count[i] = 0.0;
      }
      most = std::max(most, c.cost[i]);
    }
    double after = 0.0;
    for (double& v : c.cost) {
      v = std::max(v, 1e-3 * most);
      after += v;
    }
    if (!(after > 0.0)) continue;
    const double scale = before / after;
    for (double& v : c.cost) v *= scale;
  }
}

// Cuts steps 0 .. last again on the calling thread as one band, from the grid as the copy holds it (the band
// job is over).
void recut_single(Batch& b, int last) {
  copy_rows(b, b.y0, b.y1, true);
  b.bands = 1;
  b.band_first.assign(1, b.y0);
  b.band_last.assign(1, b.y1);
  b.full[0].clear();
  cut_band_steps(b, 0, 0, last);
}

// Lets the band job end.
void end_job(Batch& b) {
  if (!b.running) return;
  cut_detail::finish_job(b.job);
  b.running = false;
  learn_costs(b);
}

// The parts of a batch's band job: one per band, and one more per band for the last chunk.
int band_parts(const Batch& b) {
  return b.chunks > 1 ? 2 * b.bands : b.bands;
}

// Starts the band job of a batch laid out (none when no step reaches the grid).
void start_batch(Batch& b) {
  b.started = true;
  b.after_done = nullptr;
  if (b.bands == 0) return;
  b.ready = 0;
  b.job = cut_detail::start_parts(band_part, &b, band_parts(b));
  b.running = true;
}

// Chains the band job of batch b, laid out, to the running one of batch `before`; where it cannot be, b
// waits for start_ahead.
void chain_batch(Batch& b, const Batch& before) {
  if (b.bands == 0) return;
  b.after_first = before.band_first;
  b.after_last = before.band_last;
  b.after_done = before.band_done.get();
  b.after_generation = before.generation;
  b.ready = 0;
  b.job = cut_detail::chain_parts(band_part, &b, band_parts(b));
  if (b.job == 0) {
    b.after_done = nullptr;
    return;
  }
  b.started = true;
  b.running = true;
}

// Starts the next motion's batch when one is laid out and waits.
void start_ahead() {
  if (batches().ahead && !ahead_batch().started) start_batch(ahead_batch());
}

// Puts back the rectangle of a batch whose band job was started, as it was before the batch (its job ends
// first).
void undo_cuts(Batch& b) {
  if (!b.started || b.bands == 0) return;
  end_job(b);
  copy_rows(b, b.y0, b.y1, true);
}

// Ends the band job and merges the steps not merged yet. A paint bit that crossed into another band has the
// steps cut again in one band from the copy: that band may have cut the row before the bit was set, and the
// rows differ from then on (the steps merged before were taken from chunks that every band had cut before
// any bit crossed, and come out of the new cut the same).
void finish_batch(Batch& b) {
  const bool ran = b.running;
  if (ran) {
    cut_detail::finish_job(b.job);
    b.running = false;
  }
  Batch* next = batches().ahead && &b == &batch() ? &ahead_batch() : nullptr;
  if (b.outside.load(std::memory_order_relaxed)) {
    if (next && next->after_done) {
      // The next batch has cut rows that this one cuts again: it is undone, and starts again after.
      undo_cuts(*next);
      reset_counters(*next);
      // Its bands' done flags from the run undone must not count for a batch chained to it later.
      next->generation += 1;
      next->outside.store(0, std::memory_order_relaxed);
      std::fill(next->band_seconds.begin(), next->band_seconds.end(), 0.0);
      next->started = false;
      next->after_done = nullptr;
    }
    recut_single(b, b.count - 1);
  }
  // The next batch, laid out already and not started yet, may cut now. The row costs learn from this job
  // while the threads cut the next.
  start_ahead();
  if (ran) learn_costs(b);
  if (next && next->running) {
    merge_steps(b, b.ready, b.count);
  } else {
    cut_detail::run_parts(merge_part, &b, b.merge_parts);
  }
  b.ready = b.count;
}

// Makes the merged results of step k ready: waits, cutting parts meanwhile, until every band has cut k's
// chunk, then merges the chunk's steps (the last chunk ends the job).
void settle(Batch& b, int k) {
  if (k < b.ready) return;
  const int c = chunk_of(b, k);
  std::atomic<int>& done = b.chunk_bands[c];
  while (done.load(std::memory_order_acquire) < b.bands) {
    if (!cut_detail::help_part(b.job)) wait_at_least(done, b.bands);
  }
  if (c + 1 >= b.chunks || b.outside.load(std::memory_order_relaxed)) {
    finish_batch(b);
    return;
  }
  const int end = chunk_first(b, c + 1);
  merge_steps(b, b.ready, end);
  b.ready = end;
}

// Works out the cell rectangles and contexts of a share of the batch's steps.
void plan_part(int part, void* user) {
  Batch& b = *static_cast<Batch*>(user);
  const int first = static_cast<int>(static_cast<std::int64_t>(b.plan_count) * part / b.plan_parts);
  const int end = static_cast<int>(static_cast<std::int64_t>(b.plan_count) * (part + 1) / b.plan_parts);
  CutMotion mk = *b.plan_motion;
  for (int n = first; n < end; ++n) {
    const CutStepPoints& s = b.plan_steps[n];
    std::copy(s.prev, s.prev + 3, mk.prev_point);
    std::copy(s.point, s.point + 3, mk.control_point);
    StepPlan& p = b.plan[static_cast<std::size_t>(n)];
    CutParams& q = p.q;
    q = *b.plan_base;
    p.delta = s.delta;
    std::copy(s.point, s.point + 3, p.point);
    p.active =
        cut_detail::step_params(b.grid, mk, s.delta, cut_detail::step_axis_dir(mk, s.delta), q, p.y0, p.y1);
    p.sums = 0;
    p.move_x = s.point[0] - s.prev[0];
    p.move_y = s.point[1] - s.prev[1];
  }
}

}  // namespace

bool cut_motion_steps_apply(const GridView& grid, const CutMotion& m) {
  if (cut_threads_running() == 0 || m.run_fast) return false;
  if (!grid.heights || !grid.attrs || grid.nx < 2 || grid.ny < 2 || !(grid.pitch > 0.0)) return false;
  const ToolRecord& tool = g_current_tool.tool;
  if (!tool.defined || tool.type == kToolScriber || tool.type == kToolRadius) return false;
  return g_cut_settings.arbor_check != kArborOutput;
}

namespace {

// Lays the steps out in batch b, ready to start: how many of the first steps it holds (see
// cut_motion_steps). in_line: the steps' cell rectangles are worked out on the calling thread alone (the
// threads are busy with another batch).
int lay_out(Batch& b, const GridView& grid, const CutMotion& m, const CutStepPoints* steps, int count,
            bool overlap, bool in_line) {
  end_job(b);
  b.count = 0;
  b.started = false;
  b.generation += 1;
  if (count <= 0 || !cut_motion_steps_apply(grid, m)) return 0;
  count = std::min(count, kMaxSteps);

  b.grid = grid;
  b.req_start = g_req_lengths;
  if (b.plan.size() < static_cast<std::size_t>(count)) b.plan.resize(static_cast<std::size_t>(count));
  CutParams base;
  base.grid = grid;
  base.run_mode = steps[0].delta.run_mode;
  StepCtx& base_ctx = b.base;
  cut_detail::fill_step_ctx(base_ctx, m, base);
  b.full_tallies = base_ctx.height_check == kCheckOutput || base_ctx.chipw_check == kCheckOutput;
  // The steps' cell rectangles are worked out by the threads, a share each, then gathered in step order.
  b.plan_motion = &m;
  b.plan_base = &base;
  b.plan_steps = steps;
  b.plan_count = count;
  b.plan_parts = in_line ? 1 : std::max(1, std::min(cut_threads_running() + 1, count / kStepsPerPlanPart));
  if (in_line) {
    plan_part(0, &b);
  } else {
    cut_detail::run_parts(plan_part, &b, b.plan_parts);
  }
  int x0 = grid.nx, x1 = -1, y0 = grid.ny, y1 = -1;
  std::size_t sums = 0;
  int n = 0;
  for (; n < count; ++n) {
    StepPlan& p = b.plan[static_cast<std::size_t>(n)];
    const CutParams& q = p.q;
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
  }
  b.count = n;
  b.steps = n;
  // Zeroed by the bands, row by row, before they add to them.
  if (base_ctx.volume_on && b.volume.size() < sums) {
    b.volume.resize(sums);
    b.rvolume.resize(sums);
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
  split_balanced(b, threads, kMaxTallies / n);
  const std::size_t tallies = static_cast<std::size_t>(n) * static_cast<std::size_t>(b.bands);
  if (b.sum.size() < tallies) b.sum.resize(tallies);
  b.outside.store(0, std::memory_order_relaxed);
  if (b.merged.size() < static_cast<std::size_t>(n)) {
    b.merged.resize(static_cast<std::size_t>(n));
    b.step_volume.resize(static_cast<std::size_t>(n));
    b.step_rvolume.resize(static_cast<std::size_t>(n));
  }
  b.chunks = overlap ? std::clamp(n / kChunkSteps, 1, kMaxChunks) : 1;
  reset_counters(b);
  b.ready = 0;
  b.merge_parts = std::max(1, std::min(threads, n / 64));
  return n;
}

}  // namespace

int cut_motion_steps(const GridView& grid, const CutMotion& m, const CutStepPoints* steps, int count,
                     bool overlap) {
  cut_motion_ahead_drop();
  Batch& b = batch();
  const int n = lay_out(b, grid, m, steps, count, overlap, false);
  if (n == 0) return 0;
  start_batch(b);
  if (!overlap && b.running) finish_batch(b);
  return n;
}

int cut_motion_steps_ahead(const GridView& grid, const CutMotion& m, const CutStepPoints* steps, int count) {
  cut_motion_ahead_drop();
  Batch& a = ahead_batch();
  const int n = lay_out(a, grid, m, steps, count, true, true);
  if (n == 0) return 0;
  batches().ahead = true;
  // With the current batch's band job over, nothing holds the next one back; while it runs, the next one's
  // bands follow it row by row (or, where they cannot be chained, start when it is over).
  Batch& current = batch();
  if (!current.running) {
    start_batch(a);
  } else {
    chain_batch(a, current);
  }
  return n;
}

void cut_motion_ahead_begin() {
  Batches& s = batches();
  if (!s.ahead) return;
  Batch& b = batch();
  if (b.running) finish_batch(b);
  start_ahead();
  s.current = 1 - s.current;
  s.ahead = false;
}

void cut_motion_ahead_drop() {
  Batches& s = batches();
  if (!s.ahead) return;
  s.ahead = false;
  Batch& a = ahead_batch();
  undo_cuts(a);
  a.count = 0;
  a.started = false;
}

void cut_motion_take(int k) {
  Batch& b = batch();
  if (k < 0 || k >= b.count) return;
  if (b.running) settle(b, k);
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
  // The next motion's cuts go first: the grid is then as this batch left it.
  cut_motion_ahead_drop();
  Batch& b = batch();
  // The steps after k are undone: the band job only has to end.
  end_job(b);
  if (k + 1 >= b.count || b.bands == 0) return;
  if (k < 0) {
    copy_rows(b, b.y0, b.y1, true);
  } else {
    recut_single(b, k);
  }
  b.count = k + 1;
}
