/*
 * Checks the comparison of the machined surface with a model: marking the cells that differ by
 * more than a margin, measuring the distance from a cell to the nearest model point, and spreading
 * paint around marked cells. All of it works on the global grid, which holds surface heights,
 * model heights and one attribute byte per cell. A test builds the grid with make_grid, changes
 * single cells through the small accessors, runs one operation and reads the cells back. The model
 * comes from the grid's own array or, in one test, from a file.
 */
#include "workpiece/work_difference.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_support.h"
#include "workpiece/dmf.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_offset.h"

namespace {

// An nx x ny grid at pitch 1 with every height and every model height at level, state varied.
void make_grid(int nx, int ny, float level) {
  // Clears what an earlier case left behind. The size has to be set before the heights are
  // allocated, and both arrays must exist before they are filled.
  work_grid_reset();
  dmf_reset();
  work_offset_reset();
  WorkGrid& g = g_work_grid;
  ASSERT_TRUE(work_grid_set_size(nx, ny, 1.0));
  ASSERT_EQ(work_grid_alloc(1), 1);
  g.allocated = 1;
  std::fill(g.z, g.z + g.cells, level);
  g.work_max[2] = level;
  g.work_state = 2;
  ASSERT_EQ(work_basic_alloc(), 1);
  std::fill(g.basic_z, g.basic_z + g.cells, level);
}

// Returns a reference into the grid, so tests can write through it. It must not be kept across a
// call of make_grid, which allocates the array again.
float& z(int ix, int iy) {
  return g_work_grid.z[g_work_grid.index(ix, iy)];
}
float& model(int ix, int iy) {
  return g_work_grid.basic_z[g_work_grid.index(ix, iy)];
}
std::uint8_t& attr(int ix, int iy) {
  return g_work_grid.attr[g_work_grid.index(ix, iy)];
}

class WorkDifference : public ::testing::Test {
 protected:
  void TearDown() override { work_grid_reset(); }
};

}  // namespace

