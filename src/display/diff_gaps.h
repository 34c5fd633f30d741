#pragma once

#include "platform/qt/canvas.h"

// The gaps between the basic model and the surface as short vertical lines over the view: at every drawn
// point (the display step's columns and rows and the last ones, within the part on screen) whose model value
// differs from the surface, a line from the model height to the surface height, in the minus pen where the
// model lies above the surface (over-cut) and in the plus pen where it lies below (stock left). side: 0 both,
// 1 stock left only, -1 over-cut only. Nothing without a basic model. Returns 0 (drawn).
int diff_draw_gap(Canvas& canvas, const CanvasRect& clip, int side);

// The difference display of the view. In the constant mode ("DIFFERENCE MODE" "ALWAYS") every render of the
// view, full or partial, draws the gaps of the chosen state; in the temporary mode they are drawn once.
struct DifferenceDisplay {
  int state = 0;  // 0 off, 1 both sides, 2 stock left only (plus), 3 over-cut only (minus)
};
extern DifferenceDisplay g_difference_display;

// The side diff_draw_gap takes for a state: 0 for 1, 1 for 2, -1 for 3.
int diff_state_side(int state);

// The renders' part: the gaps of the chosen state inside clip while the mode is constant.
void diff_draw_kept_gaps(Canvas& canvas, const CanvasRect& clip);
