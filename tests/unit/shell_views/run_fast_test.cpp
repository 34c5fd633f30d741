#include "shell/run/run_fast.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/language.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/nc_state.h"
#include "shell/app/program_state.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "shell/run/run_controller.h"
#include "unit/shell_views/run_fixture.h"
#include "workpiece/cut_move.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

// Fast and normal runs of a program on a block from Z -10 to its top at 0.
class FastRunTest : public RunFixture {
 protected:
  // A block over x0..x1, y0..y1 at the pitch (also the move pitch) with the pocket current.
  void make_block(double x0, double y0, double x1, double y1, double pitch, int pocket = 1) {
    RunFixture::make_block(x0, y0, x1, y1, pitch, pocket, pitch);
  }

  // Runs the program with the command; the counts of whole moves and steps it took.
  FastRunCounts run(const std::string& program, int command) {
    const auto path = dir_.write("prog.nc", program);
    g_nc_state = NcState{};
    g_nc_state.in.nc_path = path.string();
    const FastRunCounts before = g_fast_run_counts;
    run_command(command);
    return {g_fast_run_counts.whole_moves - before.whole_moves, g_fast_run_counts.steps - before.steps};
  }

  float height(double x, double y) const {
    const WorkGrid& g = g_work_grid;
    const int ix = static_cast<int>(std::lround((x - g.work_min[0]) / g.pitch));
    const int iy = static_cast<int>(std::lround((y - g.work_min[1]) / g.pitch));
    return g.z[g.index(ix, iy)];
  }
  std::vector<float> heights() const { return {g_work_grid.z, g_work_grid.z + g_work_grid.cells}; }
};

TEST_F(FastRunTest, LevelContourIsOneWholeMovePerLineAndAPlungeOneStep) {
  // A D6 flat: a plunge of 6 mm at a move pitch of 0.1, then a rectangle of lines 40 and 20 long at Z -1.
  make_block(-10, -10, 50, 30, 0.1);
  const FastRunCounts n =
      run("G90G00X0.Y0.Z5.\nG01Z-1.F100\nX40.\nY20.\nX0.\nY0.\nG00Z5.\nM30\n", kCmdRunFastResult);
  EXPECT_EQ(n.whole_moves, 4);
  EXPECT_EQ(n.steps, 1);
  EXPECT_EQ(g_run.end_code, 0);
  EXPECT_EQ(g_run.fast, 0);
  EXPECT_FLOAT_EQ(height(20, 0), -1.0f);
  EXPECT_FLOAT_EQ(height(40, 10), -1.0f);
  EXPECT_FLOAT_EQ(height(20, 10), 0.0f);
  // The same program in the normal run cuts the same cells.
  const std::vector<float> fast = heights();
  make_block(-10, -10, 50, 30, 0.1);
  run("G90G00X0.Y0.Z5.\nG01Z-1.F100\nX40.\nY20.\nX0.\nY0.\nG00Z5.\nM30\n", kCmdRunResult);
  EXPECT_EQ(heights(), fast);
}

TEST_F(FastRunTest, WholeMovesCutTheirStartWhereNothingStoodCutBefore) {
  // The second line of a D6 flat starts where no cut ended: after a G00 that is ignored, and after a change
  // to a D10 at the end of a line. Points behind those starts, out of reach of everything else, are cut.
  make_block(-10, -10, 60, 20, 0.5);
  g_settings.ignore_g00 = 1;
  run("G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00X20.\nG01X30.\nG00Z5.\nM30\n", kCmdRunFastResult);
  EXPECT_FLOAT_EQ(height(18, 5), -1.0f);
  EXPECT_FLOAT_EQ(height(15, 5), 0.0f);
  g_settings.ignore_g00 = 0;
  make_block(-10, -10, 60, 20, 0.5);
  run("G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nT2M6\nX20.\nG00Z5.\nM30\n", kCmdRunFastResult);
  EXPECT_FLOAT_EQ(height(8, 9), -1.0f);  // 4.5 from the start, 4 from the first line
  EXPECT_FLOAT_EQ(height(10, 10.5), 0.0f);
}

TEST_F(FastRunTest, DeclinedVerticalArcIsSteppedLikeTheNormalRun) {
  // The R3 ball: a G18 arc of radius 5 in the plane Y 0 from the top of its circle round through X's
  // extreme (declined by the whole-move cutter), once by I K and once by a negative R (more than half a
  // circle). The fast run steps it from the interpreter's data as the normal run does.
  const char* programs[] = {
      "G90G00X0.Y0.Z5.\nG01Z1.F100\nG18G02X0.Z-9.I0.K-5.\nG17G00Z10.\nM30\n",
      "G90G00X0.Y0.Z5.\nG01Z1.F100\nG18G02X-5.Z-4.R-5.\nG17G00Z10.\nM30\n",
  };
  for (const char* program : programs) {
    make_block(-10, -10, 10, 10, 0.25, 3);
    const FastRunCounts n = run(program, kCmdRunFastResult);
    EXPECT_EQ(n.whole_moves, 0) << program;
    EXPECT_GT(n.steps, 10) << program;
    const std::vector<float> fast = heights();
    make_block(-10, -10, 10, 10, 0.25, 3);
    run(program, kCmdRunResult);
    const std::vector<float> normal = heights();
    float worst = 0;
    for (std::size_t i = 0; i < fast.size(); ++i) worst = std::max(worst, std::fabs(fast[i] - normal[i]));
    EXPECT_LT(worst, 0.05f) << program;
    EXPECT_LT(*std::min_element(fast.begin(), fast.end()), -1.0f) << program;
  }
}

