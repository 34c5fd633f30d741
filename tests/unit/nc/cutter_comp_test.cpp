/*
 * Runs programs with cutter radius compensation and compares the offset path with positions worked
 * out by hand. The start-up move ends beside the first element, outside corners gain extra points,
 * inside corners are cut at the intersection, and the cancel move returns to the programmed
 * position. The last test calls the geometry functions directly, without a program. Compensation
 * state, offsets and controller settings are global, so cases within one test call SetUp again.
 */
#include "nc/cutter_comp.h"

#include <filesystem>

#include "common/tool_profile.h"
#include "nc_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Compensation tests: tool radius 5 in D1, the tool starting at (-10, -10, 0).
class CutterCompTest : public NcTest {
 protected:
  // The base class comes first, as it prepares the state that the compensation settings are then
  // laid over. The alarm list is directed into the temporary directory so that tests can read it
  // back.
  void SetUp() override {
    NcTest::SetUp();
    comp_reset();
    g_comp.alarm_path = (dir_.path() / "alarm.txt").string();
    g_tool_offsets = ToolOffsetTables{};
    g_tool_offsets.d_offset[1] = 5;
    set_start(-10, -10, 0);
  }
  // Closing the list first keeps one test from leaving it open for the next.
  void TearDown() override {
    nc_close_alarm_list();
    NcTest::TearDown();
  }
  // "TYPE x,y" of every moving motion (Z left out where the test does not move it).
  Lines plane_targets(const std::string& program) {
    Lines out;
    for (const std::string& t : targets(trace(program))) out.push_back(t.substr(0, t.rfind(',')));
    return out;
  }
};

// Going round clockwise, the left side is the outside, so the path lies 5 mm beyond the square. At
// the corner (0, 50) it runs on to (-5, 55) and only then to (0, 55), where the next offset
// element starts. The last element ends square at (0, -5) because G40 follows.
TEST_F(CutterCompTest, OutsideCornersOfAClockwiseSquare) {
  const Lines t = plane_targets("G41 D1 G01 X0 Y0 F100\nY50\nX50\nY0\nX0\nG40 X-10 Y-10\n");
  EXPECT_EQ(t, (Lines{"LINE -5.0000,0.0000", "LINE -5.0000,50.0000", "LINE -5.0000,55.0000",
                      "LINE 0.0000,55.0000", "LINE 50.0000,55.0000", "LINE 55.0000,55.0000",
                      "LINE 55.0000,50.0000", "LINE 55.0000,0.0000", "LINE 55.0000,-5.0000",
                      "LINE 50.0000,-5.0000", "LINE 0.0000,-5.0000", "LINE -10.0000,-10.0000"}));
}

// The path turns by 135 degrees at (0, 50). Both offset lines are extended by the radius 5: the
// first from (-5, 50) to (-5, 55), the second backwards from (3.5355, 53.5355) to (0, 57.0711). At
// a right angle these two points coincide, which is why a square shows only one.
TEST_F(CutterCompTest, TurnsBeyondNinetyDegreesGetTwoTangentPoints) {
  const Lines t = plane_targets("G41 D1 G01 X0 Y0 F100\nY50\nX50 Y0\nG40 X60 Y-10\n");
  EXPECT_EQ(
      t, (Lines{"LINE -5.0000,0.0000", "LINE -5.0000,50.0000", "LINE -5.0000,55.0000", "LINE 0.0000,57.0711",
                "LINE 3.5355,53.5355", "LINE 53.5355,3.5355", "LINE 60.0000,-10.0000"}));
  // The corner moves are the interpreter's own.
  const Lines lines = trace("G41 D1 G01 X0 Y0 F100\nY50\nX50 Y0\nG40 X60 Y-10\n");
  EXPECT_TRUE(contains(lines, "LINE line=3 gen=1 moved=1 from=-5.0000,55.0000,0.0000"));
}

TEST_F(CutterCompTest, G39GivesOneCornerArc) {
  const Lines lines = trace("G41 D1 G01 X0 Y0 F100\nY50\nG39\nX50\nG40 X60 Y60\n");
  EXPECT_TRUE(contains(lines,
                       "CW line=4 gen=1 moved=1 from=-5.0000,50.0000,0.0000 to=0.0000,55.0000,0.0000 "
                       "center=0.0000,50.0000,0.0000 sweep=1.5708"));
  EXPECT_EQ(targets(lines).size(), 5u);
}

