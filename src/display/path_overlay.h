#pragma once

#include "platform/qt/canvas.h"

// The path of the run's motions, the construction points, the axis icon in the view's lower-left corner and
// the axes at machine zero and at the work origin with the control-point cross, all drawn on the window
// surface (a full redraw removes them). Nothing is drawn in runs without display.

struct PathOverlay {
  int point_path = 0;   // 1: the programmed points (command-point path), 0: the tool tip (shift subtracted)
  int show_axes = 1;    // "BASIC AXIS"
  int show_points = 0;  // "CONSTRUCTION POINT"
  int hide_rapid = 0;   // rapid moves are not drawn
  // The axis icon: origin, the three axis ends.
  CanvasPoint icon_origin{0, 0};
  CanvasPoint icon_end[3] = {};
  // The work origin's screen point as last drawn (the mouse's origin note looks at it).
  CanvasPoint work_origin{0, 0};
  // The area the icon and the origin axes covered when last drawn (empty before).
  CanvasRect drawn{0, 0, 0, 0};
};
extern PathOverlay g_path_overlay;

// Chords of an arc of length_mm (axial travel included): ceil(length / move pitch), at least 3, at most one
// per screen pixel of its length (and at least 3 again); a move pitch of 0 or below takes the screen bound.
int view_arc_chord_count(double length_mm, double move_pitch_mm, double zoom);

// The point centre + radius w / |w| + axial axis with w = cos u + sin v; false (out untouched) when |w| = 0.
bool view_arc_point(double radius, double cos_a, double sin_a, double axial, const double centre[3],
                    const double u[3], const double v[3], const double axis[3], double out[3]);

// The current motion (g_nc_state.motion) as lines or chords in the pens: feed moves below "RAPID FEEDRATE"
// in feed, at or above it in too_fast, rapid moves in rapid (unless hidden), arcs and NURBS curves in feed.
// Returns the area drawn (clipped to the view), for the caller to show.
CanvasRect view_draw_move_path(Canvas& w, const CanvasPen& feed, const CanvasPen& rapid,
                               const CanvasPen& too_fast);

// The axis icon at 40 pixels right of the side panel and 40 above the client bottom, then the origin axes.
void view_draw_axis_icon(Canvas& w);

// With a workpiece and the axes shown: machine zero's axes (green), the work origin's (red, dotted red while
// it is machine zero) and a red cross at the control point.
void view_draw_origin_axes(Canvas& w);
