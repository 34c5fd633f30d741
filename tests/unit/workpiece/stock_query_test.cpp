#include "workpiece/stock_query.h"

#include <gtest/gtest.h>

#include "common/settings.h"
#include "cut_fixture.h"

namespace {

using namespace cut_test;

// The 101 x 101 grid at pitch 1 with every height at top, a flat tool of diameter 10, "ARBOR CHECK" off.
class StockQueryTest : public testing::Test {
 protected:
  void SetUp() override {
    settings_reset();
    g_settings.arbor_check = 0;
    g_settings.move_pitch_mm = 1.0;
    make_grid(101, 101, 1.0, 30.0);
    fill(30.0f);
    set_plain_tool(kToolFlat, 10, 0);
  }
  void TearDown() override { work_grid_reset(); }
  static void fill(float h) {
    WorkGrid& g = g_work_grid;
    for (int i = 0; i < g.cells; ++i) g.z[i] = h;
    g.work_state = 1;
  }
  static void set(int ix, int iy, float h) { g_work_grid.z[g_work_grid.index(ix, iy)] = h; }
  double origin_[3] = {0, 0, 0};
};

TEST_F(StockQueryTest, FirstCellAbove) {
  double out[2] = {-1, -1};
  const double a[2] = {200, 0}, b[2] = {300, 10};
  EXPECT_EQ(stock_first_cell_above(a, b, 0, origin_, out), 0);  // beside the workpiece
  const double c[2] = {30, 10}, d[2] = {0, 0};
  EXPECT_EQ(stock_first_cell_above(c, d, 40, origin_, out), 0);  // everything lower
  set(20, 5, 50);
  set(25, 3, 50);
  // Rows from the lowest: (25, 3) comes before (20, 5); the answer is in work coordinates.
  const double origin[3] = {10, 0, 0};
  const double e[2] = {20, 10}, f[2] = {-10, 0};
  ASSERT_EQ(stock_first_cell_above(e, f, 40, origin, out), 1);
  EXPECT_DOUBLE_EQ(out[0], 15);
  EXPECT_DOUBLE_EQ(out[1], 3);
  // The tool's shift lowers the threshold: 25 - 0 + 10 shift -> anything above 15 counts.
  g_current_tool.shift = 10;
  ASSERT_EQ(stock_first_cell_above(c, d, 25, origin_, out), 1);
  EXPECT_DOUBLE_EQ(out[0], 0);
  EXPECT_DOUBLE_EQ(out[1], 0);
  g_work_grid.work_state = 0;
  EXPECT_EQ(stock_first_cell_above(c, d, 25, origin_, out), 0);
}

TEST_F(StockQueryTest, ClearanceAtAPoint) {
  fill(10.0f);
  EXPECT_DOUBLE_EQ(stock_clear_z_at(50, 50, -100, origin_), 10.0);
  EXPECT_DOUBLE_EQ(stock_clear_z_at(50, 50, 12, origin_), 12.0);  // never below the given Z
  // A ball of radius 5 over one spike of 10 at distance 3: 10 - (5 - 4).
  fill(0.0f);
  set(53, 50, 10);
  set_plain_tool(kToolBall, 10, 5);
  EXPECT_NEAR(stock_clear_z_at(50, 50, -100, origin_), 9.0, 1e-12);
  // Beyond the cutting radius nothing counts with "ARBOR CHECK" off.
  EXPECT_DOUBLE_EQ(stock_clear_z_at(50, 44, -100, origin_), 0.0);
}

TEST_F(StockQueryTest, ClearanceAlongAMove) {
  const double beside1[3] = {200, 0, 5}, beside2[3] = {300, 50, 8};
  EXPECT_DOUBLE_EQ(stock_clear_z_along(beside1, beside2, origin_), 8.0);
  const double along1[3] = {200, 0, 5}, along2[3] = {300, 0, 8};
  EXPECT_DOUBLE_EQ(stock_clear_z_along(along1, along2, origin_), kStockNoHeight);
  // Over the workpiece a diagonal move takes the highest cell of its widened box, below both ends here.
  const double over1[3] = {10, 10, 100}, over2[3] = {20, 30, 100};
  EXPECT_DOUBLE_EQ(stock_clear_z_along(over1, over2, origin_), 30.0);
  // A move along X samples the clearance: a spike under its path raises it.
  set(40, 20, 45);
  const double x1[3] = {30, 20, 50}, x2[3] = {50, 20, 50};
  EXPECT_DOUBLE_EQ(stock_clear_z_along(x1, x2, origin_), 45.0);
  // A move pitch of 0 takes the two ends only, without dividing by zero.
  g_settings.move_pitch_mm = 0;
  EXPECT_DOUBLE_EQ(stock_clear_z_along(x1, x2, origin_), 30.0);
}

}  // namespace
