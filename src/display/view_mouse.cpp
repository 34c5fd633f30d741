/*
 * Turns mouse movement, wheel deltas and timer ticks into changes of the shared view, projection
 * and light state. A drag measures from the point stored in g_view_mouse, splits into a horizontal
 * or vertical action, and moves that point on once a step has acted. Rotation and light drags also
 * leave a spin step, an axis and a time behind; the release test reads these to decide on a spin,
 * and the spin ticks then repeat the same step. Nothing is drawn here: the drag, wheel and tick
 * functions set the reproject and full redraw flags for the drawing code.
 */
#include "display/view_mouse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/display_grid.h"
#include "display/view_setup.h"
#include "workpiece/grid_projection.h"
#include "workpiece/work_grid.h"

ViewMouseState g_view_mouse;

namespace {

constexpr double kDegree = 0.0174532925199433;

// The pixels that scale the steps: the screen centre in client pixels, at least 1.
int scale_x() {
  // The maximum keeps the divisors in turn_steps and in the zoom exponent above zero while the
  // view rectangle is empty.
  return std::max(1, static_cast<int>(g_view_projection.screen_x));
}
int scale_y() {
  return std::max(1, static_cast<int>(g_view_projection.screen_y));
}

// trunc(|d| * per / scale + 0.5) with the sign of d.
int turn_steps(int d, int per, int scale) {
  // With per 72 and scale 400, a movement of 10 pixels gives 1.8 + 0.5, truncated to 2 steps or 5
  // degrees. A movement over the whole scale gives 72 steps, half a turn.
  const int n = static_cast<int>(std::abs(d) * static_cast<double>(per) / scale + 0.5);
  return d < 0 ? -n : n;
}

// Corrects by one turn at most, so the input must lie within one turn of the range: 357.5 + 5
// becomes 2.5.
double wrap_once(double a) {
  if (a >= 360.0) return a - 360.0;
  if (a < 0.0) return a + 360.0;
  return a;
}

// Called after a step that changed something. Moving the stored point earlier would lose the
// pixels of a movement too small for a step.
void acted(int x, int y) {
  g_view_state.reproject = 1;
  g_view_state.redraw_full = 1;
  g_view_mouse.pos_x = x;
  g_view_mouse.pos_y = y;
}

// Takes a factor of at least 1 and divides by it to zoom out, so equal steps in and out cancel
// until view_sane_zoom limits the result.
void zoom_by(double factor, bool in) {
  double& z = g_view_projection.zoom;
  z = view_sane_zoom(in ? z * factor : z / factor);
  g_view_state.motion |= in ? kViewZoomedIn : kViewZoomedOut;
  view_set_display_step(1);
}

}  // namespace

void view_mouse_reset() {
  g_view_mouse = ViewMouseState{};
}

void view_mouse_set_pos(int x, int y) {
  g_view_mouse.pos_x = x;
  g_view_mouse.pos_y = y;
}

