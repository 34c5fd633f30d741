#pragma once

#include <cstdint>

#include "common/machine_def.h"
#include "common/tool_tables.h"

// The current tool: the selected pocket's records copied out of the tool tables, and its radial profile, a
// surface of revolution read by the cutting engine, the stock queries, the tool drawings and the reports.
// Heights are measured up from the tool tip, radii from the tool axis, both in mm.

inline constexpr int kHolderRadii = kArborMaxSteps + 2;   // holder radius/height slots: 0..count (+1)
inline constexpr int kAttachSlots = kAttachMaxBoxes + 1;  // attachment slots: 0 base, 1..count

// Copies of the current pocket's records (changed only by tool_select).
struct CurrentTool {
  int pocket = 0;               // the pocket last selected
  ToolRecord tool;              // g_cur_tool
  ToolLengthRecord length;      // g_cur_toollen
  ArborRecord arbor;            // g_cur_arbor (holder diameters widened by the clearance)
  OptFeedTable optf;            // g_cur_optf
  float shift = 0;              // SHIFT, mm, subtracted from the tool Z
  int pen = 0;                  // pen 0..7
  uint8_t pen_code = 0;         // 2 x pen: the CellAttr pen bits of cut cells
  AttachmentRecord attachment;  // the machine's selected attachment (widths widened by the clearance)
  int temp_tool = 0;            // 1 while a run-time tool (pocket 0) is current
  float opt_feed_low = 50;      // optimiser feed bounds, mm/min
  float opt_feed_high = 10000;
};
extern CurrentTool g_current_tool;

// The current tool's profile (all doubles, mm, unless said).
struct ToolProfile {
  bool full_ball = false;  // bottom and side angles 0 and |D/2 - R'| < 0.001
  double tip_radius = 0;   // f: flat tip radius of a pointed tool
  double tip_radius2 = 0;
  double corner_radius = 0;  // R'
  double corner_radius2 = 0;
  double bottom_slope = 0;   // m_b: height gain per unit radius in the bottom zone
  double bottom_radius = 0;  // r_b: where the bottom zone ends
  double bottom_radius2 = 0;
  double corner_centre_radius = 0;  // c_r
  double corner_centre_height = 0;  // c_z
  double corner_end_radius = 0;     // r_c: where the corner zone ends and the side taper begins
  double corner_end_radius2 = 0;
  double side_slope = 0;      // m_s: side taper height = m_s * r + z_s
  double side_intercept = 0;  // z_s
  double cutting_radius = 0;  // r_t: tool radius at the top of the flutes
  double cutting_radius2 = 0;
  double oval_e = 0;  // E of the oval tool
  double oval_e2 = 0;
  double oval_f = 0;           // F of the oval tool
  double oval_rim_height = 0;  // h_e: ellipse height at r_b
  double radius_e2 = 0;        // radius tool: E^2, mm^2
  double radius_f = 0;         // radius tool: F, height of the flat centre above the tip
  double vertical_inner2 = 0;  // vertical tool: (D/2 - X3)^2, mm^2; 0 for other types
  double neck_radius = 0;      // r_n: neck radius above the flutes (r_t without a wider neck)
  double neck_radius2 = 0;
  double neck_slope = 0;        // m_n: height gain per unit radius of the neck taper
  double neck_taper_cot = 0;    // LENGTH3: cotangent of the lower neck taper angle
  double neck_step_radius = 0;  // r_s: LENGTH3 neck step radius
  double neck_step_radius2 = 0;
  double neck_step_height = 0;              // z_n: LENGTH3 neck step height
  double holder_radius[kHolderRadii] = {};  // r[i]: holder radii, never decreasing upward
  double holder_radius2[kHolderRadii] = {};
  double holder_height[kHolderRadii] = {};           // z[i]: z[0] = L0, z[i] = z[i-1] + length of step i
  double holder_top = 0;                             // z[count] (L0 without holder)
  double holder_outer_radius = 0;                    // radius of the widest part of tool and holder
  double max_radius2 = 0;                            // its square: row scans stop beyond it
  double attach_half_width[kAttachSlots] = {};       // attachment box half widths ([0] = holder outer radius)
  double attach_height[kAttachSlots] = {};           // box top heights ([0] = holder top)
  double attach_outer_half_width = 0;                // the last half width
  double attach_draw_half_width[kAttachSlots] = {};  // half widths before the clearance, for drawing
  int attachment_check = 0;           // 1 when "ARBOR CHECK" is on and an attachment is current
  double clearance_extra = 0;         // extra radius of the cutting clearance
  double clearance_radius = 0;        // r_t + clearance_extra
  double flute_clearance_radius = 0;  // pitch-widened flute radius
  double flute_clearance_excess = 0;
  double flute_clearance_radius2 = 0;
  double taper_clearance_radius = 0;  // pitch-widened neck-step radius
  double taper_clearance_excess = 0;
  double taper_clearance_radius2 = 0;
  double neck_clearance_radius = 0;  // pitch-widened neck radius
  double neck_clearance_excess = 0;
  double neck_clearance_radius2 = 0;
};
extern ToolProfile g_tool_profile;

// The run flags the clearance radii depend on (set by the run controller); the settings come from g_settings
// ("LENGTH TYPE", "TOOL CLEARANCE", "ARBOR CLEARANCE", "ARBOR CHECK", "TOOL DISPLAY").
struct ToolSelectOptions {
  bool run_fast = false;      // a fast run is active
  bool run_optimize = false;  // an optimising run is active
};
extern ToolSelectOptions g_tool_select_options;

// Makes the pocket's tool current and derives its profile. redraw != 0 also calls g_tool_redraw_hook; a pitch
// above 0 (mm) widens the neck, holder and attachment by the holder clearance. An undefined pocket only
// becomes the current tool record; the previous profile stays.
void tool_select(int pocket, int redraw, double pitch);

// The cutting, corner, side and neck zones of a tool from its records alone, as tool_select derives them
// (no clearance, no holder): for drawings of a pocket that must not become current.
ToolProfile tool_profile_of(const ToolRecord& tool, const ToolLengthRecord& length);

// Derives the clearance radii from the profile as it stands, for the workpiece pitch (mm).
void tool_derived_radii(double pitch);

// A holder diameter widened by the holder clearance (value, or from the workpiece pitch), mm.
double tool_clearance_diameter(double d, double pitch);

// The radius where an oval tool's bottom ellipse meets its corner arc; 0 when none lies between D/2 - R and
// D/2.
double tool_profile_root(double e, double f, double r, double d);

// Back to the initial state (no current tool, zero profile, default options); for tests.
void tool_profile_reset();

// Installed by the display side: renews the tool pen and rebuilds the tool display model for the pocket.
extern void (*g_tool_redraw_hook)(int pocket);
