/*
 * Runs the editing commands on the one global height grid and checks where heights, marks and
 * limits end up. The local make_grid fills the grid with heights that encode their own position
 * and takes an undo copy; a test then applies an edit and reads points back through h. Since the
 * grid is global, make_grid starts with a reset, so loops can rebuild it for each case, and the
 * fixture resets it after each test. The last test needs no grid: it checks size estimates for
 * thinning by numbers alone.
 */
#include "workpiece/work_edits.h"

#include <gtest/gtest.h>

#include <vector>

#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

// A grid of nx x ny points at pitch 1 from (x0, y0), bottom 0; height of (ix, iy) = 100 + ix + 10 * iy
// (every point different, so that each edit's destination is visible), then an undo copy as the commands
// take one.
void make_grid(int nx, int ny, double x0 = 0, double y0 = 0) {
  // ASSERT macros return from the enclosing function, which is why this helper returns void and
  // hands nothing back.
  work_grid_reset();
  WorkGrid& g = g_work_grid;
  g.work_min[0] = g.box_min[0] = x0;
  g.work_min[1] = g.box_min[1] = y0;
  g.work_min[2] = g.box_min[2] = 0;
  g.base_z = 0;
  ASSERT_TRUE(work_grid_set_size(nx, ny, 1.0));
  ASSERT_EQ(work_grid_alloc(1), 1);
  g.allocated = 1;
  // The heights are distinct up to 10 columns; with more, values repeat, as (10, 0) and (0, 1)
  // both give 110.
  for (int iy = 0; iy < ny; ++iy)
    for (int ix = 0; ix < nx; ++ix) g.z[g.index(ix, iy)] = static_cast<float>(100 + ix + 10 * iy);
  // The highest point is the last one: a 4 x 3 grid has its top at 100 + 3 + 20 = 123.
  g.work_max[2] = g.box_max[2] = 100 + (nx - 1) + 10 * (ny - 1);
  g.work_state = 2;
  work_undo_save();
}

// Looks up both the array and the index on each call, so it stays right after an edit that changes
// nx or puts other arrays in place.
float h(int ix, int iy) {
  return g_work_grid.z[g_work_grid.index(ix, iy)];
}

class WorkEdits : public ::testing::Test {
 protected:
  void TearDown() override {
    work_grid_reset();
    work_setup_reset();
  }
};

}  // namespace

// The top here is 123 and the level 500: no height may move, yet the recorded top becomes the
// level itself and not the highest point found.
TEST_F(WorkEdits, ClipAboveEveryHeightOnlySetsTheTop) {
  make_grid(4, 3);
  const std::vector<float> before(g_work_grid.z, g_work_grid.z + g_work_grid.cells);
  work_clip_z({500.0f, 0.0f, 0, 0});
  EXPECT_EQ(std::vector<float>(g_work_grid.z, g_work_grid.z + g_work_grid.cells), before);
  EXPECT_DOUBLE_EQ(g_work_grid.work_max[2], 500.0);
}

TEST_F(WorkEdits, ClipCutsLiftsAndRemovesThePartAboveTheLevel) {
  struct Case {
    ClipParams clip;
    float low, at_level, high;  // results for heights 5, 20 and 25 (bottom 0)
  };
  // With the third value 0, height 5 is lifted to 10 and 25 is cut to 20. With it set to 1, height
  // 5 stays because it is above 1, while 20 and 25 drop to 0, the bottom make_grid gave.
  const Case cases[] = {
      {{20.0f, 10.0f, 0, 0}, 10.0f, 20.0f, 20.0f},  // above U to U, below L to L
      {{20.0f, 1.0f, 1, 0}, 5.0f, 0.0f, 0.0f},      // at and above U down to the bottom
  };
  for (const Case& c : cases) {
    make_grid(3, 2);
    WorkGrid& g = g_work_grid;
    g.z[0] = 5.0f;
    g.z[1] = 20.0f;
    g.z[2] = 25.0f;
    g.z[3] = kNoMaterial;
    // Point 2 changes height in both cases (25 to 20, 25 to 0), so its paint mark has to go both
    // times.
    g.attr[2] = kCellPaint;
    work_clip_z(c.clip);
    EXPECT_FLOAT_EQ(g.z[0], c.low);
    EXPECT_FLOAT_EQ(g.z[1], c.at_level);
    EXPECT_FLOAT_EQ(g.z[2], c.high);
    EXPECT_EQ(g.attr[2], 0);
    EXPECT_FLOAT_EQ(g.z[3], kNoMaterial);  // no material stays without material
    EXPECT_DOUBLE_EQ(g.work_max[2], c.clip.cut_level);
    EXPECT_DOUBLE_EQ(g.base_z, c.clip.z_min);
  }
}

