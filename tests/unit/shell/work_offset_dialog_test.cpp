/*
 * Tests the offset dialog and the command that applies an offset to the workpiece heights. The
 * dialog writes its check boxes to the parameters at once, but shape and value only at OK. The
 * command takes a code: 0 asks the dialog hook, other codes name the kind of offset and use the
 * value in g_settings. Results are read from the global grid, from the undo copy and, for sounds
 * and redraws, from a list of events recorded by the hooks.
 */
#include "shell/dialogs/models/work_offset_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include <string>

#include "unit/shell/block_fixture.h"
#include "shell/dialogs/dialog_fake.h"
#include "shell/dialogs/dialog_template.h"
#include "common/settings.h"
#include "shell/run/run_controller.h"
#include "shell/actions/work_file_commands.h"
#include "shell/actions/work_offset_command.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

TEST(WorkOffsetDialog, FlagsFollowTheClicksAndOkStoresShapeAndValue) {
  ASSERT_NE(dialog_template(kOffsetTemplate), nullptr);
  OffsetParams p;
  double value = 5.0;
  OffsetDialog logic(&p, &value, true);
  FakeDialog d(*dialog_template(kOffsetTemplate), logic, true);
  d.start();
  EXPECT_EQ(d.title(), "Offset");
  EXPECT_TRUE(d.item(kOffsetNormal).checked);
  EXPECT_EQ(d.item(kOffsetValue).text, "   5.000");
  EXPECT_FALSE(d.item(kOffsetOutside).enabled) << "only with Only Paint Part";
  d.click(kOffsetPaintedOnly);
  EXPECT_EQ(p.painted_only, 1) << "the check boxes change their flags at once";
  EXPECT_TRUE(d.item(kOffsetOutside).enabled);
  d.click(kOffsetOutside);
  EXPECT_EQ(p.outside_boundary, 1);
  d.click(kOffsetNormal + 1);  // Z: no boundary choice
  EXPECT_FALSE(d.item(kOffsetOutside).enabled);
  // The third shape allows the boundary choice again, so the flag cleared below is cleared by the
  // check box and not by the shape.
  d.click(kOffsetNormal + 2);
  d.click(kOffsetPaintedOnly);
  EXPECT_EQ(p.painted_only, 0);
  EXPECT_EQ(p.outside_boundary, 0) << "clearing Only Paint Part clears the boundary flag";
  EXPECT_EQ(p.shape, 1) << "the shape waits for OK";
  d.type(kOffsetValue, "-1.25");
  d.click(kDialogOk);
  ASSERT_EQ(d.result(), 1);
  // Shapes count from 1 in button order, so kOffsetNormal + 2 is stored as 3.
  EXPECT_EQ(p.shape, 3);
  EXPECT_EQ(value, -1.25);
}

TEST(WorkOffsetDialog, WithoutUndoTheShapeStartsAsZAndNormalIsOff) {
  OffsetParams p;
  double value = 2.0;
  // The last argument tells the dialog whether an undo copy is available; without one, the normal
  // offset cannot be chosen.
  OffsetDialog logic(&p, &value, false);
  FakeDialog d(*dialog_template(kOffsetTemplate), logic, true);
  d.start();
  EXPECT_TRUE(d.item(kOffsetNormal + 1).checked);
  EXPECT_FALSE(d.item(kOffsetNormal).enabled);
  d.click(kDialogCancel);
  EXPECT_EQ(d.result(), 0);
  // The shown Z choice was only a starting position, so cancelling leaves the stored shape at 1.
  EXPECT_EQ(p.shape, 1);
  EXPECT_EQ(value, 2.0);
}

