#include "display_fixture.h"

namespace {

class CellColorTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    make_grid(4, 4, 1.0, [](int, int) { return 10.0f; });
    g_work_grid.marks_state = 2;
    set_view(315, 45);
    render();  // computes the top shade
  }
  // Attribute bytes of the corners P00, P10, P01, P11 of cell (0, 0).
  void corners(std::uint8_t a00, std::uint8_t a10, std::uint8_t a01, std::uint8_t a11) {
    WorkGrid& g = g_work_grid;
    g.attr[g.index(0, 0)] = a00;
    g.attr[g.index(1, 0)] = a10;
    g.attr[g.index(0, 1)] = a01;
    g.attr[g.index(1, 1)] = a11;
  }
  int brush1() {
    int b[2];
    float f1, f2;
    view_cell_color(0, 0, 1, 1, b, &f1, &f2);
    return b[0];
  }
};

TEST_F(CellColorTest, TriangleClassAndPaint) {
  const int top = 25;  // shade of a level facet in the default view
  const struct {
    std::uint8_t a00, a10, a01;
    int brush;
  } cases[] = {
      {4, 4, 10, top + 150},  // pens 2, 2, 5: pen 2
      {4, 10, 0, top},        // pens 2, 5, 0: no pen colour
      {0, 0, 8, top + 250},   // pens 0, 0, 4: pen 4
      {1, 1, 0, top},         // two painted corners of three: not painted
      {1, 1, 1, top + 450},   // all three painted
      {0x10, 0x10, 0, top},   // cut sides count only in cut-direction mode
  };
  for (const auto& c : cases) {
    corners(c.a00, c.a10, c.a01, 0);
    EXPECT_EQ(brush1(), c.brush) << int(c.a00) << " " << int(c.a10) << " " << int(c.a01);
  }
  g_color_mode = 1;
  corners(0x10, 0x12, 0, 0);
  EXPECT_EQ(brush1(), top + 100);  // up-cut
  g_color_mode = 0;
}

TEST_F(CellColorTest, InterferenceDrawsRedWhateverTheMarks) {
  g_render_options.cut_state = 4;
  corners(1, 1, 1, 1);
  EXPECT_EQ(brush1(), 25 + kRampInterference);
  corners(0, 0, 0, 0);
  g_work_grid.marks_state = 0;
  EXPECT_EQ(brush1(), 25 + kRampInterference);
}

TEST_F(CellColorTest, FlatCellFacesTheViewerByCosB) {
  int b[2];
  float f1, f2;
  view_cell_color(1, 1, 1, 1, b, &f1, &f2);
  EXPECT_EQ(b[0], 25);
  EXPECT_EQ(b[1], 25);
  EXPECT_FLOAT_EQ(f1, static_cast<float>(std::cos(45.0 * 0.0174532925199433)));
  EXPECT_EQ(f1, f2);
}

TEST_F(CellColorTest, ShorterLastStepKeepsTheTrueFacetNormal) {
  // A plane falling along Y: every cell of it, whatever its column and row steps, has the same normal.
  make_grid(7, 7, 1.0, [](int, int iy) { return 20.0f - 2.0f * iy; });
  set_view(315, 45);
  int equal[2], wide[2], narrow[2];
  float f[6];
  view_cell_color(0, 0, 1, 1, equal, &f[0], &f[1]);
  view_cell_color(0, 0, 3, 1, wide, &f[2], &f[3]);
  view_cell_color(0, 0, 1, 3, narrow, &f[4], &f[5]);
  EXPECT_EQ(wide[0], equal[0]);
  EXPECT_EQ(wide[1], equal[1]);
  EXPECT_EQ(narrow[0], equal[0]);
  EXPECT_EQ(narrow[1], equal[1]);
  EXPECT_NEAR(f[2], f[0], 1e-6);
  EXPECT_NEAR(f[4], f[0], 1e-6);
}

TEST_F(CellColorTest, SideViewSkipsFlatCells) {
  g_work_grid.work_state = 2;
  set_view(315, 90, false);
  RecordingCanvas canvas(kWidth, kHeight);
  view_render(canvas);
  for (const CanvasOp& op : canvas.ops) {
    if (op.kind != CanvasOp::kFillPolygons) continue;
    for (int n : op.counts) EXPECT_GT(n, 4);  // only the side faces, no cell
  }
}

TEST_F(CellColorTest, BatchesGrowPastThreeHundredPointsOnlyByOnePolygon) {
  make_grid(60, 60, 1.0, [](int ix, int iy) { return 10.0f + 0.01f * ((ix * 7 + iy * 3) % 5); });
  set_view(315, 45);
  g_view_projection.zoom *= 4;
  view_set_display_step(0);
  view_project_grid();
  RecordingCanvas canvas(kWidth, kHeight);
  view_render(canvas);
  int batches = 0;
  for (const CanvasOp& op : canvas.ops) {
    if (op.kind != CanvasOp::kFillPolygons || op.counts.size() < 2) continue;
    ++batches;
    EXPECT_LT(op.points.size() - op.counts.back(), 300u);
  }
  EXPECT_GT(batches, 0);
}

}  // namespace
