#pragma once

#include <cstdint>

#include "workpiece/grid_projection.h"

// The view direction and everything derived from it: the projection constants (g_view_projection, read by
// the grid projection), the shading view vector, the drawing sector that fixes the painter's order, the
// light, the rotation centre, the zoom and the view rectangle.

// Bits of ViewState::motion.
enum ViewMotion : int {
  kViewZoomedIn = 1,
  kViewZoomedOut = 2,
  kViewPanned = 4,
};

struct ViewState {
  float azimuth = 315.0f;                                    // degrees in [0, 360)
  float tilt = 45.0f;                                        // degrees in [0, 90]
  float start_angles[2] = {315.0f, 45.0f};                   // "ANGLE-A", "ANGLE-B"
  double zoom_step = 5.0;                                    // "EXPAND RATE"
  int sector = 11;                                           // drawing sector 0..11
  double view_vector[3] = {0.5, -0.5, 0.70710678118654757};  // unit vector from the scene to the viewer
  int reproject = 0;    // the view geometry changed (the next paint skips the side panel)
  int redraw_full = 0;  // render the workpiece into the back buffer at the next paint
  int window_restored = 0;
  int motion = 0;  // ViewMotion bits
  // The view rectangle in client pixels (left, top inclusive; right, bottom exclusive).
  int rect_left = 140, rect_top = 15, rect_right = 140, rect_bottom = 15;
  // Target box of fitting and centring ("TARGET AREA"): X, Y, Z min then max, in grid-origin coordinates.
  int has_target = 0;
  double target[6] = {0, 0, 0, 0, 0, 0};
};
extern ViewState g_view_state;

struct LightState {
  double vector[3] = {0.0, 0.0, 1.0};  // unit light direction
  double azimuth = 0.0;                // degrees in [0, 360)
  double polar = 0.0;                  // angle from +Z in degrees
  double elevation = 0.0;              // relative to the view, -90..90 (vertical light drag)
  double ref_azimuth = 0.0;            // screen-horizontal reference azimuth of a vertical drag
  double horizontal = 0.0;             // component along the reference azimuth
  double perpendicular = 0.0;          // component across it
  double plane_length = 0.0;           // length of the light vector in the drag plane
  int drag_axis = 1;                   // 1 azimuth (horizontal drag), 2 elevation (vertical drag)
};
extern LightState g_light;

// Restores the start values of the view and the light (for tests).
void view_state_reset();

// Sets the view rectangle (client pixels) and the screen centre the projection maps the rotation centre to.
void view_set_rect(int left, int top, int right, int bottom);

// The drawing sector 0..11 of an azimuth in degrees.
int view_sector_of(double azimuth_deg);

// Copies azimuth and tilt into the projection, computes its cosines and sines and the view vector and, with a
// workpiece, the draw order and the sector.
void view_update_rotation();

// Sets the light vector from (x, y, z), normalised (a vector of length 0, or one that is not finite, gives
// (0, 0, 1)), and derives the light azimuth and polar angle from it.
void view_light_set_vector(double x, double y, double z);

// Mode 1: the light vector from the light azimuth and polar angle; any other mode from the view-relative
// elevation of a vertical light drag (a drag-plane length of 0 leaves the light unchanged).
void view_set_light_vector(int mode);

// Rotation centre := grid point (ix, iy) (its height taken at the point clamped into the grid).
void view_centre_on_cell(int ix, int iy);
// Rotation centre := middle of the target box, else of the workpiece box.
void view_centre_on_model();
// Rotation centre := the world point (X, Y from the grid origin, Z absolute).
void view_centre_on_pick_point(const double world[3]);
// A newly set-up workpiece: centre on the model and set the perspective eye distance from it.
void view_centre_on_new_workpiece();

// Zoom so that the box fills 90 % of the view, then the display step. A view of no size changes nothing.
void view_fit_to_window();

// After an angle change from a key: with Ctrl held, rotation update, centre on the model, fit; otherwise
// rotation update and, when the caller found a grid point under the mouse (cell non-null), centre on it.
void view_orbit_about_point(bool ctrl_held, const int* cell);

// length * "UNIT" of the controller rounded half away from zero (controller increments).
std::int64_t view_to_controller_units(double length_mm);

// Clamps a zoom into the range the display can use (1e-6 .. 1e6 pixels per mm; anything else, 1.0).
double view_sane_zoom(double zoom);