// Going round counter-clockwise, the left side is the inside, so neighbouring offset lines are cut
// where they cross, as at (45, 5). The last element has no successor to meet and ends square at
// (5, 0).
TEST_F(CutterCompTest, InsideCornersOfACounterClockwiseSquare) {
  // The start-up move ends where the first offset element starts.
  const Lines t = plane_targets("G41 D1 G01 X0 Y0 F100\nX50\nY50\nX0\nY0\nG40 X-10 Y-10\n");
  EXPECT_EQ(t, (Lines{"LINE 0.0000,5.0000", "LINE 45.0000,5.0000", "LINE 45.0000,45.0000",
                      "LINE 5.0000,45.0000", "LINE 5.0000,0.0000", "LINE -10.0000,-10.0000"}));
}

TEST_F(CutterCompTest, ToolAxisMovesAreDeliveredBeforeTheNextElement) {
  // The Z move runs at the offset point (0, 5) that the start-up reached. To find that point the
  // interpreter has to look past the Z block to the X50 that gives the direction.
  const Lines t = targets(trace("G41 D1 G01 X0 Y0 F100\nZ-5\nX50\nG40 X60 Y-10\n"));
  EXPECT_EQ(t, (Lines{"LINE 0.0000,5.0000,0.0000", "LINE 0.0000,5.0000,-5.0000",
                      "LINE 50.0000,5.0000,-5.0000", "LINE 60.0000,-10.0000,-5.0000"}));
  // A G41 block without plane motion: the tool-axis move runs as programmed, the first plane move starts up.
  SetUp();
  const Lines u = targets(trace("G01 F100\nG41 D1\nZ-5\nX0 Y0\nX50\nG40 X60 Y-10\n"));
  EXPECT_EQ(u, (Lines{"LINE -10.0000,-10.0000,-5.0000", "LINE 0.0000,5.0000,-5.0000",
                      "LINE 50.0000,5.0000,-5.0000", "LINE 60.0000,-10.0000,-5.0000"}));
}

// The step of 2 mm is narrower than the radius. Its offset line at Y55 runs from X0 to X2, the
// next one lies at X-3, so they do not cross and a straight move joins their ends.
TEST_F(CutterCompTest, ElementsThatDoNotMeetAreJoinedAndListed) {
  g_controller.radius_check = 1;
  g_controller.radius_check_output = 1;
  const Lines lines = trace("G41 D1 G01 X0 Y0 F100\nY50\nX2\nY100\nG40 X-10\n");
  EXPECT_TRUE(contains(lines, "from=2.0000,55.0000,0.0000 to=-3.0000,50.0000,0.0000"));
  EXPECT_FALSE(contains(lines, "ALARM"));
  EXPECT_EQ(g_comp.radius_alarm_pending, 1);
  EXPECT_FALSE(nc_close_alarm_list());
  EXPECT_EQ(test_support::read_file(g_comp.alarm_path),
            "<<< ALARM INFORMATION >>>\n--------------\nINTERFERENCE IN RADIUS(5.000) OFFSET\n4:Y100\n");
  EXPECT_EQ(g_comp.radius_alarm_pending, 0);
  // Without the check nothing is written, the geometry is the same.
  std::filesystem::remove(g_comp.alarm_path);
  SetUp();
  const Lines quiet = trace("G41 D1 G01 X0 Y0 F100\nY50\nX2\nY100\nG40 X-10\n");
  EXPECT_EQ(targets(quiet), targets(lines));
  EXPECT_EQ(test_support::read_file(g_comp.alarm_path), "");
}

// The arc of radius 20 is run on its inside, where the tool centre follows radius 20 - 5 = 15.
// With the option on, the feed drops in the same ratio: 1000 * 15 / 20 = 750.
TEST_F(CutterCompTest, ConcaveArcFeedAndReversingArcs) {
  struct Case {
    int concave_feed;
    const char* feed;
  } cases[] = {{1, "feed=750.0000"}, {0, "feed=1000.0000"}};
  for (const Case& c : cases) {
    SetUp();
    g_controller.concave_arc_feed = c.concave_feed;
    set_start(30, -10, 0);
    const Lines lines = trace("G41 D1 G01 X20 Y0 F1000\nG03 X0 Y20 I-20 J0\nG01 X-10\nG40 X-20 Y30\n");
    // Without this flag a trace that holds no arc would pass, as the checks in the loop would not
    // run.
    bool found = false;
    for (const std::string& l : lines) {
      if (l.rfind("CCW", 0) != 0) continue;
      found = true;
      EXPECT_NE(l.find("from=15.0000,0.0000,0.0000 to=0.0000,15.0000,0.0000 center=0.0000,0.0000,0.0000"),
                std::string::npos)
          << l;
      EXPECT_NE(l.find(c.feed), std::string::npos) << l;
    }
    EXPECT_TRUE(found);
  }
  SetUp();
  g_controller.check_reverse_arc = 1;
  set_start(10, -10, 0);
  // The arc radius 3 is smaller than the tool radius 5, so the offset arc would turn round, which
  // raises alarm 6.
  const Lines lines = trace("G41 D1 G01 X3 Y0 F100\nG03 X0 Y3 I-3 J0\nG01 X-10\nG40 X-20 Y30\n");
  EXPECT_TRUE(contains(lines, "alarm=6"));
}

