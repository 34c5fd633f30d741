/*
 * Checks the manual strokes on the workpiece, grinding, welding and painting or scraping, and the
 * circle radius through three points. Each stroke is given as a screen pixel, so the tests project
 * the grid in plan view and look up the pixel of the cell they want to hit. Strokes leave state
 * behind, such as the grinder level and the list of track points, which SetUp clears.
 */
#include "display/hand_tools.h"

#include <gtest/gtest.h>

#include "display/stroke_points.h"
#include "display/view_mouse.h"
#include "display/view_pick.h"
#include "display_fixture.h"
#include "workpiece/work_setup.h"

namespace {

class HandToolsTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    hand_tools_reset();
    view_pick_reset();
    view_mouse_reset();
    stroke_points_clear();
  }
  void TearDown() override {
    stroke_points_clear();
    DisplayFixture::TearDown();
  }
  void plan_view() {
    // set_view leaves the display step at 1. After the step is changed to 0 the grid has to be
    // projected again, because cell() reads the stored screen positions.
    set_view(0, 0);
    view_set_display_step(0);
    view_project_grid();
  }
  QPoint cell(int ix, int iy) const {
    const WorkGrid& g = g_work_grid;
    const std::int64_t k = g.index(ix, iy);
    // The screen array holds the x values of all cells first and then their y values, hence the
    // offset by cells.
    return {g.screen[k], g.screen[g.cells + k]};
  }
};

TEST_F(HandToolsTest, GrinderLowersToTheLevelOfItsFirstCell) {
  make_grid(21, 5, 1.0, [](int ix, int) { return ix < 5 ? 10.0f : ix < 10 ? 9.5f : 11.0f; });
  plan_view();
  const QPoint a = cell(2, 2), b = cell(7, 2), c = cell(15, 2);
  EXPECT_GT(work_hand_tool_stroke(a.x(), a.y(), -1.0, 1.0, kHandGrinder), 0);
  // The first cell sets the level, 10 - 1 = 9. The next one, at 9.5, would reach 8.5 but stops at
  // 9; the one at 11 would end at 10, above the level, and is left alone.
  EXPECT_FLOAT_EQ(g_grinder_level, 9.0f);
  work_hand_tool_stroke(b.x(), b.y(), -1.0, 1.0, kHandGrinder);
  EXPECT_FLOAT_EQ(g_work_grid.z[g_work_grid.index(7, 2)], 9.0f);
  // A cell whose cut would end above the level stays.
  work_hand_tool_stroke(c.x(), c.y(), -1.0, 1.0, kHandGrinder);
  EXPECT_FLOAT_EQ(g_work_grid.z[g_work_grid.index(15, 2)], 11.0f);
}

TEST_F(HandToolsTest, WidthZeroAndTheSamePointChangeNothing) {
  make_grid(11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; });
  plan_view();
  const QPoint p = cell(5, 5);
  EXPECT_EQ(work_hand_tool_stroke(p.x(), p.y(), 0.5, 0.0, kHandWelding), 0);
  // Only this stroke is recorded: the one before has no width and the one after repeats its point.
  EXPECT_EQ(work_hand_tool_stroke(p.x(), p.y(), 0.5, 1.0, kHandWelding), 1);
  EXPECT_EQ(work_hand_tool_stroke(p.x(), p.y(), 0.5, 1.0, kHandWelding), 0);
  EXPECT_EQ(g_track_points.count, 1);
}

TEST_F(HandToolsTest, AFullListRestartsBeforeItIsWritten) {
  make_grid(11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; });
  plan_view();
  // No point under the mouse and no point recorded: nothing is touched at index -1.
  EXPECT_EQ(work_hand_tool_stroke(-5, -5, 0.5, 1.0, kHandWelding), 0);
  g_track_points.count = kStrokePointCapacity;
  g_track_points.joined[kStrokePointCapacity - 1] = 1;
  const QPoint p = cell(3, 3);
  work_hand_tool_stroke(p.x(), p.y(), 0.5, 1.0, kHandWelding);
  EXPECT_EQ(g_track_points.count, 1);
  EXPECT_FLOAT_EQ(g_track_points.points[0][0], 3.0f);
}

TEST_F(HandToolsTest, SpatulaScrapesOnlyWhenMovingUpTheScreen) {
  make_grid(11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; });
  plan_view();
  for (int i = 0; i < g_work_grid.cells; ++i) g_work_grid.attr[i] = kCellPaint;
  // Y grows up the screen in plan view, so the cell at iy 8 has the smaller pixel y. Cell (5, 5)
  // lies between the two and shows whether a pass scraped.
  const QPoint top = cell(5, 8), below = cell(5, 2);
  ASSERT_GT(below.y(), top.y());
  view_mouse_set_pos(top.x(), top.y());
  paint_stroke_point(top.x(), top.y(), 1.0, 7, false);
  EXPECT_EQ(paint_stroke_point(below.x(), below.y(), 1.0, 7, true), 0);
  EXPECT_EQ(g_work_grid.attr[g_work_grid.index(5, 5)] & kCellPaint, kCellPaint);
  EXPECT_GT(paint_stroke_point(top.x(), top.y(), 1.0, 7, true), 0);
  EXPECT_EQ(g_work_grid.attr[g_work_grid.index(5, 5)] & kCellPaint, 0);
}

TEST(CircleRadius, ThreePointsAndLinesAtAnyScale) {
  // These points lie on the circle of radius 1 around (1, 0). The second set is the same figure
  // scaled by 1e-4, so a fixed tolerance for straight lines would misjudge it.
  const float a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  const double c[3] = {2, 0, 0};
  EXPECT_NEAR(geom_circle_radius3(a, b, c), 1.0, 1e-9);
  const float p[3] = {0, 0, 0}, q[3] = {1e-4f, 1e-4f, 0};
  const double r[3] = {2e-4, 0, 0};
  EXPECT_NEAR(geom_circle_radius3(p, q, r), 1e-4, 1e-9);
  // Each step is (1000, 1), so the points are collinear although not parallel to an axis.
  const float l1[3] = {1000, 0, 0}, l2[3] = {2000, 1, 0};
  const double l3[3] = {3000, 2, 0};
  EXPECT_EQ(geom_circle_radius3(l1, l2, l3), kRadiusLine);
}

}  // namespace
