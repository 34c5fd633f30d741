/*
 * Checks the lines that join the model height to the cut surface where the two differ, first
 * through diff_draw_gap alone and then through whole renders. Both tests share one small grid with
 * an over-cut and a stock-left point, and run it as a flat block and as a cut part, because the
 * grid's work_state differs between them. Expected end points come from projecting the same world
 * points, so they hold only for the view set last.
 */
#include "display/diff_gaps.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "display_fixture.h"

namespace {

// A 5 x 5 grid at height 10 (one corner at 9 unless it stays a block) and a model equal to it but for an
// over-cut at (1, 2), stock left at (3, 3) and no value at (4, 4).
class DiffGapsTest : public DisplayFixture {
 protected:
  // With block false the corner at (0, 4) drops to 9, which makes make_grid set work_state 2
  // instead of 1. The model is copied from the surface first, so only the three points changed
  // afterwards can differ.
  void make_gapped_grid(bool block) {
    make_grid(5, 5, 1.0, [block](int ix, int iy) { return !block && ix == 0 && iy == 4 ? 9.0f : 10.0f; });
    ASSERT_EQ(work_basic_alloc(), 1);
    WorkGrid& g = g_work_grid;
    std::copy(g.z, g.z + g.cells, g.basic_z);
    g.basic_z[g.index(1, 2)] = 12.0f;  // the model above the surface: over-cut
    g.basic_z[g.index(3, 3)] = 8.0f;   // below it: stock left
    g.basic_z[g.index(4, 4)] = kNoMaterial;
  }
};

}  // namespace

TEST_F(DiffGapsTest, LinesJoinModelAndSurfaceInThePenOfTheirSide) {
  for (const bool block : {true, false}) {
    SCOPED_TRACE(block ? "a block" : "a cut part");
    make_gapped_grid(block);
    set_view(315, 45);
    // The pen is the only thing that tells the two kinds of line apart below.
    ASSERT_NE(g_display_pens.plus.color, g_display_pens.minus.color);
    const CanvasRect clip{0, 0, kWidth, kHeight};
    for (int side : {0, 1, -1}) {
      SCOPED_TRACE(side);
      RecordingCanvas canvas(kWidth, kHeight);
      diff_draw_gap(canvas, clip, side);
      std::vector<CanvasOp> lines;
      for (const CanvasOp& op : canvas.ops)
        if (op.kind == CanvasOp::kLine) lines.push_back(op);
      // Side 0 draws both gaps, 1 only the stock left and -1 only the over-cut. The point without
      // a model value must add no line.
      ASSERT_EQ(lines.size(), side == 0 ? 2u : 1u);
      for (const CanvasOp& op : lines) {
        const bool over_cut = op.pen == g_display_pens.minus;
        EXPECT_TRUE(over_cut || op.pen == g_display_pens.plus);
        EXPECT_NE(over_cut ? 1 : -1, side);
        const double x = over_cut ? 1 : 3, y = over_cut ? 2 : 3, m = over_cut ? 12 : 8;
        ASSERT_EQ(op.points.size(), 2u);
        EXPECT_EQ(QPoint(op.points[0].x, op.points[0].y), at(x, y, m));
        EXPECT_EQ(QPoint(op.points[1].x, op.points[1].y), at(x, y, 10));
      }
    }
  }
}

namespace {

// The gap lines a render drew: (over-cut, model end point, surface end point).
struct GapLine {
  bool over_cut;
  QPoint model, surface;
  bool operator==(const GapLine&) const = default;
};

// A full render also draws other things, so gap lines are recognised by their pen and their two
// points.
std::vector<GapLine> gap_lines(const RecordingCanvas& canvas) {
  std::vector<GapLine> lines;
  for (const CanvasOp& op : canvas.ops) {
    if (op.kind != CanvasOp::kLine || op.points.size() != 2) continue;
    const bool minus = op.pen == g_display_pens.minus;
    if (!minus && op.pen != g_display_pens.plus) continue;
    lines.push_back({minus, {op.points[0].x, op.points[0].y}, {op.points[1].x, op.points[1].y}});
  }
  return lines;
}

}  // namespace

TEST_F(DiffGapsTest, TheConstantModeKeepsTheChosenGapsInEveryRender) {
  for (const bool block : {true, false}) {
    SCOPED_TRACE(block ? "a block" : "a cut part");
    make_gapped_grid(block);
    const struct {
      int always, state;
      bool over_cut, stock_left;
    } cases[] = {{1, 1, true, true},   {1, 2, false, true},  {1, 3, true, false},
                 {1, 0, false, false}, {0, 1, false, false}, {0, 3, false, false}};
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.always << ", state " << c.state);
      // State 1 shows both gaps, 2 the stock left, 3 the over-cut and 0 none; with
      // difference_always 0 a render draws none in the states tried.
      g_settings.difference_always = c.always;
      g_difference_display.state = c.state;
      // A render after a rotation draws the gaps where the new view puts them.
      for (const float azimuth : {315.0f, 135.0f}) {
        set_view(azimuth, 30);
        std::vector<GapLine> expected;
        if (c.over_cut) expected.push_back({true, at(1, 2, 12), at(1, 2, 10)});
        if (c.stock_left) expected.push_back({false, at(3, 3, 8), at(3, 3, 10)});
        RecordingCanvas canvas(kWidth, kHeight);
        view_render(canvas);
        std::vector<GapLine> drawn = gap_lines(canvas);
        // The order of drawing is not part of the check, so over-cuts are moved to the front as in
        // the expected list.
        std::sort(drawn.begin(), drawn.end(),
                  [](const GapLine& a, const GapLine& b) { return a.over_cut > b.over_cut; });
        EXPECT_EQ(drawn, expected) << "azimuth " << azimuth;
      }
    }
  }
}
