#include "display/diff_gaps.h"

#include <gtest/gtest.h>

#include "display_fixture.h"

namespace {

class DiffGapsTest : public DisplayFixture {};

}  // namespace

TEST_F(DiffGapsTest, LinesJoinModelAndSurfaceInThePenOfTheirSide) {
  for (const bool block : {true, false}) {
    SCOPED_TRACE(block ? "a block" : "a cut part");
    make_grid(5, 5, 1.0, [block](int ix, int iy) { return !block && ix == 0 && iy == 4 ? 9.0f : 10.0f; });
    ASSERT_EQ(work_basic_alloc(), 1);
    WorkGrid& g = g_work_grid;
    std::copy(g.z, g.z + g.cells, g.basic_z);
    g.basic_z[g.index(1, 2)] = 12.0f;  // the model above the surface: over-cut
    g.basic_z[g.index(3, 3)] = 8.0f;   // below it: stock left
    g.basic_z[g.index(4, 4)] = kNoMaterial;
    set_view(315, 45);
    ASSERT_NE(g_display_pens.plus.color, g_display_pens.minus.color);
    const CanvasRect clip{0, 0, kWidth, kHeight};
    for (int side : {0, 1, -1}) {
      SCOPED_TRACE(side);
      RecordingCanvas canvas(kWidth, kHeight);
      diff_draw_gap(canvas, clip, side);
      std::vector<CanvasOp> lines;
      for (const CanvasOp& op : canvas.ops)
        if (op.kind == CanvasOp::kLine) lines.push_back(op);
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
