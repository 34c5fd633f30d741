/*
 * Tests the GridView that work_grid_view builds from the grid: pointers into its arrays together
 * with the size, pitch and origin. The fixture allocates 30 x 20 points at pitch 0.5; each test
 * then changes the grid's fields and takes a new view. Arrays that do not apply at that moment
 * have to come out null.
 */
#include "workpiece/grid_view.h"

#include <gtest/gtest.h>

#include "workpiece/work_grid.h"

namespace {

class GridViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_grid_reset();
    work_grid_set_data_level(1);
    WorkGrid& g = g_work_grid;
    g.work_min[0] = -12.5;
    g.work_min[1] = 40.0;
    g.work_max[2] = 27.0;
    ASSERT_TRUE(work_grid_set_size(30, 20, 0.5));
    ASSERT_EQ(work_grid_alloc(1), 1);
    g.allocated = 1;
  }
  void TearDown() override { work_grid_reset(); }
};

TEST_F(GridViewTest, PointsAtTheCurrentGenerationWithTheGridsGeometry) {
  WorkGrid& g = g_work_grid;
  // Switches to the second pair of arrays, so a view tied to the first pair would fail.
  g.z = g.z_b;
  g.attr = g.attr_b;
  const GridView v = work_grid_view(g);
  EXPECT_EQ(v.heights, g.z_b);
  EXPECT_EQ(v.attrs, g.attr_b);
  EXPECT_EQ(v.lines, g.line);
  ASSERT_NE(g.screen, nullptr);
  EXPECT_EQ(v.screen_x, g.screen);
  // One block holds the x values of the 600 points, then the y values.
  EXPECT_EQ(v.screen_y, g.screen + 600);
  EXPECT_EQ(v.nx, 30);
  EXPECT_EQ(v.ny, 20);
  EXPECT_EQ(v.pitch, 0.5);
  EXPECT_EQ(v.cell_area, 0.25);
  EXPECT_EQ(v.origin[0], -12.5);
  EXPECT_EQ(v.origin[1], 40.0);
  EXPECT_EQ(v.top_z, 27.0);
}

TEST_F(GridViewTest, LineNumbersOnlyWhileKept) {
  // The array outlives a data level without line numbers (arrays only grow); the cutters must not see it.
  ASSERT_NE(g_work_grid.line, nullptr);
  work_grid_set_data_level(4);
  EXPECT_EQ(work_grid_view(g_work_grid).lines, nullptr);
}

TEST_F(GridViewTest, NoScreenPointsWhileTheCountsDisagreeWithTheScreenBlock) {
  // 15 * 20 = 300 no longer matches the block laid out for 600 points; a y offset of 300 would
  // land among the x values.
  g_work_grid.nx = 15;  // resized in place, the point count not yet renewed
  const GridView v = work_grid_view(g_work_grid);
  EXPECT_EQ(v.screen_x, nullptr);
  EXPECT_EQ(v.screen_y, nullptr);
}

}  // namespace
