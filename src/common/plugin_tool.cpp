/*
 * Converts tool, length and holder data between plug-in form and the program's records. For a
 * tool, tool_record_from_plugin settles the shape first, tool_record_derive_geometry then computes
 * the values that depend on it, and tool_record_plugin_valid judges the result. The functions work
 * on the caller's records and keep no state.
 */
#include "common/plugin_tool.h"

#include <cmath>

namespace {

constexpr double kDeg = 0.0174532925199433;

bool finite(float v) {
  return std::isfinite(v);
}

}  // namespace

void tool_record_from_plugin(ToolRecord* t, const float radius[2], const float bottom[2], const float side[2],
                             const float extra[2]) {
  t->corner_r = radius[0];
  t->bottom_angle = bottom[0];
  t->side_angle = side[0];
  t->x3 = extra[0];
  t->bottom_value = 0;
  t->side_value = 0;
  // Kept apart because t->type is overwritten below while the plug-in's code is still being
  // compared.
  const int code = t->type;
  if (code == kPluginDrillBottomSide) {
    t->type = kToolPointed;
    t->bottom_value = bottom[1];
    t->side_value = side[1];
  } else if (code == kPluginDrillBottom) {
    t->type = kToolPointed;
    t->bottom_value = bottom[1];
  } else if (code >= kPluginSideValueBase && code < kPluginSideValueBase + 100) {
    // 100 plus the shape: code 103 becomes type 3 with a side value. Code 107 becomes 7 and so
    // goes on into the T-throw branch.
    t->type = code - kPluginSideValueBase;
    t->side_value = side[1];
  }
  if (t->type == kPluginTThrow) {
    t->corner_r2 = radius[1];
    t->aux[0] = extra[0];
    t->aux[1] = extra[1];
    const float r = t->corner_r;
    // The flutes must at least cover the corner radius.
    if (t->flute_length < r) t->flute_length = r;
    t->f_height = r;
    t->e_width = t->diameter / 2 - r;
    t->bottom_angle = t->side_angle = t->x3 = 0;
    // With D = 10, R = 0 gives a flat tool with E = 5, R = 5 a ball with E = 0, and R = 2 a bull
    // with E = 3. The comparison is exact, so an R slightly off D/2 gives a bull.
    t->type = r == 0 ? kToolFlat : (2 * r == t->diameter ? kToolBall : kToolBull);
  } else {
    t->corner_r2 = 0;
    t->aux[0] = t->aux[1] = 0;
  }
}

void tool_record_to_plugin(const ToolRecord* t, int* type, float radius[2], float side[2], float extra[2]) {
  *type = t->type + (t->side_value > 0 ? kPluginSideValueBase : 0);
  radius[0] = t->corner_r;
  side[0] = t->side_angle;
  side[1] = t->side_value;
  if (t->type == kPluginTThrow) {
    radius[1] = t->corner_r2;
    extra[0] = t->aux[0];
    extra[1] = t->aux[1];
  } else {
    radius[1] = 0;
    extra[0] = t->x3;
    extra[1] = 0;
  }
}

void toollen_record_from_plugin(ToolLengthRecord* l, const float more[3]) {
  l->l[5] = more[0];
  // For other types more[1] and more[2] are not read and values 3 and 4 stay as they were.
  if (l->type == 3 || l->type == 13) {
    l->l[3] = more[1];
    l->l[4] = more[2];
  }
}

void toollen_record_to_plugin(const ToolLengthRecord* l, float more[3]) {
  more[0] = l->l[5];
  const bool three = l->type == 3 || l->type == 13;
  more[1] = three ? l->l[3] : 0;
  more[2] = three ? l->l[4] : 0;
}

void tool_record_derive_geometry(ToolRecord* t) {
  switch (t->type) {
    case kToolBall:
      t->corner_r = t->f_height = t->diameter / 2;
      break;
    case kToolBull:
      t->f_height = t->corner_r;
      t->e_width = t->diameter / 2 - t->corner_r;
      break;
    case kToolTaperBall: {
      const double a = t->side_angle * kDeg;
      t->bottom_angle = 0;
      // The bracket equals 1/cos(a) - tan(a). At 0 degrees D is 2R; with R = 5 and 30 degrees it
      // is about 5.77. D has to be set before the clamp below, which takes it as input.
      t->diameter =
          static_cast<float>(2.0 * t->corner_r * (std::cos(a) + std::sin(a) * std::tan(a) - std::tan(a)));
      if (t->side_value > 0)
        tool_clamp_taper_length(t->diameter, t->corner_r, 0, t->side_angle, t->flute_length, t->side_value);
      break;
    }
    case kToolRadius:
      t->e_width = static_cast<float>(tool_radius_offset(t->diameter, t->corner_r, t->f_height));
      break;
    case kToolPointed:
      // A side value of 0 or less is left alone.
      if (t->side_value > 0)
        tool_clamp_taper_length(t->diameter, t->corner_r, t->bottom_angle, t->side_angle, t->flute_length,
                                t->side_value);
      break;
    default:
      break;
  }
}

bool tool_record_plugin_valid(const ToolRecord& t) {
  switch (t.type) {
    case kToolPointed:
    case kToolBall:
    case kToolFlat:
    case kToolBull:
    case kToolTaperBall:
    case kToolVertical:
    case kToolOval:
    case kToolRadius:
      break;
    default:
      return false;
  }
  const float values[] = {t.diameter,     t.corner_r,   t.e_width,    t.f_height, t.bottom_angle,
                          t.bottom_value, t.side_angle, t.side_value, t.x3,       t.flute_length,
                          t.corner_r2,    t.aux[0],     t.aux[1]};
  for (float v : values)
    if (!finite(v)) return false;
  if (!(t.diameter > 0) || t.corner_r < 0 || t.flute_length < 0) return false;
  // At 90 degrees the tangent used for tapers has no finite value, so both limits are excluded.
  if (t.bottom_angle >= 90 || t.bottom_angle <= -90 || t.side_angle >= 90 || t.side_angle <= -90)
    return false;
  // tool_record_derive_geometry overwrites this E, so the verdict covers the derived value only if
  // that ran first.
  if (t.type == kToolRadius && t.e_width < 0) return false;
  return true;
}

bool toollen_record_plugin_valid(const ToolLengthRecord& l) {
  const int k = l.type;
  if (!(k == 0 || k == 1 || k == 2 || k == 3 || k == 12 || k == 13)) return false;
  for (float v : l.l)
    if (!finite(v)) return false;
  return true;
}

bool arbor_record_plugin_valid(const ArborRecord& a) {
  if (a.kind < 0 || a.kind > 2 || a.count < 0 || a.count > kArborMaxSteps) return false;
  // The whole array is checked, not just the first count steps, so unused entries must also be
  // finite and not negative.
  for (float v : a.diameter)
    if (!finite(v) || v < 0) return false;
  for (float v : a.length)
    if (!finite(v) || v < 0) return false;
  return true;
}
