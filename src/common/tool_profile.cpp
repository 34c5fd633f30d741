/*
 * Turns a pocket's table records into the current tool and the radii, slopes and heights of its
 * zones, from the tip up to the attachment. tool_select is the main path: it copies the records
 * into g_current_tool, widens the copies by the clearance settings and fills g_tool_profile zone
 * by zone. The order matters, because the neck starts from the cutting radius, the holder from the
 * neck radius and the attachment from the holder's top. tool_profile_of runs the cutting and neck
 * steps on local copies and leaves the shared state alone. Angles are in degrees.
 */
#include "common/tool_profile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "common/poly_roots.h"
#include "common/settings.h"

CurrentTool g_current_tool;
ToolProfile g_tool_profile;
ToolSelectOptions g_tool_select_options;
// May stay null, in which case tool_select skips the redraw; tool_profile_reset does not clear it.
void (*g_tool_redraw_hook)(int pocket) = nullptr;

namespace {

constexpr double kDegToRad = 0.0174532925199433;

// tan of an angle in degrees, exactly 1 at 45 degrees.
double tan_deg(double deg) {
  return deg == 45.0 ? 1.0 : std::tan(deg * kDegToRad);
}

// A radius widened by the pitch: sqrt((r + p)^2 + p^2 / 4).
double widened(double r, double p) {
  // Half of what tool_clearance_diameter gives when it works from the pitch: r = 5 and p = 1 give
  // about 6.02.
  return std::sqrt((r + p) * (r + p) + p * p / 4.0);
}

// Cutting, corner and side zones of a tool from its shape record: tip, bottom slope and corner arc (the
// oval's ellipse in place of the arc), then the side slope out to the cutting radius.
void derive_cutting_zones(const ToolRecord& t, ToolProfile& pr) {
  const double d = t.diameter, k = d / 2.0, r = t.corner_r;
  const bool oval = t.type == kToolOval;
  double b = t.bottom_angle, s = t.side_angle;
  double rp = r;  // R'
  double f = 0;
  double a = 0;
  // Only a pointed tool with a bottom angle gets a flat tip, bottom_value being its diameter;
  // otherwise the slope starts at the axis.
  if (t.type == kToolPointed && b > 0 && t.bottom_value > 0) f = t.bottom_value / 2.0;
  if (oval) {
    pr.oval_e = t.e_width;
    pr.oval_f = t.f_height;
    // When the ellipse's half width equals the tool radius it already ends at the rim, so no
    // corner arc is left to fit.
    if (double(t.e_width) == k) rp = 0;
    b = s = 0;
  } else {
    rp = std::fabs(rp);
    // Half the angle between the bottom and side lines, 45 when both angles are 0. Dividing the
    // corner radius by its tangent gives the distance from where the lines meet to where the arc
    // touches them.
    a = (s + b) / 2.0 + 45.0;
  }
  pr.tip_radius = f;
  pr.corner_radius = rp;
  pr.full_ball = t.bottom_angle == 0 && t.side_angle == 0 && std::fabs(k - rp) < 0.001;

  pr.bottom_slope = oval ? -1.0 : tan_deg(b);
  if (s > 0) {
    pr.side_slope = 1.0 / tan_deg(s);
    // Chosen so that the side line meets the bottom line at radius k. With b = 0, s = 45 and k = 5
    // the slope is 1 and the intercept -5: height 0 at radius 5, 3 at radius 8.
    pr.side_intercept = (tan_deg(b) - pr.side_slope) * k - pr.bottom_slope * f;
  }

  if (t.type == kToolBall || t.type == kToolTaperBall) {
    pr.bottom_radius = 0;
  } else if (oval) {
    pr.bottom_radius = rp != 0 ? tool_profile_root(t.e_width, t.f_height, rp, d) : k;
  } else if (b == 0 && s == 0) {
    pr.bottom_radius = k - rp;
  } else {
    // Steps back from k along the bottom line by the tangent length, to where the corner arc
    // begins. With both angles 0 this would be k - rp, the case taken above.
    pr.bottom_radius = k - std::cos(b * kDegToRad) * rp / tan_deg(a);
  }

  if (!oval) {
    pr.corner_centre_radius = pr.bottom_radius - std::sin(b * kDegToRad) * rp;
    // A full ball has its arc centre on the axis; forcing exact zeros removes a remainder of up to
    // the 0.001 tolerance.
    if (pr.full_ball) pr.corner_centre_radius = pr.bottom_radius = 0;
    pr.corner_centre_height =
        r < 0 ? double(t.f_height) : (pr.bottom_radius - f) * pr.bottom_slope + std::cos(b * kDegToRad) * rp;
    if (s == 0) {
      pr.corner_end_radius = pr.cutting_radius = k;
      pr.side_slope = 0;
      pr.side_intercept = pr.corner_centre_height;
    } else {
      pr.corner_end_radius = k + std::sin(s * kDegToRad) * rp / tan_deg(a);
      // Without a given side diameter the side line is followed up to the flute length: k = 5, b =
      // 0, s = 45 and flutes of 20 give 25.
      pr.cutting_radius =
          t.side_value > 0 ? t.side_value / 2.0 : k + (t.flute_length - tan_deg(b) * k) * tan_deg(s);
    }
    return;
  }
  const double e = t.e_width, fh = t.f_height;
  if (e <= k) {
    pr.corner_centre_radius = k;
    pr.corner_centre_height = fh;
    pr.oval_rim_height = fh;
  } else {
    pr.corner_centre_radius = k - rp;
    const double rb = pr.bottom_radius;
    const double w = fh * std::sqrt(std::max(0.0, 1.0 - rb * rb / (e * e)));
    const double u = rb - pr.corner_centre_radius;
    // Places the arc so that it meets the ellipse at the bottom radius: w is how far the ellipse
    // lies below fh there, and the root is how far the arc lies below its own centre.
    pr.corner_centre_height = fh - (w - std::sqrt(std::max(0.0, rp * rp - u * u)));
    pr.oval_rim_height = fh - w;
  }
  pr.corner_end_radius = pr.cutting_radius = k;
  pr.side_slope = 0;
  pr.side_intercept = pr.corner_centre_height;
}

// Neck zone by the length type: 2 and 12 a neck of diameter L5 reached by a rise of height L2; 3 and 13 a
// rise of height L2 at angle L3 (0: straight up), then a slope of angle L4 out to the neck; any other type
// has no neck wider than the cutting radius. Types 12 and 13 lengthen the flutes to L1 plus the rise at
// least.
void derive_neck(CurrentTool& cur, ToolProfile& pr) {
  // Needs cutting_radius already derived, and may lengthen the flutes in cur, so callers pass a
  // copy of the table record.
  const ToolLengthRecord& len = cur.length;
  const double rt = pr.cutting_radius;
  const int type = len.type;
  pr.neck_slope = 0;
  pr.neck_taper_cot = 0;
  pr.neck_step_radius = rt;
  pr.neck_step_height = 0;
  if (type == 2 || type == 12) {
    pr.neck_radius = len.l[5] / 2.0;
    // A neck no wider than the cutting part is treated as absent: its radius becomes rt and the
    // slope stays 0.
    if (pr.neck_radius <= rt) {
      pr.neck_radius = rt;
    } else {
      pr.neck_slope = len.l[2] / (pr.neck_radius - rt);
    }
    if (type == 12 && cur.tool.flute_length < len.l[1] + len.l[2])
      cur.tool.flute_length = len.l[1] + len.l[2];
  } else if (type == 3 || type == 13) {
    pr.neck_radius = len.l[5] / 2.0;
    if (pr.neck_radius <= rt) {
      pr.neck_radius = pr.neck_step_radius = rt;
    } else {
      pr.neck_slope = 1.0 / std::tan(len.l[4] * kDegToRad);
      if (len.l[3] == 0) {
        // Stands for a vertical rise, where the cotangent has no finite value; the step radius
        // then stays at rt.
        pr.neck_taper_cot = DBL_MAX;
        pr.neck_step_radius = rt;
      } else {
        pr.neck_taper_cot = 1.0 / std::tan(len.l[3] * kDegToRad);
        pr.neck_step_radius = rt + len.l[2] / pr.neck_taper_cot;
      }
    }
    // Total rise from L1 to the full neck. With rt = 5, L2 = 10, L3 = 0, L4 = 45 and L5 = 20 the
    // neck radius is 10 and the height (10 - 5) * 1 + 10 = 15.
    pr.neck_step_height = (pr.neck_radius - pr.neck_step_radius) * pr.neck_slope + len.l[2];
    if (type == 13 && cur.tool.flute_length < len.l[1] + pr.neck_step_height) {
      cur.tool.flute_length = float(len.l[1] + pr.neck_step_height);
    }
  } else {
    pr.neck_radius = rt;
  }
  pr.neck_radius2 = pr.neck_radius * pr.neck_radius;
  pr.neck_step_radius2 = pr.neck_step_radius * pr.neck_step_radius;
}

// Holder and attachment zones: the holder's steps stacked from L0 (widened to at least the radius below),
// then the attachment's boxes stacked on the holder's top.
void derive_holder(const CurrentTool& cur, ToolProfile& pr) {
  // Expects holder_height[0] and holder_top to hold L0 already, as the heights are added up from
  // there.
  const ArborRecord& ab = cur.arbor;
  pr.holder_outer_radius = pr.neck_radius;
  pr.max_radius2 = pr.neck_radius2;
  if (ab.defined) {
    const int count = std::clamp(ab.count, 0, kArborMaxSteps);
    pr.holder_radius[0] = pr.neck_radius;
    for (int i = 1; i <= count; ++i) {
      pr.holder_height[i] = pr.holder_height[i - 1] + ab.length[i - 1];
      pr.holder_top = pr.holder_height[i];
      // Taking the larger radius makes the series never decrease, so a narrow step above a wide
      // one keeps the wide radius.
      pr.holder_radius[i] = std::max(ab.diameter[i - 1] / 2.0, pr.holder_radius[i - 1]);
    }
    int outer = count;
    // Kind 2 steps have a diameter at either end, so one more radius than steps is stored, and the
    // last is the outer one.
    if (ab.kind == 2) {
      outer = count + 1;
      pr.holder_radius[outer] = std::max(ab.diameter[count] / 2.0, pr.holder_radius[count]);
    }
    for (int i = 0; i <= outer; ++i) pr.holder_radius2[i] = pr.holder_radius[i] * pr.holder_radius[i];
    pr.holder_outer_radius = pr.holder_radius[outer];
    pr.max_radius2 = pr.holder_radius2[outer];
  }
  const AttachmentRecord& at = cur.attachment;
  if (at.defined) {
    const int count = std::clamp(at.count, 0, kAttachMaxBoxes);
    pr.attach_half_width[0] = pr.holder_outer_radius;
    pr.attach_height[0] = pr.holder_top;
    for (int i = 1; i <= count; ++i) {
      // Unlike the holder's radii, a box keeps its own width even when it is narrower than the one
      // below.
      pr.attach_half_width[i] = at.width[i - 1] / 2.0;
      pr.attach_height[i] = pr.attach_height[i - 1] + at.height[i - 1];
    }
    pr.attach_outer_half_width = pr.attach_half_width[count];
  }
}

}  // namespace