TEST_F(CutterCompTest, LookAheadGivesTheSameGeometry) {
  // The program mixes a tool-axis move, a sharp corner, an arc and a lone G40, so the read-ahead
  // has to handle each without changing the path.
  const std::string program =
      "G41 D1 G01 X0 Y0 F100\nY50\nZ-2\nX50 Y0\nG02 X30 Y-20 I-20 J0\nG01 X0\nG40\nX-10 Y-10\nM30\n";
  const Lines plain = targets(trace(program));
  SetUp();
  g_controller.pre_read = 10;
  const Lines look_ahead = targets(trace(program));
  EXPECT_EQ(plain, look_ahead);
  EXPECT_EQ(plain.back(), "LINE -10.0000,-10.0000,-2.0000");
  EXPECT_EQ(g_nc_state.comp_state, 0);
}

TEST_F(CutterCompTest, CancelFromAG40BlockWithoutPlaneMotion) {
  const std::string program = "G41 D1 G01 X0 Y0 F100\nX50\nG40\nZ5\nX60 Y-10\n";
  // "ONLY G40" "OFFSET": the next plane move carries the cancel, the tool-axis move comes first.
  EXPECT_EQ(targets(trace(program)), (Lines{"LINE 0.0000,5.0000,0.0000", "LINE 50.0000,5.0000,0.0000",
                                            "LINE 50.0000,5.0000,5.0000", "LINE 60.0000,-10.0000,5.0000"}));
  // "RESET": the G40 block itself is the cancel move.
  SetUp();
  g_controller.only_g40 = 2;
  // The cancel drops from Y5 to the programmed Y0 at once, so the Z move then runs at (50, 0) and
  // no longer at the offset point.
  EXPECT_EQ(targets(trace(program)),
            (Lines{"LINE 0.0000,5.0000,0.0000", "LINE 50.0000,5.0000,0.0000", "LINE 50.0000,0.0000,0.0000",
                   "LINE 50.0000,0.0000,5.0000", "LINE 60.0000,-10.0000,5.0000"}));
}

TEST_F(CutterCompTest, ToolAxisMoveOfTheG40BlockComesBeforeTheCancel) {
  // The retract of "G00 G40 Z50" runs at the last offset point; the cancel move follows at the top.
  for (int pre_read : {0, 10}) {
    // Both settings must give the same path, hence a fresh state for each.
    SetUp();
    g_controller.pre_read = pre_read;
    EXPECT_EQ(targets(trace("G41 D1 G01 X0 Y0 Z-5 F100\nX50\nG00 G40 Z50\nX60 Y-10\n")),
              (Lines{"LINE 0.0000,5.0000,-5.0000", "LINE 50.0000,5.0000,-5.0000",
                     "RAPID 50.0000,5.0000,50.0000", "RAPID 60.0000,-10.0000,50.0000"}))
        << "PRE READ " << pre_read;
  }
}

TEST_F(CutterCompTest, CannedCycleAfterALoneG40DrillsEveryHole) {
  // The first cycle block carries the cancel as its positioning move, then drills; a hole at the programmed
  // position only loses the offset.
  const auto hole = [](const char* xy, const char* bottom) {
    const std::string p = xy;
    return Lines{"RAPID " + p + ",50.0000", "RAPID " + p + ",2.0000", "LINE " + p + "," + bottom,
                 "RAPID " + p + ",50.0000"};
  };
  struct Case {
    const char* cycle;
    std::vector<Lines> holes;
  } cases[] = {
      {"G98 G81 X20 Y20 Z-5 R2\nX30 Y0\n",
       {hole("20.0000,20.0000", "-5.0000"), hole("30.0000,0.0000", "-5.0000")}},
      {"G98 G81 X50 Y0 Z-5 R2\nX30 Y0\n",
       {hole("50.0000,0.0000", "-5.0000"), hole("30.0000,0.0000", "-5.0000")}},
      {"G91 G98 G81 X10 Y0 Z-5 R-48 K2\nG90\n",
       {hole("60.0000,0.0000", "-3.0000"), hole("70.0000,0.0000", "-3.0000")}},
  };
  for (const Case& c : cases) {
    for (int pre_read : {0, 10}) {
      SetUp();
      g_controller.pre_read = pre_read;
      // The lone G40 gives no move of its own, so the retract still runs at the offset Y5.
      Lines expected = {"LINE 0.0000,5.0000,-5.0000", "LINE 50.0000,5.0000,-5.0000",
                        "RAPID 50.0000,5.0000,50.0000"};
      for (const Lines& h : c.holes) expected.insert(expected.end(), h.begin(), h.end());
      EXPECT_EQ(
          targets(trace(std::string("G41 D1 G01 X0 Y0 Z-5 F100\nX50\nG40\nG00 Z50\n") + c.cycle + "G80\n")),
          expected)
          << c.cycle << "PRE READ " << pre_read;
      EXPECT_EQ(g_nc_state.comp_state, 0);
    }
  }
}

