#pragma once

// Closed-form roots of real polynomials of degree 1 to 4, as complex numbers in a fixed order that callers
// rely on (they take the first root in that order that meets their test). Real roots have imaginary part 0.

struct Complex {
  double re = 0;
  double im = 0;
};

Complex cplx_add(Complex a, Complex b);
Complex cplx_sub(Complex a, Complex b);
double cplx_abs(Complex a);
// Principal-style square root; the imaginary part is positive when a.im > 0 and negative otherwise (so a
// negative real number gets a negative imaginary root).
Complex cplx_sqrt(Complex a);
Complex cplx_sqrt_neg(Complex a);  // -cplx_sqrt(a)

// Root of a*x + b: -b / a; 0 when a = 0.
double poly_root_linear(double a, double b);

// Each solver writes its roots into roots and returns how many it wrote (a vanishing leading coefficient
// falls back to the lower degree and writes fewer).
int poly_roots_quadratic(double a, double b, double c, Complex roots[2]);
int poly_roots_cubic(double a, double b, double c, double d, Complex roots[3]);
int poly_roots_quartic(double a, double b, double c, double d, double e, Complex roots[4]);
