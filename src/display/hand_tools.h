#pragma once

// Changing the workpiece by hand with the mouse: welding raises material in a disc, the grinder lowers it to
// a level, the sander lowers a square, the brush paints cells and the spatula scrapes the paint off. Each
// call is one step at a mouse point; the changed cells are re-projected and the caller's redraw hook draws
// them. Every step records its point in g_track_points.

enum HandToolType : int { kHandWelding = 1, kHandGrinder = 2, kHandSander = 3 };

// What the steps ask of the window; unset entries are skipped.
struct HandToolHooks {
  void (*sound)(const char* name, int how) = nullptr;  // how: 1 once, 2 looped
  void (*redraw)() = nullptr;                          // partial redraw of g_dirty_rect
  void (*work_changed)() = nullptr;                    // undo enabled, extents shown again
  void (*point_recorded)() = nullptr;                  // the recorded point is shown
};
extern HandToolHooks g_hand_tool_hooks;

// The grinder's level, kGrinderUnset until the first cell of a stroke sets it.
inline constexpr float kGrinderUnset = 999999.0f;
extern float g_grinder_level;

// Back to the start values (tests).
void hand_tools_reset();

// One welding, grinder or sander step at the mouse point (x, y) with the height change (+ weld, - grind or
// sand) and the width in mm. Returns the number of cells changed.
int work_hand_tool_stroke(int x, int y, double height_change, double width, int type);

// One brush (mode 6) or spatula (mode 7) step at (x, y). stroke_active: the tool's stroke has begun (for the
// spatula the first call only arms it). Returns the number of cells whose paint bit was touched.
int paint_stroke_point(int x, int y, double width, int mode, bool stroke_active);
