/*
 * Runs small programs through the interpreter and compares the moves it delivers, covering
 * reference returns, tool words, a missing compensation module and the forms of other controls.
 * Each test fills the global tables for references, tools or work coordinates first, then calls
 * trace. The full trace lines also show blocks that stay in place, which targets leaves out, so
 * counts of targets are counts of real moves.
 */
#include "nc/motion_generator.h"

#include "nc/nc_hooks.h"
#include "nc_fixture.h"

namespace {

using MotionGeneratorTest = NcTest;
using Lines = std::vector<std::string>;

TEST_F(MotionGeneratorTest, ReferenceReturnGoesThroughTheIntermediatePoint) {
  g_controller.ref_points[0] = RefPoint{1, 0, 0, 100};
  set_start(10, 0, 5);
  auto lines = trace("G90 G28 Z20.\nG29 Z3.\n");
  EXPECT_EQ(lines[0],
            "RAPID line=1 gen=0 moved=0 from=10.0000,0.0000,5.0000 to=10.0000,0.0000,20.0000 "
            "feed=0.0000 alarm=0");
  EXPECT_EQ(lines[1],
            "RAPID line=1 gen=0 moved=0 from=10.0000,0.0000,20.0000 to=10.0000,0.0000,100.0000 "
            "feed=0.0000 alarm=0");
  EXPECT_EQ(targets(lines).back(), "RAPID 10.0000,0.0000,3.0000");
  SetUp();
  set_start(10, 0, 5);
  // G91 makes the intermediate point 5 + 15 = 20. SetUp has cleared the reference point, and the
  // return then ends at the start height, Z5.
  EXPECT_EQ(targets(trace("G91 G28 Z15.\n")),
            (Lines{"RAPID 10.0000,0.0000,20.0000", "RAPID 10.0000,0.0000,5.0000"}));
}

TEST_F(MotionGeneratorTest, SecondReferencePointsBySelection) {
  g_controller.ref_points[1] = RefPoint{1, 0, 0, 50};
  g_controller.ref_points[2] = RefPoint{1, 0, 0, 70};
  set_start(0, 0, 5);
  // An incremental Z0 puts the intermediate point where the tool already is, so one target per
  // line remains. P3 takes the entry at index 2; P9 is out of range and falls back to the second
  // point, Z50.
  auto t = targets(trace("G91 G30 Z0\nG91 G30 P3 Z0\nG30 P9 Z0\n"));
  EXPECT_EQ(t, (Lines{"RAPID 0.0000,0.0000,50.0000", "RAPID 0.0000,0.0000,70.0000",
                      "RAPID 0.0000,0.0000,50.0000"}));
}

TEST_F(MotionGeneratorTest, ReferenceReturnKeepsTheModalMotion) {
  set_start(0, 0, 5);
  // The two rapids of G28 must not replace G01: X2 alone is still a feed move.
  auto t = targets(trace("G01 X1. F100\nG28 Z10.\nX2.\n"));
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[3], "LINE 2.0000,0.0000,5.0000");
}

TEST_F(MotionGeneratorTest, BlocksWithoutCoordinatesStayInPlace) {
  set_start(1, 2, 3);
  auto lines = trace("S1000 M03\n");
  EXPECT_EQ(lines[0],
            "RAPID line=1 gen=0 moved=0 from=1.0000,2.0000,3.0000 to=1.0000,2.0000,3.0000 "
            "feed=0.0000 alarm=0");
  EXPECT_EQ(g_nc_state.spindle_dir, 1);
  EXPECT_EQ(g_nc_state.spindle_speed, 1000);
}

