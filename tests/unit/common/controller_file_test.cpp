/*
 * Feeds small controller files to ctl_read_file and checks the globals it fills: the controller
 * definition, tool offsets, work coordinates and file stamp. Most fields return to their defaults
 * at the start of a read while a few are kept, so several tests read twice to tell the two kinds
 * apart. The fixture resets the controller and the stamps before each test, as this state outlives
 * a test.
 */
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/controller_def.h"
#include "common/def_stamp.h"
#include "support/test_support.h"

namespace {

class ControllerFile : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_reset();
    def_stamps_reset();
  }

  // Each call overwrites the same c.ctl, so a later read sees only its own text and not the lines
  // of the earlier one.
  void read(const std::string& text) { ctl_read_file(dir_.write("c.ctl", text).string()); }

  test_support::TempDir dir_;
};

}  // namespace

TEST_F(ControllerFile, ProductOspGivesDialectAndOrigin) {
  // With OSP the origin is the external offset alone, 1 and 3 here; the G54 values are not added.
  read("MEMORY EXOFS= 1,2,3\nMEMORY G54= (10,20,30)\nPRODUCT=OSP\n");
  const ControllerDef& c = g_controller;
  EXPECT_EQ(c.nc_dialect, 1);
  EXPECT_TRUE(c.is_osp);
  EXPECT_FALSE(c.is_fanuc);
  EXPECT_EQ(c.initial_work_offset, 0);
  EXPECT_DOUBLE_EQ(c.work_origin[0], 1);
  EXPECT_DOUBLE_EQ(c.work_origin[2], 3);
  read("PRODUCT=OSP\n");
  EXPECT_EQ(g_controller.nc_dialect, 1);
  // No PRODUCT line this time, so the dialect must fall back to 0 instead of keeping OSP from the
  // read before.
  read("MEMORY EXOFS= 1,2,3\nMEMORY G54= (10,20,30)\n");
  EXPECT_EQ(g_controller.nc_dialect, 0);
  EXPECT_TRUE(g_controller.is_fanuc);
  EXPECT_DOUBLE_EQ(g_controller.work_origin[0], 11);  // FANUC: external offset + G54
  EXPECT_DOUBLE_EQ(g_controller.work_origin[1], 22);
}

TEST_F(ControllerFile, Units) {
  // The unit is stored as its denominator, so .01 becomes 100. The smallest move is half a unit
  // but at most 0.0005: 1/10000 gives 0.00005, while .01 would give 0.005 and is held at 0.0005.
  // The key with "(X)" leaves the default 1000.
  struct Case {
    const char* line;
    int unit;
    double min_move;
  } cases[] = {{"UNIT 1/10000\n", 10000, 0.00005},
               {"UNIT=.01\n", 100, 0.0005},
               {"UNIT=0.001\n", 1000, 0.0005},
               {"UNIT (X)=1/10000\n", 1000, 0.0005}};
  for (const auto& c : cases) {
    read(c.line);
    EXPECT_EQ(g_controller.nc_unit, c.unit) << c.line;
    EXPECT_DOUBLE_EQ(g_controller.min_move_length, c.min_move) << c.line;
  }
  // The bracketed keys set units of their own; the general unit must stay at 1000.
  read("UNIT(SCALE)=1/100000\nUNIT(DEG)=.001\n");
  EXPECT_EQ(g_controller.unit_scale, 100000);
  EXPECT_EQ(g_controller.unit_deg, 1000);
  EXPECT_EQ(g_controller.nc_unit, 1000);
}

TEST_F(ControllerFile, WordsAndDefaults) {
  // Words joined by + set separate fields: the check itself, its output, PENKI and stop. The stop
  // texts may be split by commas or by blanks, so "M00,M01  END" makes three.
  read(
      "INITIAL PLANE=G18\nTOOL OFFSET MEMORY=B\nDECIMAL POINT=NORMAL\nG00MODE=ASYNC\nRETURN LEVEL=G99\n"
      "CHECK RADIUS OFFSET=LIST+PENKI+OPEN\nSTOP CHARACTER= M00,M01  END\nFEEDRATE=INDIRECT\nPRE READ NEW\n");
  const ControllerDef& c = g_controller;
  EXPECT_EQ(c.initial_plane, 18);
  EXPECT_EQ(c.offset_memory_type, 2);
  EXPECT_EQ(c.decimal_point, 3);
  EXPECT_EQ(c.g00_mode, 1);
  EXPECT_EQ(c.return_level, 0);
  EXPECT_EQ(c.radius_check, 1);
  EXPECT_EQ(c.radius_check_output, 2);
  EXPECT_EQ(c.radius_check_penki, 1);
  EXPECT_EQ(c.radius_check_stop, 0);
  ASSERT_EQ(c.stop_texts.size(), 3u);
  EXPECT_EQ(c.stop_texts[2], "END");
  EXPECT_EQ(c.feedrate_mode, 1);
  EXPECT_EQ(c.pre_read, 10);
  read("TOOL OFFSET MEMORY=b\n");
  EXPECT_EQ(g_controller.offset_memory_type, 3);  // lower case: the default stays
  EXPECT_EQ(g_controller.initial_plane, 17);
}

