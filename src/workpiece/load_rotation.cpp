/*
 * Turns vectors and points in place about one coordinate axis. Only the stored sine and cosine are
 * used, never angle_deg, so a new angle takes effect once both are set.
 */
#include "workpiece/load_rotation.h"

LoadRotation g_load_rotation;

void load_rotate_vector(double v[3]) {
  const double s = g_load_rotation.sine, c = g_load_rotation.cosine;
  // Copied first, because the second assignment of each case still needs the old values.
  const double x = v[0], y = v[1], z = v[2];
  switch (g_load_rotation.axis) {
    case 0:
      v[1] = y * c - z * s;
      v[2] = y * s + z * c;
      break;
    case 1:
      v[2] = z * c - x * s;
      v[0] = z * s + x * c;
      break;
    default:
      v[0] = x * c - y * s;
      v[1] = y * c + x * s;
      break;
  }
}

void load_rotate_point(double p[3]) {
  const double* m = g_load_rotation.centre;
  double v[3] = {p[0] - m[0], p[1] - m[1], p[2] - m[2]};
  load_rotate_vector(v);
  p[0] = v[0] + m[0];
  p[1] = v[1] + m[1];
  p[2] = v[2] + m[2];
}
