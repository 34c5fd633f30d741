#include "shell/run/run_controller.h"

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/log.h"
#include "common/machine_def.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/line_input.h"
#include "nc/nc_state.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_sync.h"
#include "shell/window/panel_refresh.h"
#include "display/panels.h"
#include "shell/app/app_main.h"
#include "shell/actions/nc_selection.h"
#include "shell/app/program_state.h"
#include "support/test_support.h"
#include "unit/shell_views/run_fixture.h"
#include "workpiece/cut_step.h"
#include "workpiece/dmf.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

using test_support::read_file;
using test_support::TempDir;

namespace {

// A run of the real run command on a block with its top at Z 0.
class RunTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    make_block(-10, -5, 20, 15, 0.5);
  }

  // Runs the program text with a run command; returns when the run ended or paused.
  void run(const std::string& program, int command = kCmdRunResult, const RunRequest& request = {}) {
    const auto path = dir_.write("prog.nc", program);
    g_nc_state.in.nc_path = path.string();
    run_command(command, request);
  }

  // What a logging batch (/X6) asks of its run.
  static RunRequest logged_request() {
    RunRequest r;
    r.log = true;
    r.exit_status_on_abort = true;
    return r;
  }

  float height(double x, double y) const {
    const WorkGrid& g = g_work_grid;
    const int ix = static_cast<int>(std::lround((x - g.work_min[0]) / g.pitch));
    const int iy = static_cast<int>(std::lround((y - g.work_min[1]) / g.pitch));
    return g.z[g.index(ix, iy)];
  }

  std::vector<float> heights() const { return {g_work_grid.z, g_work_grid.z + g_work_grid.cells}; }
};

constexpr const char* kSlot = "G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nM30\n";

double distance_to_segment(double x, double y, double x0, double x1, double y0) {
  const double cx = std::clamp(x, x0, x1);
  return std::hypot(x - cx, y - y0);
}

// Grid points that a flat tool of radius 3 at Z -1 along (x0,y)..(x1,y) left wrong: within the radius at -1,
// beyond it at 0.
int slot_errors(double x0, double x1, double y) {
  const WorkGrid& g = g_work_grid;
  int wrong = 0;
  for (int iy = 0; iy < g.ny; ++iy) {
    for (int ix = 0; ix < g.nx; ++ix) {
      const double d =
          distance_to_segment(g.work_min[0] + ix * g.pitch, g.work_min[1] + iy * g.pitch, x0, x1, y);
      const float z = g.z[g.index(ix, iy)];
      if (d < 3 - 1e-6 && z != -1.0f) ++wrong;
      if (d > 3 + 1e-6 && z != 0.0f) ++wrong;
    }
  }
  return wrong;
}

}  // namespace

// The heights of a DMF file (empty when it cannot be read).
std::vector<float> dmf_heights(const std::string& path) {
  DmfFile file;
  if (dmf_file_read(path, &file) != DmfStatus::ok) return {};
  std::vector<float> z(static_cast<size_t>(file.header.nx) * file.header.ny);
  double pitch = 0;
  if (!dmf_read_heights(file, &pitch, z.data())) return {};
  return z;
}

TEST_F(RunTest, CutsLikeTheProgramStartedFromItsCommandLine) {
  // Radius compensation, rapid legs and the progress are hooks of the interpreter: a run set up by this
  // fixture and a run of the program's own start-up cut a G41 contour alike only when both have them.
  const std::string ctl = (test_support::source_dir() / "examples" / "zidid.ctl").string();
  const std::string ttl = (test_support::source_dir() / "examples" / "atc.ttl").string();
  const std::string program =
      "G90G00X-5.Y-2.Z5.\nG01Z-1.F100\nG41D1X0.Y2.\nX12.\nG03X12.Y10.I0.J4.\nG01X2.\nG40X-5.Y12.\nG00Z5."
      "\nM30\n";
  ctl_read_file(ctl);
  ASSERT_EQ(dmf_write("stock.dmf", 1), 1);
  run(program);
  ASSERT_EQ(g_run.end_code, 0);
  ASSERT_EQ(dmf_write("fixture.dmf", 1), 1);

  dir_.write("empty.ini", "");
  const std::vector<std::string> args = {
      "morvex", "-X6", "empty.ini", ttl, ctl, "stock.dmf", g_nc_state.in.nc_path, "-O", "program.dmf"};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ASSERT_EQ(app_main(static_cast<int>(args.size()), argv.data()), 0);

  const std::vector<float> fixture = dmf_heights("fixture.dmf"), started = dmf_heights("program.dmf");
  ASSERT_EQ(fixture.size(), 61u * 41u);
  ASSERT_EQ(started.size(), fixture.size());
  size_t differ = 0;
  for (size_t i = 0; i < fixture.size(); ++i) differ += fixture[i] != started[i];
  EXPECT_EQ(differ, 0u) << "cells of the " << fixture.size() << " that differ";
  EXPECT_NE(fixture, dmf_heights("stock.dmf")) << "the program cut nothing";
}

