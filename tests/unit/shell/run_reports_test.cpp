/*
 * Checks the text a run leaves behind: interference logs, tool limit lines, end messages and the
 * required tool length list. The report functions share the global g_run_reports and write into
 * the current folder, so the fixture resets the one and swaps the other around each test. For
 * interference, check modes and step facts give a set of reasons, alarm_record_pauses stores them,
 * and the next log call writes them out. Files are closed with run_reports_close before their text
 * is compared.
 */
#include "shell/run/run_reports.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/test_support.h"

using test_support::read_file;
using test_support::TempDir;

namespace {

// Runs each test in a fresh current folder, where the result files are written.
class RunReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    run_reports_reset();
  }
  void TearDown() override {
    run_reports_reset();
    // dir_ is destroyed after TearDown, so the process has already left the temporary folder by
    // then.
    std::filesystem::current_path(previous_);
  }
  TempDir dir_;
  std::filesystem::path previous_;
};

StepFacts rapid_cut() {
  StepFacts s;
  s.rapid = true;
  s.cut = true;
  return s;
}

}  // namespace

TEST_F(RunReportsTest, WithoutPauseModesEveryInterferenceEndsTheRun) {
  InterferenceCheckModes m;  // rapid 1 (stop), arbor 3 (stop)
  StepFacts s = rapid_cut();
  EXPECT_EQ(alarm_has_stop_reason(m, s), 1);
  EXPECT_TRUE(alarm_interference_pauses(m, s).stop);
  StepFacts holder;
  holder.hit_arbor = true;
  EXPECT_EQ(alarm_has_stop_reason(m, holder), 1);
}

TEST_F(RunReportsTest, PauseModeRecordsReasonsJoinedInOneRecord) {
  InterferenceCheckModes m;
  m.rapid = 2;
  m.arbor = 4;
  StepFacts s = rapid_cut();
  EXPECT_FALSE(alarm_interference_pauses(m, s).stop);
  alarm_record_pauses(alarm_interference_pauses(m, s));
  // A step that hits both taper and arbor adds just TAPER to the record, as the expected text
  // shows.
  StepFacts taper;
  taper.hit_taper = true;
  taper.hit_arbor = true;
  EXPECT_FALSE(alarm_interference_pauses(m, taper).stop);
  alarm_record_pauses(alarm_interference_pauses(m, taper));
  alarm_log_interference(BlockRef{3, "G00Z-1.", ""});
  EXPECT_EQ(g_run_reports.pause_state, 2);
  // The log call above used up the earlier reasons, so this second record holds RAPID(G00) alone,
  // without TAPER.
  alarm_record_pauses(alarm_interference_pauses(m, s));
  alarm_log_interference(BlockRef{4, "X5.", "O1234"});
  run_reports_close();
  EXPECT_EQ(read_file("interference.txt"),
            "<<< INTERFERENCE INFORMATION >>>\n--------------"
            "\nRAPID(G00) + TAPER\n3:G00Z-1.\n"
            "\nRAPID(G00)\nO1234:4:X5.\n");
}

TEST_F(RunReportsTest, StopReasonWinsOverPauseReason) {
  InterferenceCheckModes m;
  m.rapid = 2;  // pause
  m.arbor = 3;  // stop
  // One stopping reason is enough, though the rapid cut by itself would pause in mode 2.
  StepFacts s = rapid_cut();
  s.hit_arbor = true;
  EXPECT_TRUE(alarm_interference_pauses(m, s).stop);
}

TEST_F(RunReportsTest, DetailModeOnlyWhenTheFileExists) {
  InterferenceCheckModes m;
  m.rapid = 2;
  const StepFacts s = rapid_cut();
  alarm_open_interference2(m, s);
  EXPECT_FALSE(g_run_reports.detail_mode);

  // The file's presence is the switch, so the test creates it by hand and asks again with the same
  // modes and facts.
  dir_.write("interference2.txt", "");
  alarm_open_interference2(m, s);
  ASSERT_TRUE(g_run_reports.detail_mode);
  const double p1[3] = {0.3, 0, -1}, p2[3] = {10, 0, -1};
  // Both calls name block 2, so its heading is written once, with one line per step below it.
  alarm_log_interference2(m, s, BlockRef{2, "G00X10.", ""}, 1, 34, p1);
  alarm_log_interference2(m, s, BlockRef{2, "G00X10.", ""}, 34, 34, p2);
  alarm_record_pauses(alarm_interference_pauses(m, s));
  // In detail mode this call leaves interference.txt uncreated, even with a reason recorded.
  alarm_log_interference(BlockRef{2, "G00X10.", ""});
  run_reports_close();
  EXPECT_EQ(read_file("interference2.txt"),
            "<<< INTERFERENCE2 INFORMATION >>>\n--------------\n2:G00X10.\n"
            "RAPID(G00):1/34:X0.300000Y0.000000Z-1.000000\n"
            "RAPID(G00):34/34:X10.000000Y0.000000Z-1.000000\n");
  EXPECT_FALSE(std::filesystem::exists("interference.txt"));
}

