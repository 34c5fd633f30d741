/*
 * Runs plunges and straight moves of flat and ball tools over a grid and compares heights,
 * attributes and removed volume with values worked out by hand. The fixture tests describe the
 * tool directly; the last test repeats the cuts with tools read from a file and selected, so both
 * routes must agree. Grid, tool and motion are globals: the tool is set before begin_run, and the
 * volume is computed after the move.
 */
#include "workpiece/cut_step.h"

#include <gtest/gtest.h>

#include "cut_fixture.h"

namespace {

using namespace cut_test;

class CutStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cut_reset();
    make_grid();
    g_cut_motion.no_display = 1;
  }
  void TearDown() override {
    cut_reset();
    work_grid_reset();
    tool_profile_reset();
  }
};

TEST_F(CutStepTest, FlatPlungeLowersTheDisc) {
  set_plain_tool(kToolFlat, 10.0, 0.0);
  begin_run();
  move(50, 50, 35, 50, 50, 25, 1.0);
  // A disc of radius 5 holds 81 grid points, rim included: (3, 4) is exactly 5 away and cut, (4,
  // 4) is 5.66 away and not. Lowered by 5 mm each, they give 405.
  EXPECT_EQ(count_below(30.0f), 81);
  EXPECT_EQ(height(50, 45), 25.0f);
  EXPECT_EQ(height(53, 54), 25.0f);
  EXPECT_EQ(height(54, 54), 30.0f);
  EXPECT_EQ(attr(50, 50), 0x36u) << "a plunge marks the vertical side with pen 3";
  EXPECT_EQ(g_cut_result.dir_class, 1);
  EXPECT_EQ(g_work_grid.work_state, 2);
  work_cut_volume();
  EXPECT_DOUBLE_EQ(g_work_volume_change, -405.0);
}

TEST_F(CutStepTest, FlatMoveAlongXCutsTheSweptStripOnly) {
  set_plain_tool(kToolFlat, 10.0, 0.0);
  begin_run();
  move(20, 50, 25, 80, 50, 25, 0.5);
  // The strip has 61 columns of 11 rows, 671 cells, and the half disc ahead of the end adds 35.
  // Nothing behind the start is cut.
  EXPECT_EQ(count_below(30.0f), 706);
  for (int iy = 0; iy < 101; ++iy) EXPECT_EQ(height(19, iy), 30.0f) << "row " << iy;
  for (int iy = 45; iy <= 55; ++iy) EXPECT_EQ(height(20, iy), 25.0f) << "row " << iy;
  EXPECT_EQ(height(85, 50), 25.0f);
  EXPECT_EQ(height(85, 51), 30.0f);
  work_cut_volume();
  EXPECT_DOUBLE_EQ(g_work_volume_change, -3530.0);
  // Pen 3 along +X: left of the feed (above the path) 0x16, right 0x26, on the path 0x06.
  EXPECT_EQ(attr(50, 53), 0x16u);
  EXPECT_EQ(attr(50, 47), 0x26u);
  EXPECT_EQ(attr(50, 50), 0x06u);
}

TEST_F(CutStepTest, BallMoveLeavesGrooveOfConstantSection) {
  set_plain_tool(kToolBall, 10.0, 5.0);
  begin_run();
  move(20, 50, 25, 80, 50, 25, 0.5);
  // At offset d the surface is 25 + 5 - sqrt(25 - d * d), so d = 3 gives 26; at d = 5 it just
  // reaches the stock top.
  const float expected[] = {25.0f, 25.101021f, 25.417425f, 26.0f, 27.0f, 30.0f};
  for (int ix : {20, 33, 50, 80}) {
    for (int d = 0; d <= 5; ++d) {
      EXPECT_NEAR(height(ix, 50 + d), expected[d], 1e-6) << ix << " +" << d;
      EXPECT_NEAR(height(ix, 50 - d), expected[d], 1e-6) << ix << " -" << d;
    }
  }
  EXPECT_EQ(height(19, 50), 30.0f);
}

}  // namespace

#include "common/machine_def.h"
#include "common/tool_tables.h"
#include "support/test_support.h"

namespace {

// The same cuts with tools made current from a tool file.
TEST(CutWithToolFile, SelectedToolsCutAsTheirShapes) {
  // No fixture stands behind this test, so it clears the shared state itself, both here and at the
  // end.
  cut_reset();
  tool_tables_reset();
  tool_profile_reset();
  machine_reset();
  test_support::TempDir dir;
  ttl_read_file(
      dir.write("t.ttl", "MAGAZINE 1 FLAT 10,30\nLENGTH 50\nPEN 3\nMAGAZINE 2 BALL 10,30\nLENGTH 50\n")
          .string(),
      {});
  make_grid();
  g_cut_motion.no_display = 1;
  tool_select(1, 0, 0.0);
  tool_select(1, 0, 1.0);
  begin_run();
  move(50, 50, 35, 50, 50, 25, 1.0);
  EXPECT_EQ(count_below(30.0f), 81);
  EXPECT_EQ(attr(50, 50), 0x36u);
  // A new grid is needed, since the flat tool's pocket at (50, 50) lies in the path of the ball.
  make_grid();
  tool_select(2, 0, 0.0);
  tool_select(2, 0, 1.0);
  begin_run();
  move(20, 50, 25, 80, 50, 25, 0.5);
  EXPECT_NEAR(height(50, 52), 25.417425f, 1e-6);
  EXPECT_EQ(height(50, 55), 30.0f);
  EXPECT_EQ(height(19, 50), 30.0f);
  cut_reset();
  work_grid_reset();
  tool_profile_reset();
  tool_tables_reset();
}

}  // namespace