TEST_F(RunTest, FlatToolCutsExactlyTheSweptSlot) {
  ASSERT_EQ(g_current_tool.tool.type, kToolFlat);
  ASSERT_FLOAT_EQ(g_current_tool.tool.diameter, 6.0f);
  run(kSlot);
  EXPECT_EQ(g_run.end_code, 0);
  EXPECT_EQ(g_run.mode, RunMode::idle);
  EXPECT_EQ(slot_errors(0, 10, 5), 0);
}

TEST_F(RunTest, RapidIntoTheStockEndsTheRunWithItsMessage) {
  g_no_display = 0;  // an interactive run shows the message box
  std::string text, caption;
  g_run_ui.message = [&](const std::string& t, const std::string& c) { text = t, caption = c; };
  run("G90G00X0.Y5.Z5.\nG01Z-1.F100\nG00Z5.\nX10.\nG00Z-1.\nG01X20.\nM30\n");
  g_run_ui = RunUi{};
  EXPECT_EQ(g_run.end_code, kEndRapid);
  EXPECT_EQ(text, "The tool was dameged. (G00 interference)");
  EXPECT_EQ(caption, g_nc_state.in.nc_path);
  EXPECT_EQ(height(0, 5), -1.0f);
  EXPECT_EQ(height(15, 5), 0.0f) << "nothing after the interfering block is cut";
  // After an interference the tool returns to the run's start point.
  EXPECT_EQ(g_nc_state.control_point[2], 0.0);
}

// A failed run puts the tool back to its start point, and the side panel shows it there also when the
// tool is not drawn.
TEST_F(RunTest, APanelWithoutTheToolShowsTheStartPointAFailedRunReturnedTo) {
  g_no_display = 0;
  g_settings.tool_display = 0;
  g_run_ui.message = [](const std::string&, const std::string&) {};
  static double shown[3];
  shown[0] = shown[1] = shown[2] = 99;
  g_panel_refresh_view = [](int part) {
    if (part == kPanelAxes) std::copy(g_nc_state.control_point, g_nc_state.control_point + 3, shown);
  };
  run("G90G00X0.Y5.Z5.\nG01Z-1.F100\nG00Z5.\nX10.\nG00Z-1.\nG01X20.\nM30\n");
  g_panel_refresh_view = nullptr;
  g_run_ui = RunUi{};
  ASSERT_EQ(g_run.end_code, kEndRapid);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(shown[a], g_run.start_point[a]) << a;
}

TEST_F(RunTest, PauseModeRapidsAreRecordedAndTheRunCompletes) {
  g_settings.rapid_check = 2;
  run("G90G00X0.Y5.Z5.\nG00Z-1.\nG00Z5.\nX10.\nG00Z-1.\nG00Z5.\nM30\n");
  EXPECT_EQ(g_run.end_code, 0);
  const std::string text = read_file("interference.txt");
  EXPECT_EQ(text.rfind("<<< INTERFERENCE INFORMATION >>>\n--------------", 0), 0u);
  EXPECT_EQ(
      text,
      "<<< INTERFERENCE INFORMATION >>>\n--------------\nRAPID(G00)\n2:G00Z-1.\n\nRAPID(G00)\n5:G00Z-1.\n");
  EXPECT_EQ(height(10, 5), -1.0f);
}

