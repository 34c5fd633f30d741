/*
 * Checks how view angles, zoom and window turn into draw order, projection, light direction and
 * grid thinning. Most tests build a work grid, set a view and then read the results from shared
 * globals such as g_view_projection and g_display_grid. A value changed by hand after set_view
 * takes effect only through the next call that uses it, so the order of the calls is part of each
 * test. The tests without the fixture work on a local view, on a pure function or restore what
 * they changed.
 */
#include "display/view_setup.h"

#include <cmath>

#include "common/controller_def.h"
#include "display_fixture.h"

namespace {

using ViewSetupTest = DisplayFixture;

// Each quadrant holds three sectors: the axis angle alone, the open half before the diagonal, and
// the half from the diagonal on. So 90 gives 3, 100 gives 4 and 135 gives 5, while 89.9 still
// belongs to sector 2.
TEST(ViewSector, ExactAnglesAreTheirOwnSectors) {
  const struct {
    double a;
    int sector;
  } cases[] = {{0, 0},   {10, 1},  {45, 2},  {89.9, 2}, {90, 3},   {100, 4},  {135, 5},
               {180, 6}, {200, 7}, {225, 8}, {270, 9},  {300, 10}, {315, 11}, {359.9, 11}};
  for (const auto& c : cases) EXPECT_EQ(view_sector_of(c.a), c.sector) << c.a;
}

TEST_F(ViewSetupTest, DrawOrderRunsFromTheFarSide) {
  make_grid(11, 11, 1.0, [](int, int) { return 5.0f; });
  const struct {
    float a;
    int col_down, row_down, wall_col, wall_row;
  } cases[] = {{180, 1, 0, 0, 10},  {181, 0, 0, 10, 10}, {90, 1, 0, 0, 10},
               {270, 0, 0, 10, 10}, {315, 0, 1, 10, 0},  {45, 1, 1, 0, 0}};
  // The walls follow from the draw directions: a direction flag of 1 puts its wall at index 0, a
  // flag of 0 at the last index, here 10. The pair 180 and 181 pins the side to which the exact
  // half turn belongs.
  for (const auto& c : cases) {
    set_view(c.a, 45);
    const DisplayGrid& dg = g_display_grid;
    EXPECT_EQ(dg.col_down, c.col_down) << c.a;
    EXPECT_EQ(dg.row_down, c.row_down) << c.a;
    EXPECT_EQ(dg.wall_col, c.wall_col) << c.a;
    EXPECT_EQ(dg.wall_row, c.wall_row) << c.a;
  }
}

TEST_F(ViewSetupTest, CentreMapsToTheScreenCentre) {
  make_grid(21, 11, 1.0, [](int, int) { return 8.0f; });
  set_view(315, 45);
  const double* c = g_view_projection.center;
  // Half of 21 and of 11 points at 1 mm pitch, and half of the height 8.
  EXPECT_DOUBLE_EQ(c[0], 10.5);
  EXPECT_DOUBLE_EQ(c[1], 5.5);
  EXPECT_DOUBLE_EQ(c[2], 4.0);
  EXPECT_EQ(at(c[0], c[1], c[2]), QPoint(kWidth / 2, kHeight / 2));
  EXPECT_DOUBLE_EQ(g_view_projection.eye, 300.0);
}

TEST_F(ViewSetupTest, FittingAFlatSideViewUsesTheWidthAlone) {
  make_grid(101, 11, 1.0, [](int, int) { return 0.0f; });
  // The box top must be lowered before set_view, because the zoom expected below is already fitted
  // when set_view returns. Only 0.9 of the window width is used, which leaves a margin.
  g_work_grid.work_max[2] = 0.0;
  set_view(0, 90);
  // Seen from the side at A = 0 the box is 100 mm wide and has no height on screen.
  EXPECT_NEAR(g_view_projection.zoom, 0.9 * kWidth / 100.0, 1e-9);
}

TEST_F(ViewSetupTest, FittingAViewOfNoSizeChangesNothing) {
  make_grid(11, 11, 1.0, [](int, int) { return 5.0f; });
  set_view(315, 45);
  const double zoom = g_view_projection.zoom;
  const int step = g_view_projection.draw_step;
  // The rectangle runs from 140 to 140 and so has no width to fit into. Zoom and step must stay
  // exactly as they were, which is why they are compared without a tolerance.
  view_set_rect(140, 15, 140, 300);
  view_fit_to_window();
  EXPECT_EQ(g_view_projection.zoom, zoom);
  EXPECT_EQ(g_view_projection.draw_step, step);
}

TEST_F(ViewSetupTest, LightVector) {
  // Neither a zero vector nor one with a NaN component has a direction; after both calls the Z
  // component must read 1.
  view_light_set_vector(0, 0, 0);
  EXPECT_EQ(g_light.vector[2], 1.0);
  view_light_set_vector(NAN, 1, 1);
  EXPECT_EQ(g_light.vector[2], 1.0);
  // The length 2 does not matter. Azimuth counts from +X towards +Y, so -Y lies at 270 degrees,
  // and the polar angle counts from +Z, so a horizontal light has 90.
  view_light_set_vector(0, -2, 0);
  EXPECT_DOUBLE_EQ(g_light.azimuth, 270.0);
  EXPECT_DOUBLE_EQ(g_light.polar, 90.0);
  // Mode 1 rebuilds the vector from the two angles.
  g_light.azimuth = 90.0;
  g_light.polar = 30.0;
  view_set_light_vector(1);
  // With azimuth 90 and polar angle 30, X is sin 30 * cos 90 = 0, Y is sin 30 * sin 90 = 0.5 and Z
  // is cos 30, the root of 0.75.
  EXPECT_NEAR(g_light.vector[0], 0.0, 1e-12);
  EXPECT_NEAR(g_light.vector[1], 0.5, 1e-12);
  EXPECT_NEAR(g_light.vector[2], std::sqrt(0.75), 1e-12);
  // A vertical drag whose drag plane has no length leaves the light as it is.
  g_light.plane_length = 0.0;
  g_light.elevation = 40.0;
  view_set_light_vector(2);
  // 0.5 is the Y component left by the mode 1 call above, so these steps depend on their order.
  EXPECT_NEAR(g_light.vector[1], 0.5, 1e-12);
  // A drag that ends pointing straight up gives azimuth and polar angle 0.
  g_light.plane_length = 1.0;
  g_light.horizontal = 0.0;
  g_light.elevation = 0.0;
  view_set_light_vector(2);
  EXPECT_DOUBLE_EQ(g_light.vector[2], 1.0);
  EXPECT_EQ(g_light.azimuth, 0.0);
  EXPECT_EQ(g_light.polar, 0.0);
}

// At 1000 increments per mm, -0.0005 is -0.5 and rounds to -1, 0.0004 is 0.4 and rounds to 0, and
// 1.2345 is 1234.5 and rounds to 1235. An infinite length has no count and gives 0. The unit is
// global and no fixture resets it here, so it is put back at the end.
TEST(ViewUnits, ControllerIncrementsRoundHalfAwayFromZero) {
  const int saved = g_controller.nc_unit;
  g_controller.nc_unit = 1000;
  EXPECT_EQ(view_to_controller_units(-0.0005), -1);
  EXPECT_EQ(view_to_controller_units(0.0004), 0);
  EXPECT_EQ(view_to_controller_units(1.2345), 1235);
  EXPECT_EQ(view_to_controller_units(INFINITY), 0);
  g_controller.nc_unit = saved;
}

TEST_F(ViewSetupTest, DisplayStepAndCounts) {
  make_grid(11, 21, 1.0, [](int, int) { return 5.0f; });
  const struct {
    double zoom;
    int step, cols, last_col_step;
  } cases[] = {{0.9, 3, 5, 1},   {0.54, 5, 3, 5},      {1000.0, 1, 11, 1}, {1e-4, 10, 2, 10},
               {0.0, 10, 2, 10}, {INFINITY, 1, 11, 1}, {NAN, 1, 11, 1}};
  // Zoom 0.9 with step 3 and zoom 0.54 with step 5 both leave 2.7 pixels between drawn points. The
  // step stops at 10, where only the first and last of the 11 columns remain. Zoom 0 counts as the
  // coarsest case, while an infinite or NaN zoom gives step 1.
  for (const auto& c : cases) {
    g_view_projection.zoom = c.zoom;
    view_set_display_step(1);
    EXPECT_EQ(g_view_projection.draw_step, c.step) << c.zoom;
    EXPECT_EQ(g_display_grid.col_count, c.cols) << c.zoom;
    EXPECT_EQ(g_display_grid.last_col_step, c.last_col_step) << c.zoom;
  }
  // Columns 0, 3, 6, 9 and the last one.
  g_view_projection.zoom = 0.9;
  view_set_display_step(1);
  const int expected[] = {0, 3, 6, 9, 10};
  // The last column is drawn even if the step misses it: index 4 would be column 12 but is held at
  // 10, which makes the last step 1 instead of 3.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(display_grid_col(i), expected[i]);
  // Without thinning, and with "OPTIMIZE DRAWING" "NO", every point is drawn.
  view_set_display_step(0);
  EXPECT_EQ(g_view_projection.draw_step, 1);
  EXPECT_EQ(g_display_grid.row_count, 21);
  g_render_options.optimize_mode = 0;
  g_view_projection.zoom = 1e-4;
  view_set_display_step(1);
  EXPECT_EQ(g_view_projection.draw_step, 1);
}

TEST_F(ViewSetupTest, SmallerRowCountLimitsTheStep) {
  make_grid(21, 11, 1.0, [](int, int) { return 5.0f; });
  g_view_projection.zoom = 1e-4;
  view_set_display_step(1);
  // The limit is the smaller point count less one, whichever direction it comes from: 11 rows
  // allow 10, and the 2 columns below allow only 1.
  EXPECT_EQ(g_view_projection.draw_step, 10);
  make_grid(2, 40, 1.0, [](int, int) { return 5.0f; });
  view_set_display_step(1);
  EXPECT_EQ(g_view_projection.draw_step, 1);
}

TEST_F(ViewSetupTest, CountsBeyondSixteenBits) {
  make_grid(70001, 2, 0.01, [](int, int) { return 1.0f; });
  view_set_display_step(0);
  // 70001 does not fit into 16 bits. At step 1 these points enclose 70000 cells, so the last cell
  // starts at column 69999.
  EXPECT_EQ(g_display_grid.col_count, 70001);
  EXPECT_EQ(g_display_grid.last_cell_col, 69999);
}

TEST_F(ViewSetupTest, GridOffScreenLeavesTheRangesAtZero) {
  make_grid(11, 11, 1.0, [](int ix, int) { return 5.0f + ix; });
  set_view(315, 45);
  // The centre is moved after set_view, so the grid has to be projected again. With the centre 100
  // m away no point falls into the window, and the ranges must be 0 instead of keeping those of
  // the view before.
  g_view_projection.center[0] = 1e5;
  view_project_grid();
  const DisplayGrid& dg = g_display_grid;
  EXPECT_EQ(dg.first_os_col, 0);
  EXPECT_EQ(dg.last_os_col, 0);
  EXPECT_EQ(dg.first_os_row, 0);
  EXPECT_EQ(dg.last_os_row, 0);
}

TEST_F(ViewSetupTest, FarPointsKeepTheirTruePosition) {
  make_grid(11, 11, 1.0, [](int ix, int) { return 5.0f + ix; });
  set_view(0, 0);
  g_view_projection.zoom = 10000.0;
  // The zoom was set by hand, so the step is renewed first and the projection then runs over the
  // grid with it.
  view_set_display_step(1);
  view_project_grid();
  // 10 mm at 10000 px/mm is far beyond 16 bits; the points keep their order on screen.
  const WorkGrid& g = g_work_grid;
  EXPECT_LT(g.screen[g.index(0, 0)], g.screen[g.index(10, 0)]);
  EXPECT_GT(g.screen[g.index(10, 0)], 40000);
}

}  // namespace

