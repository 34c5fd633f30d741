#pragma once

#include <cstdint>

// The one world-to-screen projection of the workpiece, the tool, the paths and the overlays. The display
// layer fills g_view_projection (angles, their cosines and sines, centre, screen centre, zoom, perspective,
// eye distance and the display step); everything that projects reads it.
struct ViewProjection {
  double angle_a = 315.0;  // azimuth about Z in degrees
  double angle_b = 45.0;   // tilt in degrees: 0 plan view, 90 side view
  // cos A, sin A, cos B and -sin B.
  double trig[4] = {0.70710678118654757, -0.70710678118654746, 0.70710678118654757, -0.70710678118654746};
  // Rotation centre: X and Y relative to the grid origin, Z absolute; it maps to the screen centre.
  double center[3] = {0.0, 0.0, 0.0};
  // Screen centre in client pixels, + 0.5 already included.
  double screen_x = 0.5;
  double screen_y = 0.5;
  double zoom = 1.0;    // pixels per millimetre
  int perspective = 1;  // 1 when perspective is on
  double eye = 300.0;   // perspective eye distance in mm
  int draw_step = 1;    // display step: every draw_step-th column and row is drawn (at least 1)
};

extern ViewProjection g_view_projection;

// Sets the angles and their cosines and sines (degrees).
void view_projection_set_angles(ViewProjection& view, double a_deg, double b_deg);

// Projects a point whose X and Y are measured from the grid origin and whose Z is absolute; the screen
// coordinates are truncated toward zero and keep their low 16 bits. Returns sy.
int view_project(const ViewProjection& view, double x, double y, double z, std::int16_t& sx,
                 std::int16_t& sy);
inline int view_project(double x, double y, double z, std::int16_t& sx, std::int16_t& sy) {
  return view_project(g_view_projection, x, y, z, sx, sy);
}

// The same with 32-bit results.
void view_project_int(const ViewProjection& view, double x, double y, double z, std::int32_t& sx,
                      std::int32_t& sy);
inline void view_project_int(double x, double y, double z, std::int32_t& sx, std::int32_t& sy) {
  view_project_int(g_view_projection, x, y, z, sx, sy);
}

// The same for what is drawn over the view: a far point is held 2^30 pixels out, so that the marks and
// areas around it stay within int.
inline void view_project_overlay(double x, double y, double z, std::int32_t& sx, std::int32_t& sy) {
  constexpr std::int32_t kFar = 1 << 30;
  view_project_int(g_view_projection, x, y, z, sx, sy);
  sx = sx < -kFar ? -kFar : sx > kFar ? kFar : sx;
  sy = sy < -kFar ? -kFar : sy > kFar ? kFar : sy;
}