TEST_F(RunTest, DetailFileListsEveryInterferenceStep) {
  g_settings.rapid_check = 2;
  g_pitch_settings.move_pitch = 0.3;
  dir_.write("interference2.txt", "");
  run("G90G01X0.Y5.Z-1.F100\nG00X10.\nM30\n");
  const std::string text = read_file("interference2.txt");
  EXPECT_NE(text.find("2:G00X10.\nRAPID(G00):1/34:X0.294118Y5.000000Z-1.000000\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("RAPID(G00):34/34:X10.000000Y5.000000Z-1.000000\n"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists("interference.txt"));
}

TEST_F(RunTest, MissingStartCodeLeavesTheGridUnchanged) {
  g_controller.eor = '%';
  g_no_display = 0;
  const auto before = heights();
  run(kSlot);
  EXPECT_EQ(g_run.end_code, 103);
  EXPECT_EQ(g_run.message, "Start Code(%) is not Fonud !");
  EXPECT_EQ(heights(), before);
}

TEST_F(RunTest, LoggingRunWritesTheStartCodeMessageToTheLog) {
  g_controller.eor = '%';
  run(kSlot, kCmdRunResult, logged_request());
  EXPECT_EQ(g_run.end_code, 103);
  // The run's entry is whole once the log is closed (the batch driver ends it).
  log_close();
  const std::string log = read_file("morvex.log");
  EXPECT_NE(log.find(g_nc_state.in.nc_path + "(0) - Start Code(%) is Not Found !"), std::string::npos) << log;
}

TEST_F(RunTest, TwoLoggingRunsInOneProcessWriteOneLineEach) {
  run(kSlot, kCmdRunResult, logged_request());
  EXPECT_EQ(g_run.end_code, kEndNormal);
  run("G90G00X15.Y5.Z5.\nG00Z-1.\nM30\n", kCmdRunResult, logged_request());
  EXPECT_EQ(g_run.end_code, kEndRapid);
  log_close();
  std::vector<std::string> lines;
  std::istringstream log(read_file("morvex.log"));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << read_file("morvex.log");
  const std::string path = g_nc_state.in.nc_path;
  EXPECT_TRUE(lines[0].ends_with("：" + path)) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("：" + path + "(2) - The tool was dameged. (G00 interference)")) << lines[1];
}

TEST_F(RunTest, LoggedNcAlarmNamesTheLineThatRaisedIt) {
  // A double decimal point on line 3, and an arc whose radii differ on line 6 under radius compensation
  // (where the motion at hand is the element of line 5, held back).
  g_controller.code_check = 1;
  g_controller.r_tolerance = 0.01;
  struct Case {
    const char* program;
    const char* entry;
  } cases[] = {
      {"G90G01X0.Y5.Z-1.F100\nX5.\nX0.0.5\nM30\n", "(3) - "},
      {"G90G00Z5.\nX-5.Y0.\nG01Z-1.F100\nG41D1G01X0.Y5.\nX10.\nG02X20.Y5.I3.J0.\nX30.\nM30\n", "(6) - "},
  };
  for (const Case& c : cases) {
    const size_t logged = read_file("morvex.log").size();
    run(c.program, kCmdRunResult, logged_request());
    EXPECT_GT(g_run.end_code, 100) << c.program;
    log_close();
    const std::string entry = read_file("morvex.log").substr(logged);
    EXPECT_NE(entry.find(c.entry), std::string::npos) << c.program << "\n" << entry;
  }
}

TEST_F(RunTest, MissingNcProgramCutsNothing) {
  g_no_display = 0;
  g_nc_state.in.nc_path = (dir_.path() / "nothere.nc").string();
  const auto before = heights();
  run_command(kCmdRunResult);
  EXPECT_EQ(g_run.message, "The NC data does not exist.");
  EXPECT_EQ(heights(), before);
  EXPECT_FALSE(run_active());
}

TEST_F(RunTest, RequiredOverhangReport) {
  g_settings.arbor_check = 1;  // OUTPUT
  run("G90G00X0.Y5.Z5.\nG01Z-25.F100\nG00Z5.\nM30\n");
  const std::string text = read_file("length.txt");
  EXPECT_EQ(text.rfind(g_nc_state.in.nc_path + "\nT01:", 0), 0u) << text;
  EXPECT_NE(text.find(":Length=  26.000"), std::string::npos) << text;
}

TEST_F(RunTest, StopAtM00PausesAndGoContinuesToTheSameResult) {
  run(kSlot);
  const auto straight = heights();
  make_block(-10, -5, 20, 15, 0.5);
  run_reset();
  g_no_display = 0;
  g_nc_state.in.stop_mode = 1;
  int armed = 0;
  g_run_ui.arm_timer5 = [&](int) { ++armed; };
  run("G90G00X0.Y5.Z5.\nG01Z-1.F100\nM00\nX10.\nG00Z5.\nM30\n");
  EXPECT_TRUE(run_active());
  EXPECT_EQ(armed, 1);
  run_go();
  g_run_ui = RunUi{};
  EXPECT_FALSE(run_active());
  EXPECT_EQ(g_run.end_code, 0);
  EXPECT_EQ(heights(), straight);
}

TEST_F(RunTest, AbortWhilePausedEndsTheRun) {
  g_no_display = 0;
  g_nc_state.in.stop_mode = 1;
  run("G90G00X0.Y5.Z5.\nG01Z-1.F100\nM00\nX10.\nG00Z5.\nM30\n");
  ASSERT_TRUE(run_active());
  run_abort_paused();
  EXPECT_FALSE(run_active());
  EXPECT_EQ(height(10, 5), 0.0f);
  EXPECT_EQ(height(0, 5), -1.0f);
}

TEST_F(RunTest, WhileTheRunWaitsForAnOutsideProgramOnlyTheAbortKeyActs) {
  g_no_display = 0;
  g_nc_state.in.stop_mode = 1;
  g_settings.escape_key = kRunKeySpace;
  run("G90G00X0.Y5.Z5.\nG01Z-1.F100\nM00\nX10.\nG00Z5.\nM30\n");
  ASSERT_TRUE(run_active());
  EXPECT_FALSE(run_pause_key(kRunKeyEscape));
  g_run.waiting = 1;
  EXPECT_FALSE(run_pause_key('G'));
  EXPECT_TRUE(run_active());
  EXPECT_TRUE(run_pause_key(kRunKeySpace));
  EXPECT_FALSE(run_active());
  EXPECT_EQ(height(10, 5), 0.0f);
  EXPECT_FALSE(run_pause_key('G'));
}

std::vector<std::string> g_go_panes;  // what the run put into the GO pane, in order

void record_go_pane(int part) {
  if (part == kPanelGoPane) g_go_panes.push_back(g_panel_state.go_pane);
}

TEST_F(RunTest, TheGoPaneSaysHowAPausedRunGoesOn) {
  constexpr const char* kPaused = "G90G00X0.Y5.Z5.\nG01Z-1.F100\nM00\nX10.\nG00Z5.\nM30\n";
  g_no_display = 0;
  g_nc_state.in.stop_mode = 1;
  g_panel_refresh_view = record_go_pane;
  g_go_panes.clear();
  // Alone: the pause blinks GO and ESC (not the pane alone); G shows GO, an abort ESC.
  run(kPaused);
  ASSERT_TRUE(run_active());
  run_timer5_tick();
  EXPECT_TRUE(g_go_panes.empty());
  run_go();
  EXPECT_FALSE(run_active());
  EXPECT_EQ(g_go_panes, std::vector<std::string>{"\tGO"});
  g_go_panes.clear();
  run(kPaused);
  run_abort_paused();
  EXPECT_EQ(g_go_panes, std::vector<std::string>{"\tESC"});
  // Synchronised: the standing run shows GO at every tick of timer 5, no blink.
  g_settings.sync_mode = 1;
  g_settings.sync_total = 1;
  g_settings.sync_share_name = "morvex-go-pane-" + std::to_string(::getpid());
  sync_open_block();
  g_go_panes.clear();
  run(kPaused);
  ASSERT_TRUE(run_active());
  run_timer5_tick();
  run_timer5_tick();
  EXPECT_EQ(g_run.pause_blink, 0);
  EXPECT_EQ(g_go_panes, (std::vector<std::string>{"\tGO", "\tGO"}));
  // ... but a run that waits for an outside program leaves the pane as it is.
  g_go_panes.clear();
  g_run.waiting = 1;
  run_timer5_tick();
  EXPECT_TRUE(g_go_panes.empty());
  run_abort_paused();
  EXPECT_FALSE(run_active());
  EXPECT_TRUE(g_go_panes.empty());
  sync_close_block();
  run_sync_reset();
  g_panel_refresh_view = nullptr;
}

TEST_F(RunTest, ArcsAreSteppedAroundTheirCentre) {
  // A full counter-clockwise circle of radius 6 about (5,5) at Z -1, then a clockwise quarter from (11,5) to
  // (5,-1) at Z -2: the quarter points of the circle are cut, its centre is not, and the clockwise quarter
  // runs below the centre, not above it.
  run("G90G00X11.Y5.Z5.\nG01Z-1.F100\nG03X11.Y5.I-6.J0.\nG01Z-2.\nG02X5.Y-1.I-6.J0.\nG00Z5.\nM30\n");
  EXPECT_EQ(g_run.end_code, 0);
  for (auto [x, y] : {std::pair{5.0, 11.0}, {-1.0, 5.0}}) EXPECT_EQ(height(x, y), -1.0f) << x << "," << y;
  EXPECT_EQ(height(9, 1), -2.0f);
  EXPECT_EQ(height(9, 9), -1.0f);
  EXPECT_EQ(height(5, 5), 0.0f);
}

TEST_F(RunTest, BlocksAfterACurveCutOnlyTheirOwnMoves) {
  // A quarter circle of radius 10 about the origin at Z -1, then blocks that do not move or move as a line:
  // each cuts like the program that writes the same path out.
  const std::string curve =
      "G90G00X10.Y0.Z5.\nG01Z-1.F100\nG06.2P3K0X10.Y0.R1.\nK0X10.Y10.R0.70710678\nK0X0.Y10.R1.\nK1.\nK1.\nK1."
      "\n";
  struct Case {
    const char* tail;
    const char* explicit_tail;
  } cases[] = {
      {"M05\nG50\nG69\n", ""},
      {"M05\nX18.\n", "G01X18.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    make_block(-10, -5, 20, 15, 0.5);
    run(curve + c.explicit_tail + "G00Z5.\nM30\n");
    ASSERT_EQ(g_run.end_code, 0);
    const std::vector<float> want = heights();
    EXPECT_EQ(height(10 * std::sqrt(0.5), 10 * std::sqrt(0.5)), -1.0f) << "the curve was not cut";
    make_block(-10, -5, 20, 15, 0.5);
    run(curve + c.tail + "G00Z5.\nM30\n");
    ASSERT_EQ(g_run.end_code, 0);
    EXPECT_EQ(heights(), want);
  }
}

TEST_F(RunTest, MirrorBlocksCutNothingAlongTheirJump) {
  // A G51.1 or G50.1 block moves no tool: the next move starts where the tool is, as the written-out path
  // does.
  struct Case {
    const char* program;
    const char* explicit_program;
  } cases[] = {
      {"G90G00X5.Y5.Z5.\nG01Z-1.F100\nG51.1X0.\nG01Y6.\nG00Z5.\nG50.1X0.\nM30\n",
       "G90G00X5.Y5.Z5.\nG01Z-1.F100\nG01X-5.Y6.\nG00Z5.\nM30\n"},
      {"G90G00X5.Y5.Z5.\nG51.1X0.\nG01Z-1.F100\nG50.1X0.\nG01Y6.\nG00Z5.\nM30\n",
       "G90G00X5.Y5.Z5.\nG01X-5.Z-1.F100\nG01X5.Y6.\nG00Z5.\nM30\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    make_block(-10, -5, 20, 15, 0.5);
    run(c.explicit_program);
    ASSERT_EQ(g_run.end_code, 0);
    const std::vector<float> want = heights();
    make_block(-10, -5, 20, 15, 0.5);
    run(c.program);
    ASSERT_EQ(g_run.end_code, 0);
    EXPECT_EQ(heights(), want);
  }
}

TEST_F(RunTest, LongLinesAreCutOnlyWhereTheyReachTheBlock) {
  // The slot of FlatToolCutsExactlyTheSweptSlot, run on to X 1e7 (ten million steps at the move pitch) and
  // to X 1e30 (far beyond the step ceiling): the same slot, and only the steps near the block are cut.
  for (const char* end : {"X10000000.", "X1000000000000000000000000000000."}) {
    SCOPED_TRACE(end);
    make_block(-10, -5, 20, 15, 0.5);
    int steps = 0;
    g_run_ui.pump = [&steps] { ++steps; };
    run(std::string("G90G00X0.Y5.Z5.\nG01Z-1.F100\n") + end + "\nM30\n");
    g_run_ui = RunUi{};
    EXPECT_EQ(g_run.end_code, 0);
    EXPECT_LT(steps, 1000);
    EXPECT_EQ(slot_errors(0, 1e9, 5), 0);
  }
}

TEST_F(RunTest, PassedOverStepsLeaveTheResultsOfCuttingEveryStep) {
  // A rapid through the block from X -1000 to X 1000 in pause mode lists every interfering step as i/n.
  // On a grid that covers the whole line (its cells outside the block far below the tool) every step can
  // reach the grid and is cut; on the block alone most are passed over. Both give the same steps and the
  // same block.
  g_settings.rapid_check = 2;
  g_pitch_settings.move_pitch = 0.5;
  const std::string program = "G90G00X-1000.Y5.Z5.\nG00Z-1.\nX1000.\nG00Z5.\nM30\n";
  auto cut = [&](bool wide) {
    if (wide) {
      make_block(-1001, -5, 1001, 15, 0.5);
      WorkGrid& g = g_work_grid;
      for (int iy = 0; iy < g.ny; ++iy)
        for (int ix = 0; ix < g.nx; ++ix)
          if (std::abs(g.work_min[0] + ix * g.pitch - 5) > 15) g.z[g.index(ix, iy)] = -100.0f;
      g.work_state = 2;
    } else {
      make_block(-10, -5, 20, 15, 0.5);
    }
    std::filesystem::remove("interference.txt");
    dir_.write("interference2.txt", "");
    run(program);
    EXPECT_EQ(g_run.end_code, 0);
    std::vector<float> block;
    for (double y = -5; y <= 15; y += 0.5)
      for (double x = -10; x <= 20; x += 0.5) block.push_back(height(x, y));
    return std::pair{read_file("interference2.txt"), block};
  };
  const auto passed_over = cut(false);
  const auto every_step = cut(true);
  EXPECT_NE(passed_over.first.find("RAPID(G00):"), std::string::npos) << passed_over.first;
  EXPECT_EQ(passed_over.first, every_step.first);
  EXPECT_EQ(passed_over.second, every_step.second);
}

// The optimum workpiece of a program chosen without a workpiece: a slot with the D6 end mill and a hole with
// the D8 drill on a part whose top lies above the start point (0,0,0).
TEST_F(RunTest, OptimumWorkpieceHoldsTheToolsAndTheRunStartsAboveIt) {
  work_grid_reset();
  nc_selection_reset();
  g_nc_selection.path = dir_.write("prog.nc",
                                   "G90G00X20.Y30.\nG43H1Z40.\nZ31.\nG01Z28.F300\nX80.\nG00Z40.\n"
                                   "T8M06\nG00X50.Y60.\nZ32.\nG01Z20.F150\nG00Z40.\nM30\n")
                            .string();
  ASSERT_EQ(nc_define_optimum_workpiece(), 1);
  const WorkGrid& g = g_work_grid;
  // The end mill reaches 3 mm beside its path, the drill 4 mm.
  EXPECT_DOUBLE_EQ(g.work_min[0], 17.0);
  EXPECT_DOUBLE_EQ(g.work_max[0], 83.0);
  EXPECT_DOUBLE_EQ(g.work_min[1], 27.0);
  EXPECT_DOUBLE_EQ(g.work_max[1], 64.0);
  EXPECT_DOUBLE_EQ(g.work_min[2], 10.0);
  EXPECT_DOUBLE_EQ(g.work_max[2], 28.0);
  EXPECT_DOUBLE_EQ(g_nc_state.control_point[2], 28.0);

  g_nc_state.in.nc_path = g_nc_selection.path;
  run_command(kCmdRunResult);
  EXPECT_EQ(g_run.end_code, 0);
  EXPECT_EQ(g_nc_state.alarm, 0);
}

TEST_F(RunTest, OptimumWorkpieceKeepsAStartPointAboveIt) {
  work_grid_reset();
  g_nc_state.control_point[2] = 100.0;
  g_nc_selection.path = dir_.write("prog.nc", kSlot).string();
  ASSERT_EQ(nc_define_optimum_workpiece(), 1);
  EXPECT_DOUBLE_EQ(g_work_grid.work_max[2], -1.0);
  EXPECT_DOUBLE_EQ(g_nc_state.control_point[2], 100.0);
}