namespace {

TEST(Perspective, PointBehindTheEyeStaysOnItsSide) {
  ViewProjection v;
  view_projection_set_angles(v, 315.0, 45.0);
  v.screen_x = 200.5;
  v.screen_y = 150.5;
  v.eye = 300.0;
  v.perspective = 1;
  // Along the line of sight towards the viewer, 10 mm above it: at 500 mm the point lies behind the eye,
  // and it stays above the centre as the near points of that line do.
  std::int32_t sx, sy;
  // The factors 0.5, -0.5 and 0.7071 form a unit vector, so s is the distance in mm from the
  // centre towards the viewer. With the eye at 300 mm, the last two distances lie behind it.
  // Screen Y grows downwards, so a point above the centre stays below 150.
  for (double s : {1.0, 100.0, 500.0, 5000.0}) {
    view_project_int(v, s * 0.5, -s * 0.5, s * 0.70710678118654757 + 10.0, sx, sy);
    EXPECT_LT(sy, 150) << s;
  }
  // Zoom 0 collapses all points onto the screen centre, and 200.5 and 150.5 lose their fraction.
  v.zoom = 0.0;
  view_project_int(v, 10, 20, 30, sx, sy);
  EXPECT_EQ(sx, 200);
  EXPECT_EQ(sy, 150);
}

}  // namespace
