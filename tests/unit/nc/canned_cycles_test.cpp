/*
 * Checks the moves into which drilling cycles are expanded. Some tests run whole programs and
 * compare their targets, which includes modal repetition and the return level. Others fill a
 * DrillCycleInput and call nc_expand_drill_cycle directly, which needs no program. The resulting
 * CyclePointList holds flat x, y, z triples next to one type per point, 0 for rapid and 1 for
 * feed.
 */
#include "nc/canned_cycles.h"

#include "nc_fixture.h"

namespace {

using CannedCycleTest = NcTest;

using Lines = std::vector<std::string>;

// The start height 50 is the initial level. The tool positions at that height, drops to R 2, feeds
// to the bottom and then returns to 50 with G98 or to 2 with G99.
TEST_F(CannedCycleTest, DrillReturnsToInitialLevelWithG98AndToRLevelWithG99) {
  set_start(0, 0, 50);
  EXPECT_EQ(targets(trace("G90 G98 G81 X10 Y10 Z-5 R2 F100\n")),
            (Lines{"RAPID 10.0000,10.0000,50.0000", "RAPID 10.0000,10.0000,2.0000",
                   "LINE 10.0000,10.0000,-5.0000", "RAPID 10.0000,10.0000,50.0000"}));
  SetUp();
  set_start(0, 0, 50);
  EXPECT_EQ(targets(trace("G90 G99 G81 X10 Y10 Z-5 R2 F100\n")),
            (Lines{"RAPID 10.0000,10.0000,50.0000", "RAPID 10.0000,10.0000,2.0000",
                   "LINE 10.0000,10.0000,-5.0000", "RAPID 10.0000,10.0000,2.0000"}));
}

TEST_F(CannedCycleTest, CyclePointsCarryTheBlockLineAndFeed) {
  set_start(0, 0, 50);
  auto lines = trace("G90 G98\nG81 X10 Y10 Z-5 R2 F100\nX20.\nG80\n");
  EXPECT_TRUE(contains(lines,
                       "LINE line=2 gen=0 moved=1 from=10.0000,10.0000,2.0000 to=10.0000,10.0000,-5.0000 "
                       "feed=100.0000 alarm=0"));
  // The cycle is modal: X20. alone drills again with the kept Y, Z and R, and its motions carry
  // the line of that block.
  EXPECT_TRUE(
      contains(lines, "LINE line=3 gen=0 moved=1 from=20.0000,10.0000,2.0000 to=20.0000,10.0000,-5.0000"));
}

TEST_F(CannedCycleTest, CycleAfterAnArcIsNoArc) {
  g_controller.r_tolerance = 0.01;
  set_start(0, 0, 10);
  auto lines = trace("G02 X10. Y0 R5. F100\nG98 G81 X20. Y0 Z-3. R2.\nX30.\nG80\n");
  EXPECT_FALSE(contains(lines, "ALARM"));
  EXPECT_EQ(targets(lines).size(), 9u);
}

TEST_F(CannedCycleTest, IncrementalRepeatDrillsEveryHole) {
  set_start(0, 0, 10);
  // In incremental mode R counts from the initial level, 10 - 2 = 8, and Z from the R level, 8 - 5
  // = 3. Each repeat moves X on by 10.
  auto t = targets(trace("G91 G98 G81 X10 Z-5 R-2 K3 F100\n"));
  EXPECT_EQ(
      t,
      (Lines{"RAPID 10.0000,0.0000,10.0000", "RAPID 10.0000,0.0000,8.0000", "LINE 10.0000,0.0000,3.0000",
             "RAPID 10.0000,0.0000,10.0000", "RAPID 20.0000,0.0000,10.0000", "RAPID 20.0000,0.0000,8.0000",
             "LINE 20.0000,0.0000,3.0000", "RAPID 20.0000,0.0000,10.0000", "RAPID 30.0000,0.0000,10.0000",
             "RAPID 30.0000,0.0000,8.0000", "LINE 30.0000,0.0000,3.0000", "RAPID 30.0000,0.0000,10.0000"}));
  SetUp();
  set_start(0, 0, 10);
  // In absolute mode the repeats would all hit the same hole, so K3 drills once.
  EXPECT_EQ(targets(trace("G90 G98 G81 X10 Z-5 R2 K3 F100\n")).size(), 4u);
  SetUp();
  set_start(0, 0, 10);
  // K0 only moves to the position, without drilling.
  EXPECT_EQ(targets(trace("G90 G98 G81 X10 Z-5 R2 K0 F100\n")), (Lines{"RAPID 10.0000,0.0000,10.0000"}));
}

// Pecks of 2 from R 2 end at 0, -2 and -4, and the last one is shortened to stop at -5. After each
// peck the tool clears to R, then returns in rapid to 0.5 above the depth already reached: 0.5,
// -1.5 and -3.5. The start is already over the hole, so no positioning move appears.
TEST_F(CannedCycleTest, DeepHolePeckSequence) {
  g_controller.g83_retract = 0.5;
  set_start(0, 0, 10);
  EXPECT_EQ(
      targets(trace("G90 G99 G83 X0 Y0 Z-5 R2 Q2 F100\n")),
      (Lines{"RAPID 0.0000,0.0000,2.0000", "LINE 0.0000,0.0000,0.0000", "RAPID 0.0000,0.0000,2.0000",
             "RAPID 0.0000,0.0000,0.5000", "LINE 0.0000,0.0000,-2.0000", "RAPID 0.0000,0.0000,2.0000",
             "RAPID 0.0000,0.0000,-1.5000", "LINE 0.0000,0.0000,-4.0000", "RAPID 0.0000,0.0000,2.0000",
             "RAPID 0.0000,0.0000,-3.5000", "LINE 0.0000,0.0000,-5.0000", "RAPID 0.0000,0.0000,2.0000"}));
}

TEST_F(CannedCycleTest, HighSpeedPeckRetractsByTheControllerDistance) {
  DrillCycleInput in;
  in.code = 73;
  in.start[2] = in.end[2] = 10;
  in.r = 2;
  in.depth = -3;
  in.q = 2;
  in.return_mode = 0;
  in.initial_level = 10;
  in.g73_retract = 0.5;
  CyclePointList list;
  nc_expand_drill_cycle(in, list);
  std::vector<double> z;
  for (int i = 0; i < list.count(); ++i) z.push_back(list.points[i * 3 + 2]);
  // Unlike G83, the tool lifts only 0.5 above the last depth between pecks, from 0 to 0.5 and from
  // -2 to -1.5. Return mode 0 ends at the R level 2.
  EXPECT_EQ(z, (std::vector<double>{2, 0, 0.5, -2, -1.5, -3, 2}));
  EXPECT_EQ(list.types, (std::vector<int>{0, 1, 0, 1, 0, 1, 0}));
}

struct PeckCase {
  double q;
  int feeds;
};

TEST_F(CannedCycleTest, PeckDepthEdgeCasesEndAtTheBottom) {
  // Q 0 means one feed to the bottom and a negative Q counts by its size: 2 + 2 + 1 makes 3 feeds.
  // The tiny Q would need billions of pecks; it is held to 333, which at three points per peck
  // gives 999 points.
  const PeckCase cases[] = {{0, 1}, {-2, 3}, {1e-9, 333}, {2, 3}};
  for (const PeckCase& c : cases) {
    DrillCycleInput in;
    in.code = 83;
    in.start[2] = in.end[2] = 10;
    in.r = 0;
    in.depth = -5;
    in.q = c.q;
    in.return_mode = 0;
    in.initial_level = 10;
    CyclePointList list;
    nc_expand_drill_cycle(in, list);
    int feeds = 0;
    // No cycle reaches this height, so a list without a feed fails the check of the bottom.
    double last_feed_z = 1e9;
    for (int i = 0; i < list.count(); ++i)
      if (list.types[i] == 1) {
        ++feeds;
        last_feed_z = list.points[i * 3 + 2];
      }
    EXPECT_EQ(feeds, c.feeds) << c.q;
    EXPECT_DOUBLE_EQ(last_feed_z, -5.0) << c.q;
    EXPECT_LE(list.count(), 1000) << c.q;
  }
}

TEST_F(CannedCycleTest, PathOnlyRunsFeedPeckCyclesOnce) {
  DrillCycleInput in;
  in.code = 83;
  in.start[2] = in.end[2] = 10;
  in.depth = -5;
  in.q = 1;
  in.initial_level = 10;
  // With one_feed set the peck depth is disregarded: rapid to R, one feed, rapid back.
  in.one_feed = true;
  CyclePointList list;
  nc_expand_drill_cycle(in, list);
  EXPECT_EQ(list.types, (std::vector<int>{0, 1, 0}));
}

TEST_F(CannedCycleTest, HeidenhainRetractDistance) {
  struct Case {
    double q, retract;
  } cases[] = {{40, 0.8}, {500, 7.0}, {10, 0.6}};
  for (const Case& c : cases) {
    DrillCycleInput in;
    in.code = 73;
    in.heidenhain = true;
    in.start[2] = in.end[2] = 0;
    in.initial_level = 0;
    in.r = 0;
    in.depth = -1000;
    in.q = c.q;
    CyclePointList list;
    nc_expand_drill_cycle(in, list);
    ASSERT_GE(list.count(), 3);
    // The tool starts at the R level, so the list has no approach point: point 0 is the first
    // bottom and point 1 the retract.
    EXPECT_NEAR(list.points[1 * 3 + 2] - list.points[0 * 3 + 2], c.retract, 1e-12) << c.q;
  }
}

TEST_F(CannedCycleTest, TappingFeedsOutAndG80Cancels) {
  set_start(0, 0, 20);
  // The way out of the thread is a feed back to R, with a rapid only from there to 20. After G80
  // the X0 is a plain rapid and no further hole.
  auto t = targets(trace("G90 G98 G84 X5 Z-10 R3 F100\nG80\nG00 X0\n"));
  EXPECT_EQ(
      t, (Lines{"RAPID 5.0000,0.0000,20.0000", "RAPID 5.0000,0.0000,3.0000", "LINE 5.0000,0.0000,-10.0000",
                "LINE 5.0000,0.0000,3.0000", "RAPID 5.0000,0.0000,20.0000", "RAPID 0.0000,0.0000,20.0000"}));
}

}  // namespace
