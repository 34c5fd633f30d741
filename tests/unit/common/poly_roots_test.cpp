/*
 * Checks the polynomial solvers from degree one to four, including the order in which roots are
 * returned. Each solver returns the number of roots, and with a leading coefficient of zero it
 * falls back to the next lower degree, writing only as many roots as it reports.
 */
#include "common/poly_roots.h"

#include <cmath>
#include <complex>

#include <gtest/gtest.h>

namespace {

void expect_root(const Complex& got, double re, double im, const char* what) {
  EXPECT_NEAR(got.re, re, 1e-9) << what;
  EXPECT_NEAR(got.im, im, 1e-9) << what;
}

}  // namespace

TEST(PolyRoots, ComplexSquareRootSignConvention) {
  // The root of -4 is -2i here, not the principal value 2i; other code that depends on the sign
  // would change with it.
  expect_root(cplx_sqrt({-4, 0}), 0, -2, "sqrt(-4)");
  expect_root(cplx_sqrt({0, 2}), 1, 1, "sqrt(2i)");
  expect_root(cplx_sqrt_neg({0, 2}), -1, -1, "-sqrt(2i)");
  EXPECT_DOUBLE_EQ(cplx_abs({3, 4}), 5);
}

TEST(PolyRoots, QuadraticOrderAndLinearFallback) {
  Complex r[2];
  // The discriminant is 9 - 8 = 1, and the root with the plus sign comes first: (3 + 1)/2 = 2,
  // then 1.
  ASSERT_EQ(poly_roots_quadratic(1, -3, 2, r), 2);
  expect_root(r[0], 2, 0, "x^2-3x+2 first");
  expect_root(r[1], 1, 0, "x^2-3x+2 second");
  ASSERT_EQ(poly_roots_quadratic(1, 0, 1, r), 2);
  expect_root(r[0], 0, 1, "x^2+1 first");
  expect_root(r[1], 0, -1, "x^2+1 second");
  // A marker value, to show that the linear fallback leaves the second element alone.
  r[1] = {99, 99};
  ASSERT_EQ(poly_roots_quadratic(0, 2, -4, r), 1);
  expect_root(r[0], 2, 0, "2x-4");
  EXPECT_EQ(r[1].re, 99);  // not written
  // With a zero slope there is no root, whatever the constant is.
  EXPECT_EQ(poly_root_linear(0, 5), 0);
}

TEST(PolyRoots, CubicRootOrder) {
  // The order is not simply descending: the double-root case gives -2 before the two ones, while a
  // zero constant puts the zeros before -2. Scaling by 2 must not change the roots or their order.
  struct Case {
    const char* what;
    double a, b, c, d;
    Complex expected[3];
  } cases[] = {
      {"x^3-6x^2+11x-6", 1, -6, 11, -6, {{3, 0}, {2, 0}, {1, 0}}},
      {"x^3-1", 1, 0, 0, -1, {{1, 0}, {-0.5, std::sqrt(3.0) / 2}, {-0.5, -std::sqrt(3.0) / 2}}},
      {"x^3-3x+2 (double root)", 1, 0, -3, 2, {{-2, 0}, {1, 0}, {1, 0}}},
      {"x^3+2x^2 (zero constant)", 1, 2, 0, 0, {{0, 0}, {0, 0}, {-2, 0}}},
      {"2x^3-12x^2+22x-12 (scaled)", 2, -12, 22, -12, {{3, 0}, {2, 0}, {1, 0}}},
  };
  for (const auto& c : cases) {
    Complex r[3];
    ASSERT_EQ(poly_roots_cubic(c.a, c.b, c.c, c.d, r), 3) << c.what;
    for (int i = 0; i < 3; ++i) expect_root(r[i], c.expected[i].re, c.expected[i].im, c.what);
  }
  Complex q[3];
  EXPECT_EQ(poly_roots_cubic(0, 1, -3, 2, q), 2);
  expect_root(q[0], 2, 0, "cubic falling back to the quadratic");
}

TEST(PolyRoots, QuarticFourRealRootsInOrder) {
  // (x-1)(x-2)(x-3)(x-4) = x^4 - 10x^3 + 35x^2 - 50x + 24
  Complex r[4];
  ASSERT_EQ(poly_roots_quartic(1, -10, 35, -50, 24, r), 4);
  const double expected[4] = {4, 3, 2, 1};
  for (int i = 0; i < 4; ++i) {
    expect_root(r[i], expected[i], 0, "quartic");
    const double x = r[i].re;
    // Puts the root back into the polynomial in Horner form, a check that does not depend on the
    // expected values.
    EXPECT_LE(std::fabs((((x - 10) * x + 35) * x - 50) * x + 24), 1e-9);
  }
}

TEST(PolyRoots, QuarticKeepsComplexRoots) {
  // (x^2 + 1)(x - 1)(x - 2) = x^4 - 3x^3 + 3x^2 - 3x + 2
  Complex r[4];
  ASSERT_EQ(poly_roots_quartic(1, -3, 3, -3, 2, r), 4);
  int real = 0, complex_pairs = 0;
  // The order is left open here; each root only has to satisfy the polynomial.
  for (const auto& z : r) {
    const std::complex<double> x(z.re, z.im);
    EXPECT_LT(std::abs((((x - 3.0) * x + 3.0) * x - 3.0) * x + 2.0), 1e-9);
    if (std::fabs(z.im) < 1e-12) {
      ++real;
    } else {
      // Counts single complex roots, so one conjugate pair makes 2.
      ++complex_pairs;
    }
  }
  EXPECT_EQ(real, 2);
  EXPECT_EQ(complex_pairs, 2);
  Complex c[4];
  EXPECT_EQ(poly_roots_quartic(0, 1, -6, 11, -6, c), 3);
  expect_root(c[0], 3, 0, "quartic falling back to the cubic");
}
