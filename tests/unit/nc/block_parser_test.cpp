/*
 * Runs short NC programs through the interpreter and compares the text lines of its trace, which
 * carry the motion type, block line, end points, arc centre, sweep, feed and alarm. targets()
 * reduces such a trace to the type and end point of the moving motions. Some results are read from
 * globals instead, such as the offset tables, the work origin and the warnings. Tests with several
 * cases call SetUp between them, because controller settings and modal state are global and would
 * carry over.
 */
#include "nc/block_parser.h"

#include "nc_fixture.h"

namespace {

using BlockParserTest = NcTest;
using Lines = std::vector<std::string>;

struct UnitCase {
  int decimal_point;
  int unit;
  const char* word;
  const char* to;
};

TEST_F(BlockParserTest, CoordinateWordsFollowUnitAndDecimalPointRule) {
  const UnitCase cases[] = {
      {0, 1000, "X100", "0.1000,0.0000,0.0000"},   {0, 1000, "X100.", "100.0000,0.0000,0.0000"},
      {3, 1000, "X100", "100.0000,0.0000,0.0000"}, {1, 1000, "X-2500", "-2.5000,0.0000,0.0000"},
      {0, 10000, "X100", "0.0100,0.0000,0.0000"},  {0, 100, "X100", "1.0000,0.0000,0.0000"},
      {0, 1000, "X.5", "0.5000,0.0000,0.0000"},    {0, 1000, "x 12.25", "12.2500,0.0000,0.0000"},
  };
  for (const UnitCase& c : cases) {
    SetUp();
    g_controller.decimal_point = c.decimal_point;
    g_controller.nc_unit = c.unit;
    auto t = targets(trace(std::string("G01 ") + c.word + " F100\n"));
    ASSERT_EQ(t.size(), 1u) << c.word;
    EXPECT_EQ(t[0], std::string("LINE ") + c.to) << c.word << " unit " << c.unit;
  }
}

// Chord and radius are both 10, so the centre lies sqrt(100 - 25) = 8.6603 beside the middle of
// the chord and the sweep is 60 degrees, 1.0472. A negative R takes the long way round with the
// centre on the other side: 6.2832 - 1.0472 = 5.2360. G03 mirrors the centre of G02.
TEST_F(BlockParserTest, ArcCentreByRadiusTakesTheSideOfItsSign) {
  auto lines = trace("G02 X10 Y0 R10 F100\n");
  ASSERT_TRUE(contains(lines, "CW line=1"));
  EXPECT_TRUE(contains(lines, "center=5.0000,-8.6603,0.0000 sweep=1.0472")) << lines[0];
  SetUp();
  lines = trace("G02 X10 Y0 R-10 F100\n");
  EXPECT_TRUE(contains(lines, "center=5.0000,8.6603,0.0000 sweep=5.2360")) << lines[0];
  SetUp();
  lines = trace("G03 X10 Y0 R10 F100\n");
  EXPECT_TRUE(contains(lines, "CCW line=1")) << lines[0];
  EXPECT_TRUE(contains(lines, "center=5.0000,8.6603,0.0000 sweep=1.0472")) << lines[0];
}

TEST_F(BlockParserTest, FullCircleByCentreSweepsOnceAndByRadiusGivesNoArc) {
  auto lines = trace("G02 X0 Y0 I5 J0 F100\n");
  EXPECT_TRUE(contains(lines, "center=5.0000,0.0000,0.0000 sweep=6.2832")) << lines[0];
  SetUp();
  lines = trace("G02 X0 Y0 R5 F100\n");
  EXPECT_TRUE(contains(lines, "sweep=0.0000")) << lines[0];
}

TEST_F(BlockParserTest, ANearlyStraightArcIsNoFullCircle) {
  // A chord of 10 mm on R 1e9 and of 1 um on R 100 m: angles below the precision of acos.
  for (const char* block : {"G02 X10 Y0 R1000000000 F100\n", "G03 X0.001 Y0 R100000. F100\n"}) {
    SetUp();
    const auto lines = trace(block);
    EXPECT_TRUE(contains(lines, "sweep=0.0000")) << block << lines[0];
  }
}

TEST_F(BlockParserTest, ArcsInOtherPlanesAndReversedPlane) {
  set_start(0, 0, 0);
  auto lines = trace("G18 G02 X10 Z0 I5 K0 F100\n");
  EXPECT_TRUE(contains(lines, "CW line=1")) << lines[0];
  EXPECT_TRUE(contains(lines, "to=10.0000,0.0000,0.0000 center=5.0000,0.0000,0.0000 sweep=3.1416"))
      << lines[0];
  SetUp();
  lines = trace("G19 G03 Y10 Z0 J5 K0 F100\n");
  EXPECT_TRUE(contains(lines,
                       "CCW line=1 gen=0 moved=1 from=0.0000,0.0000,0.0000 to=0.0000,10.0000,0.0000 "
                       "center=0.0000,5.0000,0.0000"))
      << lines[0];
  SetUp();
  // A negative plane code reverses the sense of rotation: G02 is reported as CCW.
  g_controller.plane_code[0] = -17;
  lines = trace("G17 G02 X10 Y0 I5 J0 F100\n");
  EXPECT_TRUE(contains(lines, "CCW line=1")) << lines[0];
}

TEST_F(BlockParserTest, RadiusMismatchRaisesAlarmOne) {
  g_controller.r_tolerance = 0.1;
  auto lines = trace("G02 X10.2 Y0 I5 J0 F100\nG01 X0\n");
  EXPECT_TRUE(contains(lines, "ALARM line=1 alarm=1"));
  EXPECT_FALSE(contains(lines, "line=2"));
}

TEST_F(BlockParserTest, InchInputRaisesItsAlarmAndStopsTheRun) {
  const struct {
    int dialect;
    bool alarm;
  } cases[] = {{0, true}, {1, true}, {11, false}};
  for (const auto& c : cases) {
    SetUp();
    g_controller.nc_dialect = c.dialect;
    auto lines = trace("G21\nG90 G20 G01 X1. F100\nX2.\n");
    EXPECT_EQ(contains(lines, "ALARM line=2 alarm=8"), c.alarm) << c.dialect;
    EXPECT_EQ(contains(lines, "line=3"), !c.alarm) << c.dialect;
  }
}

TEST_F(BlockParserTest, AMotionBeyondTheRangeOfNumbersRaisesItsAlarm) {
  // The largest number twice in incremental mode: the end of the second move is no number at all.
  const std::string huge = "1" + std::string(400, '0') + ".";
  auto lines = trace("G91 G01 X" + huge + " F100\nX" + huge + "\nX1.\n");
  EXPECT_TRUE(contains(lines, "ALARM line=2 alarm=9"));
  EXPECT_FALSE(contains(lines, "inf"));
  EXPECT_FALSE(contains(lines, "line=3"));
}

TEST_F(BlockParserTest, AnArcToAFarEndIsRead) {
  // An end 1e40 increments away: rounded to the increment it is held at the end of the count (the sanitizer
  // build catches an undefined conversion).
  auto lines = trace("G90 G01 X0 Y0 F100\nG02 X" + std::string(40, '1') + " Y0 R5.\nG01 X1.\n");
  EXPECT_TRUE(contains(lines, "line=3"));
}

TEST_F(BlockParserTest, IncrementalWordsAndCoordinateSetting) {
  // The two incremental moves reach X20. G92 X0 then names that place zero, which moves the origin
  // to 20 without a motion, so the last move ends at 5 and there are three targets instead of
  // four.
  auto t = targets(trace("G91 G01 X10. F100\nX10.\nG90 G92 X0\nG91 X5.\n"));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1], "LINE 20.0000,0.0000,0.0000");
  EXPECT_EQ(t[2], "LINE 5.0000,0.0000,0.0000");
  EXPECT_DOUBLE_EQ(g_nc_state.work_origin[0], 20.0);
}