TEST_F(WorkEdits, CropToTheOwnLimitsChangesNothing) {
  make_grid(6, 4, -2, 3);
  WorkGrid& g = g_work_grid;
  const std::vector<float> before(g.z, g.z + g.cells);
  // The level is the present top, 100 + 5 + 30 = 135, and the lower limit is the bottom, so the
  // height part of the crop has nothing to do.
  const ClipParams clip{static_cast<float>(g.work_max[2]), 0.0f, 0, 0};
  ASSERT_TRUE(work_crop_xy(-2, 3, 3, 6, clip));
  EXPECT_EQ(g.nx, 6);
  EXPECT_EQ(g.ny, 4);
  EXPECT_EQ(std::vector<float>(g.z, g.z + g.cells), before);
  EXPECT_DOUBLE_EQ(g.work_min[0], -2.0);
  EXPECT_DOUBLE_EQ(g.work_max[1], 6.0);
}

TEST_F(WorkEdits, CropTakesTheGridLinesAndClampsTheLimits) {
  make_grid(10, 8);
  WorkGrid& g = g_work_grid;
  const ClipParams clip{static_cast<float>(g.work_max[2]), 0.0f, 0, 0};
  // 2.95 lies on grid line 3; -40 and 99 lie outside and clamp to the edges.
  ASSERT_TRUE(work_crop_xy(2.95, -40, 6.2, 99, clip));
  EXPECT_EQ(g.nx, 4);
  EXPECT_EQ(g.ny, 8);
  EXPECT_DOUBLE_EQ(g.work_min[0], 3.0);
  EXPECT_DOUBLE_EQ(g.work_max[0], 6.0);
  EXPECT_DOUBLE_EQ(g.work_max[1], 7.0);
  // The new (0, 0) is the old (3, 0), 103; the new (3, 7) is the old (6, 7), 100 + 6 + 70 = 176.
  EXPECT_FLOAT_EQ(h(0, 0), 103.0f);
  EXPECT_FLOAT_EQ(h(3, 7), 176.0f);
}

TEST_F(WorkEdits, CropRefusesAnEmptyRectangle) {
  make_grid(10, 8);
  const ClipParams clip{500.0f, 0.0f, 0, 0};
  EXPECT_FALSE(work_crop_xy(6, 0, 2, 7, clip));    // first above last
  // 20 and 30 both clamp to column 9, and a grid needs at least two points per direction.
  EXPECT_FALSE(work_crop_xy(20, 0, 30, 7, clip));  // wholly outside: one column at the edge
  EXPECT_EQ(g_work_grid.nx, 10);
  EXPECT_FLOAT_EQ(h(9, 7), 179.0f);
}

TEST_F(WorkEdits, RotateAndMirrorMoveEveryPoint) {
  struct Case {
    int op;
    int nx, ny;     // counts afterwards
    double x0, y0;  // origin afterwards (source X 0..9, Y 5..8)
    int ix, iy;     // where source point (0, 0) lands
  };
  // The turns go about the coordinate origin, not the middle of the workpiece. A quarter turn
  // takes (x, y) to (-y, x): source point (0, 5) lands at (-5, 0), which is column 3 of the new X
  // range -8..-5.
  const Case cases[] = {
      {kRotate90, 4, 10, -8, 0, 3, 0},      {kRotate180, 10, 4, -9, -8, 9, 3},
      {kRotateMinus90, 4, 10, 5, -9, 0, 9}, {kMirrorX, 10, 4, -9, 5, 9, 0},
      {kMirrorY, 10, 4, 0, -8, 0, 3},
  };
  for (const Case& c : cases) {
    make_grid(10, 4, 0, 5);
    WorkGrid& g = g_work_grid;
    g.attr[0] = kCellPaint;
    // Saved again because the paint mark was set after make_grid took its copy.
    work_undo_save();
    ASSERT_TRUE(work_rotate_mirror(c.op)) << c.op;
    EXPECT_EQ(g.nx, c.nx) << c.op;
    EXPECT_EQ(g.ny, c.ny) << c.op;
    EXPECT_DOUBLE_EQ(g.work_min[0], c.x0) << c.op;
    EXPECT_DOUBLE_EQ(g.work_min[1], c.y0) << c.op;
    EXPECT_DOUBLE_EQ(g.work_max[0], c.x0 + c.nx - 1) << c.op;
    EXPECT_DOUBLE_EQ(g.work_max[1], c.y0 + c.ny - 1) << c.op;
    EXPECT_FLOAT_EQ(h(c.ix, c.iy), 100.0f) << c.op;
    EXPECT_EQ(g.attr[g.index(c.ix, c.iy)], kCellPaint) << c.op;
  }
}

