/*
 * Edits one shared fixed-size list of points; storing a point and advancing count are separate
 * steps, and the second is left to the caller.
 */
#include "display/stroke_points.h"

StrokePointList g_track_points;

void stroke_points_clear() {
  g_track_points.count = 0;
  g_track_points.last_ix = -1;
  g_track_points.last_iy = -1;
}

bool stroke_points_put(const double p[3]) {
  StrokePointList& t = g_track_points;
  if (t.count < 0 || t.count >= kStrokePointCapacity) return false;
  for (int k = 0; k < 3; ++k) {
    t.points[t.count][k] = static_cast<float>(p[k]);
    t.last[k] = p[k];
  }
  t.joined[t.count] = 1;
  return true;
}

void stroke_points_break() {
  StrokePointList& t = g_track_points;
  // Without the lower test an empty list would index entry -1.
  if (t.count > 0 && t.count <= kStrokePointCapacity) t.joined[t.count - 1] = 0;
}