bool view_mouse_drag(int mode, int x, int y, std::int64_t now_ms) {
  if (g_work_grid.work_state == 0) return false;
  ViewMouseState& m = g_view_mouse;
  const int dx = x - m.pos_x, dy = y - m.pos_y;
  if (std::abs(dx) + std::abs(dy) < 3) return false;
  const bool horizontal = std::abs(dx) > std::abs(dy);
  ViewState& v = g_view_state;
  if (mode == kDragRotate) {
    m.last_move_ms = now_ms;
    if (horizontal) {
      const int n = turn_steps(dx, 72, scale_x());
      // The stored mouse point stays, so the next movement is measured from the same place and can
      // reach a whole step.
      if (n == 0) return false;
      v.azimuth = static_cast<float>(wrap_once(v.azimuth + kViewTurnStep * n));
      m.spin_step = n;
      m.spin_axis = 1;
    } else {
      // Screen y grows downward, so the sign is turned: dragging up raises the tilt. 36 steps over
      // the scale make 90 degrees, the whole tilt range.
      const int n = -turn_steps(dy, 36, scale_y());
      if (n == 0) return false;
      const float tilt = static_cast<float>(std::clamp(v.tilt + kViewTurnStep * n, 0.0, 90.0));
      m.spin_step = n;
      m.spin_axis = 2;
      // At a stop the view needs no redraw, but the mouse point still moves on. Otherwise the way
      // dragged beyond the stop would have to be dragged back before the tilt reacted.
      if (tilt == v.tilt) {
        m.pos_x = x;
        m.pos_y = y;
        return false;
      }
      v.tilt = tilt;
    }
    v.motion |= kViewPanned;
    view_update_rotation();
  } else if (mode == kDragZoom) {
    const int d = horizontal ? dx : dy;
    const int s = horizontal ? scale_x() : scale_y();
    // A drag over the whole scale zooms by 1.1 to the power 20, about 6.7; right or down zooms in.
    zoom_by(std::pow(1.1, 20.0 * std::abs(d) / s), d > 0);
    m.last_move_ms = 0;
  } else {
    m.last_move_ms = 0;
    v.motion |= kViewPanned;
    const double zoom = g_view_projection.zoom > 0.0 ? g_view_projection.zoom : 1.0;
    // The centre moves against the mouse so that the picture follows it. Dividing by the zoom
    // turns pixels into lengths: at zoom 2, 10 pixels to the right at azimuth 0 move the centre by
    // -5 in X.
    const double g = -dx / zoom, o = dy / zoom;
    const double cos_a = g_view_projection.trig[0], sin_a = g_view_projection.trig[1];
    const double cos_b = g_view_projection.trig[2], sin_b = -g_view_projection.trig[3];
    double* c = g_view_projection.center;
    c[0] += sin_a * o * cos_b + cos_a * g;
    c[1] += cos_a * o * cos_b - sin_a * g;
    c[2] += o * sin_b;
  }
  acted(x, y);
  return true;
}

bool view_light_drag(int x, int y, std::int64_t now_ms) {
  if (g_work_grid.work_state == 0) return false;
  ViewMouseState& m = g_view_mouse;
  const int dx = x - m.pos_x, dy = y - m.pos_y;
  if (std::abs(dx) + std::abs(dy) < 3) return false;
  m.last_move_ms = now_ms;
  LightState& l = g_light;
  if (std::abs(dx) > std::abs(dy)) {
    const int n = turn_steps(dx, 72, scale_x());
    if (n == 0) return false;
    l.azimuth = wrap_once(l.azimuth + kViewTurnStep * n);
    m.spin_step = n;
    m.spin_axis = 1;
    l.drag_axis = 1;
  } else {
    // The sum comes to 360 minus the view azimuth, which is the direction of the screen's
    // horizontal axis in the grid's XY plane. A vertical drag turns the light about that axis.
    double r = 270.0 - g_view_projection.angle_a;
    if (r < 0.0) r += 360.0;
    r += 90.0;
    if (r >= 360.0) r -= 360.0;
    double d = l.azimuth - r;
    if (d >= 180.0) d -= 360.0;
    const double t = std::hypot(l.vector[0], l.vector[1]);
    l.ref_azimuth = r;
    // Splits the light's XY part along and across the axis. The part along it stays fixed during
    // the turn; the part across it and Z form a vector of length plane_length, whose angle from Z
    // is the elevation.
    l.horizontal = t * std::cos(d * kDegree);
    l.perpendicular = t * std::sin(d * kDegree);
    const double s = std::sqrt(l.vector[2] * l.vector[2] + l.perpendicular * l.perpendicular);
    l.plane_length = s;
    // A light lying along the axis cannot be turned about it, and the division below would be by
    // zero.
    if (!(s > 0.0)) return false;
    l.elevation = std::asin(std::clamp(l.perpendicular / s, -1.0, 1.0)) / kDegree;
    const int n = -turn_steps(dy, 36, scale_y());
    if (n == 0) return false;
    const double e = std::clamp(l.elevation + kViewTurnStep * n, -90.0, 90.0);
    m.spin_step = n;
    m.spin_axis = 2;
    l.drag_axis = 2;
    if (e == l.elevation) {
      m.pos_x = x;
      m.pos_y = y;
      return false;
    }
    l.elevation = e;
  }
  // Rebuilds the vector from the fields just set, so it must come after them and be given the same
  // axis.
  view_set_light_vector(m.spin_axis);
  acted(x, y);
  return true;
}