namespace {

struct OffsetCommandTest : ::testing::Test {
  void SetUp() override {
    work_offset_reset();
    g_settings = Settings{};
    g_settings.sound = 0;
    make_block(5);
  }
  void TearDown() override {
    // The dialog hook is global, so the real one is restored for later tests.
    g_offset_dialog = offset_dialog_run;
    work_grid_reset();
    work_setup_reset();
    work_offset_reset();
    g_settings = Settings{};
  }
};

TEST_F(OffsetCommandTest, CodesOnABlock) {
  const struct {
    int code;
    float value;
    int changed;
    float top;  // every height afterwards
  } cases[] = {
      {1, 1.5f, 1, 11.5f},   // a normal offset of a uniform block is a Z shift
      {11, -2.0f, 1, 8.0f},  // along Z
      {21, 1.0f, 0, 10.0f},  // a horizontal offset of a uniform block does nothing
      {11, 0.0f, 0, 10.0f},  // nor does an offset of 0
      {99, 1.0f, 0, 10.0f},  // an unknown code
  };
  for (const auto& c : cases) {
    // The block is rebuilt for each case because a successful offset changes its heights; without
    // this, the 11.5 of the first case would carry over into the second.
    make_block(5);
    g_settings.offset_value_mm = c.value;
    EXPECT_EQ(work_cmd_offset(c.code), c.changed) << c.code;
    for (int i = 0; i < g_work_grid.cells; ++i) ASSERT_FLOAT_EQ(g_work_grid.z[i], c.top) << c.code;
  }
}

TEST_F(OffsetCommandTest, DialogChoosesTheOffsetAndCancelDoesNothing) {
  WorkGrid& g = g_work_grid;
  g.z[g.index(2, 2)] = 20.0f;
  // The height was written straight into the grid, so the state is set by hand to show that the
  // workpiece is no longer a uniform block.
  g.work_state = 2;
  g_offset_dialog = [](OffsetParams* p, double* v, bool undo) {
    EXPECT_TRUE(undo);
    p->shape = 3;
    *v = 1.0;
    return true;
  };
  EXPECT_EQ(work_cmd_offset(0), 1);
  EXPECT_FLOAT_EQ(g.z[g.index(3, 2)], 20.0f) << "the flat disc spreads the peak";
  // At radius 1 the disc reaches the side neighbours of the peak but not this diagonal one, 1.41
  // away.
  EXPECT_FLOAT_EQ(g.z[g.index(3, 3)], 10.0f);
  EXPECT_FLOAT_EQ(g_settings.offset_value_mm, 1.0f);
  g_offset_dialog = [](OffsetParams*, double*, bool) { return false; };
  EXPECT_EQ(work_cmd_offset(0), 0);
  // The cancelled call came in between, so this also shows that cancelling leaves the undo copy
  // alone.
  work_undo_swap();
  EXPECT_FLOAT_EQ(g.z[g.index(3, 2)], 10.0f) << "the undo copy holds the workpiece before the offset";
}

TEST_F(OffsetCommandTest, CentresTheViewAndPlaysItsSoundsInOrder) {
  // Static storage lets the lambdas below use the list without capturing it. It also outlives one
  // run of the test, hence the clear.
  static std::vector<std::string> events;
  events.clear();
  g_settings.sound = 1;
  g_run_ui.sound = [](const char* name, int how) {
    // A null name is recorded as "-", so the call that ends a sound appears as "- -1".
    events.push_back(std::string(name ? name : "-") + " " + std::to_string(how));
  };
  g_work_hooks.centre_view_on_model = [] { events.push_back("centre"); };
  g_work_file_host.redraw = [] { events.push_back("redraw"); };
  g_settings.offset_value_mm = 1.0f;
  ASSERT_EQ(work_cmd_offset(11), 1);  // a block: the working sound plays to its end
  // One lowered corner makes the heights vary, which leads to the looped sound; the negative value
  // selects the grinding sounds in place of the welding ones.
  g_work_grid.z[0] = 5.0f;
  g_work_grid.work_state = 2;
  g_settings.offset_value_mm = -0.5f;
  ASSERT_EQ(work_cmd_offset(1), 1);  // a varied workpiece: looped while the view is drawn
  // In both runs the view is centred before the working sound starts, and the redraw comes before
  // that sound is stopped and the closing one played.
  const std::vector<std::string> want = {"centre", "welding 0",  "redraw", "- -1", "weldoku 1",
                                         "centre", "grinder2 2", "redraw", "- -1", "grindoff 1"};
  EXPECT_EQ(events, want);
  // TearDown does not touch these three hooks, so the test clears them itself.
  g_run_ui.sound = nullptr;
  g_work_hooks.centre_view_on_model = nullptr;
  g_work_file_host.redraw = nullptr;
}

}  // namespace
