#include <cmath>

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

// Pixels where two pictures of the view differ.
int differing_pixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// A 100 x 80 mm block with its top at 30 at the pitch; varied (state 2) unless it stays an uncut block.
void make_block(double pitch, bool uncut) {
  const int nx = static_cast<int>(std::lround(100 / pitch)) + 1,
            ny = static_cast<int>(std::lround(80 / pitch)) + 1;
  cut_test::make_grid(nx, ny, pitch, 30.0);
  g_work_grid.work_state = uncut ? 1 : 2;
}

DirtyRect g_merged;

void merge_after_step(int, void*) {
  if (g_dirty_rect.empty()) return;
  g_merged.add(g_dirty_rect.min_x, g_dirty_rect.min_y);
  g_merged.add(g_dirty_rect.max_x, g_dirty_rect.max_y);
}

// Cuts a path through two side walls with the pen-1 flat tool of diameter 8 at the grid's pitch, redrawing
// the changed cells into the picture after every step, or once at the end for all steps (merged).
void cut_path_with_partial_redraws(QImage& picture, bool merged = false) {
  ImageCanvas canvas(picture);
  cut_test::set_plain_tool(kToolFlat, 8.0, 0.0, 1);
  cut_test::begin_run();
  g_cut_motion.no_display = 0;
  g_merged.clear();
  const double path[][3] = {{-5, 10, 26}, {105, 10, 26}, {90, 70, 24}, {10, 40, 28}, {50, 40, 20}};
  for (int i = 0; i + 1 < 5; ++i) {
    cut_straight_move(path[i], path[i + 1], g_work_grid.pitch, RunMode::real,
                      merged ? merge_after_step : redraw_after_step, &canvas);
  }
  if (!merged) return;
  g_dirty_rect = g_merged;
  view_redraw_dirty_rect(canvas);
}

TEST_F(PartialRedrawTest, CutWithPartialRedrawsEqualsAFreshFullRender) {
  // Row-major (315) and column-major (120) traversals, every point drawn and a thinned grid; a cut surface
  // and an uncut block at fine pitches; every step drawn, or all steps merged into one redraw.
  const struct {
    float azimuth, tilt;
    double zoom_factor, pitch;
    bool uncut, merged;
  } cases[] = {
      {315, 45, 1.0, 1.0, false, false}, {315, 45, 0.3, 1.0, false, false}, {120, 60, 1.0, 1.0, false, false},
      {120, 60, 0.3, 1.0, false, false}, {315, 45, 1.0, 0.5, true, false},  {315, 45, 1.0, 0.25, true, false},
      {120, 60, 0.3, 0.1, true, false},  {315, 45, 1.0, 0.25, false, true}, {315, 45, 1.0, 0.25, true, true}};
  for (const auto& c : cases) {
    cut_reset();
    make_block(c.pitch, c.uncut);
    set_view(c.azimuth, c.tilt);
    g_view_projection.zoom *= c.zoom_factor;
    view_set_display_step(1);
    view_project_grid();
    QImage back = render();
    cut_path_with_partial_redraws(back, c.merged);
    const WorkGrid& g = g_work_grid;
    ASSERT_LT(cut_test::count_below(30.0f), g.cells);
    ASSERT_GT(cut_test::count_below(30.0f), 100);

    view_project_grid();
    const QImage fresh = render();
    EXPECT_EQ(differing_pixels(back, fresh), 0)
        << "azimuth " << c.azimuth << ", zoom factor " << c.zoom_factor << ", pitch " << c.pitch << ", step "
        << g_view_projection.draw_step << (c.merged ? ", merged" : "");
    // In the default view the slot floor of the pen-1 tool shows its colour.
    if (c.azimuth == 315) {
      EXPECT_EQ(fresh.pixel(at(50, 10, 26)), qRgb(0, 255, 0));
    }
  }
}

TEST_F(PartialRedrawTest, TheConstantDifferenceDisplayKeepsItsGapsThroughPartialRedraws) {
  // A basic model 3 below the block top: stock left over the uncut surface, over-cut in the deep cuts;
  // both sides, then each alone.
  g_settings.difference_always = 1;
  const struct {
    float azimuth, tilt;
    int state;
    bool uncut;
  } cases[] = {{315, 45, 1, false}, {120, 60, 2, false}, {315, 45, 3, false}, {315, 45, 1, true}};
  for (const auto& c : cases) {
    cut_reset();
    make_block(1.0, c.uncut);
    ASSERT_EQ(work_basic_alloc(), 1);
    WorkGrid& g = g_work_grid;
    std::fill(g.basic_z, g.basic_z + g.cells, 27.0f);
    g_difference_display.state = c.state;
    set_view(c.azimuth, c.tilt);
    QImage back = render();
    cut_path_with_partial_redraws(back);
    view_project_grid();
    const QImage fresh = render();
    EXPECT_EQ(differing_pixels(back, fresh), 0) << "azimuth " << c.azimuth << ", state " << c.state;
    // The slot cut to 26 is over-cut: shown in the minus pen unless only the stock left is shown.
    const QPoint slot = at(50, 10, 27);
    EXPECT_EQ(fresh.pixel(slot) == g_display_pens.minus.color, c.state != 2) << "state " << c.state;
  }
}

TEST_F(PartialRedrawTest, ANewBlockInTheArraysOfAVariedWorkpieceIsCutWithoutItsOldOutline) {
  // A stepped workpiece in view, then a smaller block defined in the same arrays and shown as a new
  // workpiece is: the cut drawn step by step must not bring back the old surface's points.
  make_grid(201, 161, 0.5,
            [](int ix, int iy) { return 10.0f + static_cast<float>((ix / 20 + iy / 20) % 4); });
  set_view(315, 45);
  render();
  WorkGrid& g = g_work_grid;
  ASSERT_TRUE(work_grid_set_size(161, 121, 0.5));
  ASSERT_EQ(work_grid_alloc(1), 1);
  g.work_max[2] = 30.0;
  g.work_state = 0;
  work_after_load();
  work_clear_attributes();
  ASSERT_EQ(g.work_state, 1);
  set_view(315, 45);
  QImage back = render();
  cut_path_with_partial_redraws(back);
  view_project_grid();
  EXPECT_EQ(differing_pixels(back, render()), 0);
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
