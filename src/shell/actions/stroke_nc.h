#pragma once

#include <string>

struct StrokePointList;

// The recorded mouse-tool points written as a small NC program that retraces the strokes: each stroke is
// approached by a rapid move, entered 5 mm above its first point and followed at feed. All values are
// integers of least input increments (trunc(mm * "UNIT")).

struct StrokeNcInput {
  int unit = 1000;                      // "UNIT"
  char eor = ' ';                       // "EOR", blank none
  double control_point[3] = {0, 0, 0};  // the start position (work coordinates)
  double stock_top = -1e300;            // the stock's top Z (work coordinates); the retract stays above it
};

enum class StrokeNcResult { written, no_points, out_of_range, write_failed };

// The program text of the first count points of the list; false (text empty) when a value does not fit
// the controller's integers.
bool stroke_nc_text(const StrokePointList& points, const StrokeNcInput& in, std::string* text);

// Writes the program of g_track_points to path with the controller's "UNIT" and "EOR", the control point and
// the stock top; nothing when no point is recorded. A file that cannot be written completely is removed.
StrokeNcResult out_write_stroke_nc(const char* path);

// The message of a failed write (English or Japanese by the language setting); empty for success.
std::string stroke_nc_message(StrokeNcResult result);
