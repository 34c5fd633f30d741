/*
 * Checks the dialog that chooses the cut data and optimised NC outputs, by clicking and typing
 * into a FakeDialog by control id. The model edits the caller's OptimizeChoices, which take the
 * new values at OK and keep the old ones at Cancel. Messages and answers to questions pass through
 * the FakeUiServices that the fixture installs, so it must be in place before a dialog runs.
 */
#include "shell/dialogs/models/optimize_dialog.h"

#include <gtest/gtest.h>

#include "common/settings.h"
#include "shell/dialogs/dialog_fake.h"
#include "shell/dialogs/dialog_template.h"
#include "shell/window/ui_services.h"

namespace {

// The choices outlive a single dialog, so a test can open a second one on what the first left
// behind.
struct OptimizeDialogTest : ::testing::Test {
  FakeUiServices services;
  OptimizeChoices settings;
  void SetUp() override {
    g_settings = Settings{};
    ui_services_set(&services);
  }
  // The global service pointer refers to a member of this fixture and must be cleared before that
  // member is destroyed.
  void TearDown() override {
    ui_services_set(nullptr);
    g_settings = Settings{};
  }
};

// With both outputs off, even the two No buttons are disabled. Choosing Output for one side
// enables No on the other, so an output can be turned off only while the other is on.
TEST_F(OptimizeDialogTest, BothOutputsOffOpenDisabledAndChoosingOneEnablesTheOtherNo) {
  const DialogTemplate* t = dialog_template(kOptimizeTemplate);
  ASSERT_NE(t, nullptr);
  settings.cut_data = 0;
  settings.opt_nc = 0;
  OptimizeDialog logic(&settings, "/nc/p.nc");
  FakeDialog d(*t, logic, true);
  d.start();
  EXPECT_EQ(d.title(), "Optimize NC-Data");
  EXPECT_TRUE(d.item(1067).checked && d.item(1070).checked);
  for (int id : {1067, 1070, 1257, 1259, 1258, 1260, 1261, 1262, 1060, 1061, 1062, 1055, 1054, 1057, 1056})
    EXPECT_FALSE(d.item(id).enabled) << id;
  d.click(1068);  // cut data: Output
  EXPECT_TRUE(d.item(1070).enabled);
  EXPECT_TRUE(d.item(1068).checked);
  EXPECT_FALSE(d.item(1067).checked);
  d.click(1071);  // optimised NC: Output
  EXPECT_TRUE(d.item(1067).enabled);
  EXPECT_TRUE(d.item(1061).enabled);
}

TEST_F(OptimizeDialogTest, TheCutDataNameFollowsTextOrBinary) {
  settings.cut_data = 1;
  OptimizeDialog logic(&settings, "/nc/p.nc");
  FakeDialog d(*dialog_template(kOptimizeTemplate), logic, true);
  d.start();
  EXPECT_EQ(d.item(1257).text, "CUTDATA.TXT");
  d.click(1073);
  EXPECT_EQ(d.item(1257).text, "CUTDATA.BIN");
  // The automatic name takes the program's stem and keeps the chosen format, so /nc/p.nc gives
  // p.BIN. The optimised program's name has its own switch and stays as it was.
  d.click(1259);  // automatic naming
  EXPECT_EQ(d.item(1257).text, "p.BIN");
  EXPECT_EQ(d.item(1258).text, "OPTNC.NC");
}

TEST_F(OptimizeDialogTest, CancelChangesNothingAndOkStoresTheChoices) {
  const OptimizeChoices before = settings;
  {
    OptimizeDialog logic(&settings, "/nc/p.nc");
    FakeDialog d(*dialog_template(kOptimizeTemplate), logic, true);
    d.start();
    d.click(1062);
    d.click(1056);
    d.click(2);
    EXPECT_EQ(d.result(), 0);
  }
  EXPECT_EQ(settings.opt_cut, before.opt_cut);
  EXPECT_EQ(settings.opt_aircut, before.opt_aircut);
  OptimizeDialog logic(&settings, "/nc/p.nc");
  FakeDialog d(*dialog_template(kOptimizeTemplate), logic, true);
  d.start();
  EXPECT_TRUE(d.item(1061).checked);  // the old value shows again
  d.click(1062);
  // The number at the start counts and the unit behind it is dropped: "2.5mm" is stored as 2.5.
  d.type(1261, "2.5mm");
  d.click(1);
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(settings.opt_cut, 2);
  EXPECT_FLOAT_EQ(settings.escape_height_mm, 2.5f);
}

// Each refused text brings one message and leaves the height at its initial 3.0, so three rounds
// give three messages.
TEST_F(OptimizeDialogTest, AnEscapeHeightOfNoNumberOrZeroKeepsTheDialogOpen) {
  for (const char* text : {"abc", "0", "-1.5"}) {
    OptimizeDialog logic(&settings, "/nc/p.nc");
    FakeDialog d(*dialog_template(kOptimizeTemplate), logic, true);
    d.start();
    d.type(1261, text);
    d.click(1);
    EXPECT_EQ(d.result(), -1) << text;
    EXPECT_FLOAT_EQ(settings.escape_height_mm, 3.0f);
  }
  EXPECT_EQ(services.messages.size(), 3u);
}

// The folder /nc, the stem p and the suffix NC make the automatic name /nc/p.NC, which is the
// program itself. With no answer queued the question counts as No; the queued Yes lets the second
// OK close the dialog.
TEST_F(OptimizeDialogTest, OkWarnsWhenAnOutputIsNamedLikeTheProgram) {
  settings.opt_nc_name_auto = 1;
  g_settings.opt_nc_suffix = "NC";
  g_settings.nc_dir = "/nc";
  OptimizeDialog logic(&settings, "/nc/p.NC");
  FakeDialog d(*dialog_template(kOptimizeTemplate), logic, true);
  d.start();
  d.click(1);  // the question is answered No: the dialog stays open
  EXPECT_EQ(d.result(), -1);
  ASSERT_EQ(services.messages.size(), 1u);
  services.answers.push_back(kAnswerYes);
  d.click(1);
  EXPECT_EQ(d.result(), 1);
}

}  // namespace
