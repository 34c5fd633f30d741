// STL import: reading a shared part and rasterising its facets onto grids of growing size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "workpiece/stl_raster.h"
#include "workpiece/stl_read.h"

namespace {

// Measures the two stages of an import apart: reading the part file into facets, and turning
// facets into a height grid. The second benchmark reads the file once, untimed, fits a grid to the
// part's bounds and then rasterises into the same buffer in every iteration.
const std::string kPart = std::string(MORVEX_SHARED_DATA) + "/stl/featuretype.STL";

void BM_StlRead(benchmark::State& state) {
  std::vector<StlFacet> facets;
  int form = 0;
  for (auto _ : state)
    if (stl_read_file(kPart, &form, facets) != StlReadStatus::ok) state.SkipWithError("cannot read the part");
  state.counters["facets/s"] =
      benchmark::Counter(double(facets.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

// Grid of about state.range(0) thousand points over the part.
void BM_StlRasterise(benchmark::State& state) {
  std::vector<StlFacet> facets;
  int form = 0;
  if (stl_read_file(kPart, &form, facets) != StlReadStatus::ok) {
    state.SkipWithError("cannot read the part");
    return;
  }
  double lo[3], hi[3];
  stl_facet_bounds(facets, false, lo, hi);
  StlGridSpec g;
  const double area = (hi[0] - lo[0]) * (hi[1] - lo[1]);
  // Spreads the wanted number of points over the part's XY area: 100 x 50 mm with argument 20
  // gives sqrt(5000 / 20000) = 0.5 mm.
  g.pitch = std::sqrt(area / (state.range(0) * 1000.0));
  // One point more than the intervals, so both edges get one; the extra 0.001 keeps a quotient
  // such as 199.9999 from losing a point when truncated. At 0.5 mm, 100 mm gives 201 points.
  g.nx = static_cast<int>((hi[0] - lo[0]) / g.pitch + 1.001);
  g.ny = static_cast<int>((hi[1] - lo[1]) / g.pitch + 1.001);
  g.x0 = lo[0];
  g.y0 = lo[1];
  g.bottom_z = lo[2];
  // Widened before multiplying, so the product is not formed in int.
  std::vector<float> z(std::size_t(g.nx) * g.ny);
  for (auto _ : state) stl_rasterize_facets(facets, g, false, static_cast<float>(lo[2]), z.data());
  state.counters["cells/s"] =
      benchmark::Counter(double(z.size()) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["facets"] = double(facets.size());
}

}  // namespace

BENCHMARK(BM_StlRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StlRasterise)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