// P without a decimal point counts milliseconds, so P1500 is 1.5 s, while P1.5 and X2. are
// seconds. The X word of a dwell is a time: the block end must stay at 0.
TEST_F(BlockParserTest, DwellWords) {
  struct Case {
    const char* line;
    double seconds;
  } cases[] = {{"G04 P1500\n", 1.5}, {"G04 P1.5\n", 1.5}, {"G04 X2.\n", 2.0}};
  for (const Case& c : cases) {
    SetUp();
    trace(c.line);
    EXPECT_DOUBLE_EQ(g_nc_state.dwell_s, c.seconds) << c.line;
    EXPECT_DOUBLE_EQ(g_nc_state.motion.block_end[0], 0.0) << c.line;
  }
}

TEST_F(BlockParserTest, G10SetsOffsetsByMemoryTypeAndIgnoresNumbersOutsideTheTable) {
  // The L number picks the table: 10 is the H offset, 11 the H wear, 12 the D offset and 13 the D
  // wear.
  trace(
      "G10 L12 P5 R3.\nG10 L10 P6 R7.\nG10 L11 P6 R0.5\nG10 L13 P5 R0.25\nG10 L12 P1000 R9.\nG10 L12 P-1 "
      "R9.\n");
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[5], 3.0f);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_wear[5], 0.25f);
  EXPECT_FLOAT_EQ(g_tool_offsets.h_offset[6], 7.0f);
  EXPECT_FLOAT_EQ(g_tool_offsets.h_wear[6], 0.5f);
  // Entries 999 and 0 are the neighbours of the rejected numbers 1000 and -1. They must stay 0, as
  // a number pulled into the range would land there. Each rejected block leaves one warning.
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[999], 0.0f);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[0], 0.0f);
  EXPECT_EQ(g_nc_state.warnings.size(), 2u);
}

