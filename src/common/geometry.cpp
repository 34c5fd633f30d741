/*
 * Computes small vector results, a saturating round and the axis-aligned boxes of circular arcs.
 * Both box functions answer a full circle from centre and radius alone; otherwise they begin with
 * the ends of the arc and widen the box wherever the arc crosses an axis direction. For that,
 * angle_of gives the start angle, covered turns it and the sweep into an interval, and covers
 * tests the axis directions against it.
 */
#include "common/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 2.0 * M_PI;
constexpr double kTol = 0.00001;

// Angle in [0, 2 pi) of the direction (u, v).
double angle_of(double u, double v) {
  const double len = std::sqrt(u * u + v * v);
  if (len == 0) return 0;
  // The clamp keeps a ratio rounded just past 1 from turning acos into NaN. acos yields only 0 to
  // pi, so the lower half is mirrored: (0, -1) gives pi/2 first, then 3 pi/2.
  double a = std::acos(std::clamp(u / len, -1.0, 1.0));
  if (v < 0) a = kTwoPi - a;
  return a;
}

int quadrant(double u, double v) {
  if (std::sqrt(u * u + v * v) < 0.001) return 0;
  const double a = angle_of(u, v);
  if (a < M_PI / 2) return 1;
  if (a < M_PI) return 2;
  if (a < 3 * M_PI / 2) return 3;
  return 4;
}

// The angular interval an arc covers from its start angle and sweep.
struct Interval {
  double lower, upper;
};

// Clockwise runs downwards from the start angle. A counter-clockwise interval that reaches 2 pi is
// moved back one turn: start 3 pi/2 with sweep pi becomes -pi/2 to pi/2. This is why covers also
// tests directions 1 to 3 one turn lower.
Interval covered(int direction, double start, double sweep) {
  if (direction == 2) return {start - sweep, start};
  Interval iv{start, start + sweep};
  if (iv.upper >= kTwoPi) {
    iv.lower -= kTwoPi;
    iv.upper -= kTwoPi;
  }
  return iv;
}

// Whether the arc passes the axis direction k (0: 0, 1: pi/2, 2: pi, 3: 3 pi/2).
bool covers(const Interval& iv, int k, bool zero_at_two_pi) {
  const double theta = k * M_PI / 2;
  if (iv.upper >= theta - kTol && iv.lower <= theta + kTol) return true;
  if (k > 0 && iv.upper >= (theta - kTwoPi) - kTol && iv.lower <= (theta - kTwoPi) + kTol) return true;
  // A counter-clockwise arc that stops a hair short of 2 pi is not moved back by covered, so
  // direction 0 is looked for at 2 pi too.
  if (k == 0 && zero_at_two_pi && iv.upper >= kTwoPi - kTol && iv.lower <= kTwoPi + kTol) return true;
  return false;
}

bool full_circle(double sweep) {
  return std::fabs(kTwoPi - sweep) < 0.01;
}

}  // namespace

void vec3_add(const double a[3], const double b[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

void vec3_sub(const double a[3], const double b[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void vec3_cross(const double a[3], const double b[3], double out[3]) {
  // The results wait in locals, so out may be the same array as a or b.
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

double vec3_dot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double vec3_length(const double a[3]) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

double vec3_distance(const double p[3], const double q[3]) {
  double d[3];
  vec3_sub(p, q, d);
  return vec3_length(d);
}

int64_t math_round_half_away(double x) {
  if (!(x == x) || x == 0) return 0;
  const double r = x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
  // As a double this constant is 2^63, one past INT64_MAX, so >= catches the first value whose
  // cast would overflow.
  if (r >= 9223372036854775807.0) return INT64_MAX;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  return int64_t(r);
}

int geo_quadrant(const double p[3], const double c[3]) {
  return quadrant(p[0] - c[0], p[1] - c[1]);
}

void geo_arc_extents(int i, int j, int k, int direction, const double s[3], const double e[3],
                     const double c[3], double r, double sweep, double min[3], double max[3]) {
  min[k] = std::min(s[k], e[k]);
  max[k] = std::max(s[k], e[k]);
  if (full_circle(sweep)) {
    min[i] = c[i] - r;
    min[j] = c[j] - r;
    max[i] = c[i] + r;
    max[j] = c[j] + r;
    return;
  }
  min[i] = std::min(s[i], e[i]);
  max[i] = std::max(s[i], e[i]);
  min[j] = std::min(s[j], e[j]);
  max[j] = std::max(s[j], e[j]);
  const double u = s[i] - c[i], v = s[j] - c[j];
  if (std::sqrt(u * u + v * v) < 0.001) return;
  const Interval iv = covered(direction, angle_of(u, v), sweep);
  // An arc bulges past its ends where it crosses an axis direction. With r 10 from 45 to 135
  // degrees the ends reach only 7.07 above the centre, but direction 1 is covered and raises the
  // maximum to 10.
  if (covers(iv, 0, false)) max[i] = std::max(max[i], c[i] + r);
  if (covers(iv, 1, false)) max[j] = std::max(max[j], c[j] + r);
  if (covers(iv, 2, false)) min[i] = std::min(min[i], c[i] - r);
  if (covers(iv, 3, false)) min[j] = std::min(min[j], c[j] - r);
}

void geo_arc_band_extents(int direction, const double s[2], const double e[2], const double c[2], double r,
                          double sweep, double d, double min[2], double max[2]) {
  const double h = r + d;
  if (full_circle(sweep)) {
    min[0] = c[0] - h;
    min[1] = c[1] - h;
    max[0] = c[0] + h;
    max[1] = c[1] + h;
    return;
  }
  const double u = s[0] - c[0], v = s[1] - c[1];
  const double len = std::sqrt(u * u + v * v);
  if (len < 0.001) return;
  const double ux = u / len, uy = v / len;
  const double ax = s[0] + d * ux, ay = s[1] + d * uy, bx = s[0] - d * ux, by = s[1] - d * uy;
  min[0] = std::min(ax, bx);
  max[0] = std::max(ax, bx);
  min[1] = std::min(ay, by);
  max[1] = std::max(ay, by);

  auto lo_x = [&] { min[0] = std::min(min[0], e[0] - d); };
  auto hi_x = [&] { max[0] = std::max(max[0], e[0] + d); };
  auto lo_y = [&] { min[1] = std::min(min[1], e[1] - d); };
  auto hi_y = [&] { max[1] = std::max(max[1], e[1] + d); };
  const bool cw = direction == 2;
  // The quadrant of the end and the direction tell which way the tool is heading there, and the
  // box grows by d on those two sides: counter-clockwise in quadrant 1 moves left and up, hence
  // lo_x and hi_y.
  switch (quadrant(e[0] - c[0], e[1] - c[1])) {
    case 1:
      cw ? (hi_x(), lo_y()) : (lo_x(), hi_y());
      break;
    case 2:
      cw ? (hi_x(), hi_y()) : (lo_x(), lo_y());
      break;
    case 3:
      cw ? (lo_x(), hi_y()) : (hi_x(), lo_y());
      break;
    case 4:
      cw ? (lo_x(), lo_y()) : (hi_x(), hi_y());
      break;
    default:
      break;
  }
  const Interval iv = covered(direction, angle_of(u, v), sweep);
  if (covers(iv, 0, true)) max[0] = c[0] + h;
  if (covers(iv, 1, false)) max[1] = c[1] + h;
  if (covers(iv, 2, false)) min[0] = c[0] - h;
  if (covers(iv, 3, false)) min[1] = c[1] - h;
}
