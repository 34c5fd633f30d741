#include "display/view_picture.h"

#include "display/path_overlay.h"
#include "display/tool_overlay.h"

QImage view_picture_with_overlays(const QImage& back, const QRect& view, const double control_point[3]) {
  QImage whole = back.copy();
  if (whole.isNull()) return {};
  // The drawing records what it covers on the window: kept for the window's next move of the tool.
  const ToolOverlay tool = g_tool_overlay;
  const PathOverlay icon = g_path_overlay;
  {
    ImageCanvas c(whole);
    if (tool_overlay_active()) {
      tool_mesh_project(control_point);
      tool_draw(c);
    }
    view_draw_axis_icon(c);
  }
  g_tool_overlay = tool;
  g_path_overlay = icon;
  return whole.copy(view);
}
