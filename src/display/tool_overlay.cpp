/*
 * Draws the tool over the finished picture and takes it away again from a background copy.
 * view_move_tool runs the cycle: it restores the old area from back, tool_mesh_project turns the
 * tool's mesh and attachment boxes into screen points, and tool_draw strokes those points and
 * records the area they cover. The screen points and g_tool_overlay are shared state, so a
 * projection must come before a draw, and rect must cover what was drawn since the last restore.
 */
#include "display/tool_overlay.h"

#include <algorithm>
#include <cmath>

#include "common/settings.h"
#include "common/tool_display_model.h"
#include "common/tool_profile.h"
#include "display/display_grid.h"
#include "display/render_cells.h"
#include "display/shade_ramps.h"
#include "nc/nc_state.h"
#include "workpiece/grid_projection.h"
#include "workpiece/work_grid.h"

ToolOverlay g_tool_overlay;

namespace {

// Screen sizes from the zoom are clamped before they become ints.
int screen_length(double mm) {
  const double v = std::clamp(g_view_projection.zoom * mm, 0.0, 1.0e6);
  return static_cast<int>(v);
}

bool attachment_shown() {
  const CurrentTool& t = g_current_tool;
  return t.length.type > 0 && t.attachment.defined && t.attachment.count > 0;
}

// In this view the levels are drawn and measured as circles around the tip in place of projected
// rings.
bool plan_view() {
  return g_view_projection.angle_b == 0.0;
}

// The x values come first, the y values start at kToolMeshPoints.
CanvasPoint mesh_point(const ToolDisplayMesh& m, int index) {
  return {m.screen[index], m.screen[kToolMeshPoints + index]};
}

// The rectangle of the points, exclusive right and bottom.
void grow(CanvasRect& r, bool& any, CanvasPoint p) {
  if (!any) {
    r = {p.x, p.y, p.x + 1, p.y + 1};
    any = true;
    return;
  }
  r.left = std::min(r.left, p.x);
  r.top = std::min(r.top, p.y);
  r.right = std::max(r.right, p.x + 1);
  r.bottom = std::max(r.bottom, p.y + 1);
}

}  // namespace

void tool_overlay_forget() {
  g_tool_overlay.rect = {0, 0, 0, 0};
}

bool tool_overlay_active() {
  return !g_render_options.no_display && g_settings.tool_display && g_work_grid.work_state > 0 &&
         g_tool_mesh && g_current_tool.tool.defined && g_tool_mesh->levels > 0;
}

void tool_mesh_project(const double point[3]) {
  if (g_render_options.no_display || !g_tool_mesh) return;
  ToolDisplayMesh& m = *g_tool_mesh;
  const double* wo = g_nc_state.work_origin;
  const double* go = g_work_grid.work_min;
  // x and y are taken relative to the grid origin; z is not, but is lowered by the tool's shift.
  const double tip[3] = {wo[0] + point[0] - go[0], wo[1] + point[1] - go[1],
                         wo[2] + point[2] - g_current_tool.shift};
  std::int32_t sx = 0, sy = 0;
  view_project_overlay(tip[0], tip[1], tip[2], sx, sy);
  g_tool_overlay.tip = {sx, sy};
  const int n = std::clamp(m.levels, 0, kToolMeshLevels) * kToolMeshRing;
  for (int i = 0; i < n; ++i) {
    const int j = i / kToolMeshRing;
    view_project_overlay(tip[0] + m.mesh_x[i], tip[1] + m.mesh_y[i], tip[2] + m.profile_z[j], m.screen[i],
                         m.screen[kToolMeshPoints + i]);
  }
  // Cleared before the early return so that boxes of an earlier projection are not drawn or
  // measured.
  g_tool_overlay.attach_count = 0;
  if (!attachment_shown() || m.levels <= 0) return;
  const AttachmentRecord& at = g_current_tool.attachment;
  // The boxes stack up from the last level of the mesh: heights of 40 and 30 cover z to z + 40 and
  // z + 40 to z + 70.
  double z = tip[2] + m.profile_z[m.levels - 1];
  const int count = std::clamp(at.count, 0, kToolAttachBoxes);
  for (int b = 0; b < count; ++b) {
    const double w = g_tool_profile.attach_draw_half_width[b];
    const double h = at.height[b];
    // Corners 0 to 3 are the bottom and 4 to 7 the top in the same order, so tool_draw can join k
    // with k + 4.
    const double cx[4] = {-w, w, w, -w};
    const double cy[4] = {-w, -w, w, w};
    for (int k = 0; k < 8; ++k) {
      const double zz = k < 4 ? z : z + h;
      std::int32_t px = 0, py = 0;
      view_project_overlay(tip[0] + cx[k % 4], tip[1] + cy[k % 4], zz, px, py);
      g_tool_overlay.attach[b][k] = {px, py};
    }
    z += h;
  }
  g_tool_overlay.attach_count = count;
}

