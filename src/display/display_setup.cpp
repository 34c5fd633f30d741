/*
 * Carries the loaded settings into the display's global state, replacing unusable values on the
 * way, and connects the workpiece layer to the view. display_apply_settings reads g_settings, so
 * the settings must be loaded before it runs. Drawing objects and rotation come last, once colour
 * modes and angles are in place.
 */
#include "display/display_setup.h"

#include <algorithm>
#include <cmath>

#include "common/settings.h"
#include "display/display_grid.h"
#include "display/shade_ramps.h"
#include "display/view_setup.h"
#include "workpiece/work_setup.h"

namespace {

// Brings an angle into one turn: 725 gives 5, and -45 leaves fmod negative and becomes 315. NaN or
// infinity falls back to 315.
float sane_azimuth(float a) {
  if (!std::isfinite(a)) return 315.0f;
  a = std::fmod(a, 360.0f);
  return a < 0.0f ? a + 360.0f : a;
}

float sane_tilt(float b) {
  return std::isfinite(b) ? std::clamp(b, 0.0f, 90.0f) : 45.0f;
}

}  // namespace

void display_apply_settings() {
  const Settings& s = g_settings;
  ViewState& v = g_view_state;
  v.start_angles[0] = sane_azimuth(s.angle_a_deg);
  v.start_angles[1] = sane_tilt(s.angle_b_deg);
  v.azimuth = v.start_angles[0];
  v.tilt = v.start_angles[1];
  // A zero, negative or non-finite rate falls back to 5.
  v.zoom_step = std::isfinite(s.expand_rate) && s.expand_rate > 0.0 ? s.expand_rate : 5.0;
  g_view_projection.perspective = s.perspective ? 1 : 0;
  view_light_set_vector(s.light_vector[0], s.light_vector[1], s.light_vector[2]);
  v.has_target = s.target_area ? 1 : 0;
  std::copy(s.target_area_box, s.target_area_box + 6, v.target);
  RenderOptions& o = g_render_options;
  o.optimize_mode = std::clamp(s.optimize_drawing, 0, 2);
  o.optimize_dots = std::isfinite(s.optimize_dots_px) ? std::max(1.0f, s.optimize_dots_px) : 3.0f;
  o.mesh = s.mesh_mode ? 1 : 0;
  o.discolor_mode = s.discoloration_mode ? 1 : 0;
  o.discolor_upper = s.discoloration_upper_mm;
  o.discolor_lower = s.discoloration_lower_mm;
  g_color_mode = s.color_mode ? 1 : 0;
  g_tool_top_color_mode = s.tool_top_color_mode ? 1 : 0;
  gdi_create_objects();
  view_update_rotation();
}

void display_install_hooks() {
  g_work_hooks.centre_view_on_model = view_centre_on_model;
  // The hook takes no argument; passing 1 derives the step from the current zoom.
  g_work_hooks.derive_display_step = [] { view_set_display_step(1); };
}
