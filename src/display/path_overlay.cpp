/*
 * Draws line graphics over the workpiece view: the path of the current move, the axes at the
 * machine zero and the work origin, a cross at the control point and the small axis icon. Points
 * go from work to grid coordinates and then through project, which also collects the rectangle
 * they cover. Each public drawing function that uses project clears that rectangle first.
 * view_draw_move_path returns it, while the axes and the icon keep their area in
 * g_path_overlay.drawn.
 */
#include "display/path_overlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/settings.h"
#include "common/tool_profile.h"
#include "display/display_grid.h"
#include "display/panel_layout.h"
#include "display/render_cells.h"
#include "display/shade_ramps.h"
#include "nc/nc_state.h"
#include "nc/nurbs_block.h"
#include "workpiece/grid_projection.h"
#include "workpiece/work_grid.h"

PathOverlay g_path_overlay;

namespace {

constexpr int kMaxChords = 100000;

// The area of the points projected since the last reset (the drawn path).
CanvasRect g_drawn{0, 0, 0, 0};
// While this is false g_drawn is out of date; the next projected point replaces it instead of
// growing it.
bool g_drawn_any = false;

CanvasPoint project(const double p[3]) {
  std::int32_t x = 0, y = 0;
  view_project_overlay(p[0], p[1], p[2], x, y);
  if (!g_drawn_any) {
    // Two pixels are added on each side, with right and bottom exclusive: the point (100, 50)
    // gives 98, 48, 103, 53. The point marks and the control-point cross fit in this margin, so
    // they need no bookkeeping of their own.
    g_drawn = {x - 2, y - 2, x + 3, y + 3};
    g_drawn_any = true;
  } else {
    g_drawn = {std::min(g_drawn.left, x - 2), std::min(g_drawn.top, y - 2), std::max(g_drawn.right, x + 3),
               std::max(g_drawn.bottom, y + 3)};
  }
  return {x, y};
}

// A motion point (work coordinates) in grid coordinates: work origin added, grid origin subtracted in X and
// Y, and for the tool-tip path the tool's shift taken off Z.
void to_grid(const double in[3], double out[3]) {
  const double* wo = g_nc_state.work_origin;
  const double* go = g_work_grid.work_min;
  out[0] = in[0] + wo[0] - go[0];
  out[1] = in[1] + wo[1] - go[1];
  out[2] = in[2] + wo[2] - (g_path_overlay.point_path ? 0.0 : g_current_tool.shift);
}

void mark_point(Canvas& w, CanvasPoint p) {
  if (!g_path_overlay.show_points) return;
  w.rectangle({p.x - 1, p.y - 1, p.x + 2, p.y + 2}, g_display_pens.construction);
}

void draw_arc(Canvas& w, const NcMotion& m, const CanvasPen& pen) {
  const NcArc& a = m.arc;
  const NcState& nc = g_nc_state;
  const int a0 = nc.plane_axes[0], a1 = nc.plane_axes[1], normal = nc.plane_axes[2];
  // A helix unrolls to a right triangle: an arc 4 long with an axial travel of 3 has a path length
  // of 5. The chord count uses that length, so a steep helix is not drawn too coarsely.
  const double length = std::sqrt(a.tool_travel * a.tool_travel + a.length * a.length);
  const int n = view_arc_chord_count(length, g_settings.move_pitch_mm, g_view_projection.zoom);
  // Clockwise runs with a negative angle. The count is at least 3, so the division holds.
  const double step = (m.type == kNcArcCw ? -a.sweep : a.sweep) / n;
  // The frame the run steps the arc in: u the start radius in the plane, v a quarter turn ahead of it
  // counter-clockwise seen from the plane's normal, the axial travel along the normal.
  const double* centre = m.move_center;
  double u[3] = {0, 0, 0}, v[3] = {0, 0, 0}, axis[3] = {0, 0, 0};
  u[a0] = m.move_start[a0] - centre[a0];
  u[a1] = m.move_start[a1] - centre[a1];
  // A negative plane number turns the normal round, which also reverses the sense of rotation.
  axis[normal] = nc.plane < 0 ? -1.0 : 1.0;
  // v is the cross product of axis and u. With the axis (0, 0, 1) and u = (5, 0, 0) it is (0, 5,
  // 0), so a positive angle turns from X towards Y.
  v[0] = axis[1] * u[2] - axis[2] * u[1];
  v[1] = axis[2] * u[0] - axis[0] * u[2];
  v[2] = axis[0] * u[1] - axis[1] * u[0];
  // Measured along the signed normal from the centre, so that the first chord sets off from the
  // start point's own height.
  const double from_axial = (m.move_start[normal] - centre[normal]) * axis[normal];
  double p[3];
  to_grid(m.move_start, p);
  CanvasPoint last = project(p);
  for (int i = 1; i <= n; ++i) {
    const double f = static_cast<double>(i) / n;
    // The radius runs evenly from the start to the end value, so an arc whose two radii differ is
    // drawn as a spiral without a jump at the end.
    const double r = (1.0 - f) * a.start_radius + f * a.end_radius;
    double q[3];
    if (i == n) {
      // The last chord ends on the programmed end point itself, so rounding leaves no gap to the
      // next move.
      std::copy(m.move_end, m.move_end + 3, q);
    } else if (!view_arc_point(r, std::cos(i * step), std::sin(i * step), from_axial + f * a.tool_travel,
                               centre, u, v, axis, q)) {
      // last is not advanced, so the next chord bridges the point that could not be computed.
      continue;
    }
    to_grid(q, p);
    const CanvasPoint next = project(p);
    w.line(last, next, pen);
    last = next;
  }
  mark_point(w, last);
}

void draw_nurbs(Canvas& w, const NcMotion& m, const CanvasPen& pen) {
  std::vector<double> pts;
  // A pitch that is not positive is replaced by 1 mm. The points come as a flat list of X, Y, Z
  // triples, and the first chord joins the move's start to the first of them.
  const int n = nurbs_step_points(g_settings.move_pitch_mm > 0 ? g_settings.move_pitch_mm : 1.0, pts);
  double p[3];
  to_grid(m.move_start, p);
  CanvasPoint last = project(p);
  for (int i = 0; i < n; ++i) {
    to_grid(&pts[3 * i], p);
    const CanvasPoint next = project(p);
    w.line(last, next, pen);
    last = next;
  }
}

// An axis triple from the grid point o, each axis 30 pixels long at the zoom.
void draw_axes(Canvas& w, const double o[3], const CanvasPen& pen, CanvasPoint* origin_out) {
  // Dividing by the zoom keeps the axes the same size on screen: 15 mm at zoom 2, 60 mm at zoom
  // 0.5. The lower limit prevents a division by zero.
  const double len = 30.0 / std::max(g_view_projection.zoom, 1e-9);
  const CanvasPoint s = project(o);
  if (origin_out) *origin_out = s;
  for (int a = 0; a < 3; ++a) {
    double e[3] = {o[0], o[1], o[2]};
    e[a] += len;
    w.line(s, project(e), pen);
  }
}

}  // namespace

