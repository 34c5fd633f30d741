/*
 * Checks how a rapid is split into legs when the axes do not arrive together. The way points leave
 * out the start and end at the target; an empty list means one straight move. The stock callback
 * matters to the unknown mode, while the profile mode returns a step count and leaves positions to
 * be asked for step by step.
 */
#include "nc/rapid_paths.h"

#include <gtest/gtest.h>

namespace {

std::vector<Point3> legs(int mode, Point3 from, Point3 to, const StockFirstCellAbove& stock = {}) {
  RapidPath path;
  g00_split_path(mode, from, to, RapidAxes{}, 1.0, stock, path);
  return path.points;
}

}  // namespace

TEST(RapidPaths, AsyncMovesEveryAxisAtTheSameSpeed) {
  // Both axes cover 4 mm together, then X runs its remaining 6 mm alone.
  EXPECT_EQ(legs(kG00Async, {0, 0, 0}, {10, 4, 0}), (std::vector<Point3>{{4, 4, 0}, {10, 4, 0}}));
  EXPECT_EQ(legs(kG00Async, {0, 0, 0}, {10, 10, 5}), (std::vector<Point3>{{5, 5, 5}, {10, 10, 5}}));
  EXPECT_EQ(legs(kG00Async, {0, 0, 0}, {-3, 6, 9}),
            (std::vector<Point3>{{-3, 3, 3}, {-3, 6, 6}, {-3, 6, 9}}));
  EXPECT_TRUE(legs(kG00Async, {0, 0, 0}, {10, 10, 0}).empty());
  EXPECT_TRUE(legs(kG00Async, {0, 0, 0}, {0, 0, 7}).empty());
  EXPECT_TRUE(legs(kG00Line, {0, 0, 0}, {10, 4, 0}).empty());
}

TEST(RapidPaths, UnknownCoversBothDogLegs) {
  auto no_stock = [](const double*, const double*, double, double*) { return false; };
  // Without a stock hit the path drops to Z5, goes Y first, returns to the start corner and goes X
  // first.
  EXPECT_EQ(legs(kG00Unknown, {0, 0, 50}, {20, 10, 5}, no_stock),
            (std::vector<Point3>{{0, 0, 5}, {0, 10, 5}, {20, 10, 5}, {0, 0, 5}, {20, 0, 5}, {20, 10, 5}}));
  auto stock = [](const double*, const double*, double, double* out) {
    out[0] = 7;
    out[1] = 3;
    return true;
  };
  // A reported cell replaces both dog legs by one route through 7,3.
  EXPECT_EQ(legs(kG00Unknown, {0, 0, 50}, {20, 10, 5}, stock),
            (std::vector<Point3>{{0, 0, 5}, {7, 3, 5}, {20, 10, 5}}));
}

TEST(RapidPaths, Async2FollowsEachAxisProfile) {
  RapidAxes axes;
  axes.rate_mm_min[0] = 12000;
  axes.rate_mm_min[1] = 6000;
  // 1000 mm/s² on both axes.
  axes.accel_g[0] = axes.accel_g[1] = 1000.0 / kMmPerS2PerG;
  RapidPath path;
  ASSERT_EQ(g00_split_path(kG00Async2, {0, 0, 0}, {100, 100, 0}, axes, 1.0, {}, path), 100);
  const Point3 mid = g00_axis_position_at_step(path.async2, 50);
  // X reaches 200 mm/s and needs 0.7 s, Y reaches 100 mm/s and needs 1.1 s. Step 50 is half the
  // slower time, 0.55 s: X has 0.15 s of braking left, 0.5·1000·0.15² = 11.25 mm short of 100.
  EXPECT_NEAR(mid[0], 88.75, 1e-9);
  EXPECT_NEAR(mid[1], 50.0, 1e-9);
  EXPECT_EQ(g00_axis_position_at_step(path.async2, 100), (Point3{100, 100, 0}));

  // Same distance, rate and acceleration: the axes move together, no split.
  EXPECT_EQ(g00_split_path(kG00Async2, {0, 0, 0}, {50, -50, 0}, RapidAxes{}, 1.0, {}, path), 0);
  // A move pitch of 0 never divides.
  EXPECT_EQ(g00_split_path(kG00Async2, {0, 0, 0}, {100, 10, 0}, axes, 0.0, {}, path), 0);
}
