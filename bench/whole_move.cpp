// Whole-move cutter speed: moves and cells per second of a ball of R 1 on a 0.05 mm grid (R / pitch 20),
// for the raster finishing moves of a real program (short sloped moves along X, 0.375 mm long, rows 0.375
// apart), long level lines along X and at 30 degrees, and level arcs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "common/tool_profile.h"
#include "workpiece/cut_move.h"
#include "workpiece/cut_step.h"
#include "workpiece/grid_view.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

constexpr double kPitch = 0.05;

void set_ball_r1() {
  tool_profile_reset();
  CurrentTool& c = g_current_tool;
  c.pocket = 1;
  c.tool.defined = 1;
  c.tool.type = kToolBall;
  c.tool.diameter = 2.0f;
  c.tool.corner_r = 1.0f;
  c.tool.flute_length = 10.0f;
  c.pen_code = 2;
  ToolProfile& p = g_tool_profile;
  p.corner_radius = p.corner_centre_height = p.side_intercept = 1.0;
  p.corner_end_radius = p.cutting_radius = p.neck_radius = p.holder_outer_radius = 1.0;
  p.corner_radius2 = p.corner_end_radius2 = p.cutting_radius2 = p.neck_radius2 = p.max_radius2 = 1.0;
  p.full_ball = true;
}

// A grid of 60 x 40 mm at 0.05 mm, flat at 0, with line numbers.
void make_grid() {
  work_grid_reset();
  work_setup_reset();
  work_grid_set_data_level(1);
  WorkGrid& g = g_work_grid;
  g.work_max[2] = 0.0;
  work_grid_set_size(1201, 801, kPitch);
  work_grid_alloc(1);
  g.allocated = 1;
  work_after_load();
  work_clear_attributes();
  work_clear_line_numbers();
}

// Cuts the moves that kind k gives for row j (each a CutMoveSpec); returns the number of moves.
int cut_rows(int kind, const GridView& view) {
  int moves = 0;
  CutMoveSpec m;
  for (int j = 0; j < 90; ++j) {
    const double y = 3.0 + 0.375 * j;
    if (kind == 0) {
      // Short sloped moves following a wavy surface, each starting where the last one ended.
      for (int i = 0; i < 140; ++i) {
        const double x0 = 4.0 + 0.375 * i, x1 = x0 + 0.375;
        m.start[0] = x0, m.start[1] = y, m.start[2] = -1.0 + 0.5 * std::sin(x0 * 0.3 + y * 0.2);
        m.end[0] = x1, m.end[1] = y, m.end[2] = -1.0 + 0.5 * std::sin(x1 * 0.3 + y * 0.2);
        m.start_covered = i > 0;
        cut_move(view, g_cut_motion, m, RunMode::result);
        ++moves;
      }
    } else if (kind == 1 || kind == 2) {
      const double a = kind == 1 ? 0.0 : 30.0 * 0.0174532925199433;
      m.start[0] = 4.0, m.start[1] = kind == 1 ? y : 3.0 + 0.2 * j, m.start[2] = -1.0;
      m.end[0] = 4.0 + 50.0 * std::cos(a), m.end[1] = m.start[1] + 50.0 * std::sin(a) * 0.3, m.end[2] = -1.0;
      cut_move(view, g_cut_motion, m, RunMode::result);
      ++moves;
    } else {
      m.type = 3;
      m.centre[0] = 30.0, m.centre[1] = 20.0, m.centre[2] = -1.0;
      const double r = 2.0 + 0.2 * j;
      m.start[0] = 30.0 + r, m.start[1] = 20.0, m.start[2] = -1.0;
      m.end[0] = 30.0, m.end[1] = 20.0 + r, m.end[2] = -1.0;
      m.sweep = 1.5707963267948966;
      cut_move(view, g_cut_motion, m, RunMode::result);
      ++moves;
    }
  }
  return moves;
}

// arg: 0 raster of short sloped moves, 1 level lines along X, 2 level lines at an angle, 3 level arcs.
void BM_WholeMove(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  cut_reset();
  set_ball_r1();
  g_cut_motion.no_display = 1;
  long long moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    make_grid();
    const GridView view = work_grid_view(g_work_grid);
    state.ResumeTiming();
    moves += cut_rows(kind, view);
  }
  state.counters["moves_per_s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
  work_grid_reset();
}

}  // namespace

BENCHMARK(BM_WholeMove)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
