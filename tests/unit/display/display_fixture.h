#pragma once

#include <functional>

#include <QImage>
#include <gtest/gtest.h>

#include "common/colors.h"
#include "common/settings.h"
#include "display/diff_gaps.h"
#include "display/display_grid.h"
#include "display/render.h"
#include "display/shade_ramps.h"
#include "display/view_setup.h"
#include "workpiece/work_grid.h"

// A small workpiece grid and a view of it, rendered into an RGB32 back buffer.
class DisplayFixture : public testing::Test {
 protected:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 300;

  void SetUp() override {
    work_grid_reset();
    view_state_reset();
    g_render_options = RenderOptions{};
    g_display_grid = DisplayGrid{};
    g_difference_display = DifferenceDisplay{};
    g_settings.difference_always = 0;
    colors_reset();
    g_color_mode = 0;
    gdi_create_objects();
    view_set_rect(0, 0, kWidth, kHeight);
  }
  void TearDown() override {
    work_grid_reset();
    view_state_reset();
    colors_reset();
    g_render_options = RenderOptions{};
    g_difference_display = DifferenceDisplay{};
    g_settings.difference_always = 0;
  }

  // A grid of nx x ny points at the pitch with heights z(ix, iy) from base 0; state 1 when flat.
  void make_grid(int nx, int ny, double pitch, const std::function<float(int, int)>& z) {
    WorkGrid& g = g_work_grid;
    g.memory_budget = 1ull << 34;
    ASSERT_TRUE(work_grid_set_size(nx, ny, pitch));
    ASSERT_EQ(work_grid_alloc(1), 1);
    g.allocated = 1;
    float top = -1e30f;
    bool flat = true;
    for (int iy = 0; iy < ny; ++iy)
      for (int ix = 0; ix < nx; ++ix) {
        const float h = z(ix, iy);
        g.z[g.index(ix, iy)] = h;
        top = std::max(top, h);
        flat = flat && h == g.z[0];
      }
    g.work_min[2] = 0.0;
    g.base_z = 0.0;
    g.work_max[2] = top;
    g.work_state = flat ? 1 : 2;
    g.marks_state = 0;
  }

  // Sets the view angles, centres on the workpiece, fits it to the view and projects the grid.
  void set_view(float azimuth, float tilt, bool fit = true) {
    g_view_state.azimuth = azimuth;
    g_view_state.tilt = tilt;
    view_update_rotation();
    view_centre_on_new_workpiece();
    if (fit) view_fit_to_window();
    view_set_display_step(1);
    view_project_grid();
  }

  QImage render() {
    QImage image = canvas_make_image(kWidth, kHeight, qRgb(1, 2, 3));
    ImageCanvas canvas(image);
    view_render(canvas);
    return image;
  }

  // The screen pixel of a world point (X, Y from the grid origin, Z absolute).
  static QPoint at(double x, double y, double z) {
    std::int32_t sx, sy;
    view_project_int(x, y, z, sx, sy);
    return {sx, sy};
  }
};
