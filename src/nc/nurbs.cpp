/*
 * Evaluates rational B-spline curves and measures them. A point is the weighted sum of the basis
 * functions of its span, lengths are sums of chords between such points, and the segment count
 * follows from a span's length. The evaluating functions index the vectors without checks, so a
 * curve has to pass nurbs_valid first.
 */
#include "nc/nurbs.h"

#include <cmath>

void NurbsCurve::clear() {
  knots.clear();
  x.clear();
  y.clear();
  z.clear();
  w.clear();
  order = 4;
}

void nurbs_basis(int order, const std::vector<double>& u, int span, double t, double out[]) {
  // N[j] holds the degree-k functions of the points span-k .. span; raised degree by degree.
  double left[kNurbsMaxOrder + 1], right[kNurbsMaxOrder + 1];
  out[0] = 1.0;
  // Each pass overwrites out in place, with saved carrying the share that passes to the next
  // function. For order 2 on the span 0 to 1 at t = 0.25, left is 0.25 and right 0.75, which gives
  // out = 0.75, 0.25.
  for (int k = 1; k < order; ++k) {
    left[k] = t - u[span + 1 - k];
    right[k] = u[span + k] - t;
    double saved = 0.0;
    for (int r = 0; r < k; ++r) {
      const double denom = right[r + 1] + left[k - r];
      const double temp = denom != 0.0 ? out[r] / denom : 0.0;
      out[r] = saved + right[r + 1] * temp;
      saved = left[k - r] * temp;
    }
    out[k] = saved;
  }
}

bool nurbs_point(const NurbsCurve& c, int span, double t, double out[3]) {
  double n[kNurbsMaxOrder];
  nurbs_basis(c.order, c.knots, span, t, n);
  double sx = 0, sy = 0, sz = 0, sw = 0;
  for (int j = 0; j < c.order; ++j) {
    const int k = span - c.order + 1 + j;
    const double f = c.w[k] * n[j];
    sx += f * c.x[k];
    sy += f * c.y[k];
    sz += f * c.z[k];
    sw += f;
  }
  if (sw == 0.0) return false;
  out[0] = sx / sw;
  out[1] = sy / sw;
  out[2] = sz / sw;
  return true;
}

double nurbs_span_length(const NurbsCurve& c, int span) {
  const double u0 = c.knots[span], u1 = c.knots[span + 1];
  double prev[3], p[3];
  if (!nurbs_point(c, span, u0, prev)) return 0.0;
  double length = 0.0;
  for (int j = 1; j <= 10; ++j) {
    // The last parameter is u1 itself, so rounding cannot carry it past the span.
    const double t = j == 10 ? u1 : u0 + j * (u1 - u0) / 10;
    if (!nurbs_point(c, span, t, p)) continue;
    length += std::sqrt((p[0] - prev[0]) * (p[0] - prev[0]) + (p[1] - prev[1]) * (p[1] - prev[1]) +
                        (p[2] - prev[2]) * (p[2] - prev[2]));
    prev[0] = p[0], prev[1] = p[1], prev[2] = p[2];
  }
  return length;
}

double nurbs_curve_length(const NurbsCurve& c) {
  double total = 0.0;
  // With 7 points of order 4 there are 11 knots, and the spans run from 3 to 6.
  for (int s = c.order - 1; s <= c.knot_count() - c.order - 1; ++s) {
    if (c.knots[s] != c.knots[s + 1]) total += nurbs_span_length(c, s);
  }
  return total;
}

bool nurbs_valid(const NurbsCurve& c) {
  const int n = c.count();
  if (c.order < 2 || c.order > kNurbsMaxOrder) return false;
  if (n < c.order || n > kNurbsMaxPoints) return false;
  if (c.knot_count() != n + c.order || c.knot_count() > kNurbsMaxKnots) return false;
  if (static_cast<int>(c.y.size()) != n || static_cast<int>(c.z.size()) != n ||
      static_cast<int>(c.w.size()) != n) {
    return false;
  }
  for (int i = 1; i < c.knot_count(); ++i) {
    // Written as a negated comparison so that a NaN knot is rejected too.
    if (!(c.knots[i] >= c.knots[i - 1])) return false;
  }
  if (c.knots[c.order - 1] == c.knots[n]) return false;  // no non-empty span
  for (double w : c.w) {
    if (!(w > 0) || !std::isfinite(w)) return false;
  }
  return true;
}

int nurbs_span_segments(double span_length, double move_pitch) {
  constexpr int kMaxSegments = 100000;
  if (!(move_pitch > 0) || !std::isfinite(span_length)) return 1;
  // A length of 10 at pitch 3 gives 4 segments, and so does 9. The cap is tested before the cast
  // because a huge quotient would not fit an int.
  const double m = std::trunc(span_length / move_pitch) + 1;
  return m > kMaxSegments ? kMaxSegments : static_cast<int>(m);
}
