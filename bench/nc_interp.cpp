// Interpreting a real CAM program into motions: blocks per second of line input, parsing, motion generation
// and the transforms (no cutting).
#include <benchmark/benchmark.h>

#include <string>

#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/tool_tables.h"
#include "nc/line_input.h"
#include "nc/motion_generator.h"
#include "nc/nc_state.h"
#include "nc/transforms.h"

namespace {

// Runs the whole program once per iteration: open, reset the state, then fetch motions until the
// program ends or an alarm is raised, and close. Each delivered motion is transformed and its end
// becomes the new control point before the next one is fetched. Opening and closing are inside the
// timed loop, so they count too.
void BM_InterpretCameo(benchmark::State& state) {
  const std::string path = std::string(MORVEX_SHARED_DATA) + "/nc/cameo.nc";
  controller_reset();
  machine_reset();
  tool_tables_reset();
  g_tool_offsets.h_offset[1] = 10;
  long blocks = 0, motions = 0;
  for (auto _ : state) {
    if (!nc_open_program(path)) {
      state.SkipWithError("cameo.nc not found");
      return;
    }
    nc_reset_state();
    NcState& s = g_nc_state;
    while (s.in.end_state != 2 && s.alarm == 0) {
      nc_next_motion();
      // A call may return without a motion; the end and alarm tests then run again before the next
      // call.
      if (!s.motion.delivered) continue;
      xf_apply_to_motion();
      for (int a = 0; a < 3; ++a) s.control_point[a] = s.motion.move_end[a];
      ++motions;
    }
    // The line count is taken from the input state before the program is closed.
    blocks += s.in.nc_line;
    nc_close_program();
  }
  state.counters["blocks_per_second"] =
      benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
  // Divided by the iterations, so this is motions per pass and not a rate, unlike the blocks.
  state.counters["motions"] = benchmark::Counter(static_cast<double>(motions) / state.iterations());
  state.SetItemsProcessed(blocks);
}
BENCHMARK(BM_InterpretCameo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
