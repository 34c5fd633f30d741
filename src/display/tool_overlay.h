#pragma once

#include <QImage>

#include "platform/qt/canvas.h"

// The current tool drawn over the view as a wire frame of its revolved profile (from the tool display model),
// with the boxes of the machine's attachment around it. The tool is drawn on the window surface, never into
// the back buffer, so that moving it only copies its old rectangle back from the back buffer. Nothing is
// drawn in runs without display or without a defined current tool.

inline constexpr int kToolAttachBoxes = 5;

struct ToolOverlay {
  // Screen corners of each attachment box: four at its bottom, then four at its top.
  CanvasPoint attach[kToolAttachBoxes][8] = {};
  int attach_count = 0;  // boxes projected
  CanvasPoint tip{0, 0};
  // The area the drawn tool covers (exclusive right and bottom); empty while no tool is drawn.
  CanvasRect rect{0, 0, 0, 0};
};
extern ToolOverlay g_tool_overlay;

// Forgets the drawn tool (a full redraw has covered it).
void tool_overlay_forget();

// Projects the tool placed at the control point (work coordinates) into the model's screen points.
void tool_mesh_project(const double point[3]);

// The area the projected tool covers.
CanvasRect tool_mesh_screen_box();

// Draws the projected tool and attachment (clipped to the view) and records their area.
void tool_draw(Canvas& window);

// Moves the drawn tool to the point: copies its old area (clipped to the view, 2 pixels more downward) back
// from the back buffer, then projects and draws it anew. Returns the area the window must show again (old and
// new together; empty when nothing changed).
CanvasRect view_move_tool(Canvas& window, const QImage& back, const double point[3]);

// Adds a redrawn area of the back buffer to the drawn tool's area, so that the next move shows it (the
// partial redraw while the tool is shown).
void tool_overlay_merge(const CanvasRect& r);

// True when the tool is drawn at all: display, the setting, a workpiece, a defined tool and its model.
bool tool_overlay_active();
