// The check run with the machining-time estimate over a generated 35,000-block 3-axis surfacing program:
// blocks per second of the whole "Check Data" pass (interpreter, transforms, segment joining, extents).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/settings.h"
#include "common/tool_tables.h"
#include "nc/check_run.h"
#include "nc/nc_extensions.h"
#include "nc/nc_state.h"

namespace {

constexpr int kBlocks = 35000;

// Zig-zag rows over a 100 x 100 mm surface z = 5 sin(x/10) cos(y/10), one point every 0.5 mm along X.
std::string write_surfacing_program() {
  const auto path = std::filesystem::temp_directory_path() /
                    ("morvex_bench_check_" + std::to_string(static_cast<long>(::getpid())) + ".nc");
  std::FILE* f = std::fopen(path.string().c_str(), "w");
  if (!f) return {};
  std::fprintf(f, "G90 G17 G00 X0. Y0. Z10.\nS10000 M03\nG01 Z0. F3000\n");
  int blocks = 3;
  for (int row = 0; blocks < kBlocks; ++row) {
    const double y = row * 0.5;
    for (int i = 0; i <= 200 && blocks < kBlocks; ++i, ++blocks) {
      const double x = (row % 2 == 0) ? i * 0.5 : 100 - i * 0.5;
      std::fprintf(f, "X%.3f Y%.3f Z%.3f\n", x, y, 5 * std::sin(x / 10) * std::cos(y / 10));
    }
  }
  std::fprintf(f, "G00 Z10.\nM30\n");
  std::fclose(f);
  return path.string();
}

void BM_CheckSurfacingProgram(benchmark::State& state) {
  controller_reset();
  machine_reset();
  tool_tables_reset();
  settings_reset();
  g_controller.decimal_point = 3;
  nc_install_extensions();
  const std::string path = write_surfacing_program();
  if (path.empty()) {
    state.SkipWithError("cannot write the program");
    return;
  }
  long blocks = 0;
  for (auto _ : state) {
    if (nc_run_check(path, kCheckData) != 0) {
      state.SkipWithError("check run failed");
      break;
    }
    blocks += g_nc_check.lines_read;
  }
  std::filesystem::remove(path);
  state.counters["blocks_per_second"] =
      benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
  state.counters["machining_s"] = g_nc_check.motion_time + g_nc_check.extra_time;
  state.SetItemsProcessed(blocks);
}
BENCHMARK(BM_CheckSurfacingProgram)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
