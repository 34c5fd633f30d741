#include "workpiece/grid_projection.h"

#include <cmath>

ViewProjection g_view_projection;

namespace {

constexpr double kDegree = 0.0174532925199433;

// Screen position before truncation.
inline void project_exact(const ViewProjection& v, double x, double y, double z, double& px, double& py) {
  const double dx = x - v.center[0];
  const double dy = y - v.center[1];
  const double dz = z - v.center[2];
  const double cos_a = v.trig[0], sin_a = v.trig[1];
  const double u = dx * cos_a - dy * sin_a;
  const double depth = dy * cos_a + dx * sin_a;
  const double k = v.zoom;
  if (v.angle_b == 0.0) {
    px = v.screen_x + u * k;
    py = v.screen_y - depth * k;
    return;
  }
  if (v.angle_b == 90.0) {
    px = v.screen_x + u * k;
    py = v.screen_y - dz * k;
    return;
  }
  const double cos_b = v.trig[2];
  const double sin_b = -v.trig[3];
  const double h = depth * cos_b + dz * sin_b;
  double g = k;
  const double a = v.angle_a;
  if (v.perspective && a != 0.0 && a != 90.0 && a != 180.0 && a != 270.0 && v.eye > 0.0) {
    // A point at or behind the eye has no image; it is put very far out in its own direction instead of
    // being mirrored through the centre (or divided by zero).
    const double min_den = v.eye * 1e-9;
    double den = v.eye - (dz * cos_b - depth * sin_b);
    if (!(den > min_den)) den = min_den;
    g = k * v.eye / den;
  }
  px = v.screen_x + u * g;
  py = v.screen_y - h * g;
}

// Truncation toward zero; values beyond 32 bits saturate so that a wild point cannot be undefined.
inline std::int32_t to_int(double v) {
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}

}  // namespace

void view_projection_set_angles(ViewProjection& view, double a_deg, double b_deg) {
  view.angle_a = a_deg;
  view.angle_b = b_deg;
  view.trig[0] = std::cos(a_deg * kDegree);
  view.trig[1] = std::sin(a_deg * kDegree);
  view.trig[2] = std::cos(b_deg * kDegree);
  view.trig[3] = std::sin(-b_deg * kDegree);
}

int view_project(const ViewProjection& view, double x, double y, double z, std::int16_t& sx,
                 std::int16_t& sy) {
  double px, py;
  project_exact(view, x, y, z, px, py);
  sx = static_cast<std::int16_t>(static_cast<std::uint32_t>(to_int(px)) & 0xFFFF);
  sy = static_cast<std::int16_t>(static_cast<std::uint32_t>(to_int(py)) & 0xFFFF);
  return sy;
}

void view_project_int(const ViewProjection& view, double x, double y, double z, std::int32_t& sx,
                      std::int32_t& sy) {
  double px, py;
  project_exact(view, x, y, z, px, py);
  sx = to_int(px);
  sy = to_int(py);
}