TEST_F(MotionGeneratorTest, CompensationWithoutItsModuleRunsTheProgrammedPathAndSaysSo) {
  g_nc_hooks.compensation_next_motion = nullptr;
  // A radius of 3 would shift the path visibly if it were applied.
  g_tool_offsets.d_offset[1] = 3;
  auto lines = trace("G41 D1 G01 X10. F100\nY10.\nG40 X0\n");
  EXPECT_TRUE(contains(lines, "WARN line=1 cutter radius compensation not simulated"));
  EXPECT_EQ(targets(lines), (Lines{"LINE 10.0000,0.0000,0.0000", "LINE 10.0000,10.0000,0.0000",
                                   "LINE 0.0000,10.0000,0.0000"}));
  EXPECT_EQ(g_nc_state.comp_side, 0);
}

TEST_F(MotionGeneratorTest, SplitToolWordSetsTheLengthOffset) {
  g_machine.atc_type = 1;
  g_machine.t_split = 4;
  g_machine.t_split_a = 2;
  g_machine.t_split_b = 2;
  // T0512 splits into tool 05 and offset 12, which raises the tool to Z50. Programmed Z0 is then
  // already reached and gives no target. T0500 drops the offset, so Z1 ends at 1, and the tool
  // stays 5.
  g_tool_offsets.h_offset[12] = 50;
  auto t = targets(trace("T0512\nG01 Z0 F100\nT0500 Z1.\n"));
  EXPECT_EQ(t, (Lines{"RAPID 0.0000,0.0000,50.0000", "LINE 0.0000,0.0000,1.0000"}));
  EXPECT_EQ(g_nc_state.tool, 5);
}

TEST_F(MotionGeneratorTest, SiemensToolByName) {
  g_controller.nc_dialect = 0;
  g_controller.is_siemens = true;
  g_tool_tables.tools[3].defined = 1;
  g_tool_tables.tools[3].name = "Drill5";
  trace("T=\"DRILL5\" X5.\n");
  EXPECT_EQ(g_nc_state.tool, 3);
  // The name matches without regard to case, and the X5. behind it on the same line is not taken
  // as a move.
  EXPECT_EQ(g_nc_state.motion.block_end[0], 0.0);
}

TEST_F(MotionGeneratorTest, OspWorkCoordinateAndCall) {
  g_controller.nc_dialect = 1;
  g_controller.is_osp = true;
  g_controller.is_fanuc = false;
  g_work_coords.c[1][0] = 100;
  // RTS returns to the caller, so X9 must not appear among the targets.
  dir_.write("SUB1", "G01 X3. F100\nRTS\nG01 X9.\n");
  auto lines = trace("G15 H1\nG01 X10. F100\nCALL SUB1\nG01 Y1.\n");
  EXPECT_DOUBLE_EQ(g_nc_state.work_origin[0], 100.0);
  EXPECT_EQ(targets(lines),
            (Lines{"LINE 10.0000,0.0000,0.0000", "LINE 3.0000,0.0000,0.0000", "LINE 3.0000,1.0000,0.0000"}));
}

TEST_F(MotionGeneratorTest, HeidenhainStoredCycleRunsAtM99Once) {
  g_controller.nc_dialect = 11;
  g_controller.is_heidenhain = true;
  g_controller.is_fanuc = false;
  // The cycle is stored by G83 and runs at M99 from X5. The start is 2 above the surface, so a
  // depth of 6 ends at -8, reached in steps of 3: -3, -6, -8. Each rapid back down stops 0.6 above
  // the last depth, at -2.4 and -5.4. X8 afterwards is a plain rapid.
  auto t = targets(trace("G83 P01 2 P02 -6 P03 3\nG00 X5.\nM99\nX8.\n"));
  EXPECT_EQ(t,
            (Lines{"RAPID 5.0000,0.0000,0.0000", "LINE 5.0000,0.0000,-3.0000", "RAPID 5.0000,0.0000,0.0000",
                   "RAPID 5.0000,0.0000,-2.4000", "LINE 5.0000,0.0000,-6.0000", "RAPID 5.0000,0.0000,0.0000",
                   "RAPID 5.0000,0.0000,-5.4000", "LINE 5.0000,0.0000,-8.0000", "RAPID 5.0000,0.0000,0.0000",
                   "RAPID 8.0000,0.0000,0.0000"}));
}

}  // namespace