// The pitch sets the count, but not beyond one chord per pixel of length. 100 mm at pitch 0.5 asks
// for 200 chords; at zoom 2 the cap is 200 and they are used, at zoom 0.5 it is 50. A non-finite
// length counts as zero and gives 3, and without a positive pitch the cap itself is returned.
int view_arc_chord_count(double length_mm, double move_pitch_mm, double zoom) {
  const double len = std::isfinite(length_mm) ? std::fabs(length_mm) : 0.0;
  // Limited before the conversion to int, which a huge length would overflow.
  const double on_screen = std::ceil(std::min(len * std::max(zoom, 0.0), double(kMaxChords)));
  const int screen_cap = std::max(3, static_cast<int>(on_screen));
  if (!(move_pitch_mm > 0)) return screen_cap;
  const double n = std::ceil(std::min(len / move_pitch_mm, double(kMaxChords)));
  return std::clamp(static_cast<int>(n), 3, screen_cap);
}

bool view_arc_point(double radius, double cos_a, double sin_a, double axial, const double centre[3],
                    const double u[3], const double v[3], const double axis[3], double out[3]) {
  double wv[3];
  for (int k = 0; k < 3; ++k) wv[k] = cos_a * u[k] + sin_a * v[k];
  // The direction is scaled to unit length, so the distance from the centre comes from radius and
  // not from the length of u. A start point lying on the centre has no direction: the result is
  // false and out is left untouched.
  const double len = std::sqrt(wv[0] * wv[0] + wv[1] * wv[1] + wv[2] * wv[2]);
  if (len == 0 || !std::isfinite(len)) return false;
  for (int k = 0; k < 3; ++k) out[k] = centre[k] + radius * wv[k] / len + axial * axis[k];
  return true;
}

CanvasRect view_draw_move_path(Canvas& w, const CanvasPen& feed, const CanvasPen& rapid,
                               const CanvasPen& too_fast) {
  if (g_render_options.no_display) return {0, 0, 0, 0};
  g_drawn_any = false;
  const NcMotion& m = g_nc_state.motion;
  w.set_clip(render_cells::view_rect());
  if (m.type == kNcRapid || m.type == kNcLine) {
    double a[3], b[3];
    to_grid(m.move_start, a);
    to_grid(m.move_end, b);
    // Both ends are projected even when a hidden rapid draws nothing, so the returned rectangle
    // still covers them.
    const CanvasPoint pa = project(a), pb = project(b);
    if (m.type == kNcLine) {
      // A cutting move at or above the rapid feed rate is drawn in the warning pen. Hiding rapids
      // takes away its end mark but not its line.
      const bool fast = m.feed >= g_settings.rapid_feedrate_mm_min;
      w.line(pa, pb, fast ? too_fast : feed);
      if (!fast || !g_path_overlay.hide_rapid) mark_point(w, pb);
    } else if (!g_path_overlay.hide_rapid) {
      w.line(pa, pb, rapid);
      mark_point(w, pb);
    }
  } else if (m.type == kNcArcCw || m.type == kNcArcCcw) {
    draw_arc(w, m, feed);
  } else if (m.type == kNcNurbs) {
    draw_nurbs(w, m, feed);
  }
  w.clear_clip();
  if (!g_drawn_any) return {0, 0, 0, 0};
  return canvas_intersect(g_drawn, render_cells::view_rect());
}

