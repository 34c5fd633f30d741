/*
 * Exercises the difference dialog by itself and then the command that uses it. The dialog test
 * clicks and types through a FakeDialog and watches when the settings struct changes, which is
 * only at an accepted OK. The command tests swap g_difference_dialog for a lambda that fills in
 * the choices, so no window is needed, and then read the marks in g_work_grid. Grid, setup, work
 * file and settings are globals, so the fixture resets them around each test.
 */
#include "shell/dialogs/models/work_difference_dialog.h"

#include <gtest/gtest.h>

#include "unit/shell/block_fixture.h"
#include "common/settings.h"
#include "shell/dialogs/dialog_fake.h"
#include "shell/dialogs/dialog_template.h"
#include "shell/actions/work_difference_command.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

TEST(WorkDifferenceDialog, ChoicesWaitForOkAndAPenOutsideOneToSevenKeepsItOpen) {
  ASSERT_NE(dialog_template(kDifferenceTemplate), nullptr);
  DifferenceSettings s;
  DifferenceDialog logic(&s);
  FakeDialog d(*dialog_template(kDifferenceTemplate), logic, true);
  d.start();
  EXPECT_EQ(d.title(), "Penki of Difference");
  EXPECT_TRUE(d.item(kDifferencePlus).checked);
  EXPECT_TRUE(d.item(kDifferenceHeight).checked);
  EXPECT_TRUE(d.item(kDifferencePaint).checked);
  EXPECT_EQ(d.item(kDifferenceMargin).text, "   0.010");
  EXPECT_EQ(d.item(kDifferencePenNumber).text, "1");
  EXPECT_FALSE(d.item(kDifferencePenNumber).enabled) << "the pen number only for Pen";
  EXPECT_FALSE(d.item(kDifferenceKeep).checked);

  d.click(kDifferenceMinus);
  d.click(kDifferenceNormal);
  d.click(kDifferencePen);
  d.click(kDifferenceKeep);
  EXPECT_TRUE(d.item(kDifferencePenNumber).enabled);
  EXPECT_FALSE(d.item(kDifferencePlus).checked);
  EXPECT_EQ(s, DifferenceSettings{}) << "nothing is stored before OK";
  d.type(kDifferenceMargin, "0.2");
  d.type(kDifferenceWidth, "1.5");
  d.type(kDifferencePenNumber, "8");
  d.click(kDialogOk);
  // A result of -1 means the dialog is still open, 1 that OK was accepted.
  EXPECT_EQ(d.result(), -1) << "pen 8 warns and the dialog stays";
  EXPECT_EQ(s, DifferenceSettings{});
  d.type(kDifferencePenNumber, "4");
  d.click(kDialogOk);
  ASSERT_EQ(d.result(), 1);
  // Minus is stored as side -1, while the Normal and Pen buttons each set their field to 1.
  EXPECT_EQ(s.side, -1);
  EXPECT_EQ(s.normal, 1);
  EXPECT_EQ(s.pen_mode, 1);
  EXPECT_EQ(s.pen, 4);
  EXPECT_EQ(s.within_margin_unmarked, 0);
  EXPECT_DOUBLE_EQ(s.margin_mm, 0.2);
  EXPECT_DOUBLE_EQ(s.offset_mm, 1.5);
}

namespace {

struct DifferenceCommandTest : ::testing::Test {
  void SetUp() override {
    g_settings = Settings{};
    g_settings.sound = 0;
    work_file_reset();
    make_block(7);
  }
  void TearDown() override {
    // The tests replace this global hook, and it would outlive them, so the real dialog is put
    // back here.
    g_difference_dialog = difference_dialog_run;
    work_grid_reset();
    work_setup_reset();
    work_file_reset();
    g_settings = Settings{};
  }
};

TEST_F(DifferenceCommandTest, MarksSpreadsAndKeepsAnUndoCopy) {
  WorkGrid& g = g_work_grid;
  EXPECT_EQ(work_cmd_difference(true), DifferenceResult::no_model);
  ASSERT_EQ(work_basic_alloc(), 1);
  // Model and block agree at 10 in every cell, so only the one lowered next can differ.
  std::fill(g.basic_z, g.basic_z + g.cells, 10.0f);
  g.basic_z[g.index(3, 3)] = 9.0f;  // the block stands 1 above the model there
  g_difference_dialog = [](DifferenceSettings*) { return false; };
  EXPECT_EQ(work_cmd_difference(false), DifferenceResult::cancelled);
  EXPECT_EQ(g.attr[g.index(3, 3)], 0);

  g_difference_dialog = [](DifferenceSettings* d) {
    d->pen_mode = 1;
    d->pen = 2;
    d->offset_mm = 1.0;  // spread to the four neighbours
    return true;
  };
  ASSERT_EQ(work_cmd_difference(false), DifferenceResult::done);
  EXPECT_EQ(g_settings.difference.pen, 2) << "the dialog's values are kept";
  int marked = 0;
  // Pen 2 is held in the attribute as 1 << 2 = 0x04. The whole byte is compared, so a cell
  // carrying another bit as well would not be counted.
  for (int k = 0; k < g.cells; ++k) marked += g.attr[k] == 0x04;
  EXPECT_EQ(marked, 5);
  EXPECT_EQ(g.attr[g.index(4, 3)], 0x04);
  // The diagonal neighbour lies about 1.41 away, beyond the spread of 1.0, which leaves the centre
  // and four neighbours as the 5 marked cells.
  EXPECT_EQ(g.attr[g.index(4, 4)], 0);
  work_undo_swap();
  EXPECT_EQ(g.attr[g.index(3, 3)], 0) << "the undo copy holds the workpiece before the marking";
}

TEST_F(DifferenceCommandTest, AModelThatCannotBeLoadedEndsTheCommand) {
  g_work_file.basic_model_path = "/nonexistent/model.dmf";
  EXPECT_EQ(work_cmd_difference(true), DifferenceResult::model_failed);
  // A failed load must not leave a model allocated behind it.
  EXPECT_EQ(g_work_grid.basic_z, nullptr);
}

}  // namespace