double tool_clearance_diameter(double d, double pitch) {
  // Mode 2 adds a fixed margin on both sides; other modes use the pitch, where d = 10 and a pitch
  // of 1 give about 12.04.
  if (g_settings.arbor_clearance == 2) return d + 2.0 * g_settings.arbor_clearance_mm;
  const double p = pitch;
  return 2.0 * std::sqrt((p / 2.0) * (p / 2.0) + (p + d / 2.0) * (p + d / 2.0));
}

// Finds the radius at which the ellipse (e, f) and the corner arc of radius r have the same slope.
// Squaring the two slopes gives a quartic in that radius, and the answer must lie between the arc
// centre c and the rim d / 2. Returns 0 when no root does.
double tool_profile_root(double e, double f, double r, double d) {
  const double c = d / 2.0 - r;
  Complex roots[4];
  int n;
  // With equal half axes e * e - f * f is 0 and could not be divided by; the equation drops to a
  // quadratic.
  if (e == f) {
    n = poly_roots_quadratic(r * r * f * f / (e * e * e * e) - 1.0, 2.0 * c, -c * c, roots);
  } else {
    const double g = e * e - f * f, e4 = e * e * e * e;
    n = poly_roots_quartic(1.0, -2.0 * c, f * f * r * r / g + c * c - e4 / g, 2.0 * e4 * c / g,
                           -e4 * c * c / g, roots);
  }
  for (int i = 0; i < n; ++i) {
    if (roots[i].re > c && roots[i].re < d / 2.0) return roots[i].re;
  }
  return 0;
}