void view_wheel_zoom(int steps) {
  if (steps > 0) {
    zoom_by(std::pow(1.1, steps), true);
  } else {
    zoom_by(std::pow(1.1, -steps), false);
  }
  g_view_state.reproject = 1;
  g_view_state.redraw_full = 1;
}

int view_wheel_steps(int delta, bool fine, bool reverse) {
  int n = 0;
  if (fine) {
    int& rest = g_view_mouse.wheel_rest;
    // A turn the other way drops what the old direction had gathered.
    if ((rest > 0 && delta < 0) || (rest < 0 && delta > 0)) rest = 0;
    // Whole notches become steps and the remainder stays for the next call: a rest of 90 and a
    // delta of 40 make 130, one step and a rest of 10.
    const long long sum = static_cast<long long>(rest) + delta;
    n = static_cast<int>(sum / 120);
    rest = static_cast<int>(sum - n * 120LL);
  } else if (delta > 0 && delta <= 120) {
    n = 1;
  } else if (delta < 0 && delta >= -120) {
    n = -1;
  } else {
    n = delta / 120;
  }
  return reverse ? -n : n;
}

bool view_spin_on_release(std::int64_t release_ms) {
  const ViewMouseState& m = g_view_mouse;
  // A zoom or pan leaves the time at 0 and so prevents a spin. The last comparison refuses a
  // release stamped before the step.
  return m.spin_step != 0 && m.last_move_ms != 0 && release_ms - m.last_move_ms < kSpinReleaseMs &&
         release_ms >= m.last_move_ms;
}

void view_spin_tick() {
  ViewMouseState& m = g_view_mouse;
  ViewState& v = g_view_state;
  if (m.spin_axis == 1) {
    v.azimuth = static_cast<float>(wrap_once(g_view_projection.angle_a + kViewTurnStep * m.spin_step));
  } else {
    const double t = v.tilt + kViewTurnStep * m.spin_step;
    v.tilt = static_cast<float>(std::clamp(t, 0.0, 90.0));
    // The tilt is held at the limit for this tick and the step changes sign, so the next tick
    // turns back.
    if (t <= 0.0 || t >= 90.0) m.spin_step = -m.spin_step;
  }
  v.reproject = 1;
  v.redraw_full = 1;
  v.motion &= ~kViewZoomedIn;
  view_update_rotation();
}

void view_light_spin_tick() {
  ViewMouseState& m = g_view_mouse;
  LightState& l = g_light;
  if (m.spin_axis == 1) {
    l.azimuth = wrap_once(l.azimuth + kViewTurnStep * m.spin_step);
  } else {
    // Relies on the axis, the fixed part and the plane length that the last vertical light drag
    // stored; a tick changes just the elevation.
    const double e = l.elevation + kViewTurnStep * m.spin_step;
    l.elevation = std::clamp(e, -90.0, 90.0);
    if (e <= -90.0 || e >= 90.0) m.spin_step = -m.spin_step;
  }
  g_view_state.reproject = 1;
  g_view_state.redraw_full = 1;
  view_set_light_vector(m.spin_axis);
}

bool view_zoom_box_apply(int x0, int y0, int x1, int y1) {
  const int w = std::abs(x1 - x0), h = std::abs(y1 - y0);
  if (w < 5 || h < 5) return false;
  const ViewState& v = g_view_state;
  const int view_w = v.rect_right - v.rect_left, view_h = v.rect_bottom - v.rect_top;
  if (view_w <= 0 || view_h <= 0) return false;
  // Integer quotients choose the axis, then the exact ratio is used. An 800 by 600 view and a box
  // of 100 by 50 give 8 and 12, so the zoom grows 8 times and the whole box width still fits.
  const double ratio =
      view_w / w < view_h / h ? static_cast<double>(view_w) / w : static_cast<double>(view_h) / h;
  g_view_projection.zoom = view_sane_zoom(g_view_projection.zoom * ratio);
  g_view_state.motion |= kViewZoomedIn;
  view_set_display_step(1);
  view_mouse_set_pos((x0 + x1) / 2, (y0 + y1) / 2);
  return true;
}
