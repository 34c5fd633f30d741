// DMF and DMFZ save and load of a grid of about 100 MB (level 5: heights, attributes and line numbers).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "workpiece/dmf.h"
#include "workpiece/work_grid.h"

namespace {

// Measures writing a synthetic grid to disk and reading it back, plain and compressed. Both
// benchmarks share one global grid, which is built on first use and holds a height, an attribute
// byte and a line number per point. The save run times the writes and reports the file size, while
// the load run writes its file first and times only reading it and putting it into the grid. Each
// removes its temporary file at the end.
constexpr int kSide = 3340;  // 3340 x 3340 points x 9 bytes = 100 MB

// The process id in the name keeps two benchmark processes running at once from overwriting each
// other's files.
std::string temp_path(const char* name) {
  return (std::filesystem::temp_directory_path() / ("morvex-bench-" + std::to_string(getpid()) + name))
      .string();
}

// A machined-looking surface: pockets, slopes and steps, attributes by pen and side, NC lines by region.
void make_grid() {
  static bool made = false;
  if (made) return;
  made = true;
  work_grid_reset();
  work_grid_set_data_level(3);  // line numbers, no undo copy
  WorkGrid& g = g_work_grid;
  g.work_min[0] = g.work_min[1] = g.work_min[2] = 0.0;
  work_grid_set_size(kSide, kSide, 0.05);
  if (!work_grid_alloc(1)) std::abort();
  g.allocated = 1;
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      // X runs fastest: j = 2, i = 1 gives 2 + 3340 = 3342.
      const std::size_t k = std::size_t(j) + std::size_t(i) * kSide;
      const double x = j * 0.05, y = i * 0.05;
      double z = 30.0;
      // Distance from the centre of the 20 mm tile that holds the point. Within 8 mm the surface
      // is a spherical bowl, down to z = 22 at the centre and back at 30 on the rim, so it meets
      // the flat top without a step.
      const double r = std::hypot(std::fmod(x, 20.0) - 10.0, std::fmod(y, 20.0) - 10.0);
      if (r < 8.0) z = 30.0 - std::sqrt(64.0 - r * r);
      // Beyond x = 120 the heights drop to the quarter millimetre below, which turns slopes into
      // terraces: 22.6 gives floor(90.4) / 4 = 22.5.
      if (x > 120.0) z = std::floor(z * 4.0) / 4.0;
      g.z[k] = static_cast<float>(z);
      // The low bits take the even values 2 to 14, changing every 400 columns and wrapping after
      // seven bands; j = 800 gives 0x10 | 6 = 0x16. Points still at the top get 0.
      g.attr[k] = z < 30.0 ? static_cast<std::uint8_t>(0x10 | (2 * (1 + (j / 400) % 7))) : 0;
      // The number rises by one every 2 mm of Y, that is every 40 rows: y = 5 gives 102.
      g.line[k] = z < 30.0 ? 100 + static_cast<int>(y / 2.0) : 0;
    }
  g.work_max[2] = 30.0;
  g.work_state = 2;
}

void BM_DmfSave(benchmark::State& state) {
  make_grid();
  const bool compressed = state.range(0) != 0;
  const std::string path = temp_path(compressed ? ".dmfz" : ".dmf");
  for (auto _ : state)
    if (dmf_write(path, 3, compressed) != 1) state.SkipWithError("save failed");
  state.counters["MB"] = std::filesystem::file_size(path) / 1e6;
  state.counters["cells/s"] =
      benchmark::Counter(double(g_work_grid.cells) * state.iterations(), benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}

void BM_DmfLoad(benchmark::State& state) {
  make_grid();
  const bool compressed = state.range(0) != 0;
  const std::string path = temp_path(compressed ? "-load.dmfz" : "-load.dmf");
  if (dmf_write(path, 3, compressed) != 1) state.SkipWithError("save failed");
  for (auto _ : state) {
    // A new DmfFile for each pass, so its set-up and release are part of the measured time.
    DmfFile f;
    if (dmf_file_read(path, &f) != DmfStatus::ok || dmf_load_into_grid(f) != DmfStatus::ok)
      state.SkipWithError("load failed");
  }
  state.counters["cells/s"] =
      benchmark::Counter(double(g_work_grid.cells) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["threads"] = std::thread::hardware_concurrency();
  std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_DmfSave)->Arg(0)->Arg(1)->ArgName("dmfz")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DmfLoad)->Arg(0)->Arg(1)->ArgName("dmfz")->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
