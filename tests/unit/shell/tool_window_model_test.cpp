#include "shell/window/tool_window_model.h"

#include <gtest/gtest.h>

#include <cmath>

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

// A tool record as the tool file sets it.
ToolRecord tool(int type, float d, float r = 0, float e = 0, float f = 0, float h = 20) {
  ToolRecord t;
  t.defined = 1;
  t.type = type;
  t.diameter = d;
  t.corner_r = r;
  t.e_width = e;
  t.f_height = f;
  t.flute_length = h;
  return t;
}

bool has_point(const SketchStroke& s, double r, double z) {
  for (const auto& q : s)
    if (std::abs(q.first - r) < 1e-6 && std::abs(q.second - z) < 1e-6) return true;
  return false;
}

TEST_F(ToolWindowModel, SketchOutlinesFollowEachShapesExactCurve) {
  // Each shape's curve as a conic (r - cr)^2 / a^2 + (z - cz)^2 / b^2 = 1, with points it must pass.
  struct Case {
    const char* what;
    ToolRecord t;
    double cr, cz, a, b;
    int min_on;  // points of the outline on the curve
    double from[2], to[2];
  };
  ToolRecord taper = tool(kToolTaperBall, 0, 1);
  taper.side_angle = 3;
  const double s3 = std::sin(3 * 3.14159265358979323846 / 180),
               c3 = std::cos(3 * 3.14159265358979323846 / 180);
  taper.diameter = float(2 * (c3 + s3 * std::tan(3 * 3.14159265358979323846 / 180) -
                              std::tan(3 * 3.14159265358979323846 / 180)));
  ToolRecord radius = tool(kToolRadius, 20, 3, 0, 1, 3);
  radius.e_width = float(10 - 3 - std::sqrt(9.0 - 4.0));
  const Case cases[] = {
      {"ball", tool(kToolBall, 10, 5, 0, 5), 0, 5, 5, 5, 11, {0, 0}, {5, 5}},
      {"bull", tool(kToolBull, 10, 2, 3, 2), 3, 2, 2, 2, 11, {3, 0}, {5, 2}},
      {"concave bull", tool(kToolPointed, 10, -2, 0, 2), 5, 0, 2, 2, 11, {3, 0}, {5, 2}},
      {"oval", tool(kToolOval, 10, 0, 5, 3), 0, 3, 5, 3, 11, {0, 0}, {5, 3}},
      {"taper ball", taper, 0, 1, 1, 1, 11, {0, 0}, {c3, 1 - s3}},
      {"radius", radius, 7, 3, 3, 3, 40, {radius.e_width, 1}, {10, 3}},
  };
  for (const Case& k : cases) {
    const auto strokes = tool_sketch_outline(k.t, ToolLengthRecord{}, 60);
    int on = 0;
    bool from = false, to = false;
    for (const SketchStroke& s : strokes) {
      for (const auto& q : s) {
        const double u = (q.first - k.cr) / k.a, v = (q.second - k.cz) / k.b;
        if (std::abs(u * u + v * v - 1) < 1e-6) ++on;
      }
      from = from || has_point(s, k.from[0], k.from[1]);
      to = to || has_point(s, k.to[0], k.to[1]);
      for (size_t i = 1; i < s.size(); ++i) EXPECT_NE(s[i], s[i - 1]) << k.what;
    }
    EXPECT_GE(on, k.min_on) << k.what;
    EXPECT_TRUE(from) << k.what;
    EXPECT_TRUE(to) << k.what;
  }
  // A drill's cone from the tip to the diameter, then the flutes and the shank.
  ToolRecord drill = tool(kToolPointed, 8, 0, 4, 0, 40);
  drill.bottom_angle = 31;
  ToolLengthRecord len;
  len.type = 1;
  len.l[0] = 60;
  const auto d = tool_sketch_outline(drill, len, 60);
  ASSERT_EQ(d.size(), 1u);
  const SketchStroke want = {{0, 0}, {4, 4 * std::tan(31 * 3.14159265358979323846 / 180)}, {4, 40}, {4, 60}};
  ASSERT_EQ(d[0].size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(d[0][i].first, want[i].first, 1e-6) << i;
    EXPECT_NEAR(d[0][i].second, want[i].second, 1e-6) << i;
  }
}

