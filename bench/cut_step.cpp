// Cutting-step speed: steps and cells examined per second for a D 10 flat tool (R = 5 mm) on grids whose
// pitch gives R / pitch of 5 to 250, along +X, +Y and at 30 degrees, for several band counts, on fresh stock
// and on a finishing re-pass over the cut groove.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/tool_profile.h"
#include "workpiece/cut_move.h"
#include "workpiece/cut_step.h"
#include "workpiece/grid_projection.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

void set_flat_d10() {
  tool_profile_reset();
  CurrentTool& c = g_current_tool;
  c.pocket = 1;
  c.tool.defined = 1;
  c.tool.type = kToolFlat;
  c.tool.diameter = 10.0f;
  c.tool.flute_length = 50.0f;
  c.pen = 1;
  c.pen_code = 2;
  ToolProfile& p = g_tool_profile;
  p.bottom_radius = p.corner_centre_radius = p.corner_end_radius = p.cutting_radius = p.neck_radius = 5.0;
  p.bottom_radius2 = p.corner_end_radius2 = p.cutting_radius2 = p.neck_radius2 = p.max_radius2 = 25.0;
  p.holder_outer_radius = 5.0;
}

// A grid of 60 x 40 mm at the pitch, flat at 30.
void make_grid(double pitch) {
  work_grid_reset();
  work_setup_reset();
  work_grid_set_data_level(4);
  WorkGrid& g = g_work_grid;
  g.work_max[2] = 30.0;
  work_grid_set_size(static_cast<int>(std::lround(60.0 / pitch)) + 1,
                     static_cast<int>(std::lround(40.0 / pitch)) + 1, pitch);
  work_grid_alloc(1);
  g.allocated = 1;
  work_after_load();
  work_clear_attributes();
}

// args: R / pitch, direction (0 +X, 1 +Y, 2 30 degrees), threadnc, re-pass, view drawn.
void BM_CutMove(benchmark::State& state) {
  const double r_over_p = static_cast<double>(state.range(0));
  const int dir = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  const bool repass = state.range(3) != 0;
  const bool display = state.range(4) != 0;
  const double pitch = 5.0 / r_over_p;
  cut_reset();
  make_grid(pitch);
  set_flat_d10();
  g_cut_settings.threadnc = threads;
  g_cut_motion.no_display = display ? 0 : 1;
  g_view_projection.zoom = 4.0;
  g_view_projection.draw_step = 4;
  WorkGrid& g = g_work_grid;
  const std::vector<float> fresh(g.z, g.z + g.cells);
  double from[3] = {10.0, 20.0, 25.0}, to[3] = {50.0, 20.0, 25.0};
  if (dir == 1) {
    from[0] = to[0] = 30.0;
    from[1] = 6.0;
    to[1] = 34.0;
  } else if (dir == 2) {
    from[0] = 12.0;
    from[1] = 8.0;
    to[0] = from[0] + 28.0 * std::cos(30.0 * 0.0174532925199433);
    to[1] = from[1] + 28.0 * std::sin(30.0 * 0.0174532925199433);
  }
  cut_set_model(work_grid_view(g));
  cut_threads_start();
  if (repass) cut_straight_move(from, to, pitch);
  const std::vector<float> start(g.z, g.z + g.cells);
  std::int64_t steps = 0;
  const std::int64_t visited0 = g_cut_cells_visited;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(start.begin(), start.end(), g.z);
    state.ResumeTiming();
    steps += cut_straight_move(from, to, pitch);
  }
  cut_threads_stop();
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(g_cut_cells_visited - visited0), benchmark::Counter::kIsRate);
  (void)fresh;
}

void cut_args(benchmark::internal::Benchmark* b) {
  for (int rp : {5, 20, 50, 200})
    for (int dir : {0, 1, 2})
      for (int t : {0, 1, 2, 4, 8})
        for (int repass : {0, 1}) b->Args({rp, dir, t, repass, 0});
  // The 10 mm tool at pitch 0.02 of the band-speed target.
  for (int t : {0, 1, 2, 4, 8}) b->Args({250, 0, t, 0, 0});
  // With the view drawn: every cut cell is projected again.
  for (int t : {0, 8}) b->Args({50, 2, t, 0, 1});
}
BENCHMARK(BM_CutMove)
    ->Apply(cut_args)
    ->ArgNames({"R/p", "dir", "threadnc", "repass", "display"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The undo copy and the removed volume against the grid size (points per side).
void BM_UndoSave(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  work_grid_reset();
  work_grid_set_data_level(1);
  work_grid_set_size(n, n, 0.1);
  work_grid_alloc(1);
  g_work_grid.allocated = 1;
  work_after_load();
  for (auto _ : state) {
    work_undo_save();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n) * n);
  work_grid_reset();
}
BENCHMARK(BM_UndoSave)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_CutVolume(benchmark::State& state);

}  // namespace

#include "workpiece/work_volume.h"

namespace {

void BM_CutVolume(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  work_grid_reset();
  work_grid_set_data_level(1);
  work_grid_set_size(n, n, 0.1);
  work_grid_alloc(1);
  g_work_grid.allocated = 1;
  work_after_load();
  work_undo_save();
  for (auto _ : state) {
    work_cut_volume();
    benchmark::DoNotOptimize(g_work_volume_change);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n) * n);
  work_grid_reset();
}
BENCHMARK(BM_CutVolume)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
