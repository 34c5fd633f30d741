/*
 * Checks the estimate of machining time, from a single accelerated move up to joined segments and
 * the tool table. time_of_move takes length, entry speed, feed speed, exit speed and acceleration,
 * with speeds in mm/s. Feed moves are first gathered in an open segment, which a change of
 * direction or feed closes, and the last one counts only after a flush. Rapids are timed at once.
 */
#include "nc/check_stats.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr double kZero[3] = {0, 0, 0};

// Keeps the statistics, the time model and the open segment of one path together, since each call
// goes on from what the call before left in them.
struct Estimate {
  NcCheckStats stats;
  TimeModel model;
  TimeSegment seg;
  Estimate() { stats.reset_all(1); }
  // The direction is passed at full length, not normalised, and the feed in mm/min.
  void line(const double from[3], const double to[3], double feed) {
    double dir[3], len = 0;
    for (int k = 0; k < 3; ++k) {
      dir[k] = to[k] - from[k];
      len += dir[k] * dir[k];
    }
    time_add_move(stats, model, seg, 1, std::sqrt(len), from, to, dir, feed);
  }
  // Without the flush the last segment would be missing from the motion time.
  double finish() {
    time_flush_segment(stats, model, seg);
    return stats.motion_time;
  }
};

}  // namespace

TEST(CheckTime, AccelerationProfiles) {
  EXPECT_NEAR(time_of_move(100, 0, 100, 0, 0.3), 1.02755, 5e-6);
  EXPECT_NEAR(time_of_move(1, 0, 100, 0, 0.3), 0.03070, 5e-6);
  EXPECT_EQ(time_of_move(0, 0, 100, 0, 0.3), 0.0);
  EXPECT_NEAR(time_of_move(50, 0, 100, 0, 0.0), 0.5, 1e-12);  // no acceleration: constant speed
}

TEST(CheckTime, SingleFeedMoveAndRapidWithDefaults) {
  Estimate e;
  const double to[3] = {100, 0, 0};
  e.line(kZero, to, 6000);
  EXPECT_NEAR(e.finish(), 1.02755, 5e-6);
  EXPECT_DOUBLE_EQ(e.stats.cutting_length, 100);

  Estimate r;
  // Rapids go into the extra time and leave no open segment, so no flush is needed.
  time_add_rapid(r.stats, r.model, kZero, to);
  EXPECT_NEAR(r.stats.extra_time, 0.75027, 5e-6);
  EXPECT_DOUBLE_EQ(r.stats.rapid_length, 100);
}

TEST(CheckTime, CollinearMovesJoinAndCornersStop) {
  const double a[3] = {100, 0, 0}, b[3] = {200, 0, 0};
  Estimate joined;
  joined.line(kZero, a, 6000);
  joined.line(a, b, 6000);
  EXPECT_NEAR(joined.finish(), time_of_move(200, 0, 100, 0, 0.3), 1e-12);

  // A 3 degree turn is sharper than the smooth angle of 2 degrees: the tool stops at the corner.
  const double turn[3] = {100 + 100 * std::cos(3 * M_PI / 180), 100 * std::sin(3 * M_PI / 180), 0};
  Estimate corner;
  corner.line(kZero, a, 6000);
  corner.line(a, turn, 6000);
  // Each move is then a single move, timed along its dominant axis X with the feed scaled to that axis.
  const double c = std::cos(3 * M_PI / 180);
  // The second move covers only 100 * cos 3 degrees along X, and its feed shrinks by the same
  // factor, so at constant speed both moves would last equally long.
  EXPECT_NEAR(corner.finish(), time_of_move(100, 0, 100, 0, 0.3) + time_of_move(100 * c, 0, 100 * c, 0, 0.3),
              1e-9);
}

// The junction is passed at the lower of the two speeds. Slowing down happens inside the first
// move, which leaves at v2; speeding up happens inside the second, which enters at v2.
TEST(CheckTime, FeedChangesOnAStraightLine) {
  const double a[3] = {100, 0, 0}, b[3] = {200, 0, 0};
  Estimate slower;
  slower.line(kZero, a, 1000);
  slower.line(a, b, 500);
  const double v1 = 1000 / 60.0, v2 = 500 / 60.0;
  EXPECT_NEAR(slower.finish(), time_of_move(100, 0, v1, v2, 0.3) + time_of_move(100, v2, v2, 0, 0.3), 1e-12);

  Estimate faster;
  faster.line(kZero, a, 500);
  faster.line(a, b, 1000);
  EXPECT_NEAR(faster.finish(), time_of_move(100, 0, v2, v2, 0.3) + time_of_move(100, v2, v1, 0, 0.3), 1e-12);
}

TEST(CheckTime, RapidDominantAxisTies) {
  // |dx| = |dy|: timed along X; |dx| = |dz| > |dy|: timed along Z.
  Estimate xy;
  // Only one axis gets the slow rapid, so the result tells which axis was used: here Y is slow and
  // must not count, below Z is slow and must.
  xy.model.rapid_mm_min[1] = 1000;
  const double diag[3] = {50, 50, 0};
  time_add_rapid(xy.stats, xy.model, kZero, diag);
  EXPECT_NEAR(xy.stats.extra_time, time_of_move(50, 0, 10000 / 60.0, 0, 0.1), 1e-12);

  Estimate xz;
  xz.model.rapid_mm_min[2] = 1000;
  const double down[3] = {50, 10, 50};
  time_add_rapid(xz.stats, xz.model, kZero, down);
  EXPECT_NEAR(xz.stats.extra_time, time_of_move(50, 0, 1000 / 60.0, 0, 0.1), 1e-12);
}

TEST(CheckTime, ToolTableKeepsTheLastEntryWhenFull) {
  NcCheckStats stats;
  stats.reset_all(1);
  for (int t = 0; t < 250; ++t) {
    stats.tool().time_s += 1;
    stats.tool_change(t + 2);
  }
  EXPECT_EQ(static_cast<int>(stats.tools.size()), kCheckToolEntries);
  // The last change names pocket 249 + 2 = 251. Once the table is full the last entry is reused
  // for new pockets, so it shows the latest one.
  EXPECT_EQ(stats.tool().pocket, 251);
}
