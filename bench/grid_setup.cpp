// Setting up the grid of a large workpiece: fresh cell arrays filled with the stock top and cleared, as a
// load does, with the cutting threads' number of threads (1 = none).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "common/settings.h"
#include "workpiece/fill_cells.h"

namespace {

// The cameo job at 0.05 mm: 1673 x 4159 points.
constexpr std::size_t kCells = std::size_t{1673} * 4159;

void BM_GridSetup(benchmark::State& state) {
  g_settings.cut_bands = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Fresh memory each time, so that the page faults are part of the figure as they are in a load.
    auto* z = static_cast<float*>(std::calloc(kCells, sizeof(float)));
    auto* lines = static_cast<std::int32_t*>(std::calloc(kCells, sizeof(std::int32_t)));
    auto* attrs = static_cast<std::uint8_t*>(std::calloc(kCells, 1));
    if (!z || !lines || !attrs) std::abort();
    fill_cells(z, kCells, 0.0f);
    fill_cells(lines, kCells, 0);
    fill_cells(attrs, kCells, 0);
    benchmark::DoNotOptimize(z[kCells - 1] + static_cast<float>(lines[kCells / 2] + attrs[1]));
    std::free(z);
    std::free(lines);
    std::free(attrs);
  }
  g_settings.cut_bands = Settings{}.cut_bands;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kCells) *
                          9);
}
BENCHMARK(BM_GridSetup)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
