/*
 * Checks the vector helpers, rounding, quadrants and the bounding boxes of arcs against values
 * worked out by hand. Arc directions use the G-code numbers, 2 for clockwise and 3 for
 * counter-clockwise, and sweeps are positive radians in both directions.
 */
#include "common/geometry.h"

#include <cmath>

#include <gtest/gtest.h>

TEST(Geometry, VectorArithmetic) {
  const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  double out[3];
  // For example, the first component is 2*6 - 3*5 = -3 and the second 3*4 - 1*6 = 6.
  vec3_cross(a, b, out);
  EXPECT_DOUBLE_EQ(out[0], -3);
  EXPECT_DOUBLE_EQ(out[1], 6);
  EXPECT_DOUBLE_EQ(out[2], -3);
  EXPECT_DOUBLE_EQ(vec3_dot(a, b), 32);
  vec3_sub(b, a, out);
  EXPECT_DOUBLE_EQ(out[0], 3);
  vec3_add(a, b, out);
  EXPECT_DOUBLE_EQ(out[2], 9);
  const double p[3] = {0, 3, 4}, q[3] = {0, 0, 0};
  EXPECT_DOUBLE_EQ(vec3_distance(p, q), 5);
}

TEST(Geometry, CrossProductMayWriteIntoAnInput) {
  double a[3] = {1, 0, 0};
  const double b[3] = {0, 1, 0};
  // The output is also the first input, so a component stored before the others are computed would
  // spoil them.
  vec3_cross(a, b, a);
  EXPECT_DOUBLE_EQ(a[0], 0);
  EXPECT_DOUBLE_EQ(a[1], 0);
  EXPECT_DOUBLE_EQ(a[2], 1);
}

TEST(Geometry, RoundHalfAwayFromZero) {
  // Values beyond the int64_t range saturate and NaN gives 0, where a plain cast would be
  // undefined.
  struct Case {
    double x;
    int64_t expected;
  } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {0.0, 0}, {-0.4, 0}, {1e30, INT64_MAX}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(math_round_half_away(c.x), c.expected) << c.x;
}

TEST(Geometry, Quadrant) {
  const double o[3] = {0, 0, 0};
  // Each half-axis belongs to the quadrant it opens, so (0,1) is 2. A point almost on the centre
  // gives 0, but there is no such tolerance beside an axis: y = -1e-9 is already quadrant 4.
  struct Case {
    double x, y;
    int expected;
  } cases[] = {{1, 0, 1}, {0, 1, 2}, {-1, 0, 3}, {0, -1, 4}, {0.0005, 0, 0}, {1, -1e-9, 4}};
  for (const auto& c : cases) {
    const double p[3] = {c.x, c.y, 7};
    EXPECT_EQ(geo_quadrant(p, o), c.expected) << c.x << "," << c.y;
  }
}

