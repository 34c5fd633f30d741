#pragma once

#include <cstdint>
#include <string>

// Picking the grid point under a client point, the view-plane point under it, and the measuring click:
// recorded points with deltas, distance and curvature radii, the NC line that last cut the point, and the
// height watch of a run. The recorded points live in g_track_points (display/stroke_points.h).

struct PickState {
  int prev_x = 0, prev_y = 0;  // the mouse point before the last pick
  int cell_ix = -1;            // g_pick_cell: picked grid point, -1 none
  int cell_iy = 0;
  double world[3] = {0, 0, 0};  // g_pick_world: the point on the view plane through the rotation centre
  int no_pick_once = 0;         // the next pick returns nothing (set by the command palette)
};
extern PickState g_pick;

struct MeasureState {
  double delta[3] = {0, 0, 0};  // from the previous recorded point
  double distance = 0.0;
  double radius_x = 10000.0;  // R(X), 10000.0 flat
  double radius_y = 10000.0;  // R(Y)
  double radius_3pt = 0.0;    // R(3PT), 100000.0 on a line, 0 under three points
};
extern MeasureState g_measure;

// The NC line of the last measuring click (negative: a subprogram line), kNoJumpLine when it hit nothing.
inline constexpr int kNoJumpLine = -99999999;
extern int g_editor_jump_line;

// R(3PT) of three points on a line; R(X) and R(Y) of a flat neighbourhood.
inline constexpr double kRadiusLine = 100000.0;
inline constexpr double kRadiusFlat = 10000.0;

// Back to the start values (tests).
void view_pick_reset();

// The grid point under client point (x, y): the front-most displayed cell whose screen box holds the point,
// then its corner nearest by |dx| + |dy|. False (ix = -1, iy = 0) when the point is not strictly inside the
// view or no cell is under it.
bool view_pick_cell(int x, int y, int* ix, int* iy);

// The client point on the plane through the rotation centre parallel to the screen (X, Y from the grid
// origin, Z absolute).
void view_screen_to_world(int x, int y, double out[3]);

// A pick at the mouse point (x, y): remembers the previous mouse point, stores the new one, g_pick.world and
// g_pick.cell_*; false when nothing was picked (also once after the no-pick flag, which it clears).
bool view_pick_at(int x, int y, int* ix, int* iy);

// Radius of the circle through three points, 100000.0 when they lie on a line (relative to their spread).
double geom_circle_radius3(const float p1[3], const float p2[3], const double p3[3]);

// The signed curvature radius from the height steps a = z(i-1) - z(i), b = z(i+1) - z(i) at pitch p,
// rounded to 0.1; 10000.0 when flat.
double view_curvature_radius(double a, double b, double pitch);

// What a measuring click found, for the caller's panel and overlays.
struct MeasureClick {
  bool picked = false;    // a grid point was under the mouse
  bool recorded = false;  // the point was new (not the last recorded one)
  int ix = -1, iy = 0;
  double point[3] = {0, 0, 0};  // work coordinates
  int line = kNoJumpLine;       // NC line that last cut it (0 none)
};

// The click of the measuring (1), NC line search (5) and height-pick (8, 9) modes at (x, y). sound(name)
// plays a sound when set.
MeasureClick view_measure_click(int mode, int x, int y, void (*sound)(const char* name) = nullptr);

// Panel text of a radius: "\t*LINE*" for a line, else the value in the controller's format.
std::string measure_radius_text(double radius);
