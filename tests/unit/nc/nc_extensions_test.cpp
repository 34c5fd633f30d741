/*
 * Checks how rapids are broken into legs or timed steps, and how NURBS blocks spread over several
 * lines are collected, run, measured and stepped. The rapid tests choose a g00_mode, run a block
 * and compare its targets in order. The NURBS tests leave their curve in the global g_nurbs_curve,
 * which is read after the run or filled by hand for the stepping function. Programs that form no
 * curve must fall back to straight moves with a warning.
 */
#include "nc/nc_extensions.h"

#include <cmath>

#include "nc/check_run.h"
#include "nc/nurbs_block.h"
#include "nc_fixture.h"
#include "workpiece/work_grid.h"

namespace {

using Lines = std::vector<std::string>;

class ExtensionsTest : public NcTest {
 protected:
  void SetUp() override {
    NcTest::SetUp();
    // Removes stock left by other tests, since mode 9 consults the workpiece.
    work_grid_reset();
  }
};

TEST_F(ExtensionsTest, RapidLegsThroughTheMotionGenerator) {
  g_controller.g00_mode = 1;
  // Both axes advance equally until the shorter distance is done: 4 and 4, then X alone to 10.
  EXPECT_EQ(targets(trace("G00 X10 Y4\n")),
            (Lines{"RAPID 4.0000,4.0000,0.0000", "RAPID 10.0000,4.0000,0.0000"}));
  // No workpiece: the stock finds nothing and both dog-legs are taken.
  SetUp();
  g_controller.g00_mode = 9;
  set_start(0, 0, 50);
  // Z drops from 50 to 5 first. Then comes Y before X to the target, a return to the start at Z5,
  // and X before Y.
  EXPECT_EQ(
      targets(trace("G00 X20 Y10 Z5\n")),
      (Lines{"RAPID 0.0000,0.0000,5.0000", "RAPID 0.0000,10.0000,5.0000", "RAPID 20.0000,10.0000,5.0000",
             "RAPID 0.0000,0.0000,5.0000", "RAPID 20.0000,0.0000,5.0000", "RAPID 20.0000,10.0000,5.0000"}));
}

TEST_F(ExtensionsTest, CycleApproachRapidIsSplit) {
  // Only the cycle's first point is split; the rest of the cycle follows unchanged.
  const Lines rest{"RAPID 10.0000,4.0000,2.0000", "LINE 10.0000,4.0000,-5.0000",
                   "RAPID 10.0000,4.0000,20.0000"};
  struct Case {
    int mode;
    Lines legs;
  } cases[] = {
      {1, {"RAPID 4.0000,4.0000,20.0000", "RAPID 10.0000,4.0000,20.0000"}},
      {9,
       {"RAPID 0.0000,4.0000,20.0000", "RAPID 10.0000,4.0000,20.0000", "RAPID 0.0000,0.0000,20.0000",
        "RAPID 10.0000,0.0000,20.0000", "RAPID 10.0000,4.0000,20.0000"}},
  };
  for (const Case& c : cases) {
    SetUp();
    g_controller.g00_mode = c.mode;
    // The start height equals the approach height, so mode 9 has no Z leg here, and it is also the
    // height the cycle returns to at the end.
    set_start(0, 0, 20);
    Lines want = c.legs;
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_EQ(targets(trace("G90 G81 X10 Y4 Z-5 R2 F100\n")), want) << c.mode;
  }
}

// Mode 1 would first stop at X4 Y4. Only that point is ruled out, because the true end depends on
// the rotation or the compensation in force.
TEST_F(ExtensionsTest, RapidsThatStayStraight) {
  struct Case {
    const char* what;
    const char* program;
    RunMode path_g00_line_run_mode;
  } cases[] = {
      {"rotation active", "G68 X0 Y0 R30.\nG00 X10 Y4\n", RunMode::idle},
      {"compensation on", "G41 D1 G00 X10 Y4\nG40 X12 Y4\n", RunMode::idle},
      {"path-only run with G00PATH LINE", "G00 X10 Y4\n", RunMode::tip_path},
  };
  for (const Case& c : cases) {
    SetUp();
    g_controller.g00_mode = 1;
    g_tool_offsets.d_offset[1] = 2;
    // The idle cases leave the run mode alone; the last case needs both the path setting and a
    // path-only run.
    if (run_mode_active(c.path_g00_line_run_mode)) {
      g_controller.g00_path = 1;
      g_nc_state.run_mode = c.path_g00_line_run_mode;
    }
    const Lines t = targets(trace(c.program));
    ASSERT_FALSE(t.empty()) << c.what;
    EXPECT_EQ(t[0].find("RAPID 4.0000,4.0000"), std::string::npos) << c.what;
  }
  g_tool_offsets = ToolOffsetTables{};
}

TEST_F(ExtensionsTest, Async2StepsFollowTheAxisProfiles) {
  g_controller.g00_mode = 2;
  // X runs at 200 mm/s and Y at 100 mm/s, and the acceleration is 1000 mm/s², as 9800 mm/s² make
  // one g. For 100 mm X needs 0.7 s and Y 1.1 s.
  g_machine.rapid[0] = 12000;
  g_machine.rapid[1] = 6000;
  g_machine.rapid_accel[0] = g_machine.rapid_accel[1] = static_cast<float>(1000.0 / 9800.0);
  const Lines t = targets(trace("G00 X100 Y100\n"));
  // The slower axis sets the 100 equal time steps. At step 50, 0.55 s, Y is halfway at 50. X has
  // 0.15 s left to brake, which is 0.5 * 1000 * 0.15² = 11.25 mm, so it stands at 88.75.
  ASSERT_EQ(t.size(), 100u);
  // The float acceleration of the machine file moves the step by far less than the trace's last digit.
  EXPECT_EQ(t[49], "RAPID 88.7500,50.0000,0.0000");
  EXPECT_EQ(t[99], "RAPID 100.0000,100.0000,0.0000");
}

const char* kQuarterCircle =
    "G01 X10 Y0 F100\n"
    "G06.2 P3 K0 X10 Y0 R1 F200\n"
    "K0 X10 Y10 R0.70710678118654752\n"
    "K0 X0 Y10 R1\n"
    "K1\n"
    "K1\n"
    "K1\n"
    "G01 X0 Y0\n";

TEST_F(ExtensionsTest, NurbsBlockOverSeveralLines) {
  const Lines lines = trace(kQuarterCircle);
  const Lines t = targets(lines);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1], "NURBS 0.0000,10.0000,0.0000");
  EXPECT_EQ(t[2], "LINE 0.0000,0.0000,0.0000");
  EXPECT_TRUE(contains(lines,
                       "NURBS line=2 gen=0 moved=1 from=10.0000,0.0000,0.0000 to=0.0000,10.0000,0.0000 "
                       "feed=200.0000"));
  const NurbsCurve& c = g_nurbs_curve;
  ASSERT_EQ(c.order, 3);
  ASSERT_EQ(c.count(), 3);
  EXPECT_EQ(c.knots, (std::vector<double>{0, 0, 0, 1, 1, 1}));
  // The weight of the middle point makes this a true circle. With equal weights the middle of the
  // curve would be at 7.5, 7.5, which is 10.61 from the centre.
  for (int j = 0; j <= 200; ++j) {
    double p[3];
    ASSERT_TRUE(nurbs_point(c, 2, j / 200.0, p));
    EXPECT_NEAR(std::hypot(p[0], p[1]), 10.0, 1e-9) << j;
  }
  // The expected length is slightly below the exact arc of 15.7080. The tolerance is tighter than
  // that gap, so a change in how the length is measured shows here.
  EXPECT_NEAR(nurbs_curve_length(c), 15.6917, 5e-5);
}