TEST_F(FastRunTest, SteppedLineCutsOnlyTheStepsThatCanReachTheBlock) {
  // A D6 flat on sloped lines from far beside the block to far beyond it, Z -1 to -3 (Z -2 over the
  // block): 4,000 steps at the move pitch, and 4e9 steps, more than the step ceiling. Only the steps near
  // the block are cut, at the move pitch, and the block is cut as the normal run cuts it (within the fall
  // of a step; the path lies off the cell rows, as a cell exactly at the tool's radius is a tie that the two
  // engines may take apart).
  struct Case {
    const char* program;
    double z_at_20;  // the line's Z at X 20
  };
  const Case cases[] = {
      {"G90G00X-1000.Y10.2Z5.\nG01Z-1.F100\nX1000.Z-3.\nG00Z5.\nM30\n", -1.0 - 2.0 * 1020.0 / 2000.0},
      {"G90G00X-1000000000.Y10.2Z5.\nG01Z-1.F100\nX1000000000.Z-3.\nG00Z5.\nM30\n", -2.0},
  };
  for (const Case& c : cases) {
    make_block(-10, -10, 50, 30, 0.5);
    const FastRunCounts n = run(c.program, kCmdRunFastResult);
    EXPECT_EQ(n.whole_moves, 0) << c.program;
    EXPECT_LT(n.steps, 500) << c.program;
    EXPECT_EQ(g_run.end_code, 0) << c.program;
    for (double x = -10; x <= 50; x += 1.0) EXPECT_LT(height(x, 10), -1.5f) << c.program << " x " << x;
    EXPECT_NEAR(height(20, 10), c.z_at_20, 0.01) << c.program;
    const std::vector<float> fast = heights();
    make_block(-10, -10, 50, 30, 0.5);
    run(c.program, kCmdRunResult);
    const std::vector<float> normal = heights();
    float worst = 0;
    for (std::size_t i = 0; i < fast.size(); ++i) worst = std::max(worst, std::fabs(fast[i] - normal[i]));
    EXPECT_LT(worst, 1e-3f) << c.program;
  }
}

TEST_F(FastRunTest, ArcOfAHugeRadiusCutsOnlyItsStepsNearTheBlock) {
  // A D6 flat on a helix of radius 1e6 about a centre far above the block, from the block's middle round
  // to it again: 12.6 million steps at the move pitch, nearly all far from the block. Both runs cut only
  // the steps near it and leave the same slot along Y 5.2.
  const char* program = "G90G00X0.Y5.2Z5.\nG01Z-1.F100\nG02X0.Y5.2Z-1.001I0.J1000000.\nG00Z5.\nM30\n";
  make_block(-10, -5, 20, 15, 0.5);
  const FastRunCounts n = run(program, kCmdRunFastResult);
  EXPECT_EQ(n.whole_moves, 0);
  EXPECT_LT(n.steps, 1000);
  EXPECT_EQ(g_run.end_code, 0);
  for (double x = -10; x <= 20; x += 1.0) EXPECT_NEAR(height(x, 5), -1.0f, 2e-3) << "x " << x;
  const std::vector<float> fast = heights();
  make_block(-10, -5, 20, 15, 0.5);
  int steps = 0;
  g_run_ui.pump = [&steps] { ++steps; };
  run(program, kCmdRunResult);
  g_run_ui = RunUi{};
  EXPECT_LT(steps, 1000);
  const std::vector<float> normal = heights();
  float worst = 0;
  for (std::size_t i = 0; i < fast.size(); ++i) worst = std::max(worst, std::fabs(fast[i] - normal[i]));
  EXPECT_LT(worst, 1e-3f);
}

TEST_F(FastRunTest, TheFastRunTakesCommandsContinuationsAndDerivedRadii) {
  EXPECT_EQ(run_mode_of_command(kCmdRunFastSkip), RunMode::skip);
  EXPECT_EQ(run_mode_of_command(kCmdRunFastResult), RunMode::result);
  g_run.fast = 1;
  EXPECT_EQ(run_continue_command(RunMode::result), kCmdRunFastResult);
  EXPECT_EQ(run_mode_of_continuation(kCmdRunFastSkip), RunMode::skip);
  EXPECT_EQ(run_mode_of_continuation(kCmdRunSkip), RunMode::idle);
  g_run.fast = 0;
  // The command alone starts it, as a key or a menu item sends it.
  make_block(-10, -10, 30, 30, 0.5);
  const auto path = dir_.write("prog.nc", "G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nM30\n");
  g_nc_state.in.nc_path = path.string();
  const long long whole = g_fast_run_counts.whole_moves;
  main_command(kCmdRunFastResult);
  EXPECT_EQ(g_fast_run_counts.whole_moves, whole + 1);
  EXPECT_FLOAT_EQ(height(5, 5), -1.0f);
  // A fast run computes no clearance widening, and the normal engine's radii come back after it.
  make_block(-10, -10, 30, 30, 0.5);
  g_settings.tool_clearance = 1;
  run("G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nM30\n", kCmdRunFastSkip);
  EXPECT_FALSE(g_tool_select_options.run_fast);
  EXPECT_GT(g_tool_profile.clearance_extra, 0.0);
  EXPECT_FLOAT_EQ(height(5, 5), -1.0f);
  // Also when the program cannot be opened.
  g_nc_state.in.nc_path = (dir_.path() / "missing.nc").string();
  run_command(kCmdRunFastResult);
  EXPECT_EQ(g_run.fast, 0);
  EXPECT_FALSE(g_tool_select_options.run_fast);
  EXPECT_GT(g_tool_profile.clearance_extra, 0.0);
}

}  // namespace
