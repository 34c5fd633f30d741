#pragma once

#include "nc/nc_state.h"

// Coordinate transforms: turn the programmed motion (work coordinates) into the delivered move: FROM is the
// previous delivered end, TO the programmed end with the tool-length offset on the tool-length axis, then the
// G68 rotations (last defined first), then the G51.1 mirror. Positions stay relative to the work origin.

// Work offset number and origin at reset: FANUC external offset + G54 (number 1), other dialects entry 0.
void nc_update_work_origin();

// Turns g_nc_state.motion into its delivered move (move_start, move_end, move_center, arc vectors).
void xf_apply_to_motion();

// G51 scaling of the triple's first two axes about the scaling centre (not in a G92 block, only axes with
// "SCALE EFFECT"); the third axis is copied. Input and output in internal axis order.
void xf_scale_point(const int triple[3], const double in[3], double out[3]);

// Plane rotation of p's two triple axes about centre.
void xf_rotate_point(double p[3], const int triple[3], double cos, double sin, const double centre[3]);

// The same rotation of a vector (no centre).
void xf_rotate_vector(double v[3], const int triple[3], double cos, double sin);

// 1 when exactly one of the two axes of the active plane is mirrored.
int xf_mirror_parity();

// Rotations and mirror applied to one point in place (NURBS control points, path drawing).
void xf_apply_to_point(double p[3]);
