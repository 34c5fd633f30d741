#pragma once

#include <QImage>

#include "platform/qt/canvas.h"

// The shaded workpiece: the thinned grid walked in painter's order (farthest cells first), one or two
// flat-shaded facets per cell from the shade ramps, batched by brush, closed by the two visible side faces.
// Rendering goes into the back buffer (the workpiece only); the window surface gets a copy of its view
// rectangle.

// Shade 0..49 of a facet with unit normal n under the light and the view vector.
int view_shade_level(const float n[3]);

// Brushes (ramp slot + shade) and facing values (n . V) of the two triangles of the thinned cell whose
// corner (ix, iy) and steps dx, dy (grid cells) are given. A triangle whose facing value is not positive is
// not drawn and its brush is left at -1.
void view_cell_color(int ix, int iy, int dx, int dy, int brush[2], float* facing1, float* facing2);

// Full shaded render of the projected grid into the view rectangle of the canvas.
void view_draw_surface(Canvas& canvas);
// Render of an uncut block (workpiece state 1): the top face and the two visible sides.
void view_draw_block(Canvas& canvas);
// Wire-mesh render in the work colour.
void view_draw_mesh(Canvas& canvas);
// One cell, each facing triangle with its own brush (the partial redraw).
void view_draw_cell(Canvas& canvas, int ix, int iy, int dx, int dy);

// The render a paint asks for: the top shade, the remembered display step and mesh flag, then by workpiece
// state the surface or the block, each with the difference gaps in the constant mode, or the background;
// clears the zoomed-out, panned and full-redraw flags.
void view_render(Canvas& back);

// Redraws the part of the view that the changed cells (g_dirty_rect, grown by one cell size) can have
// changed: that rectangle and every cell with a corner in it. Cells whose screen box meets the area are drawn
// again in painter's order with the side faces and the difference gaps of the constant mode, so the result
// equals a full render. Empties nothing.
// Every screen point moved since the last projection, full render or partial redraw must lie in
// g_dirty_rect with its old and new position (as the cutting engine and the hand tools keep it). When the
// last full render drew no surface (an uncut block) the whole view is rendered instead.
// Returns the area (clipped to the view; empty when nothing was drawn) for the caller to copy to the window
// or to merge into the tool rectangle when the tool is shown.
CanvasRect view_redraw_dirty_rect(Canvas& canvas);

// Paints the view rectangle of the window surface: renders into the back buffer first when render is set
// (a run draws, or a full redraw was asked for), then copies the view from it; without a workpiece the view
// is the background colour. Clears the reproject and window-restored flags (the side panel, drawn before,
// reads them). The first call also posts the first-paint hook (never waited for).
void view_paint(QImage& back_buffer, Canvas& surface, bool render);

// Called once after the first paint, from the event loop (the shell plays the tool-change sound there).
extern void (*g_first_paint_hook)();
