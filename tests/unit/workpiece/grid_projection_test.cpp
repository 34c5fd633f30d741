/*
 * Tests that project points from workpiece coordinates to pixels through a ViewProjection.
 * make_view builds one view with a fixed centre and scale, and the tests vary the angles, the
 * perspective switch or the point. Expected pixels follow from the distance to the centre times
 * the zoom, with screen Y growing downward.
 */
#include "workpiece/grid_projection.h"

#include <gtest/gtest.h>

namespace {

ViewProjection make_view(double a, double b, int perspective) {
  ViewProjection v;
  view_projection_set_angles(v, a, b);
  v.center[0] = 50.0;
  v.center[1] = 40.0;
  v.center[2] = 10.0;
  // The half pixel keeps small rounding errors away from a whole number, where truncation would
  // jump to the next pixel.
  v.screen_x = 320.5;
  v.screen_y = 240.5;
  v.zoom = 2.0;
  v.perspective = perspective;
  v.eye = 1000.0;
  return v;
}

TEST(GridProjection, CentreMapsToScreenCentre) {
  for (double a : {0.0, 33.0, 90.0, 315.0}) {
    for (double b : {0.0, 45.0, 90.0}) {
      const ViewProjection v = make_view(a, b, 1);
      std::int16_t sx, sy;
      EXPECT_EQ(view_project(v, 50.0, 40.0, 10.0, sx, sy), 240);
      EXPECT_EQ(sx, 320);
      EXPECT_EQ(sy, 240);
    }
  }
}

TEST(GridProjection, PlanViewYGoesUp) {
  const ViewProjection v = make_view(0.0, 0.0, 1);
  std::int32_t x0, y0, x1, y1;
  view_project_int(v, 60.0, 40.0, 10.0, x0, y0);
  // The second point is 10 higher in Y: 240.5 - 20 = 220.5, cut to 220, against 240 for the first.
  view_project_int(v, 60.0, 50.0, 99.0, x1, y1);
  EXPECT_EQ(x0, 340);
  EXPECT_EQ(x1, 340);
  EXPECT_EQ(y0 - y1, 20) << "10 mm along +Y is 10 * zoom pixels higher; Z does not count in plan view";
}

TEST(GridProjection, SideViewUsesHeight) {
  const ViewProjection v = make_view(0.0, 90.0, 1);
  std::int32_t x, y;
  view_project_int(v, 50.0, 90.0, 15.0, x, y);
  EXPECT_EQ(x, 320);
  // Height 15 is 5 above the centre: 240.5 - 5 * 2 = 230.5, cut to 230. The Y distance of 50 has
  // no effect.
  EXPECT_EQ(y, 230);
}

TEST(GridProjection, PerspectiveOnlyOffTheAxes) {
  std::int32_t xp, yp, xo, yo;
  // At A = 90 exactly the perspective switch is ignored.
  view_project_int(make_view(90.0, 45.0, 1), 80.0, 70.0, 30.0, xp, yp);
  view_project_int(make_view(90.0, 45.0, 0), 80.0, 70.0, 30.0, xo, yo);
  EXPECT_EQ(xp, xo);
  EXPECT_EQ(yp, yo);
  ViewProjection near = make_view(30.0, 45.0, 1);
  // A near eye makes the shift larger than a pixel, so it survives truncation.
  near.eye = 100.0;
  ViewProjection flat = near;
  flat.perspective = 0;
  view_project_int(near, 80.0, 70.0, 30.0, xp, yp);
  view_project_int(flat, 80.0, 70.0, 30.0, xo, yo);
  EXPECT_NE(xp, xo);
}

TEST(GridProjection, TruncatesTowardZeroAndKeepsLow16Bits) {
  ViewProjection v = make_view(0.0, 0.0, 0);
  // With the screen centre at 0 results can be negative, where truncation and rounding down
  // differ: -2.7 gives -2, not -3.
  v.screen_x = 0.0;
  v.screen_y = 0.0;
  v.zoom = 1.0;
  std::int16_t sx, sy;
  view_project(v, 50.0 - 2.7, 40.0 - 3.5, 0.0, sx, sy);
  EXPECT_EQ(sx, -2);
  EXPECT_EQ(sy, 3);
  view_project(v, 50.0 + 70000.0, 40.0, 0.0, sx, sy);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(sx, static_cast<std::int16_t>(70000 & 0xFFFF));
}

}  // namespace
