#pragma once

#include "platform/qt/canvas.h"

// The gaps between the basic model and the surface as short vertical lines over the view: at every drawn
// point (the display step's columns and rows and the last ones, within the part on screen) whose model value
// differs from the surface, a line from the model height to the surface height, in the minus pen where the
// model lies above the surface (over-cut) and in the plus pen where it lies below (stock left). side: 0 both,
// 1 stock left only, -1 over-cut only. Nothing without a basic model.
void diff_draw_gap(Canvas& canvas, const CanvasRect& clip, int side);