// Fills the cutting and neck zones without clearance; the squared radii of the cutting zone, the
// holder and the attachment keep their defaults.
ToolProfile tool_profile_of(const ToolRecord& tool, const ToolLengthRecord& length) {
  ToolProfile pr;
  CurrentTool cur;
  cur.tool = tool;
  cur.length = length;
  derive_cutting_zones(cur.tool, pr);
  derive_neck(cur, pr);
  return pr;
}

void tool_derived_radii(double pitch) {
  const ToolSelectOptions& o = g_tool_select_options;
  const Settings& st = g_settings;
  ToolProfile& pr = g_tool_profile;
  const double p = pitch, rt = pr.cutting_radius;
  // The order sets the priority: a fast run drops the clearance whatever the settings say, and an
  // optimizing run uses the pitch even if a fixed margin is set.
  if (o.run_fast) {
    pr.clearance_extra = 0;
  } else if (o.run_optimize || st.tool_clearance == 1) {
    pr.clearance_extra = widened(rt, p) - rt;
  } else if (st.tool_clearance == 2) {
    pr.clearance_extra = st.tool_clearance_mm;
  } else {
    pr.clearance_extra = 0;
  }
  pr.clearance_radius = rt + pr.clearance_extra;

  const int type = g_current_tool.length.type;
  if (type < 1) return;
  // Length types 3 and 4 in the settings use the bare radii, so the flute excess becomes 0.
  const bool plain = st.length_type == 3 || st.length_type == 4;
  const double q = plain ? rt : widened(rt, p);
  const double rn = pr.neck_radius, rs = pr.neck_step_radius;
  // These starting values serve length type 1 as they stand; the neck types replace only what
  // differs.
  double taper = q, taper_plain = rt, neck = q, neck_plain = rn;
  if (type == 2 || type == 12) {
    neck = plain ? rn : widened(rn, p);
  } else if (type == 3 || type == 13) {
    taper = plain ? rs : widened(rs, p);
    taper_plain = rs;
    neck = plain ? rn : widened(rn, p);
  } else if (type != 1) {
    return;
  }
  pr.flute_clearance_radius = q;
  pr.flute_clearance_excess = q - rt;
  pr.flute_clearance_radius2 = q * q;
  pr.taper_clearance_radius = taper;
  pr.taper_clearance_excess = taper - taper_plain;
  pr.taper_clearance_radius2 = taper * taper;
  pr.neck_clearance_radius = neck;
  pr.neck_clearance_excess = neck - neck_plain;
  pr.neck_clearance_radius2 = neck * neck;
  if (g_current_tool.arbor.defined) {
    pr.holder_radius[0] = neck;
    pr.holder_radius2[0] = neck * neck;
  }
}

