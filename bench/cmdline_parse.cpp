// Parsing long command lines: many file arguments that do not exist, and many options.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "shell/batch/cmdline.h"

namespace {

// Times cmdline_parse on argument lists of growing length, one made of file names and one made of
// options. Both lists are built before the timed loop, so building the strings does not count, and
// one field of the result is handed to DoNotOptimize to keep the call alive. The length goes to
// the library, which fits a growth order over the sizes 100, 1000 and 10000.
void BM_MissingFileArguments(benchmark::State& state) {
  std::vector<std::string> args{"-X6"};
  for (int i = 0; i < state.range(0); ++i) args.push_back("none-" + std::to_string(i) + " part");
  for (auto _ : state) {
    const BatchRequest request = cmdline_parse(args);
    benchmark::DoNotOptimize(request.nc_requested);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MissingFileArguments)->RangeMultiplier(10)->Range(100, 10000)->Complexity();

void BM_ManyOptions(benchmark::State& state) {
  std::vector<std::string> args;
  for (int i = 0; i < state.range(0); ++i) {
    args.push_back("-S(1,2,3)");
    args.push_back("-F14");
  }
  for (auto _ : state) {
    const BatchRequest request = cmdline_parse(args);
    benchmark::DoNotOptimize(request.start_given);
  }
  // N counts pairs of options, so 100 stands for 200 strings; the constant factor does not alter
  // the fitted order.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ManyOptions)->RangeMultiplier(10)->Range(100, 10000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
