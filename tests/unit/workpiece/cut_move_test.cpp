#include "workpiece/cut_move.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "cut_fixture.h"
#include "workpiece/cut_step.h"
#include "workpiece/grid_view.h"
#include "workpiece/work_grid.h"

using namespace cut_test;

namespace {

constexpr double kPi = 3.141592653589793;

class CutMoveTest : public ::testing::Test {
 protected:
  void SetUp() override { cut_reset(); }
  void TearDown() override {
    cut_reset();
    work_grid_reset();
  }

  static int cut(const CutMoveSpec& m) {
    g_cut_motion.motion_type = m.type;
    g_cut_motion.motion_line = 7;
    for (int k = 0; k < 3; ++k) g_cut_motion.control_point[k] = m.end[k];
    return cut_move(work_grid_view(g_work_grid), g_cut_motion, m, RunMode::result);
  }
  static CutMoveSpec line(double x0, double y0, double z0, double x1, double y1, double z1) {
    CutMoveSpec m;
    m.type = 1;
    m.start[0] = x0, m.start[1] = y0, m.start[2] = z0;
    m.end[0] = x1, m.end[1] = y1, m.end[2] = z1;
    return m;
  }
  // An arc in the plane of axes (i, j) about normal n from angle a0 through `sweep` radians (positive
  // counter-clockwise about +n), centre (ci, cj) at `level` on the normal axis; z_at_centre the centre's Z
  // for vertical planes.
  static CutMoveSpec arc(int i, int j, int n, double ci, double cj, double level, double radius, double a0,
                         double sweep) {
    CutMoveSpec m;
    m.type = sweep > 0 ? 3 : 2;
    m.axes[0] = i, m.axes[1] = j, m.axes[2] = n;
    m.centre[i] = ci, m.centre[j] = cj, m.centre[n] = level;
    m.start[i] = ci + radius * std::cos(a0), m.start[j] = cj + radius * std::sin(a0), m.start[n] = level;
    const double a1 = a0 + sweep;
    m.end[i] = ci + radius * std::cos(a1), m.end[j] = cj + radius * std::sin(a1), m.end[n] = level;
    m.sweep = std::fabs(sweep);
    return m;
  }
  static double cx(int ix) { return g_work_grid.work_min[0] + ix * g_work_grid.pitch; }
  static double cy(int iy) { return g_work_grid.work_min[1] + iy * g_work_grid.pitch; }
};

// The lowest point over (x, y) of a ball of radius r whose tip moves through the points: a dense sampling
// of ball places, an upper bound of the exact envelope within a few micrometres.
template <class Path>
double sampled_ball(Path path, double r, double x, double y) {
  double best = std::numeric_limits<double>::infinity();
  const int n = 4000;
  for (int k = 0; k <= n; ++k) {
    double p[3];
    path(static_cast<double>(k) / n, p);
    const double d2 = (x - p[0]) * (x - p[0]) + (y - p[1]) * (y - p[1]);
    if (d2 <= r * r) best = std::min(best, p[2] + r - std::sqrt(r * r - d2));
  }
  return best;
}

TEST_F(CutMoveTest, LevelFlatLineCutsItsBandAndBothEndsOnce) {
  // Pitch 0.5 over 0..40 x 0..20, top 0; a FLAT of radius 5 at Z -1 from (10, 10) to (30, 10).
  for (const int covered : {0, 1}) {
    make_grid(81, 41, 0.5, 0.0);
    set_plain_tool(kToolFlat, 10.0, 0.0, 2);
    CutMoveSpec m = line(10, 10, -1, 30, 10, -1);
    m.start_covered = covered;
    ASSERT_EQ(cut(m), kCutMoveDone);
    EXPECT_EQ(g_cut_result.cut, 1);
    int wrong = 0;
    for (int iy = 0; iy < g_work_grid.ny; ++iy) {
      for (int ix = 0; ix < g_work_grid.nx; ++ix) {
        const double x = cx(ix), y = cy(iy);
        const double d = std::hypot(x - std::clamp(x, 10.0, 30.0), y - 10);
        // Behind the start a covered start is left as it was.
        const bool cut_here = d <= 5 + 1e-9 && !(covered && x < 10);
        const float want = cut_here ? -1.0f : 0.0f;
        if (height(ix, iy) != want || (cut_here && attr(ix, iy) != 4)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "start covered " << covered;
  }
}

TEST_F(CutMoveTest, HolderReachingBelowTheTopCutsToItsRadiusAndHitsArbor) {
  // The ball of D 6 with a neck of radius 4 and a holder of radius 10 from 20 above the tip, run 25 deep.
  make_grid(101, 61, 0.5, 0.0);
  set_necked_ball_with_holder();
  g_cut_settings.arbor_check = kArborYes;
  ASSERT_EQ(cut(line(10, 15, -25, 40, 15, -25)), kCutMoveDone);
  EXPECT_EQ(g_cut_result.hit_arbor, 1);
  EXPECT_EQ(g_work_grid.marks_state, 2);
  // 8 from the move: the holder's bottom at 20 above the tip, painted.
  const int ix = 50, iy = 30 + 16;
  EXPECT_FLOAT_EQ(height(ix, iy), -5.0f);
  EXPECT_TRUE(attr(ix, iy) & kCellPaint);
  // Beyond the holder's radius nothing is touched.
  EXPECT_FLOAT_EQ(height(ix, 30 + 21), 0.0f);
  // Within the ball the ball's surface.
  EXPECT_NEAR(height(ix, 30 + 2), -25 + 3 - std::sqrt(9.0 - 1.0), 1e-5);
  // Without the holder check the box stops at the cutting radius.
  make_grid(101, 61, 0.5, 0.0);
  g_cut_settings.arbor_check = kArborNo;
  ASSERT_EQ(cut(line(10, 15, -25, 40, 15, -25)), kCutMoveDone);
  EXPECT_EQ(g_cut_result.hit_arbor, 0);
  EXPECT_FLOAT_EQ(height(ix, iy), 0.0f);
}

TEST_F(CutMoveTest, VerticalArcThroughItsExtremePointIsDeclinedUntouched) {
  // A G18 semicircle of radius 5 about (X 20, Y 10, Z -2) from the top (X 20, Z 3) round through X 25 to
  // the bottom passes the circle's extreme X point: declined, nothing changed.
  make_grid(81, 41, 0.5, 0.0);
  set_plain_tool(kToolBall, 2.0, 1.0);
  const CutMoveSpec through = arc(2, 0, 1, -2, 20, 10, 5, 0, kPi);  // angles from Z towards X, about Y
  const std::vector<float> before(g_work_grid.z, g_work_grid.z + g_work_grid.cells);
  EXPECT_EQ(cut(through), kCutMoveDeclined);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), g_work_grid.z));
  // A flat tool is never described in a vertical plane.
  set_plain_tool(kToolFlat, 2.0, 0.0);
  EXPECT_EQ(cut(arc(2, 0, 1, -2, 20, 10, 5, kPi, kPi)), kCutMoveDeclined);
}

TEST_F(CutMoveTest, VerticalBallArcsMatchTheSampledBallEnvelope) {
  // Arcs of radius 4 about (10, 10.1, -2) and (10.1, 10, -2) in the ZX and YZ planes (normal Y, then X), a
  // ball of R 1.5, each from one extreme of its row's axis or between them (angles from the plane's first
  // axis to its second). The planes lie off the grid lines: no row is exactly R away (a tie). Level arcs
  // about (10, 10) at Z -1, short of and beyond a half turn, both ways.
  constexpr double kPlane = 10.1;
  struct Case {
    int i, j, n;
    double a0, sweep, level;
  } cases[] = {
      {2, 0, 1, kPi / 2, kPi, kPlane},       // ZX: from X 14 under the centre to X 6
      {2, 0, 1, -kPi / 2, kPi / 2, kPlane},  // ZX: from X 6 up to the top
      {1, 2, 0, kPi, kPi / 2, kPlane},       // YZ: from Y 6 down to the bottom
      {1, 2, 0, kPi / 2, -kPi / 2, kPlane},  // YZ: from the top down to Y 14, clockwise
      {0, 1, 2, 0.3, 1.5 * kPi, -1.0},       // XY: three quarters counter-clockwise
      {0, 1, 2, 2.0, -0.7 * kPi, -1.0},      // XY: clockwise, short of a half turn
  };
  for (const Case& c : cases) {
    make_grid(81, 81, 0.25, 0.0);
    set_plain_tool(kToolBall, 3.0, 1.5);
    const CutMoveSpec m =
        arc(c.i, c.j, c.n, c.i == 2 ? -2.0 : 10.0, c.j == 2 ? -2.0 : 10.0, c.level, 4.0, c.a0, c.sweep);
    const int answer = cut(m);
    ASSERT_EQ(answer, kCutMoveDone) << c.a0;
    auto path = [&](double t, double p[3]) {
      const double a = c.a0 + t * c.sweep;
      p[c.n] = c.level;
      p[c.i] = m.centre[c.i] + 4.0 * std::cos(a);
      p[c.j] = m.centre[c.j] + 4.0 * std::sin(a);
    };
    double worst_low = 0, worst_high = 0;
    for (int iy = 0; iy < g_work_grid.ny; iy += 2) {
      for (int ix = 0; ix < g_work_grid.nx; ix += 2) {
        const double want = std::min(0.0, sampled_ball(path, 1.5, cx(ix), cy(iy)));
        worst_low = std::max(worst_low, want - height(ix, iy));
        worst_high = std::max(worst_high, height(ix, iy) - want);
      }
    }
    EXPECT_LT(worst_low, 2e-4) << c.a0 << " " << c.sweep;
    EXPECT_LT(worst_high, 1e-5) << c.a0 << " " << c.sweep;
  }
}

TEST_F(CutMoveTest, LevelArcRadiusTenWithToolRadiusThree) {
  // A quarter circle of radius 10 about (20, 20) from angle 0 to 90 degrees, a BALL of radius 3 at Z -3.
  make_grid(81, 81, 0.5, 0.0);
  set_plain_tool(kToolBall, 6.0, 3.0);
  ASSERT_EQ(cut(arc(0, 1, 2, 20, 20, -3, 10, 0, kPi / 2)), kCutMoveDone);
  const float at_two = static_cast<float>(tool_profile_z(-3, 0, 2, 4));
  // 12 from C within the sweep: the surface at d = 2; (28, 24) inside the circle at d = 10 - sqrt(80).
  EXPECT_FLOAT_EQ(height(64, 40), at_two);
  const double d = 10 - std::sqrt(80.0);
  EXPECT_NEAR(height(56, 48), tool_profile_z(-3, 0, d, d * d), 1e-5);
  // 13.5 from C, and 6 from C inside the arc: untouched.
  EXPECT_FLOAT_EQ(height(67, 40), 0.0f);
  EXPECT_FLOAT_EQ(height(52, 40), 0.0f);
  // Beyond the sweep the ends are balls, the start's too: 2 behind the start and 2 beyond the end.
  EXPECT_FLOAT_EQ(height(60, 36), at_two);
  EXPECT_FLOAT_EQ(height(36, 60), at_two);
}

TEST_F(CutMoveTest, SlopedBallLeavesAGrooveParallelToTheMove) {
  // A ball of R 1 from (5, 10, 0) down to (25, 12, -4) over a top at 1 (the start ball cuts too).
  make_grid(121, 81, 0.25, 1.0);
  set_plain_tool(kToolBall, 2.0, 1.0);
  const double s[3] = {5, 10, 0}, e[3] = {25, 12, -4};
  ASSERT_EQ(cut(line(s[0], s[1], s[2], e[0], e[1], e[2])), kCutMoveDone);
  auto path = [&](double t, double p[3]) {
    for (int k = 0; k < 3; ++k) p[k] = s[k] + t * (e[k] - s[k]);
  };
  double worst_low = 0, worst_high = 0;
  for (int iy = 0; iy < g_work_grid.ny; ++iy) {
    for (int ix = 0; ix < g_work_grid.nx; ++ix) {
      const double want = std::min(1.0, sampled_ball(path, 1.0, cx(ix), cy(iy)));
      worst_low = std::max(worst_low, want - height(ix, iy));
      worst_high = std::max(worst_high, height(ix, iy) - want);
    }
  }
  EXPECT_LT(worst_low, 2e-4);
  EXPECT_LT(worst_high, 1e-5);
  // The floor in the move's vertical plane: the centre line lowered by R measured at right angles to the
  // move, R * L3 / Lxy straight down.
  const double lxy = std::hypot(20.0, 2.0), l3 = std::hypot(lxy, 4.0);
  const double t = 0.5, x = 15, y = 11;
  EXPECT_NEAR(height(static_cast<int>(x / 0.25), static_cast<int>(y / 0.25)),
              s[2] + t * (e[2] - s[2]) + 1 - l3 / lxy, 1e-5);
}

TEST_F(CutMoveTest, AMoveStartingWhereTheLastEndedNeedsNoStartCap) {
  // A chain of level and sloped moves of a ball in changing directions: leaving out the start of every move
  // but the first changes nothing, as the previous move's end cut the whole ball there.
  const double points[][3] = {{5, 5, -1},  {15, 6, -1},   {15, 12, -2},  {8, 14, -0.5},    {8, 14.2, -3},
                              {20, 3, -3}, {12, 9, -1.2}, {4, 18, -1.2}, {4.3, 17.9, -2.5}};
  std::vector<float> with_caps;
  for (const int skip : {0, 1}) {
    make_grid(121, 101, 0.2, 0.0);
    set_plain_tool(kToolBall, 4.0, 2.0);
    for (std::size_t k = 1; k < std::size(points); ++k) {
      const double* a = points[k - 1];
      const double* b = points[k];
      CutMoveSpec m = line(a[0], a[1], a[2], b[0], b[1], b[2]);
      m.start_covered = skip && k > 1;
      ASSERT_EQ(cut(m), kCutMoveDone);
    }
    if (!skip) {
      with_caps.assign(g_work_grid.z, g_work_grid.z + g_work_grid.cells);
      continue;
    }
    float worst = 0;
    for (int i = 0; i < g_work_grid.cells; ++i)
      worst = std::max(worst, std::fabs(g_work_grid.z[i] - with_caps[i]));
    EXPECT_LT(worst, 1e-5f);
  }
}

TEST_F(CutMoveTest, BadOrFarMoveDataCutsNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  make_grid(41, 41, 0.5, 0.0);
  set_plain_tool(kToolBall, 2.0, 1.0);
  const CutMoveSpec bad[] = {line(nan, 5, -1, 10, 5, -1),          line(5, 5, -1, inf, 5, -1),
                             line(5, 5, -1, 10, 5, nan),           line(5, 5, -inf, 10, 5, -inf),
                             line(3e9, 3e9, -1, 3e9 + 1, 3e9, -1), line(-3e9, -3e9, -1, -3e9 + 1, -3e9, -2)};
  for (const CutMoveSpec& m : bad) {
    EXPECT_EQ(cut(m), kCutMoveDone);
    EXPECT_EQ(count_below(0.0f), 0) << m.start[0] << " " << m.end[0];
  }
  CutMoveSpec a = arc(0, 1, 2, 10, 10, -1, 5, 0, kPi);
  a.sweep = nan;
  EXPECT_EQ(cut(a), kCutMoveDone);
  EXPECT_EQ(count_below(0.0f), 0);
  // A line from five thousand kilometres away into the grid cuts exactly its band over the grid: the cell
  // range is clamped before it becomes an index.
  ASSERT_EQ(cut(line(-5e9, 5, -1, 10, 5, -1)), kCutMoveDone);
  int wrong = 0;
  for (int iy = 0; iy < g_work_grid.ny; ++iy) {
    for (int ix = 0; ix < g_work_grid.nx; ++ix) {
      const double d = std::hypot(std::max(cx(ix) - 10, 0.0), cy(iy) - 5);
      if ((d < 1 - 1e-9) != (height(ix, iy) < 0.0f)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