// The program has no D word. Entry 1 belongs to the current pocket and gives 4; if it is 0, half
// of the diameter 6 counts; a value in entry 2 belongs to another pocket and is passed over.
TEST_F(CutterCompTest, HeidenhainRadiusIsTheCurrentPocketsDEntryElseHalfTheDiameter) {
  // Tool 1 of diameter 6 is current; a line along X compensated on the left lies at Y = the radius.
  const struct {
    int entry;
    float value;
    const char* y;
  } cases[] = {{1, 4.0f, "4.0000"}, {1, 0.0f, "3.0000"}, {2, 4.0f, "3.0000"}};
  for (const auto& c : cases) {
    SetUp();
    g_controller.nc_dialect = 11;
    g_tool_offsets = ToolOffsetTables{};
    g_tool_offsets.d_offset[c.entry] = c.value;
    ToolRecord& t = g_tool_tables.tools[1];
    t.defined = 1;
    t.type = kToolFlat;
    t.diameter = 6;
    tool_select(1, 0, 0.0);
    const Lines got = plane_targets("G41 G01 X0 Y0 F100\nX50\nG40 X60\n");
    ASSERT_GE(got.size(), 2u) << c.entry;
    EXPECT_EQ(got[1], std::string("LINE 50.0000,") + c.y) << "D" << c.entry << "=" << c.value;
  }
}

TEST(CompGeometry, CornerPolygonAndIntersections) {
  CyclePointList list;
  int status = -1;
  const double s[3] = {-5, 50, 0}, e[3] = {0, 55, 0}, c[3] = {0, 50, 0};
  nc_arc_corner_points(kNcArcCw, s, e, c, 5, 0, 1, list, &status);
  // The quarter arc becomes the corner (-5, 55), where the tangents of its two ends meet, and the
  // end point itself.
  ASSERT_EQ(list.count(), 2);
  EXPECT_DOUBLE_EQ(list.points[0], -5);
  EXPECT_DOUBLE_EQ(list.points[1], 55);
  list.clear();
  // Start and end are the same here: status 1 reports it, and a single point remains.
  nc_arc_corner_points(kNcArcCw, s, s, c, 5, 0, 1, list, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(list.count(), 1);

  // This test has no fixture, so it clears the interpreter state itself.
  g_nc_state = NcState{};
  // Fields that are not set stay at zero: a runs from (0, 0) to (10, 0), and b crosses it upright
  // at X5 from Y-5 to Y5. They meet halfway along each, so both parameters are 0.5.
  CompBlockSnapshot a, b;
  a.end[0] = 10;
  b.start[0] = 5;
  b.start[1] = -5;
  b.end[0] = 5;
  b.end[1] = 5;
  CompIntersection hit = radcomp_intersect(a, b, 0, 1, 2);
  ASSERT_EQ(hit.count, 1);
  EXPECT_DOUBLE_EQ(hit.t1[0], 0.5);
  EXPECT_DOUBLE_EQ(hit.t2[0], 0.5);
  // Parallel and zero-length lines never divide by zero.
  CompBlockSnapshot parallel = a;
  parallel.start[1] = parallel.end[1] = 1;
  EXPECT_EQ(radcomp_intersect(a, parallel, 0, 1, 2).status, -2);
  CompBlockSnapshot point;
  EXPECT_EQ(radcomp_intersect(a, point, 0, 1, 2).count, 0);
  // A line through a quarter arc of radius 10 about the origin (counter-clockwise from (10, 0)).
  CompBlockSnapshot arc;
  arc.type = kNcArcCcw;
  arc.start[0] = 10;
  arc.end[1] = 10;
  arc.sweep = 1.5707963267948966;
  CompBlockSnapshot diagonal;
  diagonal.end[0] = diagonal.end[1] = 20;
  // The diagonal leaves the origin and meets the circle at 10 / sqrt(2) = 7.0711. That is 45
  // degrees into a sweep of 90, so the parameter on the arc is 0.5. The opposite point of the full
  // circle lies outside both elements and must not count.
  hit = radcomp_intersect(diagonal, arc, 0, 1, 2);
  ASSERT_EQ(hit.count, 1);
  EXPECT_NEAR(hit.p1[0][0], 7.0710678118654755, 1e-12);
  EXPECT_NEAR(hit.t2[0], 0.5, 1e-12);
}

}  // namespace