void tool_select(int pocket, int redraw, double pitch) {
  if (!tool_pocket_valid(pocket)) return;
  const ToolTables& tt = g_tool_tables;
  const Settings& st = g_settings;
  CurrentTool& cur = g_current_tool;
  ToolProfile& pr = g_tool_profile;

  cur.pocket = pocket;
  cur.tool = tt.tools[pocket];
  // An undefined pocket ends here with only the pocket number and the tool record changed; the
  // profile still describes the tool before it.
  if (!cur.tool.defined) return;
  cur.length = tt.lengths[pocket];
  cur.arbor = tt.arbors[pocket];
  cur.optf = tt.optf[pocket];

  const float shift = tt.shift[pocket];
  // The literal needs its f suffix, since the comparison is exact and a double of that value would
  // not match the stored float.
  cur.shift = (pocket == 0 && shift == -0.0123f) ? 0.0f : shift;
  // Pocket 0 with a negative pen keeps the pen of the tool selected before it; other pockets are
  // clamped to 0 to 7.
  if (pocket > 0 || tt.pen[pocket] >= 0) cur.pen = std::clamp(tt.pen[pocket], 0, 7);
  cur.pen_code = uint8_t(2 * cur.pen);

  const AttachmentRecord* sel = g_machine.attach_count > 0 ? machine_selected_attachment() : nullptr;
  cur.attachment = sel ? *sel : AttachmentRecord{};
  if (cur.length.type == 0) cur.attachment.defined = 0;
  // Taken before the widths are enlarged below, so drawing uses the attachment's real size while
  // the checks get the margin.
  for (int i = 0; i < kAttachSlots; ++i) pr.attach_draw_half_width[i] = cur.attachment.width[i] / 2.0;
  pr.attachment_check = (st.arbor_check != 0 && sel && cur.attachment.defined) ? 1 : 0;

  // Only the copies in cur grow; the tables keep their true sizes, so selecting again does not add
  // the margin twice.
  if (pitch > 0 && st.arbor_clearance != 0) {
    if (cur.length.type >= 2 && cur.length.type <= 9) {
      cur.length.l[5] = float(tool_clearance_diameter(cur.length.l[5], pitch));
    }
    // Kind 2 has one diameter more than steps, and that top one needs the margin too.
    const int n = std::clamp(cur.arbor.count, 0, kArborMaxSteps) + (cur.arbor.kind == 2 ? 1 : 0);
    for (int i = 0; i < n; ++i)
      cur.arbor.diameter[i] = float(tool_clearance_diameter(cur.arbor.diameter[i], pitch));
    const double grow = st.arbor_clearance == 2 ? 2.0 * st.arbor_clearance_mm : 2.0 * pitch;
    for (float& w : cur.attachment.width) w = float(w + grow);
  }

  // The zones of the previous tool beyond the cutting part stay until they are derived below.
  ToolProfile next = pr;
  // Cleared first because derive_cutting_zones sets only the fields its shape uses; an oval's
  // values would otherwise live on in the next tool.
  next.tip_radius = next.corner_radius = next.bottom_slope = next.bottom_radius = 0;
  next.corner_centre_radius = next.corner_centre_height = next.corner_end_radius = 0;
  next.side_slope = next.side_intercept = next.cutting_radius = 0;
  next.oval_e = next.oval_f = next.oval_rim_height = 0;
  derive_cutting_zones(cur.tool, next);
  pr = next;

  tool_derived_radii(pitch);

  const ToolRecord& t = cur.tool;
  const double k = t.diameter / 2.0;
  // tool_mesh_build reads some of these squares, such as corner_radius2 and oval_e2, so it must
  // run after this.
  pr.tip_radius2 = pr.tip_radius * pr.tip_radius;
  pr.corner_radius2 = pr.corner_radius * pr.corner_radius;
  pr.bottom_radius2 = pr.bottom_radius * pr.bottom_radius;
  pr.corner_end_radius2 = pr.corner_end_radius * pr.corner_end_radius;
  pr.cutting_radius2 = pr.cutting_radius * pr.cutting_radius;
  pr.oval_e2 = pr.oval_e * pr.oval_e;
  pr.neck_radius = pr.cutting_radius;
  pr.neck_radius2 = pr.cutting_radius2;
  pr.radius_e2 = t.type == kToolRadius ? double(t.e_width) * t.e_width : 0.0;
  pr.radius_f = t.type == kToolRadius ? double(t.f_height) : 0.0;
  pr.vertical_inner2 = t.type == kToolVertical ? (k - t.x3) * (k - t.x3) : 0.0;
  for (int i = 0; i < kHolderRadii; ++i) pr.holder_height[i] = 0;
  // L0 is the foot of the holder. derive_holder stacks its steps on it, and without a holder the
  // attachment starts here.
  pr.holder_height[0] = pr.holder_top = cur.length.l[0];

  // The neck comes first because derive_holder takes its starting radius from neck_radius.
  derive_neck(cur, pr);
  derive_holder(cur, pr);

  const OptFeedTable& of = cur.optf;
  if (of.defined[0]) {
    cur.opt_feed_low = of.feed[0][0];
    // The clamp keeps the index inside the row whatever count the table holds. Without a table the
    // range runs from 50 to the fastest axis feed.
    cur.opt_feed_high = of.feed[0][std::clamp(of.count[0], 0, kOptFeedMaxFeeds - 1)];
  } else {
    cur.opt_feed_low = 50;
    cur.opt_feed_high = std::max({g_machine.max_feed[0], g_machine.max_feed[1], g_machine.max_feed[2]});
  }

  if (redraw && st.tool_display && g_tool_redraw_hook) g_tool_redraw_hook(pocket);
  if (pocket > 0) cur.temp_tool = 0;
  if (cur.arbor.defined && cur.arbor.kind == 1) {
    // derive_holder has put the bare neck radius in entry 0; a kind 1 holder takes the neck radius
    // with clearance instead.
    pr.holder_radius[0] = pr.neck_clearance_radius;
    pr.holder_radius2[0] = pr.neck_clearance_radius2;
  }
}

void tool_profile_reset() {
  g_current_tool = CurrentTool{};
  g_tool_profile = ToolProfile{};
  g_tool_select_options = ToolSelectOptions{};
}
