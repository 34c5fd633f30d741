/*
 * Turns recorded stroke points into NC program text and saves it. out_write_stroke_nc gathers the
 * inputs from the globals, stroke_nc_text builds the whole program in memory, and the file is
 * opened after that has succeeded. Lengths pass through to_increments, so the text holds integers.
 * stroke_nc_message words the failures.
 */
#include "shell/actions/stroke_nc.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "common/controller_def.h"
#include "shell/window/ui_notify.h"
#include "display/stroke_points.h"
#include "nc/nc_state.h"
#include "workpiece/work_grid.h"

namespace {

// trunc(mm * unit) toward zero; false when it does not fit 9 decimal digits of a controller word.
bool to_increments(double mm, int unit, std::int64_t* out) {
  // Cuts toward zero: -1.2345 mm at unit 1000 is -1234.5 and becomes -1234.
  const double v = std::trunc(mm * unit);
  // NaN, infinity and oversized values must be caught before the cast, which is undefined for
  // them.
  if (!std::isfinite(v) || std::fabs(v) > 999999999.0) return false;
  *out = static_cast<std::int64_t>(v);
  return true;
}

}  // namespace

bool stroke_nc_text(const StrokePointList& points, const StrokeNcInput& in, std::string* text) {
  text->clear();
  const int count = std::clamp(points.count, 0, kStrokePointCapacity);
  const int unit = in.unit > 0 ? in.unit : 1000;
  std::int64_t cx, cy, z0;
  if (!to_increments(in.control_point[0], unit, &cx) || !to_increments(in.control_point[1], unit, &cy) ||
      !to_increments(in.control_point[2], unit, &z0))
    return false;
  const std::int64_t lift = 5LL * unit;
  // The retract height: the control point's Z unless a stroke entry or the stock top lies higher.
  std::int64_t retract = z0;
  std::int64_t top;
  // The default of -1e300 means no stock is known; the retract then depends on the control point
  // and the points.
  if (in.stock_top > -1e299) {
    if (!to_increments(in.stock_top, unit, &top)) return false;
    retract = std::max(retract, top + lift);
  }
  std::string out;
  char line[160];
  auto put = [&](const char* format, auto... v) {
    std::snprintf(line, sizeof line, format, v...);
    out += line;
  };
  if (in.eor != ' ') put("%c\n", in.eor);
  const std::size_t g92_at = out.size();
  // A first pass checks every coordinate and finishes the retract height, because the moves
  // between strokes below already need the highest value.
  for (int i = 0; i < count; ++i) {
    std::int64_t p[3];
    for (int k = 0; k < 3; ++k)
      if (!to_increments(points.points[i][k], unit, &p[k])) return false;
    retract = std::max(retract, p[2] + lift);
  }
  for (int i = 0; i < count; ++i) {
    std::int64_t x = 0, y = 0, z = 0;
    // The results can be ignored: the first pass accepted the same values.
    to_increments(points.points[i][0], unit, &x);
    to_increments(points.points[i][1], unit, &y);
    to_increments(points.points[i][2], unit, &z);
    const std::int64_t ze = z + lift;
    if (i == 0) {
      put("G00X%" PRId64 "Y%" PRId64 "\n", x, y);
      put("Z%" PRId64 "\n", ze);
      // No line end here: the coordinates written below complete the block as "G01X..Y..Z..", and
      // later points of the stroke rely on G01 staying in force.
      out += "G01";
    } else if (!points.joined[i - 1]) {
      put("G00Z%" PRId64 "\n", retract);
      put("X%" PRId64 "Y%" PRId64 "\n", x, y);
      put("Z%" PRId64 "\n", ze);
      out += "G01";
    }
    put("X%" PRId64 "Y%" PRId64 "Z%" PRId64 "\n", x, y, z);
  }
  put("G00Z%" PRId64 "\n", retract);
  put("X%" PRId64 "Y%" PRId64 "\n", cx, cy);
  if (in.eor != ' ') put("%c\n", in.eor);
  // The G92 line goes in at the remembered position, ahead of the moves and after a leading eor
  // line.
  std::snprintf(line, sizeof line, "G92X%" PRId64 "Y%" PRId64 "Z%" PRId64 "\n", cx, cy, z0);
  out.insert(g92_at, line);
  *text = std::move(out);
  return true;
}

StrokeNcResult out_write_stroke_nc(const char* path) {
  if (g_track_points.count <= 0) return StrokeNcResult::no_points;
  StrokeNcInput in;
  in.unit = g_controller.nc_unit;
  in.eor = g_controller.eor;
  for (int k = 0; k < 3; ++k) in.control_point[k] = g_nc_state.control_point[k];
  // Grid heights become work coordinates: a top of 50 with the origin at 20 gives 30.
  if (g_work_grid.work_state > 0) in.stock_top = g_work_grid.work_max[2] - g_nc_state.work_origin[2];
  std::string text;
  if (!stroke_nc_text(g_track_points, in, &text)) return StrokeNcResult::out_of_range;
  if (!path || !*path) return StrokeNcResult::write_failed;
  std::FILE* f = std::fopen(path, "w");
  if (!f) return StrokeNcResult::write_failed;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Closing flushes buffered data, so its failure counts as a failed write too. The file is closed
  // before the removal in either case.
  if (std::fclose(f) != 0 || !ok) {
    std::remove(path);
    return StrokeNcResult::write_failed;
  }
  return StrokeNcResult::written;
}

// no_points gives an empty text just as written does, so a caller that wants to report it must
// test the result itself.
std::string stroke_nc_message(StrokeNcResult result) {
  switch (result) {
    case StrokeNcResult::out_of_range:
      return ui_text("A stroke point is out of the controller's range.", "制御装置の範囲外の点があります。");
    case StrokeNcResult::write_failed:
      return ui_text("Cannot write the file.", "ファイルに書き込めません。");
    default:
      return {};
  }
}