TEST_F(ExtensionsTest, BlocksAfterANurbsBlockMoveByTheirOwnCode) {
  // The curve of kQuarterCircle without its closing line, then one more block.
  const std::string curve(kQuarterCircle, std::string(kQuarterCircle).rfind("G01"));
  struct Case {
    const char* block;
    const char* delivered;
  } cases[] = {
      {"M05", "LINE line=8 gen=0 moved=0 from=0.0000,10.0000,0.0000 to=0.0000,10.0000,0.0000"},
      {"G50", "LINE line=8 gen=0 moved=0 from=0.0000,10.0000,0.0000 to=0.0000,10.0000,0.0000"},
      {"G69", "LINE line=8 gen=0 moved=0 from=0.0000,10.0000,0.0000 to=0.0000,10.0000,0.0000"},
      {"X40", "LINE line=8 gen=0 moved=1 from=0.0000,10.0000,0.0000 to=40.0000,10.0000,0.0000"},
      {"G00 X40", "RAPID line=8 gen=0 moved=1 from=0.0000,10.0000,0.0000 to=40.0000,10.0000,0.0000"},
  };
  for (const Case& c : cases) {
    SetUp();
    const Lines lines = trace(curve + c.block + "\n");
    EXPECT_TRUE(contains(lines, c.delivered)) << c.block;
    EXPECT_FALSE(contains(lines, "NURBS line=8")) << c.block;
  }
}

