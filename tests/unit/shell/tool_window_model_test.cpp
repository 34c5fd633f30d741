#include "shell/window/tool_window_model.h"

#include <gtest/gtest.h>

#include "common/language.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/nc_state.h"
#include "shell/app/program_state.h"
#include "shell/run/run_controller.h"

namespace {

class ToolWindowModel : public testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    g_english = 1;
  }
  void TearDown() override { reset_program_state(); }
};

TEST_F(ToolWindowModel, StripWrapsAroundTheBrowsedPocket) {
  int p[kStripCells];
  tool_strip_pockets(1, 20, p);
  const int want[kStripCells] = {16, 17, 18, 19, 20, 1, 2, 3, 4, 5, 6};
  for (int i = 0; i < kStripCells; ++i) EXPECT_EQ(p[i], want[i]) << i;
  // No pockets at all: an empty strip, no division.
  tool_strip_pockets(1, 0, p);
  for (int v : p) EXPECT_EQ(v, 0);
  EXPECT_EQ(tool_pocket_wrap(0, 20), 20);
  EXPECT_EQ(tool_pocket_wrap(21, 20), 1);
}

TEST_F(ToolWindowModel, TypeNames) {
  ToolRecord t;
  EXPECT_EQ(tool_type_name(t), "No Tool");
  t.defined = 1;
  struct Case {
    int type;
    float d, e;
    const char* name;
  };
  const Case cases[] = {{kToolOval, 10, 5, "Oval Mill"},
                        {kToolOval, 10, 6, "Oval-R Mill"},
                        {kToolBall, 6, 0, "Ball End mill"},
                        {7, 6, 0, "T-Throw"},
                        {42, 6, 0, "Other Tool"}};
  for (const Case& k : cases) {
    t.type = k.type;
    t.diameter = k.d;
    t.e_width = k.e;
    EXPECT_EQ(tool_type_name(t), k.name);
  }
  t.name = "MY\tTOOL";
  EXPECT_EQ(tool_type_name(t), "MY TOOL");
  // The T-slot cutter's labels lie beyond the message file's table and still have texts.
  for (int i = 20; i <= 23; ++i) EXPECT_FALSE(tool_param_label(i).empty()) << i;
}

TEST_F(ToolWindowModel, BrowsingLeavesTheCurrentToolAndARunsPendingToolAlone) {
  tool_tables_alloc(20);
  g_tool_tables.max_pocket = 20;
  for (int i = 1; i <= 20; ++i) {
    g_tool_tables.tools[i].defined = 1;
    g_tool_tables.tools[i].type = kToolFlat;
    g_tool_tables.tools[i].diameter = float(i);
  }
  g_tool_tables.cur_pocket = 3;
  tool_select(3, 0, 0.0);
  g_tool_window.browsed = 1;
  tool_window_step(-1);
  EXPECT_EQ(g_tool_window.browsed, 20);
  EXPECT_EQ(g_nc_state.tool, 20);
  tool_window_step(1);
  EXPECT_EQ(g_tool_window.browsed, 1);
  // Painting the whole window sketches every pocket from its records: the current tool stays.
  RecordingCanvas c(640, 190);
  tool_draw_magazine(c, tool_window_layout(640, 190), 3);
  EXPECT_EQ(g_current_tool.pocket, 3);
  EXPECT_EQ(g_current_tool.tool.diameter, 3.0f);
  EXPECT_FALSE(c.ops.empty());
  // During a run browsing does not touch the program's pending tool.
  g_run.mode = RunMode::real;
  g_nc_state.tool = 7;
  tool_window_step(1);
  EXPECT_EQ(g_tool_window.browsed, 2);
  EXPECT_EQ(g_nc_state.tool, 7);
  g_run.mode = RunMode::idle;
  EXPECT_EQ(tool_window_first_direction(), -1);
  g_tool_window.browsed = 15;
  EXPECT_EQ(tool_window_first_direction(), 1);
}

TEST_F(ToolWindowModel, SketchesOfNoSizeAreSkipped) {
  tool_tables_alloc(2);
  g_tool_tables.tools[1].defined = 1;
  g_tool_tables.tools[1].type = kToolFlat;
  RecordingCanvas c(200, 200);
  tool_draw_sketch(c, {0, 0, 100, 100}, 1, 0);  // diameter 0
  EXPECT_TRUE(c.ops.empty());
  g_tool_tables.tools[1].diameter = 6;
  tool_draw_sketch(c, {0, 0, 9, 100}, 1, 0);  // under 10 pixels
  EXPECT_TRUE(c.ops.empty());
  tool_draw_sketch(c, {0, 0, 100, 100}, 1, 0);
  EXPECT_FALSE(c.ops.empty());
}

}  // namespace
