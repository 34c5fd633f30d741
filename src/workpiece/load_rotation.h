#pragma once

// The load rotation of the swing load: a loaded model (STL or DMF) is turned about an axis through a centre
// before it is gridded. Set by the swing dialog and the command line.
struct LoadRotation {
  int on = 0;
  int axis = 0;                  // 0 X, 1 Y, 2 Z
  double centre[3] = {0, 0, 0};  // mm; only the two coordinates across the axis matter
  double angle_deg = 0, sine = 0, cosine = 1;
};

extern LoadRotation g_load_rotation;

// Rotates v about the load axis through the origin (X: y' = y cos - z sin, z' = y sin + z cos; Y: z' = z cos
// - x sin, x' = z sin + x cos; Z: x' = x cos - y sin, y' = y cos + x sin).
void load_rotate_vector(double v[3]);
// The same about the load centre.
void load_rotate_point(double p[3]);
