/*
 * Drives the tool offset, work coordinate and control basis dialog models through FakeDialog and
 * compares what they show with the global tables and with the controller file on disk. Each test
 * gets its own copy of the example file, so a write-back cannot touch the example. The offset
 * models work on pointers to the global tables and to g_modify_ctl_file, and take the file writer
 * as an argument. An edit travels from the typed text through leaving the field, changing the tab
 * or OK into the table, and from there into the file when the switch is on.
 */
#include "shell/dialogs/models/offset_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/offset_writeback.h"
#include "shell/app/program_state.h"
#include "shell/dialogs/dialog_fake.h"
#include "shell/dialogs/dialog_template.h"
#include "shell/window/ui_notify.h"
#include "support/test_support.h"

namespace {

// A FANUC controller with memory type C, read from a copy of the example file.
class OffsetDialogs : public ::testing::Test {
 protected:
  // The reset has to come before ctl_read_file, since the tests rely on the memories read from the
  // file. Write-back starts switched off; a test that expects the file to change sets the switch
  // or clicks its box.
  void SetUp() override {
    reset_program_state();
    g_english = 1;
    g_ui_notify.message = [this](const std::string& text, const std::string&) { messages_.push_back(text); };
    g_modify_ctl_file = 0;
    ctl_path_ = dir_.path() / "zidid.ctl";
    std::filesystem::copy_file(test_support::source_dir() / "examples" / "zidid.ctl", ctl_path_);
    // Kept as the reference for both outcomes: an untouched file must equal it, and after a write
    // the .bak file must.
    original_ = test_support::read_file(ctl_path_);
    ctl_read_file(ctl_path_.string());
  }
  // The hook captures this fixture, so it is removed before messages_ goes away.
  void TearDown() override { g_ui_notify.message = nullptr; }

  const DialogTemplate& tmpl(int id) {
    const DialogTemplate* t = dialog_template(id);
    EXPECT_NE(t, nullptr);
    return *t;
  }

  std::vector<std::string> messages_;
  test_support::TempDir dir_;
  std::filesystem::path ctl_path_;
  std::string original_;
};

// Tab t starts at number 20 * t + 1, so tab 4 shows "81" and tab 49 shows "981". Rows count from
// 1: row 19 of the last tab is 981 + 18 = 999, and row 20 would be 1000, so it stays blank and
// disabled.
TEST_F(OffsetDialogs, ToolOffsetTabsShowTwentyNumbersAndTheLastTabEndsAt999) {
  ToolOffsetDialog logic(0, &g_tool_offsets, 3, &g_modify_ctl_file, ctl_write_tool_offsets);
  FakeDialog d(tmpl(kToolOffsetTemplate), logic, true);
  d.start();
  EXPECT_EQ(d.title(), "Setting of D-CODE");
  ASSERT_EQ(d.item(kMemTabs).choices.size(), 50u);
  EXPECT_EQ(d.item(kMemTabs).choices[0], "01");
  EXPECT_EQ(d.item(kMemTabs).choices[4], "81");
  EXPECT_EQ(d.item(kMemTabs).choices[5], "101");
  EXPECT_EQ(d.item(kMemTabs).choices[49], "981");
  EXPECT_EQ(d.item(kMemRowLabel + 2).text, "D02");
  EXPECT_EQ(d.item(kOffsetField + 2).text, "    5.000");
  EXPECT_TRUE(d.item(kWearField + 2).enabled);
  d.choose(kMemTabs, 49);
  EXPECT_EQ(d.item(kMemRowLabel + 19).text, "D999");
  EXPECT_EQ(d.item(kMemRowLabel + 20).text, "") << "number 1000 is past the table";
  EXPECT_FALSE(d.item(kOffsetField + 20).enabled);
  d.click(kDialogOk);
  EXPECT_EQ(d.result(), 1);
}

// A wear field that is disabled shows no text, and OK must not read that blank as zero. The wear
// of H3 is set beforehand to 0.25 so that its survival can be seen, while the offset beside it
// does take the typed 12.5.
TEST_F(OffsetDialogs, WearIsDisabledAndKeptWithMemoryTypeA) {
  g_english = 0;
  g_tool_offsets.h_wear[3] = 0.25f;
  ToolOffsetDialog logic(1, &g_tool_offsets, 1, &g_modify_ctl_file, nullptr);
  FakeDialog d(tmpl(kToolOffsetTemplate), logic, false);
  d.start();
  EXPECT_EQ(d.title(), "工具長補正値(H-CODE)設定");
  EXPECT_FALSE(d.item(kWearField + 3).enabled);
  EXPECT_EQ(d.item(kWearField + 3).text, "");
  d.type(kOffsetField + 3, "12.5");
  d.click(kDialogOk);
  EXPECT_FLOAT_EQ(g_tool_offsets.h_offset[3], 12.5f);
  EXPECT_FLOAT_EQ(g_tool_offsets.h_wear[3], 0.25f);
}

// There are two ways to evaluation: leaving a field rewrites its text as the result, 102.500,
// while a field still being edited is evaluated by OK itself, so 0.1*2 is stored as 0.2.
TEST_F(OffsetDialogs, AnExpressionIsEvaluatedWhenTheFieldIsLeftAndAtOk) {
  ToolOffsetDialog logic(0, &g_tool_offsets, 3, &g_modify_ctl_file, nullptr);
  FakeDialog d(tmpl(kToolOffsetTemplate), logic, true);
  d.start();
  d.type(kOffsetField + 1, "100+2.5");
  d.leave(kOffsetField + 1);
  EXPECT_EQ(d.item(kOffsetField + 1).text, "  102.500");
  d.type(kWearField + 1, "0.1*2");  // not left before OK
  d.click(kDialogOk);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[1], 102.5f);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_wear[1], 0.2f);
}