// G10 L2 P2 writes entry 2. The additional offsets of L20 follow after the first six, so P3
// becomes entry 6 + 3 = 9. P201 is out of range and leaves only a warning.
TEST_F(BlockParserTest, G10L2SetsWorkOffsetsInRange) {
  trace("G10 L2 P2 X10. Y20. Z30.\nG10 L20 P3 X5.\nG10 L2 P201 X1.\n");
  EXPECT_DOUBLE_EQ(g_work_coords.c[2][0], 10.0);
  EXPECT_DOUBLE_EQ(g_work_coords.c[2][2], 30.0);
  EXPECT_DOUBLE_EQ(g_work_coords.c[9][0], 5.0);
  EXPECT_EQ(g_nc_state.warnings.size(), 1u);
}

// Selecting an offset changes the coordinates and not the place of the tool: at X10 with the
// origin moved to 100, the position reads 10 - 100 = -90. G54.1 P2 selects entry 6 + 2 = 8. A
// number out of range leaves entry 1 in force with a warning.
TEST_F(BlockParserTest, WorkOffsetSelectionKeepsTheToolInPlace) {
  g_work_coords.c[2][0] = 100;
  g_work_coords.c[8][1] = 50;
  set_start(10, 0, 0);
  trace("G55\n");
  EXPECT_DOUBLE_EQ(g_nc_state.work_origin[0], 100.0);
  EXPECT_DOUBLE_EQ(g_nc_state.motion.block_end[0], -90.0);
  SetUp();
  g_work_coords.c[8][1] = 50;
  trace("G54.1 P2\n");
  EXPECT_EQ(g_nc_state.work_offset_index, 8);
  EXPECT_DOUBLE_EQ(g_nc_state.work_origin[1], 50.0);
  SetUp();
  trace("G54 P500\n");
  EXPECT_EQ(g_nc_state.work_offset_index, 1);
  EXPECT_EQ(g_nc_state.warnings.size(), 1u);
}

// With the tool at X5, G52 X10 makes the position read -5, so the next X0 is a real move from -5.
// Cancelling the shift makes that place read 10, hence the second move from 10 to 0. Both end at
// the same word but at different places.
TEST_F(BlockParserTest, LocalShiftMovesTheOriginNotTheTool) {
  auto lines = trace("G01 X5. F100\nG52 X10.\nG01 X0\nG52 X0\nG01 X0\n");
  EXPECT_EQ(targets(lines),
            (Lines{"LINE 5.0000,0.0000,0.0000", "LINE 0.0000,0.0000,0.0000", "LINE 0.0000,0.0000,0.0000"}));
  EXPECT_TRUE(contains(lines, "LINE line=3 gen=0 moved=1 from=-5.0000,0.0000,0.0000 to=0.0000"));
  EXPECT_TRUE(contains(lines, "LINE line=5 gen=0 moved=1 from=10.0000,0.0000,0.0000 to=0.0000"));
  EXPECT_DOUBLE_EQ(g_nc_state.work_origin[0], 0.0);
}

TEST_F(BlockParserTest, FeedTableNumbersAndOutOfRangeFeed) {
  // In this mode F5 picks entry 5 of the feed table, while F50 is used as the feed itself.
  g_controller.feedrate_mode = 2;  // AUTO1
  g_controller.feed_table[5] = 1234;
  auto lines = trace("G01 X1. F5\nX2. F50\n");
  EXPECT_TRUE(contains(lines, "to=1.0000,0.0000,0.0000 feed=1234.0000"));
  EXPECT_TRUE(contains(lines, "to=2.0000,0.0000,0.0000 feed=50.0000"));
  SetUp();
  g_controller.feedrate_mode = 1;  // INDIRECT
  g_controller.check_f0 = 1;
  // In this mode 5000 is taken as a table number and has no entry, so the feed becomes 0, which
  // check_f0 turns into alarm 2.
  lines = trace("G01 X1. F5000\n");
  EXPECT_TRUE(contains(lines, "feed=0.0000 alarm=2"));
}

