/*
 * Runs the check pass over short programs and reads the statistics it leaves in g_nc_check:
 * lengths, times, extents and entries per tool. check() writes the program to a file in a
 * temporary directory and returns the result of nc_run_check, where 0 means a run without alarm.
 * The results are global and replaced by the next run, so tests that compare two runs take a copy
 * of the first. The expected times come from time_of_move, which has tests of its own.
 */
#include "nc/check_run.h"

#include <cmath>

#include <gtest/gtest.h>

#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/line_input.h"
#include "nc/nc_state.h"
#include "support/test_support.h"

namespace {

class CheckRunTest : public ::testing::Test {
 protected:
  // Settings, controller, machine, tools and interpreter state are global, so all are put back
  // before each test and the tool starts from the initial position.
  void SetUp() override {
    settings_reset();
    controller_reset();
    machine_reset();
    tool_tables_reset();
    tool_profile_reset();
    nc_reset_program_buffers();
    g_nc_state = NcState{};
  }
  int check(const std::string& program, int mode = kCheckData) {
    return nc_run_check(dir_.write("p.nc", program).string(), mode);
  }
  test_support::TempDir dir_;
};

}  // namespace

// The plunge of 5 and the 100 mm along X make 105 mm of cutting; the two rapids in Z are 5 mm
// each. F6000 is 100 mm/s. The height Z5 counts for the path but not for the cut, because only
// rapids and the start of the plunge touch it.
TEST_F(CheckRunTest, TimesLengthsAndExtents) {
  ASSERT_EQ(check("G90G00X0.Y0.Z5.\nG01Z0.F6000\nX50.\nX100.\nG00Z5.\nM30\n"), 0);
  const NcCheckStats& s = g_nc_check;
  EXPECT_DOUBLE_EQ(s.cutting_length, 105.0);
  EXPECT_DOUBLE_EQ(s.rapid_length, std::sqrt(25.0) * 2);
  // The plunge stops at the corner; the two collinear X moves are one segment of 100 mm.
  EXPECT_NEAR(s.motion_time, time_of_move(5, 0, 100, 0, 0.3) + time_of_move(100, 0, 100, 0, 0.3), 1e-6);
  EXPECT_DOUBLE_EQ(s.cut_min[0], 0.0);
  EXPECT_DOUBLE_EQ(s.cut_max[0], 100.0);
  EXPECT_DOUBLE_EQ(s.path_max[2], 5.0);
  EXPECT_DOUBLE_EQ(s.cut_max[2], 0.0);
  EXPECT_DOUBLE_EQ(s.f_max, 6000.0);
}

// Both ends of the half circle lie at Y0, so the Y10 at its top is found only if the arc itself is
// measured.
TEST_F(CheckRunTest, ArcsWidenTheExtentsByTheirBox) {
  ASSERT_EQ(check("G90G00X10.Y0.Z0.\nG03X-10.Y0.I-10.J0.F500\nM30\n", kCheckMinMax), 0);
  EXPECT_NEAR(g_nc_check.cut_max[1], 10.0, 1e-9);
  EXPECT_NEAR(g_nc_check.cut_min[0], -10.0, 1e-9);
}

