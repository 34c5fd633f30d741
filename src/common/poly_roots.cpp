/*
 * Solves real polynomials in closed form. Each solver above degree one divides by its leading
 * coefficient first, or hands the rest to the next lower degree when that coefficient is exactly
 * zero. The quartic also runs the cubic on a resolvent, builds Ferrari root sets from its first
 * root and chooses between them by residual. Root order follows from the formulas, and no state is
 * kept between calls.
 */
#include "common/poly_roots.h"

#include <algorithm>
#include <cmath>

namespace {

// Absolute tolerance, not scaled to the coefficients: it decides both when a cubic discriminant
// counts as zero and when a quartic residual counts as exact.
constexpr double kEps = 2.220446e-16;

Complex mul(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
Complex scale(Complex a, double k) {
  return {a.re * k, a.im * k};
}

// One Ferrari root set from s1 and s2, as roots of the original quartic (shifted by -A/4).
void ferrari_set(Complex s1, Complex s2, double z, double shift, Complex out[4]) {
  // Splits the depressed quartic into y^2 - s1*y + (z + s2) and y^2 + s1*y + (z - s2); w and w2
  // are the square roots of their discriminants. For x^4 - 1, z = 0, s1 = 0 and s2 = 1 give -i, i,
  // 1, -1 in that order.
  const Complex s1sq = mul(s1, s1);
  const Complex w = cplx_sqrt(cplx_sub(s1sq, scale(cplx_add({z, 0}, s2), 4.0)));
  const Complex w2 = cplx_sqrt(cplx_sub(s1sq, scale(cplx_sub({z, 0}, s2), 4.0)));
  const Complex v[4] = {cplx_add(s1, w), cplx_sub(s1, w), cplx_add(scale(s1, -1), w2),
                        cplx_sub(scale(s1, -1), w2)};
  for (int i = 0; i < 4; ++i) out[i] = {v[i].re / 2.0 - shift, v[i].im / 2.0};
}

// |x^4 + A x^3 + B x^2 + C x + D| at the set's first real root; fallback when the set has none.
double residual(const Complex set[4], double a, double b, double c, double d, double fallback) {
  for (int i = 0; i < 4; ++i) {
    if (set[i].im == 0) {
      const double x = set[i].re;
      return std::fabs((((x + a) * x + b) * x + c) * x + d);
    }
  }
  return fallback;
}

}  // namespace

Complex cplx_add(Complex a, Complex b) {
  return {a.re + b.re, a.im + b.im};
}
Complex cplx_sub(Complex a, Complex b) {
  return {a.re - b.re, a.im - b.im};
}
double cplx_abs(Complex a) {
  return std::sqrt(a.re * a.re + a.im * a.im);
}

Complex cplx_sqrt(Complex a) {
  const double m = cplx_abs(a);
  // Clamping at 0 keeps rounding from feeding a tiny negative to sqrt. For 3+4i, m = 5 gives 2+1i.
  const double re = std::sqrt(std::max(0.0, (m + a.re) / 2.0));
  const double im = std::sqrt(std::max(0.0, (m - a.re) / 2.0));
  return {re, a.im > 0 ? im : -im};
}

Complex cplx_sqrt_neg(Complex a) {
  const Complex s = cplx_sqrt(a);
  return {-s.re, -s.im};
}

double poly_root_linear(double a, double b) {
  return a == 0 ? 0.0 : -b / a;
}

int poly_roots_quadratic(double a, double b, double c, Complex roots[2]) {
  if (a == 0) {
    roots[0] = {poly_root_linear(b, c), 0};
    return 1;
  }
  const double p = b / a;
  const double disc = p * p - 4.0 * c / a;
  if (disc >= 0) {
    const double s = std::sqrt(disc) / 2.0;
    roots[0] = {s - p / 2.0, 0};
    roots[1] = {-p / 2.0 - s, 0};
  } else {
    const double s = std::sqrt(-disc) / 2.0;
    roots[0] = {-p / 2.0, s};
    roots[1] = {-p / 2.0, -s};
  }
  return 2;
}

int poly_roots_cubic(double a, double b, double c, double d, Complex roots[3]) {
  if (a == 0) return poly_roots_quadratic(b, c, d, roots);
  const double A = b / a, B = c / a, C = d / a;
  for (int i = 0; i < 3; ++i) roots[i] = {0, 0};
  // Zero is then a root and stays first whatever the sign of the others, which solve x^2 + A*x +
  // B.
  if (C == 0) {
    const double disc = A * A - 4.0 * B;
    if (disc >= 0) {
      roots[1].re = (std::sqrt(disc) - A) / 2.0;
      roots[2].re = (-A - std::sqrt(disc)) / 2.0;
    } else {
      roots[1] = {-A / 2.0, std::sqrt(-disc) / 2.0};
      roots[2] = {-A / 2.0, -std::sqrt(-disc) / 2.0};
    }
    return 3;
  }
  const double Q = (3.0 * B - A * A) / 9.0;
  const double R = (2.0 * A * A * A - 9.0 * A * B + 27.0 * C) / 54.0;
  const double delta = Q * Q * Q + R * R;
  double h, second, third;
  if (std::fabs(delta) > kEps && delta >= 0) {
    const double sq = std::sqrt(delta);
    const double u = std::cbrt(sq - R), v = std::cbrt(-R - sq);
    h = u + v;
    second = third = -h / 2.0;
    const double im = (u - v) * std::sqrt(3.0) / 2.0;
    roots[1].im = im;
    roots[2].im = -im;
  } else if (std::fabs(delta) > kEps) {
    const double arg = std::clamp(-R / std::sqrt(-Q * Q * Q), -1.0, 1.0);
    // theta lies in 0..pi/3, so the roots come out largest, middle, smallest: x^3 - 6x^2 + 11x - 6
    // gives 3, 2, 1.
    const double theta = std::acos(arg) / 3.0;
    const double rho = std::sqrt(-Q);
    h = 2.0 * rho * std::cos(theta);
    second = -2.0 * rho * std::cos(theta + M_PI / 3.0);
    third = -2.0 * rho * std::cos(theta - M_PI / 3.0);
  } else {
    h = 2.0 * std::cbrt(-R);
    second = third = -h / 2.0;
  }
  roots[0].re = h - A / 3.0;
  roots[1].re = second - A / 3.0;
  roots[2].re = third - A / 3.0;
  return 3;
}

int poly_roots_quartic(double a, double b, double c, double d, double e, Complex roots[4]) {
  if (a == 0) return poly_roots_cubic(b, c, d, e, roots);
  const double A = b / a, B = c / a, C = d / a, D = e / a;
  // Substituting x = y - A/4 removes the cubic term and leaves y^4 + p*y^2 + q*y + r.
  const double p = B - 0.375 * A * A;
  const double q = C + A * (0.125 * A * A - 0.5 * B);
  const double r = D + A * (A * (0.0625 * B - 0.01171875 * A * A) - 0.25 * C);
  Complex res[3];
  poly_roots_cubic(1.0, -p / 2.0, -r, (4.0 * r * p - q * q) / 8.0, res);
  const double z = res[0].re;
  const Complex s2 = cplx_sqrt({z * z - r, 0});
  const double shift = A / 4.0;

  ferrari_set(cplx_sqrt({2.0 * z - p, 0}), s2, z, shift, roots);
  const double first = residual(roots, A, B, C, D, q);
  if (first <= kEps) return 4;
  Complex other[4];
  // The split needs 2*s1*s2 = q, but the square roots fix that product only up to its sign, so
  // negating s1 tries the other sign.
  ferrari_set(cplx_sqrt_neg({2.0 * z - p, 0}), s2, z, shift, other);
  const double second = residual(other, A, B, C, D, r);
  if (second <= kEps || second < first) std::copy(other, other + 4, roots);
  return 4;
}
