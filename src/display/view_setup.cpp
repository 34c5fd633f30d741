/*
 * Keeps the view angles, zoom, centre and light direction consistent with the projection that
 * drawing and picking use. Angle changes are written to g_view_state and take effect through
 * view_update_rotation, which refreshes the projection and the view vector. The light is held both
 * as a unit vector and as angles, and the functions that change one rebuild the other. The fit
 * projects the model with the current angles, so the rotation must be updated before it.
 */
#include "display/view_setup.h"

#include <algorithm>
#include <cmath>

#include "common/controller_def.h"
#include "display/display_grid.h"
#include "workpiece/work_grid.h"

ViewState g_view_state;
LightState g_light;

namespace {

constexpr double kDegree = 0.0174532925199433;

// Light azimuth and polar angle from the (unit) light vector.
void derive_light_angles() {
  const double* l = g_light.vector;
  const double t = std::sqrt(l[0] * l[0] + l[1] * l[1]);
  // A light straight along Z has no azimuth, and dividing by t would fail.
  if (t == 0.0) {
    g_light.azimuth = 0.0;
    g_light.polar = 0.0;
    return;
  }
  // acos covers 0 to 180 degrees; a negative Y takes the other half. The vector (0, -0.6, 0.8)
  // gives azimuth 270 and a polar angle of about 36.9.
  double az = std::acos(std::clamp(l[0] / t, -1.0, 1.0)) / kDegree;
  if (l[1] < 0.0) az = 360.0 - az;
  g_light.azimuth = az;
  // Measured from the Z axis and between 0 and 90, so it describes vectors whose Z is not
  // negative.
  g_light.polar = std::asin(std::min(t, 1.0)) / kDegree;
}

}  // namespace

void view_state_reset() {
  g_view_state = ViewState{};
  g_light = LightState{};
  g_view_projection = ViewProjection{};
}

double view_sane_zoom(double zoom) {
  // The zoom is used as a divisor when pixels become lengths, so zero, negative and non-finite
  // values are replaced by 1.
  if (!std::isfinite(zoom) || zoom <= 0.0) return 1.0;
  return std::clamp(zoom, 1e-6, 1e6);
}

void view_set_rect(int left, int top, int right, int bottom) {
  ViewState& v = g_view_state;
  v.rect_left = left;
  v.rect_top = top;
  v.rect_right = std::max(right, left);
  v.rect_bottom = std::max(bottom, top);
  // The integer division comes first, so the centre lies on a half pixel: widths of 800 and 801
  // from 0 both give 400.5.
  g_view_projection.screen_x = (v.rect_left + v.rect_right) / 2 + 0.5;
  g_view_projection.screen_y = (v.rect_top + v.rect_bottom) / 2 + 0.5;
}

// Sectors 0, 3, 6 and 9 are the exact axis directions, the others the 45-degree pieces between
// them. Expects an azimuth from 0 to below 360. Multiples of 2.5 are exact in float, so turning in
// such steps meets 90 or 180 exactly.
int view_sector_of(double a) {
  if (a == 0.0) return 0;
  if (a < 45.0) return a < 0.0 ? 0 : 1;
  if (a < 90.0) return 2;
  if (a == 90.0) return 3;
  if (a < 135.0) return 4;
  if (a < 180.0) return 5;
  if (a == 180.0) return 6;
  if (a < 225.0) return 7;
  if (a < 270.0) return 8;
  if (a == 270.0) return 9;
  if (a < 315.0) return 10;
  return 11;
}

void view_update_rotation() {
  ViewState& v = g_view_state;
  const double a = v.azimuth, b = v.tilt;
  view_projection_set_angles(g_view_projection, a, b);
  const double sin_a = g_view_projection.trig[1], cos_a = g_view_projection.trig[0];
  // The projection stores the sine of the tilt negated; it is turned back here. The resulting view
  // vector has length 1 and is (0, 0, 1) at tilt 0.
  const double sin_b = -g_view_projection.trig[3], cos_b = g_view_projection.trig[2];
  v.view_vector[0] = -sin_b * sin_a;
  v.view_vector[1] = -sin_b * cos_a;
  v.view_vector[2] = cos_b;
  if (g_work_grid.work_state > 0) {
    view_set_draw_order();
    v.sector = view_sector_of(a);
  }
}

void view_light_set_vector(double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  // A vector without a usable length falls back to light along Z, so later code can count on a
  // unit vector.
  if (!(len > 0.0) || !std::isfinite(len)) {
    x = 0.0;
    y = 0.0;
    z = 1.0;
  } else {
    x /= len;
    y /= len;
    z /= len;
  }
  g_light.vector[0] = x;
  g_light.vector[1] = y;
  g_light.vector[2] = z;
  derive_light_angles();
}

void view_set_light_vector(int mode) {
  LightState& l = g_light;
  if (mode == 1) {
    // The polar angle stays as it is, so this turns the light about the Z axis without changing
    // its height.
    const double a = l.azimuth * kDegree, p = l.polar * kDegree;
    l.vector[0] = std::sin(p) * std::cos(a);
    l.vector[1] = std::sin(p) * std::sin(a);
    l.vector[2] = std::cos(p);
    return;
  }
  const double s = l.plane_length;
  if (!(s != 0.0) || !std::isfinite(s)) return;  // the light lies along the drag axis: nothing to turn
  const double r = l.ref_azimuth * kDegree, e = l.elevation * kDegree;
  // Turns the plane part to the new elevation, then rotates the axis frame back into X and Y. With
  // ref_azimuth 0, horizontal 0.6, plane_length 0.8 and elevation 30 the vector becomes (0.6, 0.4,
  // 0.693).
  const double lz = s * std::cos(e);
  const double q = s * std::sin(e);
  const double lx = l.horizontal * std::cos(r) - q * std::sin(r);
  const double ly = l.horizontal * std::sin(r) + q * std::cos(r);
  const double len = std::sqrt(lx * lx + ly * ly + lz * lz);
  if (!(len > 0.0) || !std::isfinite(len)) return;
  l.vector[0] = lx / len;
  l.vector[1] = ly / len;
  l.vector[2] = lz / len;
  // A later turn about Z starts from azimuth and polar, so both must follow the new vector.
  derive_light_angles();
}