// The tab change and OK each try to take the text over, and each attempt gives one message, hence
// two. A result of -1 means that the dialog is still open; after Cancel D2 has its old 5.0 and the
// file its old bytes.
TEST_F(OffsetDialogs, TextThatIsNoNumberIsRefusedNeverStoredAsZero) {
  g_modify_ctl_file = 1;
  ToolOffsetDialog logic(0, &g_tool_offsets, 3, &g_modify_ctl_file, ctl_write_tool_offsets);
  FakeDialog d(tmpl(kToolOffsetTemplate), logic, true);
  d.start();
  d.type(kOffsetField + 2, "abc");
  d.choose(kMemTabs, 1);
  EXPECT_EQ(d.item(kMemTabs).selection, 0) << "the tab with the refused text stays";
  d.click(kDialogOk);
  EXPECT_EQ(d.result(), -1) << "OK is refused too";
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[0].find("\"abc\" is not a number"), std::string::npos);
  d.click(kDialogCancel);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[2], 5.0f);
  EXPECT_EQ(test_support::read_file(ctl_path_), original_);
}

// Every tab is visited so that each page passes through the storing step. D7 holds 1.23456 but
// would show as 1.235; storing the shown text would lose decimals and count as a change, which
// would rewrite the file.
TEST_F(OffsetDialogs, OkAfterVisitingEveryTabWithoutAChangeLeavesTheControllerFileAsItWas) {
  g_tool_offsets.d_offset[7] = 1.23456f;  // more decimals than the fields show
  g_modify_ctl_file = 1;
  ToolOffsetDialog logic(0, &g_tool_offsets, 3, &g_modify_ctl_file, ctl_write_tool_offsets);
  FakeDialog d(tmpl(kToolOffsetTemplate), logic, true);
  d.start();
  EXPECT_TRUE(d.item(kMemModify).checked);
  for (int t = 1; t < kOffsetTabs; ++t) d.choose(kMemTabs, t);
  d.click(kDialogOk);
  EXPECT_EQ(logic.write_back_result(), 0);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[7], 1.23456f);
  EXPECT_EQ(test_support::read_file(ctl_path_), original_);
  EXPECT_FALSE(std::filesystem::exists(ctl_path_.string() + ".bak"));
}

// A real change leaves the old contents in .bak and no .new file behind. Row 1 of tab 1 is number
// 21, so the edit adds a D21 line while the D02 line keeps its text.
TEST_F(OffsetDialogs, AChangeWithModifyCtlFileGoesThroughTheBackupAndRename) {
  ToolOffsetDialog logic(0, &g_tool_offsets, 3, &g_modify_ctl_file, ctl_write_tool_offsets);
  FakeDialog d(tmpl(kToolOffsetTemplate), logic, true);
  d.start();
  d.click(kMemModify);
  EXPECT_EQ(g_modify_ctl_file, 1) << "the switch follows the box at once";
  d.choose(kMemTabs, 1);
  d.type(kOffsetField + 1, "4.5");  // D21
  d.click(kDialogOk);
  EXPECT_EQ(logic.write_back_result(), kWriteBackOk);
  EXPECT_EQ(test_support::read_file(ctl_path_.string() + ".bak"), original_);
  const std::string now = test_support::read_file(ctl_path_);
  EXPECT_NE(now.find("MEMORY D21="), std::string::npos);
  EXPECT_NE(now.find("MEMORY D02= 5.000000"), std::string::npos) << "the other lines stay";
  EXPECT_FALSE(std::filesystem::exists(ctl_path_.string() + ".new"));
}

