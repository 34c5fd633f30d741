#pragma once

#include "platform/qt/canvas.h"

// The drawing of a run's steps. A step at a fine move pitch changes a few pixels, and redrawing them after
// every step would cost many times the cutting itself; the changed rectangles of the steps are therefore
// merged and drawn into the back buffer together about once per frame (kRunFrameMs of clock time), at once
// in a step with an interference (its cells are drawn red), and what is still merged when the run ends.

inline constexpr long long kRunFrameMs = 16;

// After a drawn step: merges the step's changed rectangle (g_dirty_rect) and, when a frame interval has
// passed since the last drawing at now_ms or the step is an interference, draws everything merged. Returns
// the area drawn (empty when the step was only merged).
CanvasRect run_draw_step(Canvas& back, long long now_ms);

// Draws what is merged (at the end of a run); the area drawn, empty when nothing was pending.
CanvasRect run_draw_flush(Canvas& back);

// Forgets what is merged (a full render has drawn it) and the time of the last drawing.
void run_draw_reset();
