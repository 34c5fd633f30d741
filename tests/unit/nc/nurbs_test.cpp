/*
 * Checks curve validity, point evaluation, basis values and length against figures that can be
 * worked out by hand. The tests start from a quarter circle of radius 10 and damage one property
 * at a time. Evaluation needs a valid curve and the index of a knot span that is not empty.
 */
#include "nc/nurbs.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

NurbsCurve quarter_circle() {
  NurbsCurve c;
  c.order = 3;
  c.x = {10, 10, 0};
  c.y = {0, 10, 10};
  c.z = {0, 0, 0};
  c.w = {1, 0.7071068, 1};
  c.knots = {0, 0, 0, 1, 1, 1};
  return c;
}

}  // namespace

TEST(Nurbs, QuarterCircleStaysOnItsRadius) {
  NurbsCurve c = quarter_circle();
  ASSERT_TRUE(nurbs_valid(c));
  // The weight written with seven decimals moves the curve by up to 46 nm; the exact weight not at all.
  for (double tolerance : {1e-7, 1e-12}) {
    for (int j = 0; j <= 100; ++j) {
      double p[3];
      // Span 2 is the only one with width: knots[2] = 0 and knots[3] = 1.
      ASSERT_TRUE(nurbs_point(c, 2, j / 100.0, p));
      EXPECT_NEAR(std::hypot(p[0], p[1]), 10.0, tolerance) << j;
    }
    c.w[1] = std::sqrt(0.5);
  }
  c = quarter_circle();
  double end[3];
  nurbs_point(c, 2, 1.0, end);
  EXPECT_NEAR(end[0], 0, 1e-12);
  EXPECT_NEAR(end[1], 10, 1e-12);
  // The true arc is 10·π/2 = 15.7080; the expected value is slightly shorter, as inscribed chords
  // are, so an exact integral would fail here.
  EXPECT_NEAR(nurbs_curve_length(c), 15.6917, 5e-5);
}

TEST(Nurbs, BasisSumsToOneAndEmptySpansAreSkipped) {
  NurbsCurve c;
  c.order = 4;
  c.knots = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2};  // an empty span between the two 1s
  c.x = {0, 1, 2, 3, 4, 5};
  c.y = {0, 0, 0, 0, 0, 0};
  c.z = c.y;
  c.w = {1, 1, 1, 1, 1, 1};
  double n[4];
  nurbs_basis(4, c.knots, 3, 0.3, n);
  EXPECT_NEAR(n[0] + n[1] + n[2] + n[3], 1.0, 1e-12);
  EXPECT_NEAR(nurbs_curve_length(c), nurbs_span_length(c, 3) + nurbs_span_length(c, 5), 1e-12);
}

TEST(Nurbs, BlocksThatAreNoCurve) {
  NurbsCurve few = quarter_circle();
  few.x.pop_back(), few.y.pop_back(), few.z.pop_back(), few.w.pop_back();
  // Two points and five knots still satisfy knots = points + order, so the refusal comes from
  // having fewer points than the order.
  few.knots.pop_back();
  EXPECT_FALSE(nurbs_valid(few));
  NurbsCurve decreasing = quarter_circle();
  decreasing.knots = {0, 0, 1, 0.5, 1, 1};
  EXPECT_FALSE(nurbs_valid(decreasing));
  NurbsCurve zero_weight = quarter_circle();
  zero_weight.w = {0, 0, 0};
  EXPECT_FALSE(nurbs_valid(zero_weight));
  NurbsCurve high = quarter_circle();
  high.order = 18;
  EXPECT_FALSE(nurbs_valid(high));
}

TEST(Nurbs, SegmentsPerSpan) {
  EXPECT_EQ(nurbs_span_segments(10.0, 1.0), 11);
  EXPECT_EQ(nurbs_span_segments(10.0, 0.0), 1);
  // The quotient 1e16 would overflow an int, so the count is capped.
  EXPECT_EQ(nurbs_span_segments(1e12, 1e-6), 100000);
}