TEST_F(ExtensionsTest, NurbsBlocksThatFormNoCurveRunStraight) {
  // The cases break one condition each: two points for order 3, knots running 0, 1, 0, weights
  // that are all zero, and order 18.
  struct Case {
    const char* what;
    const char* program;
  } cases[] = {
      {"fewer points than the order", "G06.2 P3 K0 X10 Y0\nK0 X0 Y10\nK1\nK1\nK1\n"},
      {"decreasing knots", "G06.2 P3 K0 X10 Y0\nK1 X10 Y10\nK0 X0 Y10\nK1\nK1\nK1\n"},
      {"zero weights", "G06.2 P3 K0 X10 Y0 R0\nK0 X10 Y10 R0\nK0 X0 Y10 R0\nK1\nK1\nK1\n"},
      {"order beyond 17", "G06.2 P18 K0 X10 Y0\nK0 X0 Y10\nK1\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    const Lines lines = trace(c.program);
    EXPECT_TRUE(contains(lines, "WARN")) << c.what;
    EXPECT_TRUE(contains(lines, "LINE line=")) << c.what;
    EXPECT_FALSE(contains(lines, "NURBS line=")) << c.what;
    EXPECT_FALSE(contains(lines, "ALARM")) << c.what;
  }
  // Without P the order is 4; a point line without Z keeps the previous Z, without R its weight is 1.
  SetUp();
  trace("G01 Z2 F100\nG06.2 K0 X0 Y0\nK0 X1 Y1\nK0 X2 Y0 Z3\nK0 X3 Y1\nK1\nK1\nK1\nK1\n");
  EXPECT_EQ(g_nurbs_curve.order, 4);
  EXPECT_EQ(g_nurbs_curve.z, (std::vector<double>{2, 2, 3, 3}));
  EXPECT_EQ(g_nurbs_curve.w, (std::vector<double>{1, 1, 1, 1}));
  // Four points and order 4 need eight knots: a zero on each point line and four lines with K1.
  EXPECT_EQ(g_nurbs_curve.knot_count(), 8);
}

}  // namespace

TEST_F(ExtensionsTest, CheckRunMeasuresNurbsBlocks) {
  const std::string path = dir_.write("q.nc", kQuarterCircle).string();
  ASSERT_EQ(nc_run_check(path, kCheckData), 0);
  // A reference to the global result, so it shows the values of the later runs below as well.
  const NcCheckStats& s = g_nc_check;
  // 10 mm, the quarter circle, 10 mm back: each move is its own segment.
  EXPECT_NEAR(s.feed_length, 20 + 15.6917, 5e-5);
  EXPECT_DOUBLE_EQ(s.path_max[0], 10);
  EXPECT_DOUBLE_EQ(s.path_max[1], 10);
  // A block without movement after the curve adds no length, a line after it its own.
  const std::string curve(kQuarterCircle, std::string(kQuarterCircle).rfind("G01"));
  for (const char* tail : {"M05\nG50\nG69\n", "M05\nX40\n"}) {
    // Each run starts where the control point stands. Setting it to zero makes the first move to
    // X10 exactly 10 mm long.
    for (double& c : g_nc_state.control_point) c = 0;
    ASSERT_EQ(nc_run_check(dir_.write("t.nc", curve + tail).string(), kCheckData), 0);
    // Index 4 is the first character of the tail's second line. For X40 the move from X0 adds 40
    // mm.
    EXPECT_NEAR(s.feed_length, 10 + 15.6917 + (tail[4] == 'X' ? 40 : 0), 5e-5) << tail;
  }
}

TEST(NurbsStepping, PointsPerSpanAtTheMovePitch) {
  // This test has no fixture, so it resets the shared state itself before filling the curve.
  g_nc_state = NcState{};
  controller_reset();
  NurbsCurve& c = g_nurbs_curve;
  c.clear();
  c.order = 3;
  c.x = {10, 10, 0};
  c.y = {0, 10, 10};
  c.z = {0, 0, 0};
  c.w = {1, std::sqrt(0.5), 1};
  c.knots = {0, 0, 0, 1, 1, 1};
  std::vector<double> pts;
  // 15.69 mm at pitch 1: 16 segments, the curve's first point left out, the last exactly the end.
  ASSERT_EQ(nurbs_step_points(1.0, pts), 16);
  for (size_t i = 0; i < pts.size(); i += 3) EXPECT_NEAR(std::hypot(pts[i], pts[i + 1]), 10, 1e-9);
  // Points are stored as x, y, z in a row, so the sixteenth begins at index 45.
  EXPECT_NEAR(pts[45], 0, 1e-12);
  EXPECT_NEAR(pts[46], 10, 1e-12);
  // A pitch of zero yields no points instead of a division by zero.
  EXPECT_EQ(nurbs_step_points(0.0, pts), 0);
  // A vanishing pitch is bounded.
  EXPECT_LE(nurbs_step_points(1e-9, pts), kNurbsMaxStepPoints);
  c.clear();
}
