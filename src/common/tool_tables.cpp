/*
 * Holds the process-wide tool tables and the small formulas that turn tool-file values into stored
 * ones. Allocation gives the per-pocket vectors one common length, so a single pocket number
 * indexes them all; clearing then resets entries in place without resizing. The formulas use no
 * table and work on their arguments alone.
 */
#include "common/tool_tables.h"

#include <algorithm>
#include <cmath>

ToolTables g_tool_tables;
void (*g_ttl_read_hook)() = nullptr;
void (*g_ttl_clear_hook)() = nullptr;

void tool_tables_alloc(int max_magazine) {
  if (max_magazine < 1) max_magazine = 1;
  ToolTables& t = g_tool_tables;
  size_t n = size_t(max_magazine) + 1;
  t.max_magazine = max_magazine;
  t.tools.assign(n, ToolRecord{});
  t.lengths.assign(n, ToolLengthRecord{});
  t.arbors.assign(n, ArborRecord{});
  t.optf.assign(n, OptFeedTable{});
  t.limits.assign(n, ToolLimitRecord{});
  t.shift.assign(n, 0.0f);
  t.pen.assign(n, 0);
  t.used.assign(n, 0);
}

void tool_tables_free() {
  ToolTables& t = g_tool_tables;
  t.tools.clear();
  t.lengths.clear();
  t.arbors.clear();
  t.optf.clear();
  t.limits.clear();
  t.shift.clear();
  t.pen.clear();
  t.used.clear();
  t.max_magazine = 0;
}

void tool_tables_clear() {
  ToolTables& t = g_tool_tables;
  for (size_t p = 0; p < t.tools.size(); ++p) {
    t.tools[p] = ToolRecord{};
    t.lengths[p].type = 0;
    t.arbors[p] = ArborRecord{};
    t.limits[p] = ToolLimitRecord{};
    t.shift[p] = 0;
    t.pen[p] = 0;
    for (int k = 0; k < kOptFeedKinds; ++k) t.optf[p].defined[k] = 0;
  }
}

void tool_tables_reset() {
  g_tool_tables = ToolTables{};
  tool_tables_alloc(200);
}

namespace {

constexpr double kDegToRad = 0.0174532925199433;

// tan of an angle in degrees, exactly 1 at 45 degrees.
double tan_deg(double deg) {
  return deg == 45.0 ? 1.0 : std::tan(deg * kDegToRad);
}

}  // namespace

void tool_clamp_taper_length(float d, float r, float bottom_angle, float side_angle, float h,
                             float& side_value) {
  const double k = d / 2.0;
  const double a = (double(side_angle) + bottom_angle) / 2.0 + 45.0;
  // w is the lower bound and u the upper; u is applied last, so it wins if they cross. D 10, R 0,
  // bottom 0, side 45 and H 20 give 10 and 50, so 60 becomes 50.
  const double w = 2.0 * (k + r * std::sin(side_angle * kDegToRad) / tan_deg(a));
  const double u = 2.0 * (k + (h - k * tan_deg(bottom_angle)) * tan_deg(side_angle));
  side_value = float(std::min(std::max(double(side_value), w), u));
}

double tool_radius_offset(float d, float r, float f) {
  const double rr = r, ff = f;
  // With F at or above R the whole R is taken off. D 100, R 10, F 2 gives g = 6 and a result of
  // 34.
  const double g = rr > ff ? std::sqrt(std::max(0.0, rr * rr - (rr - ff) * (rr - ff))) : rr;
  return d / 2.0 - rr - g;
}

void tool_percent_of_area(float& value, float d) {
  // 50 percent at D 10 gives 39.27 mm^2.
  value = float(double(value) * d * d * M_PI / 400.0);
}