TEST_F(ToolWindowModel, SketchIsMirroredAboutTheAxis) {
  tool_tables_alloc(2);
  g_tool_tables.tools[1] = tool(kToolBall, 10, 5, 0, 5);
  RecordingCanvas c(200, 200);
  tool_draw_sketch(c, {0, 0, 100, 100}, 1, 2);
  std::vector<const CanvasOp*> lines;
  for (const CanvasOp& op : c.ops)
    if (op.kind == CanvasOp::kPolyline && op.pen.color == 0xffffffffu) lines.push_back(&op);
  ASSERT_EQ(lines.size(), 2u);
  const auto& r = lines[0]->points;
  const auto& l = lines[1]->points;
  ASSERT_EQ(r.size(), l.size());
  // Mode 2 fits the cutting part: D 10 in 90 pixels, the tip 5 pixels above the bottom on the axis x 50.
  EXPECT_EQ(r.front(), (CanvasPoint{50, 95}));
  EXPECT_EQ(r[r.size() - 2].x, 95);
  for (size_t i = 0; i + 1 < r.size(); ++i) {
    EXPECT_EQ(r[i].x - 50, 50 - l[l.size() - 2 - i].x) << i;
    EXPECT_EQ(r[i].y, l[l.size() - 2 - i].y) << i;
  }
}

TEST_F(ToolWindowModel, FourBlackArcsCloseTheStripsEnds) {
  tool_tables_alloc(20);
  g_tool_tables.max_pocket = 20;
  const ToolWindowLayout l = tool_window_layout(640, 190);
  RecordingCanvas c(640, 190);
  tool_draw_magazine(c, l, 2);
  std::vector<CanvasOp> arcs;
  for (const CanvasOp& op : c.ops)
    if (op.kind == CanvasOp::kArc) arcs.push_back(op);
  ASSERT_EQ(arcs.size(), 4u);
  // The outer corners of the upper row's and the lower row's end cells, after every cell was drawn.
  EXPECT_EQ(c.ops.back().kind, CanvasOp::kArc);
  const CanvasRect ends[4] = {l.cell[0], l.cell[0], l.cell[10], l.cell[10]};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(arcs[i].pen.color, 0xff000000u) << i;
    EXPECT_EQ(arcs[i].rect.right, ends[i].right) << i;
    EXPECT_EQ(i % 2 == 0 ? arcs[i].rect.top : arcs[i].rect.bottom, i % 2 == 0 ? ends[i].top : ends[i].bottom)
        << i;
  }
}

TEST_F(ToolWindowModel, TheWindowStaysOnTheScreenOfItsOwner) {
  const CanvasRect screen{0, 0, 1280, 1024};
  struct Case {
    CanvasRect owner;
    int w, h;
    CanvasPoint want;
  };
  const Case cases[] = {
      {{10, 0, 930, 700}, 900, 280, {10, 700}},     // room below the owner
      {{10, 0, 930, 1000}, 900, 280, {10, 744}},    // at the screen's bottom: lifted onto it
      {{600, 0, 1500, 600}, 900, 280, {380, 600}},  // owner partly off the right edge
      {{-50, 0, 870, 600}, 900, 280, {0, 600}},     // and off the left edge
      {{10, 0, 930, 600}, 1400, 1100, {0, 0}},      // larger than the screen: its corner on it
  };
  for (const Case& k : cases) EXPECT_EQ(tool_window_position(k.owner, k.w, k.h, screen), k.want);
  // An available area that does not start at 0 (a panel above, a second screen).
  EXPECT_EQ(tool_window_position({1300, 30, 2200, 990}, 900, 280, {1280, 30, 2560, 1000}),
            (CanvasPoint{1300, 720}));
}

}  // namespace