TEST(Geometry, ArcExtents) {
  const double c[3] = {0, 0, 0};
  // The box must include the axis points the arc passes, not just its ends: the half circles share
  // their end points and differ only in reaching y = 10 or y = -10. The three-quarter arc touches
  // all four axis points, so its box equals that of a full circle. The third axis simply spans
  // start to end.
  struct Case {
    const char* what;
    int dir;
    double s[3], e[3], sweep;
    double min[3], max[3];
  } cases[] = {
      {"ccw quarter", 3, {10, 0, 0}, {0, 10, 5}, M_PI / 2, {0, 0, 0}, {10, 10, 5}},
      {"cw quarter", 2, {0, 10, 0}, {10, 0, 0}, M_PI / 2, {0, 0, 0}, {10, 10, 0}},
      {"ccw half", 3, {10, 0, 0}, {-10, 0, 0}, M_PI, {-10, 0, 0}, {10, 10, 0}},
      {"cw half through -y", 2, {10, 0, 0}, {-10, 0, 0}, M_PI, {-10, -10, 0}, {10, 0, 0}},
      {"full circle 6.28", 3, {10, 0, 0}, {10, 0, 0}, 6.28, {-10, -10, 0}, {10, 10, 0}},
      {"ccw three quarters from 180", 3, {-10, 0, 0}, {0, 10, 0}, 3 * M_PI / 2, {-10, -10, 0}, {10, 10, 0}},
  };
  for (const auto& k : cases) {
    double mn[3], mx[3];
    geo_arc_extents(0, 1, 2, k.dir, k.s, k.e, c, 10, k.sweep, mn, mx);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(mn[i], k.min[i], 1e-9) << k.what << " min " << i;
      EXPECT_NEAR(mx[i], k.max[i], 1e-9) << k.what << " max " << i;
    }
  }
  // Only a sweep within 0.01 of 2 pi is a full circle: with the start on the centre, a full circle still
  // gives the centre +- r, any other arc only the box of its end points.
  const double o[3] = {0, 0, 0};
  double mn[3], mx[3];
  geo_arc_extents(0, 1, 2, 3, o, o, c, 10, 6.28, mn, mx);
  EXPECT_EQ(mn[0], -10);
  EXPECT_EQ(mx[1], 10);
  // 2 pi - 6.27 is about 0.013, just outside the limit, while 6.28 misses by only 0.003.
  geo_arc_extents(0, 1, 2, 3, o, o, c, 10, 6.27, mn, mx);
  EXPECT_EQ(mn[0], 0);
  EXPECT_EQ(mx[1], 0);
}

TEST(Geometry, ArcExtentsInAnotherPlane) {
  // ZX plane: first axis Z (2), second X (0), third Y (1).
  const double c[3] = {0, 0, 0}, s[3] = {0, 1, 10}, e[3] = {10, 3, 0};
  double mn[3], mx[3];
  // The results are indexed by the real axis, not by its role in the plane, so the span 1 to 3 of
  // the third axis appears at index 1.
  geo_arc_extents(2, 0, 1, 3, s, e, c, 10, M_PI / 2, mn, mx);
  EXPECT_NEAR(mn[1], 1, 1e-12);
  EXPECT_NEAR(mx[1], 3, 1e-12);
  EXPECT_NEAR(mx[2], 10, 1e-12);
  EXPECT_NEAR(mx[0], 10, 1e-12);
  EXPECT_NEAR(mn[0], 0, 1e-12);
}

TEST(Geometry, ArcBandExtents) {
  const double c[2] = {0, 0};
  struct Case {
    const char* what;
    int dir;
    double s[2], e[2], sweep;
    double min[2], max[2];
  } cases[] = {
      // start band x 9..11 at y 0; the end (0,10) lies in quadrant 2 (min.x -1); covers 0 and pi/2
      {"ccw quarter", 3, {10, 0}, {0, 10}, M_PI / 2, {-1, 0}, {11, 11}},
      // start band y 9..11 at x 0; the end (10,0) lies in quadrant 1 (min.y -1); covers 0 and pi/2
      {"cw quarter", 2, {0, 10}, {10, 0}, M_PI / 2, {0, -1}, {11, 11}},
      {"full circle", 3, {10, 0}, {10, 0}, 6.28, {-11, -11}, {11, 11}},
  };
  for (const auto& k : cases) {
    double mn[2] = {0, 0}, mx[2] = {0, 0};
    // Radius 10 with a half width of 1 gives a band from 9 to 11, hence the 11 in the expected
    // boxes.
    geo_arc_band_extents(k.dir, k.s, k.e, c, 10, k.sweep, 1, mn, mx);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(mn[i], k.min[i], 1e-9) << k.what << " min " << i;
      EXPECT_NEAR(mx[i], k.max[i], 1e-9) << k.what << " max " << i;
    }
  }
  // Prefilled with 7, a value this arc would not produce, so untouched output can be recognised.
  double mn[2] = {7, 7}, mx[2] = {7, 7};
  const double at_centre[2] = {0, 0}, e[2] = {10, 0};
  geo_arc_band_extents(3, at_centre, e, c, 10, 1.0, 1, mn, mx);
  EXPECT_EQ(mn[0], 7);  // a start on the centre writes nothing
  EXPECT_EQ(mx[1], 7);
}
