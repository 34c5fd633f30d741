/*
 * Replaces a straight rapid by the legs or timed positions a machine with independently moving
 * axes would run through. g00_split_path clears the caller's RapidPath and hands it to one
 * splitter per mode; a count of 0 means that the move stays straight. Two modes store their leg
 * end points in points, while ASYNC2 stores only a time plan. That plan has to be built first and
 * is then evaluated step by step with g00_axis_position_at_step. Nothing is kept between calls
 * outside the RapidPath.
 */
#include "nc/rapid_paths.h"

#include <algorithm>
#include <cmath>

namespace {

int moving_axes(const double d[3]) {
  return (d[0] > 0) + (d[1] > 0) + (d[2] > 0);
}

// All axes start together at one speed, and each stops when its own distance is done. Travels of X
// 50, Y 30, Z 10 from zero give legs of 10, 20 and 20, with the end points (10,10,10), (30,30,10)
// and (50,30,10).
int split_async(const Point3& start, const Point3& end, RapidPath& path) {
  double d[3];
  for (int k = 0; k < 3; ++k) d[k] = std::fabs(end[k] - start[k]);
  if (moving_axes(d) <= 1) return 0;
  double moving[3];
  int count = 0;
  for (int k = 0; k < 3; ++k) {
    if (d[k] > 0) moving[count++] = d[k];
  }
  const double m = *std::min_element(moving, moving + count);
  const double big = *std::max_element(moving, moving + count);
  if (m == big) return 0;  // all moving axes travel the same distance: one straight line
  // c is the middle distance. It stays equal to m when there are only two different distances,
  // which makes the second leg 0 long, and the loop below skips it.
  double c = m;
  for (int k = 0; k < count; ++k) {
    if (moving[k] != m && moving[k] != big) {
      c = moving[k];
      break;
    }
  }
  const double legs[3] = {m, c - m, big - c};
  Point3 p = start;
  bool arrived[3] = {d[0] == 0, d[1] == 0, d[2] == 0};
  for (double s : legs) {
    if (s <= 0) continue;
    for (int k = 0; k < 3; ++k) {
      if (arrived[k]) continue;
      p[k] += end[k] > start[k] ? s : -s;
      // Adding up the legs can miss the end by a rounding error. The axis is set exactly on its
      // end and marked as arrived; otherwise the next leg would carry it further.
      if (std::fabs(end[k] - p[k]) <= 1e-5) {
        p[k] = end[k];
        arrived[k] = true;
      }
    }
    path.points.push_back(p);
  }
  return static_cast<int>(path.points.size());
}

int split_async2(const Point3& start, const Point3& end, const RapidAxes& axes, double move_pitch,
                 RapidPath& path) {
  RapidAsync2Plan& plan = path.async2;
  plan = RapidAsync2Plan{};
  plan.start = start;
  plan.end = end;
  for (int k = 0; k < 3; ++k) {
    plan.d[k] = std::fabs(end[k] - start[k]);
    plan.v[k] = axes.rate_mm_min[k] / 60.0;
    plan.a[k] = axes.accel_g[k] * kMmPerS2PerG;
  }
  const double* d = plan.d;
  if (moving_axes(d) <= 1) return 0;
  auto same = [&](int i, int j) { return plan.v[i] == plan.v[j] && plan.a[i] == plan.a[j]; };
  if (d[0] == d[1] && same(0, 1) && (d[2] == 0 || same(0, 2))) return 0;
  if (d[1] > 0 && d[1] == d[2] && same(1, 2)) return 0;
  if (d[0] > 0 && d[0] == d[2] && same(0, 2)) return 0;
  if (move_pitch <= 0) return 0;
  int slowest = -1;
  for (int k = 0; k < 3; ++k) {
    if (d[k] <= 0) continue;
    // A rate or acceleration of 0 or below cannot be planned: such an axis keeps the move straight.
    if (plan.v[k] <= 0 || plan.a[k] <= 0) return 0;
    // Speeding up and braking take v²/(2a) each, so e is the distance left at full rate. With
    // 10000 mm/min and 0.1 G both ramps need 28.3 mm: a travel of 20 mm never reaches the rate
    // (triangle), while 100 mm leaves 71.7 mm, giving t_a 0.17 s, t_d 0.60 s and total 0.77 s.
    const double e = d[k] - plan.v[k] * plan.v[k] / plan.a[k];
    if (e <= 0) {
      plan.triangle[k] = true;
      plan.t_a[k] = std::sqrt(d[k] / plan.a[k]);
      plan.total[k] = 2 * plan.t_a[k];
    } else {
      plan.t_a[k] = plan.v[k] / plan.a[k];
      plan.t_d[k] = plan.t_a[k] + e / plan.v[k];
      plan.total[k] = 2 * plan.t_a[k] + e / plan.v[k];
      plan.s_a[k] = plan.a[k] * plan.t_a[k] * plan.t_a[k] / 2;
    }
    // The axis that needs the most time sets the duration of the whole move, even if another one
    // travels further.
    if (slowest < 0 || plan.total[k] > plan.total[slowest]) slowest = k;
  }
  const double steps = std::ceil(d[slowest] / move_pitch);
  // Written as a negation so that NaN is caught too; it also keeps the cast to int within range.
  if (!(steps < 1e7)) return 0;
  const int n = std::max(1, static_cast<int>(steps));
  if (n == 1) return 0;
  // The steps are equal in time, not in length, so the points lie closer together during the
  // ramps.
  plan.step_s = plan.total[slowest] / n;
  plan.count = n;
  return n;
}

int split_unknown(const Point3& start, const Point3& end, const StockFirstCellAbove& stock, RapidPath& path) {
  double d[3];
  for (int k = 0; k < 3; ++k) d[k] = std::fabs(end[k] - start[k]);
  if (moving_axes(d) <= 1) return 0;
  auto& pts = path.points;
  // Z goes to its end height first, above the start XY, so that the XY legs run at the end height.
  if (d[2] > 0 && (d[0] > 0 || d[1] > 0)) pts.push_back({start[0], start[1], end[2]});
  double found[2];
  const double p1[2] = {start[0], start[1]};
  const double p2[2] = {end[0], end[1]};
  // The function object is tested first, because calling an empty std::function throws. A cell
  // that is found replaces the dog-legs.
  if (stock && stock(p1, p2, end[2], found)) {
    pts.push_back({found[0], found[1], end[2]});
  } else if (d[0] > 0 && d[1] > 0) {
    // Both dog-legs are run one after the other: Y first to the end, back to the start XY, then X
    // first. From (0,0,50) to (100,40,5) this makes six points together with the Z leg and the
    // closing end point.
    pts.push_back({start[0], end[1], end[2]});
    pts.push_back({end[0], end[1], end[2]});
    pts.push_back({start[0], start[1], end[2]});
    pts.push_back({end[0], start[1], end[2]});
  }
  pts.push_back(end);
  return static_cast<int>(pts.size());
}

}  // namespace

