/*
 * Checks that display_apply_settings carries the stored settings into the view, light, projection,
 * render options and brushes, bringing out-of-range values into range.
 */
#include "display/display_setup.h"

#include "common/settings.h"
#include "display_fixture.h"

namespace {

class DisplaySetupTest : public DisplayFixture {
 protected:
  void TearDown() override {
    settings_reset();
    DisplayFixture::TearDown();
  }
};

TEST_F(DisplaySetupTest, SettingsReachTheViewAndTheDrawingObjects) {
  settings_reset();
  Settings& s = g_settings;
  // An azimuth of 400 wraps to 40, while a tilt of 120 is limited to 90.
  s.angle_a_deg = 400.0f;
  s.angle_b_deg = 120.0f;
  // A zero vector has no direction, so the light falls back to +Z.
  s.light_vector[0] = s.light_vector[1] = s.light_vector[2] = 0.0;
  s.perspective = 0;
  s.optimize_dots_px = 0.2f;
  s.color_mode = 1;
  g_display_colors.current.up_cut = color_rgb(1, 2, 3);
  display_apply_settings();
  EXPECT_FLOAT_EQ(g_view_state.azimuth, 40.0f);
  EXPECT_FLOAT_EQ(g_view_state.tilt, 90.0f);
  EXPECT_EQ(g_light.vector[0], 0.0);
  EXPECT_EQ(g_light.vector[2], 1.0);
  EXPECT_EQ(g_view_projection.perspective, 0);
  EXPECT_EQ(g_render_options.optimize_dots, 1.0f);
  EXPECT_EQ(g_shade_brushes.brush[kRampPen1 + 25], qRgb(1, 2, 3));
  EXPECT_DOUBLE_EQ(g_view_projection.angle_a, 40.0);
}

}  // namespace
