#pragma once

#include <cstdint>

// Turning, zooming and panning the view and turning the light by mouse movements, the wheel, the flick spin
// that keeps a view or the light turning after a quick release, and the zoom box. Every step takes the mouse
// point (client pixels) and the time from its caller, so the arithmetic runs without a window.

// View modes of a left drag (values of MouseMode above 10).
enum ViewDragMode : int { kDragRotate = 11, kDragZoom = 12, kDragPan = 13, kDragLight = 14 };

struct ViewMouseState {
  int pos_x = 0, pos_y = 0;       // g_mouse_pos: the last mouse point a step measured from
  std::int64_t last_move_ms = 0;  // time of the last rotation or light step; 0 after a zoom or pan step
  int spin_step = 0;              // signed 2.5-degree steps of the last rotation or light step
  int spin_axis = 1;              // 1 azimuth, 2 tilt or light elevation
  int wheel_rest = 0;             // wheel delta not yet worth a step (fine-resolution wheels)
};
extern ViewMouseState g_view_mouse;

// Back to the start values (tests).
void view_mouse_reset();

// The angle step of a turn: 2.5 degrees.
inline constexpr double kViewTurnStep = 2.5;
// Spin after a release within this many milliseconds of the last rotation or light step.
inline constexpr std::int64_t kSpinReleaseMs = 75;

// Sets the point a drag measures from (button down).
void view_mouse_set_pos(int x, int y);

// One drag step of rotation (11), zoom (12) or pan (any other mode) to the mouse point (x, y) at now_ms.
// Returns true when the view changed (reproject and full redraw are then set). Nothing without a workpiece;
// a movement below 3 pixels keeps the last point so slow movements add up.
bool view_mouse_drag(int mode, int x, int y, std::int64_t now_ms);

// One drag step of the light direction; true when the light changed.
bool view_light_drag(int x, int y, std::int64_t now_ms);

// Zoom by wheel steps: positive zooms in by 1.1 per step, zero or negative out. The zoom stays in the range
// the display can use.
void view_wheel_zoom(int steps);

// Wheel steps of a wheel delta (120 per notch): one step for any delta up to a notch, else delta / 120
// truncated; a delta of 0 gives no step. The small deltas of a fine-resolution wheel (fine) add up until
// they make ±120. "REVERSE" (reverse) negates the result.
int view_wheel_steps(int delta, bool fine, bool reverse);

// True when a release at release_ms starts a spin (a non-zero spin step and the last step under 75 ms
// before).
bool view_spin_on_release(std::int64_t release_ms);

// One tick of the view spin (timer 2): azimuth or tilt by the spin step; the tilt bounces at 0 and 90.
void view_spin_tick();
// One tick of the light spin (timer 3): light azimuth or elevation by the spin step; the elevation bounces
// at -90 and 90.
void view_light_spin_tick();

// The zoom box from (x0, y0) to (x1, y1): false (nothing changed) when it is under 5 pixels in x or y.
// Otherwise the zoom grows by the view-to-box ratio of the tighter axis, the display step follows and the
// box centre is stored as the mouse point (the caller picks there and centres).
bool view_zoom_box_apply(int x0, int y0, int x1, int y1);