TEST_F(WorkEdits, QuarterTurnWithoutMemoryLeavesTheWorkpieceAsItWas) {
  // Turned, this is 3 x 40: the 120 cells still fit, but the row count rises from 3 to 40.
  make_grid(40, 3);
  WorkGrid& g = g_work_grid;
  g.memory_budget = 1;  // the per-row arrays of the turned grid cannot be had
  EXPECT_FALSE(work_rotate_mirror(kRotate90));
  // Has to hold before h reads through the pointer below.
  ASSERT_NE(g.z, nullptr);
  EXPECT_EQ(g.nx, 40);
  EXPECT_EQ(g.ny, 3);
  EXPECT_EQ(g.work_state, 2);
  EXPECT_FLOAT_EQ(h(39, 2), 159.0f);
  EXPECT_DOUBLE_EQ(g.work_max[0], 39.0);
}

TEST_F(WorkEdits, MoveShiftsOrPlacesTheWorkpiece) {
  make_grid(3, 2, 1, 2);
  WorkGrid& g = g_work_grid;
  g.z[1] = kNoMaterial;
  work_undo_save();
  // The default mode adds shift to the position, bottom and heights alike: the top Y edge goes
  // from 3 to -2 and the first height from 100 to 102.
  MoveParams shift;
  shift.shift[0] = 10;
  shift.shift[1] = -5;
  shift.shift[2] = 2;
  work_move(shift);
  EXPECT_DOUBLE_EQ(g.work_min[0], 11.0);
  EXPECT_DOUBLE_EQ(g.work_max[1], -2.0);
  EXPECT_DOUBLE_EQ(g.base_z, 2.0);
  EXPECT_FLOAT_EQ(h(0, 0), 102.0f);
  EXPECT_FLOAT_EQ(h(1, 0), kNoMaterial);  // no material stays without material

  make_grid(3, 2, 1, 2);
  MoveParams place;
  // Mode 2 takes position as the place of the lower corner. X goes from 1 to -4, so the far edge
  // moves from 3 to -2; the bottom goes from 0 to -50 and takes the heights with it.
  place.mode = 2;
  place.position[0] = -4;
  place.position[1] = 0;
  place.position[2] = -50;
  work_move(place);
  EXPECT_DOUBLE_EQ(g.work_min[0], -4.0);
  EXPECT_DOUBLE_EQ(g.work_max[0], -2.0);
  EXPECT_DOUBLE_EQ(g.work_min[2], -50.0);
  EXPECT_DOUBLE_EQ(g.work_max[2], 112.0 - 50.0);
  EXPECT_FLOAT_EQ(h(2, 1), 112.0f - 50.0f);
}

TEST_F(WorkEdits, PenRemovalClearsOnlyThePenBits) {
  make_grid(3, 2);
  WorkGrid& g = g_work_grid;
  // A pen number is stored doubled, above the paint bit, so one attribute carries paint, pen and
  // side marks at once.
  g.attr[0] = kCellPaint | (3 << 1) | kCellSideLeft;
  g.attr[1] = 5 << 1;
  ASSERT_TRUE(work_pen_remove(3));
  EXPECT_EQ(g.attr[0], kCellPaint | kCellSideLeft);
  EXPECT_EQ(g.attr[1], 5 << 1);
  // 8 is not compared as a pen number: it also clears the point that holds pen 5.
  ASSERT_TRUE(work_pen_remove(8));
  EXPECT_EQ(g.attr[1], 0);
  // Puts a pen back, so that the refused calls have something they could wrongly clear.
  g.attr[1] = 5 << 1;
  EXPECT_FALSE(work_pen_remove(9));  // doubled it would spill into the side bits
  EXPECT_FALSE(work_pen_remove(0));
  EXPECT_EQ(g.attr[1], 5 << 1);
}

TEST_F(WorkEdits, PaintAllAndRemoveSetTheMarks) {
  make_grid(3, 2);
  WorkGrid& g = g_work_grid;
  // The pen mark shows that painting sets and clears its own bit and leaves the rest of the
  // attribute.
  g.attr[4] = 2 << 1;
  work_paint_all();
  EXPECT_EQ(g.marks_state, 1);
  EXPECT_EQ(g.attr[4], (2 << 1) | kCellPaint);
  work_paint_remove();
  EXPECT_EQ(g.marks_state, 0);
  EXPECT_EQ(g.attr[4], 2 << 1);
}

TEST_F(WorkEdits, ThinningEstimates) {
  // Points 0, 3, ... 99 make 34. Point 100 is not a multiple of 3, so keeping the last one gives
  // 35. With 3 points and factor 5 only point 0 would be left, and the count is held at 2.
  EXPECT_EQ(work_thin_count(101, 3, false), 34);
  EXPECT_EQ(work_thin_count(101, 3, true), 35);
  EXPECT_EQ(work_thin_count(3, 5, false), 2);
  // Sizes past 2^31 bytes stay exact.
  EXPECT_EQ(work_thin_dmf_bytes(50000, 50000, 3), 22500000000LL + 168);
  EXPECT_EQ(work_thin_dme_bytes(2, 3, 10.0, 3), 30 * (6 + 5 * 5) + 152);
}
