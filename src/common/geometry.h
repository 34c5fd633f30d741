#pragma once

#include <cstdint>

// Small pure numeric helpers: 3-vectors as double[3], rounding half away from zero, and the axis-aligned
// extents of circular arcs (angles in radians). Direction 2 is clockwise (G02), any other counter-clockwise.

void vec3_add(const double a[3], const double b[3], double out[3]);
void vec3_sub(const double a[3], const double b[3], double out[3]);
void vec3_cross(const double a[3], const double b[3], double out[3]);
double vec3_dot(const double a[3], const double b[3]);
double vec3_length(const double a[3]);
double vec3_distance(const double p[3], const double q[3]);

// x + 0.5 truncated for x > 0, x - 0.5 truncated for x < 0, 0 for 0 (saturated to the int64 range).
int64_t math_round_half_away(double x);

// Quadrant 1..4 of the direction from c to p (X and Y only); 0 when they are closer than 0.001.
int geo_quadrant(const double p[3], const double c[3]);

// Extents of an arc on all three axes: i, j the plane axes, k the third axis; start s, end e, centre c,
// radius r, sweep (radians).
void geo_arc_extents(int i, int j, int k, int direction, const double s[3], const double e[3],
                     const double c[3], double r, double sweep, double min[3], double max[3]);

// XY extents of the band a tool of radius d sweeps along an XY arc (start s, end e, centre c, radius r).
// Nothing is written when the start lies closer than 0.001 to the centre (and the arc is not a full circle).
void geo_arc_band_extents(int direction, const double s[2], const double e[2], const double c[2], double r,
                          double sweep, double d, double min[2], double max[2]);
