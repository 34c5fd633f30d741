/*
 * Runs the emphasis command, which widens the marks of one pen or of the paint over neighbouring
 * cells. Code 0 asks the dialog hook for pen and width, while a given pen skips the dialog and
 * uses the width held in g_work_edit_params. The tests then count attribute bytes in the global
 * grid, count redraws, and swap in the undo copy to see the earlier state.
 */
#include "shell/actions/work_edit_commands.h"

#include <gtest/gtest.h>

#include "unit/shell/block_fixture.h"
#include "common/settings.h"
#include "shell/batch/cmdline.h"
#include "shell/dialogs/models/work_edit_dialogs.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/work_difference.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

// A flat 7 x 7 block at pitch 1 with pen 2 on (3, 3) and the paint on (0, 0); the view's redraws counted.
struct EmphasisCommandTest : ::testing::Test {
  void SetUp() override {
    g_settings = Settings{};
    g_settings.sound = 0;
    g_no_display = 0;
    work_file_reset();
    work_edit_commands_reset();
    make_block(7);
    WorkGrid& g = g_work_grid;
    g.attr[g.index(3, 3)] = 0x04;
    g.attr[g.index(0, 0)] = 0x01;
    g.work_state = 2;
    // The lambda holds this fixture's address, so TearDown must replace the host before the
    // fixture is destroyed.
    g_work_file_host.redraw = [this] { ++redraws; };
  }
  void TearDown() override {
    g_work_edit_dialogs = work_edit_dialogs_default();
    g_work_file_host = WorkFileHost{};
    work_grid_reset();
    work_setup_reset();
    work_file_reset();
    work_edit_commands_reset();
    g_settings = Settings{};
  }
  // Counts cells whose attribute equals the value exactly; a cell with both pen and paint would
  // match neither 0x04 nor 0x01.
  int count(std::uint8_t attr) const {
    int n = 0;
    for (std::int64_t k = 0; k < g_work_grid.cells; ++k) n += g_work_grid.attr[k] == attr;
    return n;
  }
  int redraws = 0;
};

TEST_F(EmphasisCommandTest, TheDialogsPenSpreadsOverTheWidthWithAnUndoCopy) {
  g_work_edit_dialogs.emphasis = [](EmphasisParams* p) {
    p->pen = 2;
    p->width_mm = 1.0;  // the four neighbours, not the diagonals
    return true;
  };
  ASSERT_EQ(work_cmd_emphasis(0), 1);
  WorkGrid& g = g_work_grid;
  EXPECT_EQ(count(0x04), 5);
  EXPECT_EQ(g.attr[g.index(3, 2)], 0x04);
  EXPECT_EQ(g.attr[g.index(4, 4)], 0);
  EXPECT_EQ(g.attr[g.index(0, 0)], 0x01) << "the paint is not a pen";
  EXPECT_EQ(g_work_edit_params.emphasis.pen, 2) << "the choice is shown again next time";
  EXPECT_EQ(redraws, 1);
  work_undo_swap();
  // Swapping brings back the single pen cell set in SetUp.
  EXPECT_EQ(count(0x04), 1) << "the undo copy holds the workpiece before the emphasis";
}

TEST_F(EmphasisCommandTest, WithoutADialogThePenComesFromTheCommandWithTheRememberedWidth) {
  g_work_edit_dialogs.emphasis = [](EmphasisParams*) -> bool {
    ADD_FAILURE() << "no dialog for a given pen";
    return false;
  };
  g_work_edit_params.emphasis.width_mm = 1.5;  // the diagonals too
  ASSERT_EQ(work_cmd_emphasis(kDifferencePaintPen), 1);
  // The paint sits in a corner, so a width of 1.5 reaches only (1, 0), (0, 1) and the diagonal (1,
  // 1) at 1.41: four cells with the corner itself.
  EXPECT_EQ(count(0x01), 4);
  EXPECT_EQ(count(0x04), 1);
}

TEST_F(EmphasisCommandTest, RefusedChoicesLeaveTheWorkpiece) {
  struct Case {
    const char* what;
    int pen;
    bool dialog_ok;
    double width_mm;
  };
  for (const Case c :
       {Case{"cancelled", 0, false, 3.0}, Case{"pen 0 from the command", 0, true, 3.0},
        Case{"pen 8", 8, true, 3.0}, Case{"pen 100", 100, true, 3.0}, Case{"a width of 0", 2, true, 0.0}}) {
    g_work_edit_params.emphasis.width_mm = c.width_mm;
    // The stub answers with the same pen that the command receives, so a bad pen is refused
    // whether or not the dialog is asked.
    g_work_edit_dialogs.emphasis = [c](EmphasisParams* p) {
      p->pen = c.pen;
      return c.dialog_ok;
    };
    EXPECT_EQ(work_cmd_emphasis(c.pen), 0) << c.what;
    // One pen cell plus one paint cell make 2; a spread of either would raise the sum.
    EXPECT_EQ(count(0x04) + count(0x01), 2) << c.what;
  }
  EXPECT_EQ(redraws, 0);
}

}  // namespace