TEST_F(ControllerFile, OffsetMemories) {
  // D05 and D06 hold the same numbers written with a blank and with a comma and must come out
  // equal. Leading zeros do not count, a missing wear is 0, and D07 shows that MEMORY may be left
  // out.
  read(
      "MEMORY D05= 4.5 0.02\nMEMORY D06= 4.500000,0.020000\nMEMORY D105= 3.0\nD07=1.5\nMEMORY H12=-100.25\n"
      "MEMORY D1000= 9\nMEMORY F3= 1200\n");
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[5], 4.5f);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_wear[5], 0.02f);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[6], g_tool_offsets.d_offset[5]);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_wear[6], g_tool_offsets.d_wear[5]);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[105], 3.0f);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_wear[105], 0);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[7], 1.5f);
  EXPECT_FLOAT_EQ(g_tool_offsets.h_offset[12], -100.25f);
  EXPECT_FLOAT_EQ(g_controller.feed_table[3], 1200);
  read("\n");
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[5], 0);     // cleared by every read
  EXPECT_FLOAT_EQ(g_controller.feed_table[3], 1200);  // F numbers are kept
}

TEST_F(ControllerFile, WorkCoordinatesAndReferencePoints) {
  read(
      "MEMORY WK150= (1.0,2.0,3.0)\nMEMORY G57 (10,0,0)\nMEMORY G53= (5,5,5)\nMEMORY WK201= (9,9,9)\n"
      "MEMORY REF-PT2 100, 200, 300\n");
  EXPECT_DOUBLE_EQ(g_work_coords.c[150][0], 1);
  EXPECT_DOUBLE_EQ(g_work_coords.c[150][2], 3);
  // G54 to G59 take slots 1 to 6, so G57 is 57 - 53 = 4. By the same sum G53 would land in slot 0,
  // which is why that slot is checked.
  EXPECT_DOUBLE_EQ(g_work_coords.c[4][0], 10);
  EXPECT_DOUBLE_EQ(g_work_coords.c[0][0], 0);  // G53 lies outside G54..G59
  // Reference points count from 1 in the file and from 0 in the table.
  const RefPoint& r = g_controller.ref_points[1];
  EXPECT_EQ(r.defined, 1);
  EXPECT_FLOAT_EQ(r.x, 100);
  EXPECT_FLOAT_EQ(r.z, 300);
  EXPECT_EQ(g_controller.ref_points[0].defined, 0);
}

TEST_F(ControllerFile, AxisCodesAndPlanes) {
  read("X-CODE=-Y\n");
  const ControllerDef& c = g_controller;
  EXPECT_EQ(c.axis_letter[1], 'X');
  EXPECT_EQ(c.arc_letter[1], 'I');
  EXPECT_EQ(c.axis_letter[0], 'X');
  EXPECT_EQ(c.axis_minus[0], 1);
  read("\n");
  EXPECT_EQ(g_controller.plane_code[0], 17);
  EXPECT_EQ(g_controller.plane_code[1], 18);
  EXPECT_EQ(g_controller.plane_code[2], 19);
  int axes[3];
  // G18 takes Z (2) as its first axis and leaves Y (1) as the third.
  EXPECT_EQ(ctl_select_plane(18, axes), 18);
  EXPECT_EQ(axes[0], 2);
  EXPECT_EQ(axes[2], 1);
  // Swapped X and Y: the program's XY plane is internal XY seen from below.
  read("X-CODE=Y\nY-CODE=X\n");
  EXPECT_EQ(g_controller.plane_code[0], -17);
  EXPECT_EQ(ctl_select_plane(17, axes), -17);
  EXPECT_EQ(axes[0], 0);
  EXPECT_EQ(g_controller.axis_label[0], "\tX");
}

TEST_F(ControllerFile, ReplacePairsAndBlockSkip) {
  // An empty replacement is valid and deletes the pattern, but a pair with an empty pattern is
  // dropped, so three lines leave two pairs.
  read("REPLACE 'A' ''\nREPLACE \"G28\" \"G30\"\nREPLACE '' 'X'\nOPTIONAL BLOCK SKIP=1,3\n");
  ASSERT_EQ(g_controller.replace.size(), 2u);
  EXPECT_EQ(g_controller.replace[0].pattern, "A");
  EXPECT_EQ(g_controller.replace[0].replacement, "");
  EXPECT_EQ(g_controller.replace[1].replacement, "G30");
  EXPECT_EQ(g_controller.block_skip[1], 1);
  EXPECT_EQ(g_controller.block_skip[3], 1);
  EXPECT_EQ(g_controller.block_skip[2], 0);
  EXPECT_EQ(g_controller.block_skip_any, 1);
  read("OPTIONAL BLOCK SKIP=0,12\n");
  EXPECT_EQ(g_controller.block_skip[1], 1);
  EXPECT_EQ(g_controller.replace.size(), 0u);
}

