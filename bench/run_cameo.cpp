// A whole machining run of a real program: cameo.nc (35,288 blocks of raster finishing with a ball of
// diameter 2) cut into its stock by the run command, without display, as a batch run does it; the normal
// run and the fast run (whole moves).
// Arguments: grid pitch in micrometres (the move pitch is the same), cutting bands ("threadnc"), ball
// diameter in mm. The CPU column is the whole process's (every cutting thread).

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/line_input.h"
#include "nc/nc_state.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_controller.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

void define_stock(double pitch) {
  work_grid_reset();
  work_setup_reset();
  WorkGrid& g = g_work_grid;
  const double min[3] = {-83.6, -104.153, -7.0}, max[3] = {83.6, 103.747, 0.0};
  for (int k = 0; k < 3; ++k) {
    g.work_min[k] = g.box_min[k] = min[k];
    g.box_max[k] = max[k];
  }
  g.work_max[2] = max[2];
  work_grid_set_size(work_points_for_span(max[0] - min[0], pitch),
                     work_points_for_span(max[1] - min[1], pitch), pitch);
  work_grid_alloc(1);
  g.allocated = 1;
  work_after_load();
  work_clear_line_numbers();
  work_clear_attributes();
  g.work_state = 1;
  tool_select(1, 0, pitch);
}

void run_cameo(benchmark::State& state, int command) {
  const double pitch = state.range(0) / 1000.0;
  const std::string nc = std::string(MORVEX_SHARED_DATA) + "/nc/cameo.nc";
  const auto ttl = std::filesystem::temp_directory_path() / "morvex-bench-cameo.ttl";
  {
    std::FILE* f = std::fopen(ttl.c_str(), "w");
    const std::string line =
        "MAGAZINE 1 BALL " + std::to_string(state.range(2)) + ",10 \"ball\"\nLENGTH 20\nPEN 1\n";
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
  settings_reset();
  controller_reset();
  machine_reset();
  tool_tables_reset();
  ttl_read_file(ttl.string(), TtlReadOptions{});
  g_settings.cut_bands = static_cast<int>(state.range(1));
  // Every check on.
  g_settings.rapid_check = 1;
  g_settings.arbor_check = 3;
  g_settings.height_check = 2;
  g_settings.chip_check = 2;
  g_settings.spindle_check = 1;
  g_settings.progress_bar = 0;
  g_no_display = 1;
  g_pitch_settings.move_pitch = pitch;
  std::int64_t cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    define_stock(pitch);
    g_pitch_settings.move_pitch = pitch;
    run_reset();
    nc_reset_program_buffers();
    g_nc_state = NcState{};
    g_nc_state.in.nc_path = nc;
    cells = g_work_grid.cells;
    const std::int64_t visited = g_cut_cells_visited;
    state.ResumeTiming();
    run_command(command);
    state.counters["cells_visited"] = static_cast<double>(g_cut_cells_visited - visited);
  }
  state.counters["grid_cells"] = static_cast<double>(cells);
  state.counters["blocks_per_s"] = benchmark::Counter(35288, benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::remove(ttl);
  work_grid_reset();
}

void BM_RunCameo(benchmark::State& state) {
  run_cameo(state, kCmdRunResult);
}

void BM_RunCameoFast(benchmark::State& state) {
  run_cameo(state, kCmdRunFastResult);
}

}  // namespace

BENCHMARK(BM_RunCameoFast)
    ->Args({200, 1, 2})
    ->Args({100, 1, 2})
    ->Args({50, 1, 2})
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_RunCameo)
    ->Args({200, 1, 2})
    ->Args({100, 1, 2})
    ->Args({50, 1, 2})
    ->Args({50, 8, 2})
    ->Args({100, 8, 2})
    ->Args({100, 1, 12})
    ->Args({100, 8, 12})
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