// Rows 1 to 6 are G54 to G59, and from 7 on the P number is the row less 6: 14 gives P8 and 200
// gives P194. Without the FANUC dialect the label is the bare number.
TEST_F(OffsetDialogs, WorkCoordinateRowsFollowTheDialect) {
  struct Case {
    int n;
    bool fanuc;
    const char* label;
  };
  for (const Case& c : {Case{1, true, "1(G54)"}, Case{6, true, "6(G59)"}, Case{7, true, "7(P1)"},
                        Case{14, true, "14(P8)"}, Case{200, true, "200(P194)"}, Case{14, false, "14"}})
    EXPECT_EQ(work_coord_row_label(c.n, c.fanuc), c.label) << c.n;

  WorkCoordDialog logic(&g_work_coords, g_controller.axis_letter, g_controller.nc_dialect == 0,
                        &g_modify_ctl_file, ctl_write_work_offsets);
  FakeDialog d(tmpl(kWorkCoordTemplate), logic, true);
  d.start();
  EXPECT_EQ(d.item(1001).text, "X ");
  // Ten rows to a tab: the last of the 20 tabs starts at 19 * 10 + 1 = 191, and row 4 of tab 1 is
  // 11 + 3 = 14.
  ASSERT_EQ(d.item(kMemTabs).choices.size(), 20u);
  EXPECT_EQ(d.item(kMemTabs).choices[19], "191");
  EXPECT_EQ(d.item(kCoordField + 2).text, "   100.000") << "G55 X";
  d.choose(kMemTabs, 1);
  EXPECT_EQ(d.item(kMemRowLabel + 4).text, "14(P8)");
}

// The first dialog only visits a tab and must leave the file alone even with the switch on. The
// second one changes a single value, which has to reach the table and the file.
TEST_F(OffsetDialogs, WorkCoordinateEditsAreWrittenBackOnlyWhenChanged) {
  g_modify_ctl_file = 1;
  {
    WorkCoordDialog logic(&g_work_coords, g_controller.axis_letter, true, &g_modify_ctl_file,
                          ctl_write_work_offsets);
    FakeDialog d(tmpl(kWorkCoordTemplate), logic, true);
    d.start();
    d.choose(kMemTabs, 3);
    d.click(kDialogOk);
    EXPECT_EQ(test_support::read_file(ctl_path_), original_);
  }
  // Entry 0 lies before G54 in the table; it is remembered to show that an edit of another row
  // leaves it alone.
  const double external_x = g_work_coords.c[0][0];
  WorkCoordDialog logic(&g_work_coords, g_controller.axis_letter, true, &g_modify_ctl_file,
                        ctl_write_work_offsets);
  FakeDialog d(tmpl(kWorkCoordTemplate), logic, true);
  d.start();
  // A field's id is kCoordField + 10 * axis + row, so 20 + 3 is axis 2 of row 3, stored in
  // c[3][2].
  d.type(kCoordField + 20 + 3, "100+2.5");  // G56 Z
  d.leave(kCoordField + 20 + 3);
  EXPECT_EQ(d.item(kCoordField + 20 + 3).text, "   102.500");
  d.click(kDialogOk);
  EXPECT_DOUBLE_EQ(g_work_coords.c[3][2], 102.5);
  EXPECT_DOUBLE_EQ(g_work_coords.c[0][0], external_x);
  EXPECT_EQ(logic.write_back_result(), kWriteBackOk);
  EXPECT_EQ(test_support::read_file(ctl_path_.string() + ".bak"), original_);
}

TEST_F(OffsetDialogs, ControlBasisNoteSaysWhetherTheOriginMoved) {
  const double zero[3] = {0, 0, 0}, moved[3] = {0, 12.5, 0};
  ControlBasisNote same(zero);
  FakeDialog a(tmpl(kControlBasisTemplate), same, true);
  a.start();
  EXPECT_EQ(a.item(1002).text, "same as Machine Basis Point.");
  ControlBasisNote other(moved);
  FakeDialog b(tmpl(kControlBasisTemplate), other, true);
  b.start();
  EXPECT_EQ(b.item(1002).text, "different from Machine One.");
  EXPECT_EQ(b.item(1007).text, "   12.500");
}

}  // namespace