CanvasRect tool_mesh_screen_box() {
  if (!g_tool_mesh || g_tool_mesh->levels <= 0) return {0, 0, 0, 0};
  const ToolDisplayMesh& m = *g_tool_mesh;
  const ToolOverlay& o = g_tool_overlay;
  CanvasRect r{0, 0, 0, 0};
  if (plan_view()) {
    int half = screen_length(m.profile_r[m.levels - 1]);
    for (int j = 0; j < m.levels; ++j) half = std::max(half, screen_length(m.profile_r[j]));
    if (o.attach_count > 0)
      half = std::max(half, screen_length(g_tool_profile.attach_draw_half_width[o.attach_count - 1]) + 1);
    // One pixel of margin on each side: tip x 100 and half 20 give 79 to 122, right exclusive,
    // around a circle from 80 to 120.
    return {o.tip.x - half - 1, o.tip.y - half - 1, o.tip.x + half + 2, o.tip.y + half + 2};
  }
  bool any = false;
  for (int i = 0; i < m.levels * kToolMeshRing; ++i) grow(r, any, mesh_point(m, i));
  for (int b = 0; b < o.attach_count; ++b)
    for (const CanvasPoint& p : o.attach[b]) grow(r, any, p);
  if (!any) return {0, 0, 0, 0};
  return {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
}

void tool_draw(Canvas& w) {
  if (!tool_overlay_active()) return;
  const ToolDisplayMesh& m = *g_tool_mesh;
  const DisplayPens& pens = g_display_pens;
  w.set_clip(render_cells::view_rect());
  const int levels = std::clamp(m.levels, 0, kToolMeshLevels);
  const bool holder = g_current_tool.arbor.defined != 0;
  // Generator lines between consecutive levels.
  const ToolRecord& t = g_current_tool.tool;
  const int first = t.type == kToolVertical ? 1 : 0;
  // The radius tool's flat centre and its step down (F above R) are gaps, not cutting edges.
  const int gaps = t.type == kToolRadius ? (t.f_height > t.corner_r ? 2 : 1) : 0;
  for (int j = first; j + 1 < levels; ++j) {
    // With a holder, 8 levels, neck_end 6, cutting_levels 4 and no gaps, segments 0 to 2 take the
    // tool-top pen, 3 to 5 the side pen and 6 the arbor pen.
    const CanvasPen& pen = j >= m.neck_end && holder               ? pens.arbor
                           : j < gaps || j + 1 >= m.cutting_levels ? pens.tool_side
                                                                   : pens.tool_top;
    for (int k = 0; k < kToolMeshRing; ++k)
      w.line(mesh_point(m, kToolMeshRing * j + k), mesh_point(m, kToolMeshRing * (j + 1) + k), pen);
  }
  // The inner max keeps the upper bound from falling below 0, since clamp needs ordered bounds.
  const int last_cut = std::clamp(m.cutting_levels - 1, 0, std::max(levels - 1, 0));
  if (!plan_view()) {
    CanvasPoint ring[kToolMeshRing + 1];
    auto draw_ring = [&](int j, const CanvasPen& pen) {
      for (int k = 0; k < kToolMeshRing; ++k) ring[k] = mesh_point(m, kToolMeshRing * j + k);
      ring[kToolMeshRing] = ring[0];
      w.polyline(ring, kToolMeshRing + 1, pen);
    };
    if (levels > 0) draw_ring(last_cut, pens.tool_side);
    if (holder)
      for (int j = std::max(m.neck_end - 1, 0); j < levels; ++j) draw_ring(j, pens.arbor);
  } else if (levels > 0) {
    auto circle = [&](double radius, const CanvasPen& pen) {
      const int r = screen_length(radius);
      if (r <= 0) return;
      const CanvasPoint t = g_tool_overlay.tip;
      w.ellipse({t.x - r, t.y - r, t.x + r + 1, t.y + r + 1}, pen);
    };
    circle(m.profile_r[last_cut], pens.tool_side);
    if (holder)
      for (int j = m.neck_end + 1; j < levels; ++j) circle(m.profile_r[j], pens.arbor);
  }
  for (int b = 0; b < g_tool_overlay.attach_count; ++b) {
    const CanvasPoint* c = g_tool_overlay.attach[b];
    const CanvasPoint bottom[5] = {c[0], c[1], c[2], c[3], c[0]};
    const CanvasPoint top[5] = {c[4], c[5], c[6], c[7], c[4]};
    w.polyline(bottom, 5, pens.attachment);
    w.polyline(top, 5, pens.attachment);
    for (int k = 0; k < 4; ++k) w.line(c[k], c[k + 4], pens.attachment);
  }
  w.clear_clip();
  // United with the old area, so that several draws without a move between them are all erased by
  // the next move.
  g_tool_overlay.rect = canvas_unite(g_tool_overlay.rect, tool_mesh_screen_box());
}

void tool_overlay_merge(const CanvasRect& r) {
  g_tool_overlay.rect = canvas_unite(g_tool_overlay.rect, r);
}

CanvasRect view_move_tool(Canvas& w, const QImage& back, const double point[3]) {
  if (g_render_options.no_display) return {0, 0, 0, 0};
  CanvasRect old = g_tool_overlay.rect;
  // An empty rectangle is left alone, as two more rows could make it look non-empty.
  old.bottom += old.empty() ? 0 : 2;
  // Cut to both the view and the image, so that the copy reads no pixels outside back.
  old = canvas_intersect(canvas_intersect(old, render_cells::view_rect()),
                         CanvasRect{0, 0, back.width(), back.height()});
  if (!old.empty()) w.copy_from(back, old, {old.left, old.top});
  // Reset before drawing, or tool_draw would unite the new area with the erased one and the
  // rectangle would grow from move to move.
  g_tool_overlay.rect = {0, 0, 0, 0};
  // The erased area still has to be shown when no tool is drawn.
  if (!tool_overlay_active()) return old;
  tool_mesh_project(point);
  tool_draw(w);
  return canvas_unite(old, canvas_intersect(g_tool_overlay.rect, render_cells::view_rect()));
}
