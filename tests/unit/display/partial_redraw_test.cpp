#include "display_fixture.h"
#include "unit/workpiece/cut_fixture.h"
#include "workpiece/cut_step.h"

namespace {

class PartialRedrawTest : public DisplayFixture {
 protected:
  void TearDown() override {
    cut_reset();
    tool_profile_reset();
    DisplayFixture::TearDown();
  }
};

void redraw_after_step(int, void* user) {
  view_redraw_dirty_rect(*static_cast<Canvas*>(user));
}

TEST_F(PartialRedrawTest, CutWithPartialRedrawsEqualsAFreshFullRender) {
  // Row-major (315) and column-major (120) traversals, every point drawn and a thinned grid.
  const struct {
    float azimuth, tilt;
    double zoom_factor;
  } cases[] = {{315, 45, 1.0}, {315, 45, 0.3}, {120, 60, 1.0}, {120, 60, 0.3}};
  for (const auto& c : cases) {
    const double zoom_factor = c.zoom_factor;
    cut_reset();
    cut_test::make_grid(101, 81, 1.0, 30.0);
    WorkGrid& g = g_work_grid;
    g.work_state = 2;
    set_view(c.azimuth, c.tilt);
    g_view_projection.zoom *= zoom_factor;
    view_set_display_step(1);
    view_project_grid();
    QImage back = render();
    ImageCanvas canvas(back);

    cut_test::set_plain_tool(kToolFlat, 8.0, 0.0, 1);
    cut_test::begin_run();
    g_cut_motion.no_display = 0;
    const double path[][3] = {{10, 10, 26}, {90, 10, 26}, {90, 70, 24}, {10, 40, 28}, {50, 40, 20}};
    for (int i = 0; i + 1 < 5; ++i)
      cut_straight_move(path[i], path[i + 1], 1.0, 1, redraw_after_step, &canvas);
    ASSERT_LT(cut_test::count_below(30.0f), g.cells);
    ASSERT_GT(cut_test::count_below(30.0f), 100);

    view_project_grid();
    const QImage fresh = render();
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) differing += back.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(differing, 0) << "azimuth " << c.azimuth << ", zoom factor " << zoom_factor << ", step "
                            << g_view_projection.draw_step;
    // In the default view the slot floor of the pen-1 tool shows its colour.
    if (c.azimuth == 315) {
      EXPECT_EQ(fresh.pixel(at(50, 10, 26)), qRgb(0, 255, 0));
    }
  }
}

TEST_F(PartialRedrawTest, EmptyRectangleRedrawsNothing) {
  make_grid(11, 11, 1.0, [](int ix, int) { return 5.0f + ix; });
  set_view(315, 45);
  g_dirty_rect.clear();
  RecordingCanvas canvas(kWidth, kHeight);
  EXPECT_TRUE(view_redraw_dirty_rect(canvas).empty());
  EXPECT_TRUE(canvas.ops.empty());
}

}  // namespace