int g00_split_path(int mode, const Point3& start, const Point3& end, const RapidAxes& axes,
                   double move_pitch_mm, const StockFirstCellAbove& stock, RapidPath& path) {
  path = RapidPath{};
  path.mode = mode;
  int count = 0;
  switch (mode) {
    case kG00Async:
      count = split_async(start, end, path);
      break;
    case kG00Async2:
      count = split_async2(start, end, axes, move_pitch_mm, path);
      break;
    case kG00Unknown:
      count = split_unknown(start, end, stock, path);
      break;
    default:
      break;
  }
  if (count == 0) path.points.clear();
  path.count = count;
  return count;
}

Point3 g00_axis_position_at_step(const RapidAsync2Plan& plan, int step) {
  // The last step returns the stored end point instead of a computed one, so no rounding error
  // remains.
  if (step >= plan.count) return plan.end;
  const double t = step * plan.step_s;
  Point3 out = plan.start;
  for (int k = 0; k < 3; ++k) {
    const double d = plan.d[k];
    if (d <= 0) continue;
    const double a = plan.a[k], total = plan.total[k];
    double s;
    if (t <= plan.t_a[k]) {
      s = a * t * t / 2;
    } else if (!plan.triangle[k] && t <= plan.t_d[k]) {
      s = plan.s_a[k] + (t - plan.t_a[k]) * plan.v[k];
    } else if (t < total) {
      // Braking is measured back from the end: the distance still to go is a·(total - t)²/2. A
      // triangular profile comes here directly after its acceleration. An axis that is done early
      // waits at its end.
      s = d - a * (total - t) * (total - t) / 2;
    } else {
      s = d;
    }
    out[k] = plan.end[k] > plan.start[k] ? plan.start[k] + s : plan.start[k] - s;
  }
  return out;
}
