/*
 * Runs short NC programs through the interpreter and compares the traced motions with coordinates
 * transformed by hand. The target lists drop motions that do not move the tool, so zero moves and
 * arc data are looked up in the full trace. Interpreter and controller state is global, so a test
 * that traces a second program calls SetUp() again first.
 */
#include "nc/transforms.h"

#include "nc_fixture.h"

namespace {

using TransformTest = NcTest;
using Lines = std::vector<std::string>;

TEST_F(TransformTest, RotationTurnsTheEndAboutTheCentre) {
  auto t = targets(trace("G68 X0 Y0 R90.\nG01 X10 F100\n"));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0], "LINE 0.0000,10.0000,0.0000");
  SetUp();
  // Relative to the centre the end is 10,5; half a turn makes it -10,-5, which lands on 0,-5.
  t = targets(trace("G68 X10 Y0 R180.\nG01 X20 Y5 F100\n"));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0], "LINE 0.0000,-5.0000,0.0000");
}

TEST_F(TransformTest, CancelledRotationGivesAZeroMoveThenContinuesFromThere) {
  // The tool stands at 0,10 when G69 comes, and that becomes the programmed position. The last
  // block therefore keeps X0, not the X10 written before the cancel.
  auto lines = trace("G68 X0 Y0 R90.\nG01 X10 F100\nG69\nG01 Y20.\n");
  auto t = targets(lines);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "LINE 0.0000,10.0000,0.0000");
  EXPECT_EQ(t[1], "LINE 0.0000,20.0000,0.0000");
  EXPECT_TRUE(
      contains(lines, "LINE line=3 gen=0 moved=0 from=0.0000,10.0000,0.0000 to=0.0000,10.0000,0.0000"));
}

TEST_F(TransformTest, MirroredArcTurnsTheOtherWayAndStaysSo) {
  auto lines = trace("G51.1 X0\nG02 X10 Y0 I5 J0 F100\nG02 X0 Y0 I-5 J0\n");
  EXPECT_TRUE(contains(lines,
                       "CCW line=2 gen=0 moved=1 from=0.0000,0.0000,0.0000 to=-10.0000,0.0000,0.0000 "
                       "center=-5.0000,0.0000,0.0000 sweep=3.1416"));
  // The direction is derived from the programmed G02 for each block. Reversing the already
  // reversed direction would turn this second arc back to CW.
  EXPECT_TRUE(contains(lines,
                       "CCW line=3 gen=0 moved=1 from=-10.0000,0.0000,0.0000 to=0.0000,0.0000,0.0000 "
                       "center=-5.0000,0.0000,0.0000"));
  SetUp();
  lines = trace("G51.1 X0\nG50.1 X0\nG01 X10 F100\n");
  EXPECT_EQ(targets(lines), (Lines{"LINE 10.0000,0.0000,0.0000"}));
}

TEST_F(TransformTest, LengthOffsetIsAddedOnTheToolAxis) {
  g_tool_offsets.h_offset[1] = 100;
  auto lines = trace("G43 H1\nG02 X10 Y0 I5 J0 Z0 F100\n");
  // The offset lifts the centre as well as the end, which keeps both in the same arc plane.
  EXPECT_TRUE(contains(lines, "to=10.0000,0.0000,100.0000 center=5.0000,0.0000,100.0000"));
}

TEST_F(TransformTest, TinyBlockEndsBecomeZero) {
  auto lines = trace("G01 X0.0000004 Y-0.0000004 F100\n");
  EXPECT_TRUE(contains(lines, "to=0.0000,0.0000,0.0000"));
  // Four printed decimals cannot tell 0.0000004 from zero, so the stored ends are compared
  // exactly.
  EXPECT_EQ(g_nc_state.motion.move_end[0], 0.0);
  EXPECT_EQ(g_nc_state.motion.move_end[1], 0.0);
}

TEST_F(TransformTest, ScalingAboutTheCurrentPoint) {
  auto t = targets(trace("G51 X0 Y0 P2.\nG01 X10 Y5 F100\nG50\nG01 X10 Y5\n"));
  // After G50 the same words reach 10,5, so the factor is not left in the programmed position.
  EXPECT_EQ(t, (Lines{"LINE 20.0000,10.0000,0.0000", "LINE 10.0000,5.0000,0.0000"}));
}

TEST_F(TransformTest, FactorsAndAnglesWithoutAPointCountInTheirUnits) {
  // Numbers as written ("DECIMAL POINT" "NORMAL") apply to coordinates only.
  const struct {
    const char* program;
    const char* target;
  } cases[] = {
      {"G51 X0 Y0 P2000\nG01 X10 Y5 F100\n", "LINE 20.0000,10.0000,0.0000"},
      {"G51 X0 Y0 I3000 J500\nG01 X10 Y5 F100\n", "LINE 30.0000,2.5000,0.0000"},
      {"G68 X0 Y0 R90000\nG01 X10 F100\n", "LINE 0.0000,10.0000,0.0000"},
      {"G68 X0 Y0 R90.\nG01 X10 F100\n", "LINE 0.0000,10.0000,0.0000"},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(targets(trace(c.program)), (Lines{c.target})) << c.program;
  }
  SetUp();
  g_controller.unit_scale = 100000;
  g_controller.unit_deg = 100000;
  // With 100000 increments per unit, P200000 is factor 2 and R9000000 is 90 degrees, so X10 grows
  // to 20 and turns onto Y.
  EXPECT_EQ(targets(trace("G51 X0 Y0 P200000\nG68 X0 Y0 R9000000\nG01 X10 F100\n")),
            (Lines{"LINE 0.0000,20.0000,0.0000"}));
}

}  // namespace