TEST_F(ControllerFile, CycleClearanceKeysOutsideTheTableAreIgnored) {
  // G7X and "G8 " give no two-digit cycle number, and the valid lines around them must still be
  // taken. The last two lines set retract distances, not clearances.
  read("G83 CLEARANCE=2.5\nG81 CLEARANCE 1.5\nG7X CLEARANCE=9\nG8  CLEARANCE=9\nCYCLE(D)=0.5\nG83_D=0.7\n");
  EXPECT_DOUBLE_EQ(g_controller.cycle_clearance[83], 2.5);
  EXPECT_DOUBLE_EQ(g_controller.cycle_clearance[81], 1.5);
  EXPECT_DOUBLE_EQ(g_controller.g73_retract, 0.5);
  EXPECT_DOUBLE_EQ(g_controller.g83_retract, 0.7);
}

TEST_F(ControllerFile, WaitMarkersArePlainNamesAndOnlyRegularFilesGo) {
  const auto old = std::filesystem::current_path();
  // Marker names are relative to the working folder, so the test moves into its own folder to keep
  // the deletions there.
  std::filesystem::current_path(dir_.path());
  dir_.write("waitfile", "x");
  dir_.write("done.txt", "x");
  std::filesystem::create_directory(dir_.path() / "folder");
  test_support::TempDir outside;
  const auto victim = outside.write("keep.txt", "x");
  read("WAIT M-CODE=100,101 done.txt,102 ../keep.txt,103 " + victim.string() + ",104 folder\n");
  // Restored before the first assertion: ASSERT_EQ leaves the function on failure, and the working
  // folder is shared by the whole process.
  std::filesystem::current_path(old);
  const auto& w = g_controller.wait_mcodes;
  // A missing name, a name with ../ and an absolute path all become "waitfile", so nothing outside
  // the working folder is deleted. "folder" is kept as a name, but the directory itself must
  // survive.
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[0].mcode, 100);
  EXPECT_EQ(w[0].marker, "waitfile");
  EXPECT_EQ(w[1].marker, "done.txt");
  EXPECT_EQ(w[2].marker, "waitfile");
  EXPECT_EQ(w[3].marker, "waitfile");
  EXPECT_EQ(w[4].marker, "folder");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "waitfile"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "done.txt"));
  EXPECT_TRUE(std::filesystem::exists(victim));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "folder"));
}

TEST_F(ControllerFile, KeptValuesSurviveAReread) {
  // The name is cut after 20 characters, at T. CHECK F0 is the counterexample in this list: the
  // second read sets it back to 0.
  read("NAME(MAX20)=ABCDEFGHIJKLMNOPQRSTUVWXYZ\nR-TOLERANCE=0.05\nSMOOTH ANGLE=5\nCHECK F0=YES\n");
  EXPECT_EQ(g_controller.name, "ABCDEFGHIJKLMNOPQRST");
  read("\n");
  EXPECT_EQ(g_controller.name, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_DOUBLE_EQ(g_controller.r_tolerance, 0.05);
  EXPECT_DOUBLE_EQ(g_controller.smooth_angle, 5);
  EXPECT_EQ(g_controller.check_f0, 0);
}

TEST_F(ControllerFile, MissingFileGivesDefaults) {
  // This first read leaves values other than the defaults, so the checks below prove that a
  // missing file resets them.
  read("PRODUCT=OSP\nMEMORY D01=3\n");
  ASSERT_EQ(g_def_file_stamps.ctl.status, 1);
  ctl_read_file((dir_.path() / "none.ctl").string());
  EXPECT_EQ(g_def_file_stamps.ctl.status, -1);
  EXPECT_EQ(g_controller.nc_dialect, 0);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[1], 0);
}

TEST_F(ControllerFile, ShippedControllerFile) {
  ctl_read_file((test_support::source_dir() / "examples" / "zidid.ctl").string());
  ASSERT_EQ(g_def_file_stamps.ctl.status, 1);
  EXPECT_EQ(g_controller.nc_dialect, 0);
  EXPECT_EQ(g_controller.offset_memory_type, 3);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[1], 3);
  // Slot 2 is G55, as G54 has slot 1.
  EXPECT_DOUBLE_EQ(g_work_coords.c[2][0], 100);
}
