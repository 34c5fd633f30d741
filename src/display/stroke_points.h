#pragma once

#include <cstdint>

// The points the mouse tools record (StrokePointList, g_track_points): work coordinates as 32-bit floats,
// each with a mark whether the stroke goes on from it to the next point.

inline constexpr int kStrokePointCapacity = 10000;

struct StrokePointList {
  float points[kStrokePointCapacity][3] = {};
  std::uint8_t joined[kStrokePointCapacity] = {};  // 1: the stroke goes on to the next point
  int count = 0;
  double last[3] = {0, 0, 0};      // the last point recorded (work coordinates)
  int last_ix = -1, last_iy = -1;  // its grid point, -1 after a restart
};
extern StrokePointList g_track_points;

// Empties the list (count 0, last grid point -1).
void stroke_points_clear();

// Stores a point at index count with its joined mark 1 (the count does not change); false when the list is
// full (the caller restarts it).
bool stroke_points_put(const double p[3]);

// The last recorded point's joined mark becomes 0 (the stroke is broken); nothing without points.
void stroke_points_break();

// True when the list is full: the next step restarts it.
inline bool stroke_points_full() {
  return g_track_points.count >= kStrokePointCapacity;
}