void view_centre_on_cell(int ix, int iy) {
  const WorkGrid& g = g_work_grid;
  double* c = g_view_projection.center;
  c[0] = ix * g.pitch;
  c[1] = iy * g.pitch;
  // X and Y take the indices as given, but the height is read at the nearest existing grid point.
  // Without heights the old Z stays.
  if (g.z && g.nx > 0 && g.ny > 0) {
    const int cx = std::clamp(ix, 0, g.nx - 1), cy = std::clamp(iy, 0, g.ny - 1);
    c[2] = g.z[g.index(cx, cy)];
  }
}

void view_centre_on_model() {
  const WorkGrid& g = g_work_grid;
  const ViewState& v = g_view_state;
  double* c = g_view_projection.center;
  if (v.has_target) {
    // X and Y count from the grid corner, so the minimum is subtracted; Z is absolute and is not
    // shifted. A target from 10 to 50 with a minimum of -20 has its centre at 50.
    c[0] = (v.target[0] + v.target[3]) / 2.0 - g.work_min[0];
    c[1] = (v.target[1] + v.target[4]) / 2.0 - g.work_min[1];
    c[2] = (v.target[2] + v.target[5]) / 2.0;
  } else {
    c[0] = g.nx * g.pitch / 2.0;
    c[1] = g.ny * g.pitch / 2.0;
    c[2] = (g.base_z + g.work_max[2]) / 2.0;
  }
}

void view_centre_on_pick_point(const double world[3]) {
  for (int k = 0; k < 3; ++k) g_view_projection.center[k] = world[k];
}

void view_centre_on_new_workpiece() {
  view_centre_on_model();
  const double* c = g_view_projection.center;
  const WorkGrid& g = g_work_grid;
  // The distance grows with the workpiece but is at least 300. A centre at (100, 50) and a height
  // of 40 give 2000.
  g_view_projection.eye = std::max({20.0 * c[0], 20.0 * c[1], 300.0, 10.0 * (g.work_max[2] - g.base_z)});
}

void view_fit_to_window() {
  const ViewState& v = g_view_state;
  const WorkGrid& g = g_work_grid;
  const int width = v.rect_right - v.rect_left, height = v.rect_bottom - v.rect_top;
  if (width <= 0 || height <= 0) return;
  double lo[3], hi[3];
  if (v.has_target) {
    lo[0] = v.target[0] - g.work_min[0];
    hi[0] = v.target[3] - g.work_min[0];
    lo[1] = v.target[1] - g.work_min[1];
    hi[1] = v.target[4] - g.work_min[1];
    lo[2] = v.target[2];
    hi[2] = v.target[5];
  } else {
    lo[0] = 0.0;
    hi[0] = g.work_max[0] - g.work_min[0];
    lo[1] = 0.0;
    hi[1] = g.work_max[1] - g.work_min[1];
    lo[2] = g.work_min[2];
    hi[2] = g.work_max[2];
  }
  // Works on a copy at zoom 1, so the spans below are pixels per unit of zoom and the real
  // projection is untouched while measuring.
  ViewProjection unit = g_view_projection;
  unit.zoom = 1.0;
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (int k = 0; k < 8; ++k) {
    std::int32_t sx, sy;
    // The three bits of k choose low or high for X, Y and Z, which visits all eight corners of the
    // box.
    view_project_int(unit, (k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2], sx, sy);
    if (k == 0 || sx < min_x) min_x = sx;
    if (k == 0 || sx > max_x) max_x = sx;
    if (k == 0 || sy < min_y) min_y = sy;
    if (k == 0 || sy > max_y) max_y = sy;
  }
  double span_x = static_cast<double>(max_x) - min_x, span_y = static_cast<double>(max_y) - min_y;
  if (!(span_x > 0.0)) span_x = 1.0;
  if (!(span_y > 0.0)) span_y = 1.0;
  // The smaller ratio makes both directions fit with a tenth left free: spans of 400 by 200 in an
  // 800 by 600 view give 1.8 and 2.7, so 1.8 is used.
  g_view_projection.zoom = view_sane_zoom(std::min(0.9 * height / span_y, 0.9 * width / span_x));
  view_set_display_step(1);
}

void view_orbit_about_point(bool ctrl_held, const int* cell) {
  if (g_work_grid.work_state <= 0) {
    view_update_rotation();
    return;
  }
  g_view_state.reproject = 1;
  // Must precede the fit below, which measures the model at the angles set here.
  view_update_rotation();
  if (ctrl_held) {
    view_centre_on_model();
    view_fit_to_window();
  } else if (cell) {
    view_centre_on_cell(cell[0], cell[1]);
  }
}

std::int64_t view_to_controller_units(double length_mm) {
  const double v = length_mm * g_controller.nc_unit;
  if (!std::isfinite(v)) return 0;
  // Halves round away from zero: at 100 units per mm, 0.125 gives 13 and -0.125 gives -13.
  const double r = v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  // The limit lies a little below the largest 64-bit value, so the cast at the end stays in range.
  if (r >= 9.2e18) return INT64_MAX;
  if (r <= -9.2e18) return INT64_MIN;
  return static_cast<std::int64_t>(r);
}