TEST_F(RunReportsTest, ToolLimits) {
  const float limits[4] = {2.0f, 0, 0, 0};
  const double p[3] = {1, 2, 3};
  // LIMIT: 10 mm^3 over 4 mm is 2.5 mm^2, above 2: the run ends.
  EXPECT_TRUE(limit_step_verdict(1, limits, 0, 10, 4, 600).exceeded);
  // 8 / 4 is 2, equal to the limit, and reaching the limit is not exceeding it.
  EXPECT_FALSE(limit_step_verdict(1, limits, 0, 8, 4, 600).exceeded);
  // A zero limit checks nothing.
  EXPECT_FALSE(limit_step_verdict(1, limits, 1, 1000, 1, 600).exceeded);
  EXPECT_EQ(limit_step_verdict(1, limits, 0, 10, 4, 600).line_type, 0);
  // LIMITSP: feed x area / 60 = 600 x 2.5 / 60 = 25, written, never ending the run.
  const LimitVerdict sp = limit_step_verdict(12, limits, 0, 10, 4, 600);
  EXPECT_FALSE(sp.exceeded);
  limit_log_line(sp, 7, p);
  // The tool number is padded to two digits, so 3 becomes T03.
  limit_log_tool_change(3);
  run_reports_close();
  EXPECT_EQ(read_file("limitsp.txt"), "7:X1.000000Y2.000000Z3.000000:25.000000(A)\nT03\n");
}

TEST_F(RunReportsTest, EndMessages) {
  EndMessageContext c;
  EXPECT_EQ(alarm_message(0, c), "");
  EXPECT_EQ(alarm_message(1, c), "The tool was dameged. (G00 interference)");
  // The same code 1 gets a different wording once this flag is set.
  c.g00_unknown = true;
  EXPECT_EQ(alarm_message(1, c), "G00 interference or it's possible");
  c.column = 12;
  c.character = 'A';
  EXPECT_EQ(alarm_message(104, c), "12\"A\" - Invalid Character!");
  c.nc_line = 3;
  // The log text is the message with the block number in front, (0) when the context is left at
  // its defaults.
  EXPECT_EQ(alarm_log_text(103, c), "(3) - Start Code(%) is Not Found !");
  EXPECT_EQ(alarm_log_text(1, EndMessageContext{}), "(0) - The tool was dameged. (G00 interference)");
  // A "%" in the message is data, not a format.
  c.character = '%';
  EXPECT_EQ(alarm_log_text(104, c), "(3) - 12\"%\" - Invalid Character!");
  EXPECT_EQ(alarm_log_text(108, c), "(3) - G20 Inch Input - Not Supported!");
  EXPECT_EQ(alarm_log_text(109, c), "(3) - Number Out of Range!");
  c.english = false;
  EXPECT_EQ(alarm_message(102, c), "送り速度が0です!");
  EXPECT_EQ(alarm_message(108, c), "G20 インチ入力 - 未対応です!");
  EXPECT_EQ(alarm_message(109, c), "数値が範囲外です!");
}

TEST_F(RunReportsTest, RequiredSizeReport) {
  RequiredSizeOptions o;
  o.arbor = 1;
  o.folder = (dir_.path() / "out").string();
  EXPECT_EQ(required_size_path(o, "/nc/a.nc"), o.folder + "/length.txt");
  // Mode 2 puts the report beside the NC file: the extension is replaced by _length.txt, or the
  // suffix is appended when there is none.
  o.naming_mode = 2;
  EXPECT_EQ(required_size_path(o, "/nc/a.nc"), "/nc/a_length.txt");
  EXPECT_EQ(required_size_path(o, "/nc/prog"), "/nc/prog_length.txt");
  o.naming_mode = 0;
  ASSERT_TRUE(required_size_open(o, "/nc/line.nc"));  // creates the missing folder
  RequiredSizeLine l;
  l.pocket = 1;
  l.description = "FLAT D6";
  l.overhang = 25.0;
  // With arbor set to 1, the overhang of 25.0 is printed as 26.000, padded to eight characters.
  out_required_size_line(o, l, false, 0);
  l.pocket = 2;
  // The line object is reused, so the overhang is still 25.0, but an undefined holder prints its
  // notice in place of the length.
  l.holder_defined = false;
  out_required_size_line(o, l, true, 0);
  run_reports_close();
  EXPECT_EQ(
      read_file(o.folder + "/length.txt"),
      "/nc/line.nc\nT01:FLAT D6:Length=  26.000\nT02:FLAT D6:ARBOR not defined  *Warning*STOP(Operation)\n");
}