void view_draw_origin_axes(Canvas& w) {
  if (g_render_options.no_display || g_work_grid.work_state == 0 || !g_path_overlay.show_axes) return;
  g_drawn_any = false;
  const DisplayPens& pens = g_display_pens;
  const double* go = g_work_grid.work_min;
  const double* wo = g_nc_state.work_origin;
  w.set_clip(render_cells::view_rect());
  // The machine zero seen from the grid's corner, hence the negated grid origin in X and Y; Z is
  // not shifted.
  const double zero[3] = {-go[0], -go[1], 0.0};
  draw_axes(w, zero, pens.green, nullptr);
  const double origin[3] = {wo[0] - go[0], wo[1] - go[1], wo[2]};
  // With a zero work origin the second triple falls exactly on the green one and is drawn with the
  // red_dot pen.
  const bool at_zero = wo[0] == 0 && wo[1] == 0 && wo[2] == 0;
  draw_axes(w, origin, at_zero ? pens.red_dot : pens.red, &g_path_overlay.work_origin);
  const double* cp = g_nc_state.control_point;
  const double c[3] = {wo[0] + cp[0] - go[0], wo[1] + cp[1] - go[1], wo[2] + cp[2]};
  const CanvasPoint s = project(c);
  w.line({s.x - 2, s.y}, {s.x + 3, s.y}, pens.red);
  w.line({s.x, s.y - 2}, {s.x, s.y + 3}, pens.red);
  w.clear_clip();
  // Adds to the stored area and does not restart it; view_draw_axis_icon is what sets it afresh.
  if (g_drawn_any) g_path_overlay.drawn = canvas_unite(g_path_overlay.drawn, g_drawn);
}

void view_draw_axis_icon(Canvas& w) {
  if (g_render_options.no_display) return;
  PathOverlay& o = g_path_overlay;
  const ViewProjection& v = g_view_projection;
  const int ox = kPanelWidth + 40;
  const int oy = std::max(g_panel_layout.background.bottom, g_view_state.rect_bottom) - 40;
  o.icon_origin = {ox, oy};
  // An arm of 30 pixels, 6 more to the letter and 4 for its strokes make 40, so 45 on each side
  // covers the icon at any rotation.
  o.drawn = {ox - 45, oy - 45, ox + 45, oy + 45};
  const double ca = v.trig[0], sa = v.trig[1], cb = v.trig[2], sb = -v.trig[3];
  // Screen Y grows downwards, so upward parts are subtracted. With ca = cb = 1 and sa = sb = 0, a
  // view straight down, X ends 30 pixels to the right, Y 30 pixels up and Z on the origin itself.
  o.icon_end[0] = {ox + int(30 * ca), oy - int(30 * sa * cb)};
  o.icon_end[1] = {ox - int(30 * sa), oy - int(30 * ca * cb)};
  o.icon_end[2] = {ox, oy - int(30 * sb)};
  const CanvasPen& pen = g_display_pens.red;
  w.set_clip(render_cells::view_rect());
  for (const CanvasPoint& e : o.icon_end) w.line(o.icon_origin, e, pen);
  for (int a = 0; a < 3; ++a) {
    const CanvasPoint e = o.icon_end[a];
    int x = e.x, y = e.y;
    if (a == 2) {
      y -= 6;
    } else {
      const double dx = e.x - ox, dy = e.y - oy;
      const double len = std::sqrt(dx * dx + dy * dy);
      // An arm pointing at the viewer has no length and no direction to push its letter along, so
      // the letter stays at the arm's end.
      if (len > 0) {
        x += int(6 * dx / len);
        y += int(6 * dy / len);
      }
    }
    if (a == 0) {
      w.line({x - 3, y - 3}, {x + 4, y + 4}, pen);
      w.line({x + 3, y - 3}, {x - 4, y + 4}, pen);
    } else if (a == 1) {
      const CanvasPoint pl[3] = {{x - 3, y - 3}, {x, y}, {x, y + 4}};
      w.polyline(pl, 3, pen);
      w.line({x, y}, {x + 4, y - 4}, pen);
    } else {
      const CanvasPoint pl[4] = {{x - 3, y - 3}, {x + 3, y - 3}, {x - 3, y + 3}, {x + 4, y + 3}};
      w.polyline(pl, 4, pen);
    }
  }
  w.clear_clip();
  // Must follow the assignment to o.drawn above, because it unites its own area with that one;
  // called earlier, its part would be overwritten.
  view_draw_origin_axes(w);
}
