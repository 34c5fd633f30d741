#pragma once

#include <array>
#include <functional>
#include <vector>

// Rapid-move paths: a real machine does not move all axes of a G00 block along one straight line. The
// controller's "G00MODE" says how this machine moves, and the rapid is replaced by the legs it takes, so that
// the cutting engine finds the interferences the real path causes.

using Point3 = std::array<double, 3>;

enum G00Mode {
  kG00Line = 0,     // straight, no split
  kG00Async = 1,    // every moving axis at the same speed ("ASYNC", "ASYNC1")
  kG00Async2 = 2,   // each axis with its own rate and acceleration
  kG00Unknown = 9,  // both dog-legs and the stock's worst point
};

// One accelerations unit ("G") of the machine file in mm/s².
constexpr double kMmPerS2PerG = 9800.0;

// Per-axis rapid rates of the machine.
struct RapidAxes {
  double rate_mm_min[3] = {10000, 10000, 10000};  // "RAPID(X)".. in mm/min
  double accel_g[3] = {0.1, 0.1, 0.1};            // "RAPID ACCELERATION(X)".. in G
};

// The ASYNC2 plan: each axis follows its own trapezoidal or triangular speed profile, all starting together.
struct RapidAsync2Plan {
  Point3 start{}, end{};
  double d[3] = {0, 0, 0};      // travel per axis, mm
  double v[3] = {0, 0, 0};      // rate, mm/s
  double a[3] = {0, 0, 0};      // acceleration, mm/s²
  double t_a[3] = {0, 0, 0};    // end of the acceleration, s
  double t_d[3] = {0, 0, 0};    // start of the deceleration, s (trapezoid)
  double total[3] = {0, 0, 0};  // time of the axis, s
  double s_a[3] = {0, 0, 0};    // distance of the acceleration, mm
  bool triangle[3] = {false, false, false};
  double step_s = 0;  // time per step
  int count = 0;      // steps
};

// The legs of one rapid block, delivered one per call by the motion generator.
struct RapidPath {
  int mode = kG00Line;
  std::vector<Point3> points;  // ASYNC, UNKNOWN: the leg end points
  RapidAsync2Plan async2;      // ASYNC2: positions by step
  int count = 0;               // legs (0: the move stays straight)
  int next = 0;                // delivery index
};

// The first cell higher than z inside the XY rectangle of p1 and p2 (work coordinates): true and its XY.
using StockFirstCellAbove =
    std::function<bool(const double p1[2], const double p2[2], double z, double out[2])>;

// Fills path with the legs of the rapid from start to end (work coordinates) for the mode; returns the leg
// count, 0 when the move stays straight. move_pitch_mm must be above 0 for ASYNC2 (otherwise no split).
int g00_split_path(int mode, const Point3& start, const Point3& end, const RapidAxes& axes,
                   double move_pitch_mm, const StockFirstCellAbove& stock, RapidPath& path);

// The ASYNC2 position at step (1..count); the end point at the last step.
Point3 g00_axis_position_at_step(const RapidAsync2Plan& plan, int step);