TEST_F(WorkDifference, MarksBeyondTheMarginOnTheChosenSide) {
  struct Case {
    const char* what;
    float surface;  // above the model at 5
    int side;
    int normal;
    int unmark;  // 1: "DIFFERENCE KEEP SAME COLOR" "NO"
    bool marked;
    bool old_mark_kept;
  };
  const Case cases[] = {
      {"within the margin loses its mark", 5.005f, 1, 0, 1, false, false},
      {"within the margin keeps it with KEEP SAME COLOR", 5.005f, 1, 0, 0, false, true},
      {"stock left beyond the margin", 5.02f, 1, 0, 1, true, true},
      {"an over-cut is not stock left", 4.8f, 1, 0, 1, false, false},
      {"an over-cut 0.2 deep on the MINUS side", 4.8f, -1, 0, 1, true, true},
      {"stock left is no over-cut", 5.02f, -1, 0, 1, false, false},
      {"normal: within the offset copy", 5.005f, 1, 1, 1, false, false},
      {"normal: above the offset copy", 5.02f, 1, 1, 1, true, true},
      {"normal: below the shrunk copy", 4.8f, -1, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_grid(7, 7, 5.0f);
    z(3, 3) = c.surface;
    // The side bit has nothing to do with the difference mark and must survive in every case.
    attr(3, 3) = kCellPaint | kCellSideLeft;  // an earlier mark
    model(0, 0) = kNoMaterial;                // no model value: never touched
    attr(0, 0) = kCellPaint;
    DifferenceSettings d;
    d.side = c.side;
    d.normal = c.normal;
    d.within_margin_unmarked = c.unmark;
    std::vector<std::int32_t> flags;
    // The result counts the marked cells. The other cells with a model value are level with the
    // model, so (3, 3) is the only one of the 49 that may count.
    EXPECT_EQ(diff_mark_cells(d, &flags), c.marked ? 1 : 0);
    EXPECT_EQ(flags[g_work_grid.index(3, 3)], c.marked ? 1 : 0);
    EXPECT_EQ(attr(3, 3), c.old_mark_kept ? kCellPaint | kCellSideLeft : kCellSideLeft);
    EXPECT_EQ(attr(0, 0), kCellPaint);
  }
}

TEST_F(WorkDifference, PenMarksReplaceThePenAndUnmarkOnlyTheirOwn) {
  DifferenceSettings d;
  d.pen_mode = 1;
  d.pen = 5;
  make_grid(4, 2, 1.0f);
  z(0, 0) = 2.0f;
  attr(0, 0) = kCellSideRight | kCellPaint | 0x06;  // pen 3, painted
  attr(1, 0) = kCellSideLeft | 0x0A;                // pen 5: a mark of the last marking
  attr(2, 0) = 0x06;                                // pen 3 is not the difference pen
  std::vector<std::int32_t> flags;
  // The pen number sits one bit to the left, above the paint bit: pen 3 is 0x06 and pen 5 is 0x0A.
  EXPECT_EQ(diff_mark_cells(d, &flags), 1);
  // The old pen has to be cleared before the new one is set, since 0x06 and 0x0A combined would
  // read as pen 7.
  EXPECT_EQ(attr(0, 0), kCellSideRight | kCellPaint | 0x0A);
  EXPECT_EQ(attr(1, 0), kCellSideLeft);
  EXPECT_EQ(attr(2, 0), 0x06);
  EXPECT_EQ(g_work_grid.marks_state, 2);
}

TEST_F(WorkDifference, MeasureFindsTheNearestModelPoint) {
  struct Case {
    const char* what;
    float surface;      // at (5, 5); the model is 5 with a wall or a pit
    float model_other;  // the model's height in columns 7 and beyond
    int code;
    double gap, distance;
    double nearest[3];
  };
  const Case cases[] = {
      {"a gap within the pitch", 5.5f, 5.0f, 0, 0.5, 0.5, {5, 5, 5}},
      {"stock left beside a wall of the model", 8.0f, 10.0f, 0, 3.0, 2.0, {7, 5, 8}},
      {"stock left over a flat model", 8.0f, 5.0f, 0, 3.0, 3.0, {5, 5, 5}},
      {"an over-cut beside a pit of the model", 2.0f, 0.0f, 0, -3.0, -2.0, {7, 5, 2}},
      {"no material", kNoMaterial, 5.0f, kDiffNoModelValue, 0, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_grid(11, 11, 5.0f);
    for (int y = 0; y < 11; ++y)
      for (int x = 7; x < 11; ++x) model(x, y) = c.model_other;
    // In the wall case the surface is 8 over a model of 5, a gap of 3 straight down. The wall at
    // column 7 spans 5 to 10 and is only 2 away sideways, so the nearest point is (7, 5, 8).
    // Beside a pit the distance takes the sign of the gap, -2.
    z(5, 5) = c.surface;
    DiffMeasure m;
    ASSERT_EQ(diff_measure_memory(5, 5, &m), c.code);
    if (c.code != 0) continue;
    EXPECT_NEAR(m.gap, c.gap, 1e-6);
    EXPECT_NEAR(m.distance, c.distance, 1e-6);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m.nearest_point[i], c.nearest[i], 1e-6) << i;
    // The model point is the one straight under or over the cell, whichever point is nearest.
    EXPECT_NEAR(m.model_point[2], 5.0, 1e-6);
  }

  make_grid(3, 3, 5.0f);
  // As a float this is still slightly more than 5, so the exact zeros below show that such a tiny
  // gap is reported as none.
  z(1, 1) = 5.0000005f;
  DiffMeasure tiny;
  ASSERT_EQ(diff_measure_memory(1, 1, &tiny), 0);
  EXPECT_EQ(tiny.gap, 0.0);
  EXPECT_EQ(tiny.distance, 0.0);
  model(2, 2) = kNoMaterial;
  EXPECT_EQ(diff_measure_memory(2, 2, &tiny), kDiffNoModelValue);
  EXPECT_EQ(diff_measure_memory(3, 0, &tiny), kDiffNoPick);
}

TEST_F(WorkDifference, MeasureFromTheModelFile) {
  test_support::TempDir dir;
  const auto path = (dir.path() / "model.dmf").string();
  make_grid(11, 11, 5.0f);
  for (int y = 0; y < 11; ++y)
    for (int x = 7; x < 11; ++x) z(x, y) = 10.0f;
  ASSERT_EQ(dmf_write(path, 1), 1);  // the model: 5 with a wall of 10

  make_grid(11, 11, 5.0f);
  z(5, 5) = 8.0f;
  DiffMeasure m;
  // The model in memory is flat at 5 and would give a distance of 3. The expected 2 can only come
  // from the wall stored in the file.
  ASSERT_EQ(diff_measure_at_cell(path, 5, 5, &m), 0);
  EXPECT_NEAR(m.distance, 2.0, 1e-6);
  EXPECT_NEAR(m.nearest_point[0], 7.0, 1e-6);
  z(6, 6) = kNoMaterial;
  EXPECT_EQ(diff_measure_at_cell(path, 6, 6, &m), kDiffNoModelValue);
  EXPECT_EQ(diff_measure_at_cell((dir.path() / "none.dmf").string(), 5, 5, &m), kDiffNoPick);
  g_work_grid.work_min[0] = 3.0;  // the grid moved: the file no longer fits
  EXPECT_EQ(diff_measure_at_cell(path, 5, 5, &m), 2);
}

TEST_F(WorkDifference, SpreadsReachTheCellsWithinTheRadius) {
  make_grid(9, 9, 0.0f);
  z(4, 5) = 2.0f;  // inside the circle but too high for radius 2
  attr(4, 4) = kCellPaint;
  paint_dilate_pen(kDifferencePaintPen, 2.0);
  int painted = 0;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      // Radius 2 at pitch 1 covers 13 cells, and without the raised one 12 remain. That cell is 1
      // away in plan and 2 in height, about 2.24 in all. The cell behind it, (4, 6), is still
      // painted, so a high cell does not block the spread.
      const int dd = (x - 4) * (x - 4) + (y - 4) * (y - 4);
      const bool inside = dd <= 4 && !(x == 4 && y == 5);
      EXPECT_EQ((attr(x, y) & kCellPaint) != 0, inside) << x << "," << y;
      painted += attr(x, y) & kCellPaint;
    }
  EXPECT_EQ(painted, 12);

  make_grid(5, 2, 0.0f);
  attr(0, 0) = kCellSideLeft | 0x04;  // pen 2 stays a source of nothing
  std::vector<std::int32_t> flags(10, 0);
  // With five cells in a row, index 4 is the cell (4, 0).
  flags[4] = 1;
  paint_dilate_marked(3, 0.5, flags);  // below one pitch still reaches nothing but the cell itself
  EXPECT_EQ(attr(4, 0), 0x06);
  EXPECT_EQ(attr(3, 0), 0);
  paint_dilate_pen(2, 1.0);
  EXPECT_EQ(attr(1, 0), 0x04);
  EXPECT_EQ(attr(0, 0), kCellSideLeft | 0x04);
  // The cell (1, 0) has just received pen 2 but does not spread it further in the same pass. It
  // also gets the pen alone, without the side bit of its source.
  EXPECT_EQ(attr(2, 0), 0);
}