// H1 lifts Z0 to 100. H1000 lies outside the table and counts as offset 0, so Z1 stays 1 and the
// old 100 does not linger. G49 leaves the programmed Z2.
TEST_F(BlockParserTest, LengthOffsetNumbersAreRangeChecked) {
  g_tool_offsets.h_offset[1] = 100;
  auto t = targets(trace("G43 H1 G01 Z0 F100\nH1000 Z1.\nG49 Z2.\n"));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], "LINE 0.0000,0.0000,100.0000");
  EXPECT_EQ(t[1], "LINE 0.0000,0.0000,1.0000");
  EXPECT_EQ(t[2], "LINE 0.0000,0.0000,2.0000");
}

TEST_F(BlockParserTest, MacroCallsAreIgnoredWithAWarning) {
  auto lines = trace("G65 P9010 X10.\nG01 X1. F100\n");
  EXPECT_TRUE(contains(lines, "WARN line=1"));
  auto t = targets(lines);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0], "LINE 1.0000,0.0000,0.0000");
}

}  // namespace

namespace {

// Garbage programs in every dialect end (by the end of the file or an alarm) and never produce a NaN.
TEST_F(BlockParserTest, HeidenhainSemicolonEndsTheLineWhereverItStands) {
  // In dialect 11 everything after the semicolon is dropped, so X99 and Y7 have no effect. A
  // semicolon inside parentheses belongs to the comment and lets Y7 through. Dialect 0 gives the
  // semicolon no such meaning and also reads Y7.
  const struct {
    int dialect;
    const char* block;
    const char* to;
  } cases[] = {
      {11, "G01 X10 Y0 Z0 F100 ; comment X99\n", "LINE 10.0000,0.0000,0.0000"},
      {11, "G01 X5 ;Y7 F100\n", "LINE 5.0000,0.0000,0.0000"},
      {11, "G01 X5 (a;b) Y7 F100\n", "LINE 5.0000,7.0000,0.0000"},
      {0, "G01 X5 ;Y7 F100\n", "LINE 5.0000,7.0000,0.0000"},
  };
  for (const auto& c : cases) {
    SetUp();
    g_controller.nc_dialect = c.dialect;
    EXPECT_EQ(targets(trace(c.block)), Lines{c.to}) << c.dialect << " " << c.block;
  }
}

TEST_F(BlockParserTest, GarbageProgramsEndCleanly) {
  // The last two characters have codes above 127 and are negative where char is signed, which
  // tests character handling by table or class.
  const std::string alphabet = "GXYZIJKRPQLDHFMTNOSCAB0123456789..--+ ()/<>%;=\"\t\r\x80\xff";
  unsigned seed = 12345;
  // A fixed seed gives the same programs in each run, so a failure can be repeated. Unsigned
  // overflow is defined to wrap, and the upper bits are used because the low bits of such a
  // generator repeat quickly.
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  const int dialects[] = {0, 1, 11};
  // Twelve rounds bring each of the three dialects together with is_siemens once, in rounds 0, 4
  // and 8, and with both values of run_type_memory.
  for (int round = 0; round < 12; ++round) {
    SetUp();
    g_controller.nc_dialect = dialects[round % 3];
    g_controller.is_siemens = round % 4 == 0;
    g_controller.run_type_memory = round % 2;
    g_controller.decimal_point = round % 5 == 0 ? 0 : 3;
    std::string program;
    for (int line = 0; line < 300; ++line) {
      int len = static_cast<int>(next() % 40);
      for (int i = 0; i < len; ++i) program += alphabet[next() % alphabet.size()];
      program += '\n';
    }
    auto lines = trace(program);
    ASSERT_FALSE(lines.empty());
    const std::string& last = lines.back();
    EXPECT_TRUE(last.rfind("END", 0) == 0 || last.rfind("ALARM", 0) == 0) << last;
    for (const std::string& l : lines) EXPECT_EQ(l.find("nan"), std::string::npos) << l;
  }
}

}  // namespace