// The cut runs from X10 to X30, which the radius 5 widens to 5 and 35, and Y from 20 - 5 to 30 +
// 5. The later rapid to X90 adds nothing. The plunge counts only with its end at Z-2. cut_min is
// the programmed path without the radius.
TEST_F(CheckRunTest, ToolEnvelopeWidensTheCuttingExtentsByTheToolRadius) {
  ToolRecord& t = g_tool_tables.tools[2];
  t.defined = 1;
  t.type = kToolFlat;
  t.diameter = 10;
  tool_select(2, 0, 0.0);
  ASSERT_EQ(check("G90G00X10.Y20.Z5.\nG01Z-2.F100\nG02X30.Y20.I10.J0.\nG00Z5.\nX90.\nM30\n", kCheckMinMax),
            0);
  const NcCheckStats& s = g_nc_check;
  EXPECT_NEAR(s.tool_min[0], 5.0, 1e-9);
  EXPECT_NEAR(s.tool_max[0], 35.0, 1e-9);
  // The clockwise half circle passes over its centre at Y 30.
  EXPECT_NEAR(s.tool_min[1], 15.0, 1e-9);
  EXPECT_NEAR(s.tool_max[1], 35.0, 1e-9);
  EXPECT_DOUBLE_EQ(s.tool_min[2], -2.0);
  EXPECT_DOUBLE_EQ(s.tool_max[2], -2.0);
  EXPECT_DOUBLE_EQ(s.cut_min[0], 10.0);
}

TEST_F(CheckRunTest, MissingStartCodeAndMissingFile) {
  // With a start character set, a program that does not contain it ends with an alarm; a file that
  // cannot be found gives -1.
  g_controller.eor = '%';
  EXPECT_EQ(check("G01X10.F100\nM30\n"), kNcAlarmNoStartCode);
  EXPECT_EQ(nc_run_check((dir_.path() / "none.nc").string(), kCheckData), -1);
}

TEST_F(CheckRunTest, ToolChangesOpenToolEntries) {
  ASSERT_EQ(check("T1M06\nG90G01X10.F600\nT3M06\nG01X20.\nM30\n"), 0);
  // The tool file is empty here: the changes to undefined pockets change nothing.
  EXPECT_EQ(g_nc_check.tools.size(), 1u);
  int prepared = 0;
  auto defined = [](int) { return true; };
  // Mode 1 changes to tool 5 at once. Mode 2 only prepares it and returns -1. Mode 3 changes to
  // the tool prepared before, 5, and prepares 7 in its place. The three calls share the variable
  // prepared, so their order matters.
  EXPECT_EQ(nc_atc_decide(1, 5, false, true, prepared, defined), 5);
  EXPECT_EQ(nc_atc_decide(2, 5, false, true, prepared, defined), -1);
  EXPECT_EQ(prepared, 5);
  EXPECT_EQ(nc_atc_decide(3, 7, true, true, prepared, defined), 5);
  EXPECT_EQ(prepared, 7);
}

TEST_F(CheckRunTest, CyclesThatDwellAtTheBottomAddTheDwellPerHole) {
  const struct {
    const char* cycle;
    bool dwells;
  } cases[] = {{"G82", true}, {"G76", true}, {"G88", true}, {"G89", true}, {"G81", false}, {"G85", false}};
  for (const auto& c : cases) {
    // The two runs of a cycle differ only in the P word, so subtracting their results leaves the
    // dwell alone. Returning by value copies the statistics before the next run replaces them.
    auto run = [&](const char* dwell) {
      const std::string program = std::string("G90G00X0.Y0.Z10.\nG98") + c.cycle + "X10.Y10.Z-5.R2." + dwell +
                                  "F100\nX20.\nG80\nM30\n";
      g_nc_state = NcState{};  // each run starts at the same point
      EXPECT_EQ(check(program), 0) << c.cycle;
      return g_nc_check;
    };
    const NcCheckStats without = run("P0");
    const NcCheckStats with = run("P1500");
    // Two holes with 1.5 s each give 3 s, which must show up in the motion, cutting and tool times
    // but not in the extra time.
    const double added = c.dwells ? 2 * 1.5 : 0.0;
    EXPECT_NEAR(with.motion_time - without.motion_time, added, 1e-9) << c.cycle;
    EXPECT_NEAR(with.cutting_time - without.cutting_time, added, 1e-9) << c.cycle;
    EXPECT_NEAR(with.tools[0].time_s - without.tools[0].time_s, added, 1e-9) << c.cycle;
    EXPECT_DOUBLE_EQ(with.extra_time, without.extra_time) << c.cycle;
  }
}
