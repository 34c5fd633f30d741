/*
 * Checks what is drawn over the finished workpiece picture: the tool, the path of the current
 * move, the axis icon, and the texts of the panels and status line. Most tests fill the global
 * state directly, draw into a RecordingCanvas and inspect the recorded operations, so pens, texts
 * and rectangles can be compared without reading pixels. The tool tests depend on an order: view,
 * tool, mesh, projection, drawing. Drawing the tool also records the area it covered, which the
 * next move uses to restore the picture beneath it.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "common/controller_def.h"
#include "common/settings.h"
#include "common/tool_display_model.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "display/panels.h"
#include "display/path_overlay.h"
#include "display/render_cells.h"
#include "display/tool_overlay.h"
#include "display/view_picture.h"
#include "display_fixture.h"
#include "nc/nc_state.h"
#include "workpiece/grid_projection.h"

namespace {

class OverlayTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    g_nc_state = NcState{};
    // Replaces the whole settings object, so a test has to set the values it needs after this
    // point.
    g_settings = Settings{};
    panel_layout_reset();
    panel_state_reset();
    g_path_overlay = PathOverlay{};
  }
  void TearDown() override {
    // make_tool leaves a mesh and tool tables in global state, and DisplayFixture does not clear
    // those.
    tool_mesh_free();
    tool_tables_reset();
    tool_profile_reset();
    g_controller = ControllerDef{};
    DisplayFixture::TearDown();
  }

  // Pocket 1 current with a tool of the type, diameter and flute length, without holder, and its model.
  static void make_tool(int type, float diameter, float flute_length) {
    tool_tables_alloc(2);
    ToolRecord& t = g_tool_tables.tools[1];
    t.defined = 1;
    t.type = type;
    t.diameter = diameter;
    t.flute_length = flute_length;
    // The record must be complete before the selection, and the selection made before the mesh is
    // built. A test that edits the record later has to repeat both steps, as the radius tool test
    // does.
    tool_select(1, 0, 0.0);
    tool_mesh_alloc();
    tool_mesh_build(ArborRecord{}, 1.0);
  }
};

// Adds the comparison result, 0 or 1, for each recorded operation.
int count(const RecordingCanvas& c, CanvasOp::Kind k) {
  int n = 0;
  for (const CanvasOp& op : c.ops) n += op.kind == k;
  return n;
}

TEST_F(OverlayTest, PlanViewBallWithoutHolderIsOneCircleOfItsRadius) {
  make_grid(11, 11, 1.0, [](int, int) { return 10.0f; });
  set_view(0, 0, false);
  g_view_projection.zoom = 4.0;
  make_tool(kToolBall, 10, 20);
  const double point[3] = {5, 5, 10};
  tool_mesh_project(point);
  RecordingCanvas c(kWidth, kHeight);
  tool_draw(c);
  ASSERT_EQ(count(c, CanvasOp::kEllipse), 1);
  for (const CanvasOp& op : c.ops) {
    if (op.kind != CanvasOp::kEllipse) continue;
    // The right and bottom edges of the rectangle lie one pixel beyond the circle, so 1 is taken
    // off: diameter 10 at zoom 4 gives 40 pixels.
    EXPECT_EQ(op.rect.right - op.rect.left - 1, 40);
    EXPECT_EQ(op.rect.bottom - op.rect.top - 1, 40);
    EXPECT_EQ(op.pen, g_display_pens.tool_side);
  }
  EXPECT_FALSE(g_tool_overlay.rect.empty());

  // Nothing at all without display.
  g_render_options.no_display = 1;
  RecordingCanvas none(kWidth, kHeight);
  // Drops the area recorded by the first drawing, so the empty rectangle below shows that the
  // second one recorded nothing.
  tool_overlay_forget();
  tool_draw(none);
  EXPECT_TRUE(none.ops.empty());
  EXPECT_TRUE(g_tool_overlay.rect.empty());
}

TEST_F(OverlayTest, ARadiusToolDrawsItsGapsWithTheSidePen) {
  make_grid(11, 11, 1.0, [](int, int) { return 10.0f; });
  set_view(30, 30, false);
  g_view_projection.zoom = 4.0;
  // Gaps: the flat centre, and with F above R also the step down to the circle.
  for (const float f : {1.0f, 4.0f}) {
    make_tool(kToolRadius, 20, 3);
    ToolRecord& t = g_tool_tables.tools[1];
    t.corner_r = 3;
    t.f_height = f;
    // The offset depends on the F height, so it is worked out again for each f before the tool is
    // selected.
    t.e_width = float(tool_radius_offset(20, 3, f));
    tool_select(1, 0, 0.0);
    tool_mesh_build(ArborRecord{}, 1.0);
    const double point[3] = {5, 5, 10};
    tool_mesh_project(point);
    RecordingCanvas c(kWidth, kHeight);
    tool_draw(c);
    // Generator lines come 36 to a level pair, in level order.
    std::vector<CanvasPen> pens;
    for (const CanvasOp& op : c.ops)
      if (op.kind == CanvasOp::kLine) pens.push_back(op.pen);
    // With R = 3, f = 1 leaves only the flat centre as a gap and f = 4 adds the step, so 36 or 72
    // lines come first in the side pen. The line after them has to use the top pen.
    const size_t gaps = f > 3 ? 2 : 1;
    ASSERT_GT(pens.size(), 36 * (gaps + 1));
    for (size_t i = 0; i < 36 * gaps; ++i) EXPECT_EQ(pens[i], g_display_pens.tool_side) << f << " " << i;
    EXPECT_EQ(pens[36 * gaps], g_display_pens.tool_top) << f;
  }
}

TEST_F(OverlayTest, MovingTheToolCopiesItsOldAreaBackFirst) {
  make_grid(11, 11, 1.0, [](int, int) { return 10.0f; });
  set_view(315, 45);
  make_tool(kToolFlat, 2, 4);
  QImage back = canvas_make_image(kWidth, kHeight, 0xff000000u);
  RecordingCanvas c(kWidth, kHeight);
  const double a[3] = {2, 2, 10}, b[3] = {8, 8, 10};
  view_move_tool(c, back, a);
  const CanvasRect first = g_tool_overlay.rect;
  ASSERT_FALSE(first.empty());
  // Keeps only the second move's operations. Its first one must be the copy, because restoring the
  // old area after drawing could wipe out part of the new tool.
  c.ops.clear();
  const CanvasRect shown = view_move_tool(c, back, b);
  ASSERT_FALSE(c.ops.empty());
  EXPECT_EQ(c.ops[0].kind, CanvasOp::kCopy);
  EXPECT_EQ(c.ops[0].rect.left, first.left);
  // The copied area reaches two pixels further than the recorded one, but not past the canvas.
  EXPECT_EQ(c.ops[0].rect.bottom, std::min(first.bottom + 2, kHeight));
  // The returned area covers the old and the new position, so the caller can refresh both at once.
  EXPECT_LE(shown.left, std::min(first.left, g_tool_overlay.rect.left));
}

TEST_F(OverlayTest, AToolAreaOutsideTheViewCopiesNothing) {
  QImage back = canvas_make_image(kWidth, kHeight, 0xff000000u);
  // The area starts 10 pixels to the right of the view, so clipping leaves nothing to copy. It
  // must still be forgotten.
  g_tool_overlay.rect = {kWidth + 10, 5, kWidth + 50, 40};
  g_settings.tool_display = 0;
  RecordingCanvas c(kWidth, kHeight);
  const double p[3] = {0, 0, 0};
  EXPECT_TRUE(view_move_tool(c, back, p).empty());
  EXPECT_TRUE(c.ops.empty());
  EXPECT_TRUE(g_tool_overlay.rect.empty());
}

TEST_F(OverlayTest, ValuesFollowTheControllerUnit) {
  struct Case {
    int unit;
    const char* text;
  };
  // The unit sets the number of decimals: 100 gives two, 1000 three and 10000 four.
  const Case cases[] = {{1000, "\t\t   12.500"}, {100, "\t\t   12.50"}, {10000, "\t\t   12.5000"}};
  for (const Case& k : cases) {
    g_controller.nc_unit = k.unit;
    EXPECT_EQ(panel_value_text(12.5), k.text) << k.unit;
  }
  // A value far beyond the cell is written whole, never cut into a fixed buffer.
  g_controller.nc_unit = 1000;
  // Two tabs, the 301 digits of 1e300, and a point with three decimals.
  EXPECT_EQ(panel_value_text(1e300).size(), 2 + 301 + 4u);
}

TEST_F(OverlayTest, CellTextsLoseControlCharactersAndCutCharacters) {
  // Tab, carriage return and line feed each become one space, so the length does not change.
  EXPECT_EQ(panel_cell_text("G01\tX1\r\n"), "G01 X1  ");
  EXPECT_EQ(panel_cell_text("AB\xe6\x97"), "AB");  // a three-byte character cut after two
  EXPECT_EQ(panel_cell_text("AB\xe6\x97\xa5"), "AB\xe6\x97\xa5");
}

TEST_F(OverlayTest, StatusLineShowsTheRunningBlockAndASubprogramWidensItsLabel) {
  g_render_options.no_display = 0;
  panel_layout_set_client(800, 600);
  g_panel_state.status_mode = kStatusRunning;
  g_nc_state.in.display_line = 12;
  g_nc_state.in.line = "G01\tX10.\n";
  RecordingCanvas c(800, 600);
  panel_draw_status_line(c);
  // The first operation is the label and the second its value; the line end of the block is not
  // shown.
  ASSERT_EQ(c.ops.size(), 2u);
  EXPECT_EQ(c.ops[0].text, "\t\t12:");
  EXPECT_EQ(c.ops[1].text, "G01 X10.");
  EXPECT_EQ(c.ops[1].rect.left, 220);

  g_nc_state.in.level = 1;
  // Twenty wide letters do not fit the normal label, which ends at 220, so the label grows and the
  // value starts where it ends.
  g_nc_state.in.levels[1].name = std::string(20, 'W');
  g_nc_state.in.levels[1].line_counter = 3;
  c.ops.clear();
  panel_draw_status_line(c);
  const int label_right = c.ops[0].rect.right;
  EXPECT_GT(label_right, 220);
  EXPECT_EQ(c.ops[1].rect.left, label_right);
  EXPECT_EQ(c.ops[1].text, "       3:G01 X10.");
  // Looking up a cell by position has to use the widened layout too, or a click would land in the
  // wrong cell.
  EXPECT_EQ(panel_cell_at(label_right, 5), kCellStatusValue);
}

TEST_F(OverlayTest, StatusLineShowsAPathReadersElement) {
  g_render_options.no_display = 0;
  panel_layout_set_client(800, 600);
  g_panel_state.status_mode = kStatusRunning;
  g_nc_state.in.display_line = 4;
  // The block text is empty here, so what is shown must come from the path element.
  g_nc_state.in.line = "\n";
  g_nc_state.in.path_reader_open = true;
  g_nc_state.feed = 1200;
  PathReaderElement& e = g_nc_state.path_element;
  e.end[0] = 10;
  e.end[1] = -2.5;
  e.end[2] = 3;
  const char* const want[] = {"RAPID:   10.000,   -2.500,    3.000",
                              "LINE:   10.000,   -2.500,    3.000 , FEED= 1200.000",
                              "ARC(CW):   10.000,   -2.500,    3.000 , FEED= 1200.000",
                              "ARC(CCW):   10.000,   -2.500,    3.000 , FEED= 1200.000",
                              "OTHER:   10.000,   -2.500,    3.000 , FEED= 1200.000"};
  for (int type = 0; type <= 4; ++type) {
    // Types 0 to 3 match their index in the list of texts. The last case uses 1005, a type without
    // a name of its own, which is shown as OTHER.
    e.type = type == 4 ? 1005 : type;
    RecordingCanvas c(800, 600);
    panel_draw_status_line(c);
    ASSERT_EQ(c.ops.size(), 2u);
    EXPECT_EQ(c.ops[0].text, "\t\t4:");
    EXPECT_EQ(c.ops[1].text, want[type]);
  }
  // A search hit names the motion in a padded column, with the point only.
  e.type = 3;
  // The name fills nine columns and the number nine more, so the coordinates line up whatever the
  // motion. The feed passed in is not shown.
  EXPECT_EQ(panel_path_element_text(e, 1200, true), "ARC(CCW)    10.000,   -2.500,    3.000");
  e.type = 0;
  EXPECT_EQ(panel_path_element_text(e, 1200, true), "RAPID       10.000,   -2.500,    3.000");
}

TEST_F(OverlayTest, StopCellsAndRadiiAtTheirLimits) {
  // Stop mode 3 shows the cell at index 1 pressed in and leaves the one at index 0 raised.
  g_nc_state.in.stop_mode = 3;
  RecordingCanvas c(800, 600);
  panel_draw_stop_cells(c, 1);
  ASSERT_GE(c.ops.size(), 4u);
  EXPECT_EQ(c.ops[1].border, CellBorder::kSunken);  // Single
  EXPECT_EQ(c.ops[0].border, CellBorder::kRaised);
  g_panel_state.measure.count = 2;
  // Radii at the limits are replaced by words: 10000 is shown as a plane and -10000 as a line.
  g_panel_state.measure.radius[0] = 10000;
  g_panel_state.measure.radius[2] = -10000;
  c.ops.clear();
  panel_show_measure(c);
  ASSERT_EQ(c.ops.size(), 7u);
  EXPECT_EQ(c.ops[4].text, "\t*PLANE*");
  EXPECT_EQ(c.ops[6].text, "\t*LINE*");
}

// The pitch sets the count, length * zoom in pixels caps it, and 3 is the minimum. For length 100
// and pitch 0.001 the pitch alone would give 100000 chords, but at zoom 1 only 100 are drawn.
TEST(ArcChords, CountFollowsPitchWithAFloorAndTheScreenAsCap) {
  struct Case {
    double length, pitch, zoom;
    int chords;
  };
  const Case cases[] = {
      {2.5, 1.0, 10, 3},     // shorter than three pitches
      {10, 1.0, 10, 10},     // one chord per pitch
      {10, 0.0, 10, 100},    // no pitch: one per pixel
      {10, -1, 0.1, 3},      // no pitch, tiny on screen
      {100, 0.001, 1, 100},  // a fine pitch never draws more chords than pixels
  };
  for (const Case& k : cases)
    EXPECT_EQ(view_arc_chord_count(k.length, k.pitch, k.zoom), k.chords) << k.length << " " << k.pitch;
}

TEST(ArcPoint, AZeroVectorWritesNothing) {
  const double c[3] = {1, 2, 3}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, axis[3] = {0, 0, 1};
  double out[3] = {7, 7, 7};
  const double zero[3] = {0, 0, 0};
  // With both direction vectors zero there is no circle to follow, so the function returns false
  // and the 7s in out stay.
  EXPECT_FALSE(view_arc_point(5, 1, 0, 0, c, zero, zero, axis, out));
  EXPECT_EQ(out[0], 7);
  // The point lies 5 from the centre along v and 2 along the axis: y = 2 + 5 = 7 and z = 3 + 2 =
  // 5.
  ASSERT_TRUE(view_arc_point(5, 0, 1, 2, c, u, v, axis, out));
  EXPECT_DOUBLE_EQ(out[1], 7);
  EXPECT_DOUBLE_EQ(out[2], 5);
}

TEST_F(OverlayTest, PathPensTellFeedRapidAndTooFastApart) {
  make_grid(11, 11, 1.0, [](int, int) { return 10.0f; });
  set_view(315, 45);
  // The limit itself already counts as too fast: 4999 is drawn with the feed pen and 5000 with the
  // dash-dot one.
  g_settings.rapid_feedrate_mm_min = 5000;
  g_settings.move_pitch_mm = 1.0;
  const CanvasPen feed{0xff00ff00u}, rapid{0xff0000ffu, PenStyle::kDot},
      fast{0xffff0000u, PenStyle::kDashDot};
  NcMotion& m = g_nc_state.motion;
  m.move_start[0] = 1;
  m.move_end[0] = 9;
  struct Case {
    int type;
    double feed;
    CanvasPen pen;
  };
  const Case cases[] = {{kNcLine, 4999, feed}, {kNcLine, 5000, fast}, {kNcRapid, 0, rapid}};
  for (const Case& k : cases) {
    m.type = k.type;
    m.feed = k.feed;
    RecordingCanvas c(kWidth, kHeight);
    EXPECT_FALSE(view_draw_move_path(c, feed, rapid, fast).empty());
    ASSERT_EQ(count(c, CanvasOp::kLine), 1);
    for (const CanvasOp& op : c.ops) {
      if (op.kind == CanvasOp::kLine) {
        EXPECT_EQ(op.pen, k.pen) << k.feed;
      }
    }
  }
  // A 10 mm half circle at pitch 1 (sweep pi, radius 10/pi) is drawn with 10 chords in the feed pen.
  m.type = kNcArcCcw;
  m.arc.sweep = M_PI;
  m.arc.start_radius = m.arc.end_radius = 10 / M_PI;
  m.arc.length = 10;
  // Start direction +X and cross direction +Y make the motion counter-clockwise. Halfway through
  // the sweep the point is one radius above the centre, at (5, 10 / pi).
  m.arc.start_vec[0] = 1;
  m.arc.axis_cross[1] = 1;
  m.move_center[0] = 5;
  m.move_start[0] = 5 + 10 / M_PI;
  m.move_end[0] = 5 - 10 / M_PI;
  RecordingCanvas arc(kWidth, kHeight);
  view_draw_move_path(arc, feed, rapid, fast);
  ASSERT_EQ(count(arc, CanvasOp::kLine), 10);
  // Counter-clockwise from +X: the fifth chord ends at the top of the circle.
  std::int32_t x = 0, y = 0;
  view_project_int(5, 10 / M_PI, 0, x, y);
  int seen = 0;
  for (const CanvasOp& op : arc.ops) {
    // Only line operations are counted, so anything else recorded does not shift the fifth chord.
    if (op.kind == CanvasOp::kLine && ++seen == 5) {
      EXPECT_NEAR(op.points[1].x, x, 1);
      EXPECT_NEAR(op.points[1].y, y, 1);
    }
  }
}

TEST_F(OverlayTest, FarPointsKeepThePathAndToolAreasInTheView) {
  make_grid(11, 11, 1.0, [](int, int) { return 10.0f; });
  make_tool(kToolFlat, 6, 10);
  g_settings.tool_display = 1;
  QImage back = canvas_make_image(kWidth, kHeight, 0xff000000u);
  const CanvasRect view = render_cells::view_rect();
  // Edges may coincide with the view's, since a clipped area can end exactly there.
  auto inside = [&](const CanvasRect& r) {
    return r.left >= view.left && r.top >= view.top && r.right <= view.right && r.bottom <= view.bottom;
  };
  // A move from the middle of the part to a point far off the screen: the path area reaches the edge of
  // the view that the line crosses, and the tool drawn there leaves an area inside the view.
  const double far[] = {1e12, -1e12, 1e300};
  for (const bool plan : {true, false}) {
    // The plan view keeps a set zoom of 4 and the tilted view is fitted to the window, so both
    // kinds of projection meet the far points.
    set_view(plan ? 0 : 315, plan ? 0 : 45, !plan);
    if (plan) g_view_projection.zoom = 4.0;
    for (const double x : far) {
      NcMotion& m = g_nc_state.motion;
      m = NcMotion{};
      m.type = kNcLine;
      m.move_start[0] = m.move_start[1] = 5;
      m.move_end[0] = x;
      m.move_end[1] = 5;
      RecordingCanvas c(kWidth, kHeight);
      const CanvasRect path = view_draw_move_path(c, g_display_pens.tool_side, g_display_pens.tool_side,
                                                  g_display_pens.tool_side);
      EXPECT_TRUE(inside(path)) << plan << " " << x;
      if (plan) {
        // In plan view X runs across the screen, so the line leaves by the right or left edge
        // depending on the sign of x.
        EXPECT_EQ(x > 0 ? path.right : path.left, x > 0 ? view.right : view.left) << x;
      }
      // Each far point starts without an old area. The move back home then has to handle the area
      // left by the far position, which is why it is checked as well.
      tool_overlay_forget();
      const double at[3] = {x, 5, 10}, home[3] = {5, 5, 10};
      EXPECT_TRUE(inside(view_move_tool(c, back, at))) << plan << " " << x;
      EXPECT_TRUE(inside(view_move_tool(c, back, home))) << plan << " " << x;
    }
  }
}

TEST_F(OverlayTest, AxisIconInPlanViewHasNoZAxis) {
  set_view(0, 0, false);
  panel_layout_set_client(800, 600);
  RecordingCanvas c(800, 600);
  view_draw_axis_icon(c);
  // Seen from above, Z points at the viewer, so its end falls on the origin, while the X axis runs
  // 30 pixels to the right.
  EXPECT_EQ(g_path_overlay.icon_end[2], g_path_overlay.icon_origin);
  EXPECT_EQ(g_path_overlay.icon_origin, (CanvasPoint{180, 560}));
  EXPECT_EQ(g_path_overlay.icon_end[0], (CanvasPoint{210, 560}));
}

// Pixels of the picture within the rectangle that are not the background.
int drawn_pixels(const QImage& image, const CanvasRect& r, QRgb background) {
  int n = 0;
  // The rectangle is limited to the image because pixel() needs valid coordinates.
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, image.height()); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, image.width()); ++x)
      n += image.pixel(x, y) != background;
  return n;
}

TEST_F(OverlayTest, TheViewPictureCarriesTheToolAndTheAxisIconAndLeavesTheBackBufferAlone) {
  make_grid(11, 11, 1.0, [](int, int) { return 10.0f; });
  set_view(315, 45);
  panel_layout_set_client(kWidth, kHeight);
  make_tool(kToolFlat, 2, 4);
  const QRgb black = qRgb(0, 0, 0);
  QImage back = canvas_make_image(kWidth, kHeight, black);
  // A deep copy, so that drawing into the back buffer by mistake would show up in the comparison
  // below.
  const QImage before = back.copy();
  const double point[3] = {5, 5, 10};
  for (const int shown : {1, 0}) {
    SCOPED_TRACE(shown);
    g_settings.tool_display = shown;
    const QImage picture = view_picture_with_overlays(back, QRect(0, 0, kWidth, kHeight), point);
    ASSERT_EQ(picture.size(), QSize(kWidth, kHeight));
    // Projects the mesh at the same point again to learn where the tool belongs. That area must
    // hold drawn pixels when the tool is shown and none when it is not.
    tool_mesh_project(point);
    const CanvasRect tool = tool_mesh_screen_box();
    EXPECT_EQ(drawn_pixels(picture, tool, black) > 0, shown == 1);
    RecordingCanvas where(kWidth, kHeight);
    // This canvas is thrown away; the call is made for the icon area it leaves in
    // g_path_overlay.drawn.
    view_draw_axis_icon(where);
    EXPECT_GT(drawn_pixels(picture, g_path_overlay.drawn, black), 0);
    EXPECT_EQ(back, before);
    EXPECT_TRUE(g_tool_overlay.rect.empty());  // the window's record of the drawn tool is unchanged
  }
}

}  // namespace
