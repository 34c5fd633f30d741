/*
 * Finishes a block once its words have been read, turning what they left in the state and the
 * motion into a rotation, an arc, table entries or a new origin. The epilogue takes the steps in a
 * fixed order: rotation, circle centre, motion type and arc, data setting, then the origin changes
 * and last the zero-feed check. The arc comes before the epilogue's own origin changes because
 * these shift block_end. The final arc geometry is a free function that reads just the plane and
 * the motion's start, centre and end, so blocks that do not come from text can use it too.
 */
#include "nc/block_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/block_parser_impl.h"
#include "nc/line_input.h"
#include "nc/transforms.h"

namespace nc_parser {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegToRad = 0.0174532925199433;

}  // namespace

void BlockParser::epilogue() {
  // G68 rotation being defined.
  if (rot_def >= 0 && s.rotation_state == 1) {
    NcState::Rotation& r = s.rotation[rot_def];
    if (r.angle == 0 && r.selector == 0) r.angle = g_controller.rotation_angle;
    static const int kTriples[4][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
    // A selector is 1 plus the axis of a nonzero I, J or K. Selector 1 gives the axes 1, 2, 0: the
    // first two span the rotation plane and the last is the axis turned about.
    for (int a = 0; a < 3; ++a) r.axes[a] = r.selector == 0 ? s.plane_axes[a] : kTriples[r.selector][a];
    for (int a = 0; a < 3; ++a)
      r.center[a] = s.g68_center_given[a] ? rot_center_word[a] : (r.selector ? 0.0 : m.block_end[a]);
    r.sin = std::sin(r.angle * kDegToRad);
    r.cos = std::cos(r.angle * kDegToRad);
    s.rotation_state = 2;
    s.rotation_count = rot_def + 1;
    // A plane rotation defined on top of a rotation about a chosen axis replaces it instead of
    // being combined with it.
    if (s.rotation_count == 2 && s.rotation[0].selector != 0 && s.rotation[1].selector == 0) {
      s.rotation[0] = s.rotation[1];
      s.rotation_count = 1;
    }
    // A plane rotation whose angle is still 0 after the controller default was tried switches
    // rotation off.
    if (s.rotation[0].angle == 0 && s.rotation[0].selector == 0) {
      s.rotation_count = 0;
      s.rotation_state = 0;
    }
  }
  const int a0 = s.plane_axes[0], a1 = s.plane_axes[1], t = s.plane_axes[2];
  if (dl == kHeidenhain && ijk_this_block && s.ijk_given == 1) {
    // The centre is fixed here once and marked with 2. This dialect keeps ijk_given between
    // blocks, so later arcs can use the same centre without repeating it.
    s.circle_center[a0] = s.ijk[a0] + (s.incremental ? m.block_start[a0] : 0.0);
    s.circle_center[a1] = s.ijk[a1] + (s.incremental ? m.block_start[a1] : 0.0);
    s.ijk_given = 2;
  }
  m.type = s.modal_motion;
  // A NURBS block delivers its curve once; the blocks after it move as lines unless they say otherwise.
  if (s.modal_motion == kNcNurbs) s.modal_motion = kNcLine;
  // A block of an active canned cycle positions for the cycle; it is no arc even when the modal motion is.
  if ((m.type == kNcArcCw || m.type == kNcArcCcw) && s.cycle == 80) {
    arc();
  } else {
    m.arc.sweep = 0;
    m.arc.length = 0;
  }
  if (dl == kHeidenhain && s.ijk_given == 2 && (m.type == kNcLine || m.type == kNcRapid)) m.arc.length = 0;
  (void)t;
  // G10 data setting.
  if (s.g10_block && g10_r_given) g10_offsets();
  s.g10_block = 0;
  s.g10_l = 0;
  if (s.g10_l2_set) {
    int entry = s.g10_p;
    // Entry 0 is part of the kFanuc origin sum, so changing it matters whichever offset is active.
    // Other entries take effect when they are selected.
    if (entry == s.work_offset_index || entry == 0) {
      for (int a = 0; a < 3; ++a) {
        double o = dl == kFanuc
                       ? s.g92_shift[a] + g_work_coords.c[0][a] + g_local_shift.c[s.work_offset_index][a] +
                             g_work_coords.c[s.work_offset_index][a]
                       : g_work_coords.c[s.work_offset_index][a];
        s.work_origin[a] = o;
      }
    }
    s.g10_l2_set = 0;
  }
  if (dl == kOsp && s.osp_g15_mode == 1 && g16_h_given) {
    for (int a = 0; a < 3; ++a) {
      if (!m.axis_moved[a]) continue;
      m.block_end[a] += s.work_origin[a] + g_work_coords.c[g16_entry][a];
      s.control_point[a] = m.block_end[a];
    }
    s.work_offset_index = 0;
  }
  // The mode lasts for one block, and word_h tests it as it reads. An H word standing before G15
  // or G16 is therefore taken as a length offset number.
  s.osp_g15_mode = 0;
  if (s.g92_block) g92();
  if (s.g52_block) {
    int wo = s.work_offset_index;
    if (wo >= 0 && wo < kWorkCoordCount) {
      // The tool stays where it is; its coordinates change with the origin, as for a work offset change.
      for (int a = 0; a < 3; ++a) {
        s.prev_origin[a] = s.work_origin[a];
        // word_axis has already stored the new local shift, so this sum is the new origin while
        // prev_origin keeps the old one.
        s.work_origin[a] =
            g_local_shift.c[wo][a] + g_work_coords.c[wo][a] + g_work_coords.c[0][a] + s.g92_shift[a];
        double d = s.prev_origin[a] - s.work_origin[a];
        m.block_end[a] += d;
        m.move_end[a] += d;
        s.control_point[a] += d;
        s.last_prog[a] += d;
      }
      s.g52_switch = 1;
    }
  }
  // g92 has made start and end equal by now, so a block that just sets coordinates raises no
  // alarm.
  if (g_controller.check_f0 && m.type != kNcRapid && s.feed == 0 && !same_point(m.block_start, m.block_end))
    s.alarm = kNcAlarmZeroFeed;
}

void BlockParser::g10_offsets() {
  int n = s.g10_p;
  // Without a P word nothing is written, because g10_p may still hold the number of an earlier
  // block.
  if (!s.g10_p_given || n < 0 || n >= kOffsetCount) {
    nc_warn("G10 offset number out of range ignored");
    return;
  }
  // The memory type decides how finely the tables are split: type 1 stores one value for H and D
  // together, type 2 separates offset from wear, and the rest address four tables through L.
  int type = g_controller.offset_memory_type;
  int l = s.g10_l;
  auto set = [&](float* table) { table[n] = static_cast<float>(s.incremental ? table[n] + g10_r : g10_r); };
  if (type == 1) {
    set(g_tool_offsets.h_offset);
    set(g_tool_offsets.d_offset);
  } else if (type == 2) {
    if (l == 10) {
      set(g_tool_offsets.h_offset);
      set(g_tool_offsets.d_offset);
    } else {
      set(g_tool_offsets.h_wear);
      set(g_tool_offsets.d_wear);
    }
  } else {
    // L numbers other than 10, 11, 1 and 12 reach the D wear table, and so does a missing L, which
    // reads as 0.
    if (l == 10)
      set(g_tool_offsets.h_offset);
    else if (l == 11 || l == 1)
      set(g_tool_offsets.h_wear);
    else if (l == 12)
      set(g_tool_offsets.d_offset);
    else
      set(g_tool_offsets.d_wear);
  }
}

void BlockParser::g92() {
  bool first = !s.first_g92_done;
  // In mode 1 the first G92 leaves the origin alone and simply declares where the tool is;
  // start_point below is then taken from that.
  if (!(g_controller.g92_mode == 1 && first)) {
    for (int a = 0; a < 3; ++a) {
      // The tool stays put while its coordinate changes. At 50 with origin 0, G92 X0 gives d = 50,
      // so the origin becomes 50 and 50 + 0 is the same place.
      double d = s.control_point[a] - m.block_end[a];
      // The shift is also kept separately because select_work_offset rebuilds the origin from its
      // parts and would otherwise lose it.
      if (dl == kFanuc) s.g92_shift[a] += d;
      s.work_origin[a] += d;
    }
  }
  for (int a = 0; a < 3; ++a) {
    s.last_prog[a] = m.block_end[a];
    s.control_point[a] = m.block_end[a];
    m.move_end[a] = m.block_end[a];
    m.move_start[a] = m.block_end[a];
    m.block_start[a] = m.block_end[a];
  }
  if (first) {
    for (int a = 0; a < 3; ++a) s.start_point[a] = s.work_origin[a] + m.block_end[a];
    s.first_g92_done = 1;
  }
}

void BlockParser::arc() {
  const int a0 = s.plane_axes[0], a1 = s.plane_axes[1], t = s.plane_axes[2];
  NcArc& c = m.arc;
  for (int a = 0; a < 3; ++a) c.tool_axis[a] = 0;
  c.tool_axis[t] = 1;
  c.tool_travel = m.block_end[t] - m.block_start[t];
  // Compared in whole increments, so a difference that rounds to 0 counts as no movement in the
  // plane.
  bool closed = nc_round_to_increment(m.block_end[a0] - m.block_start[a0]) == 0 &&
                nc_round_to_increment(m.block_end[a1] - m.block_start[a1]) == 0;
  bool from_r = false;
  if (s.center_mode == 1) {
    if (dl == kHeidenhain) {
      for (int a = 0; a < 3; ++a) c.center[a] = s.circle_center[a];
    } else if (ijk_this_block) {
      for (int a = 0; a < 3; ++a) c.center[a] = m.block_start[a] + s.ijk[a];
    }
  } else {
    from_r = true;
    if (!closed) {
      // The centre lies on the perpendicular through the middle of the chord. From (0,0) to (6,0)
      // clockwise with R5, half the chord is 3, d = sqrt(25 - 9) = 4 and the centre is (3,-4). R-5
      // flips the side to (3,4), which gives the longer arc.
      double h0 = (m.block_end[a0] - m.block_start[a0]) / 2;
      double h1 = (m.block_end[a1] - m.block_start[a1]) / 2;
      double r = c.start_radius;
      double d2 = r * r - (h0 * h0 + h1 * h1);
      // A radius shorter than half the chord cannot reach both points; d = 0 then puts the centre
      // at the middle of the chord.
      double d = d2 > 0 ? std::sqrt(d2) : 0.0;
      double p0 = h1, p1 = -h0;
      bool negate = (m.type == kNcArcCw && r < 0) || (m.type == kNcArcCcw && r > 0);
      if (negate) {
        p0 = -p0;
        p1 = -p1;
      }
      double pl = std::sqrt(p0 * p0 + p1 * p1);
      c.center[a0] = m.block_start[a0] + h0 + (pl > 0 ? d * p0 / pl : 0.0);
      c.center[a1] = m.block_start[a1] + h1 + (pl > 0 ? d * p1 / pl : 0.0);
    }
  }
  c.center[t] = m.block_start[t];
  // Equal start and end mean a full circle when the block gives its centre or the dialect keeps
  // one. With R the centre would be undetermined, so the arc is empty.
  if ((from_r || !(ijk_this_block || dl == kHeidenhain)) && closed) {
    c.sweep = 0;
    c.length = 0;
    return;
  }
  nc_arc_from_center(m, m.type, true);
}

}  // namespace nc_parser

using namespace nc_parser;

// Rounds half away from zero: with nc_unit 1, 2.5 gives 3 and -2.5 gives -3. NaN gives 0.
long nc_round_to_increment(double length) {
  double v = length * static_cast<double>(g_controller.nc_unit);
  if (v == 0 || std::isnan(v)) return 0;
  v = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
  // A length beyond the range of the count is held at its end (the conversion would be undefined).
  constexpr double kLimit = 9.2e18;
  return static_cast<long>(std::clamp(v, -kLimit, kLimit));
}

// Needs plane_axes and arc.center to be set first. It overwrites start_radius, so a signed R word
// must have been used before the call.
void nc_arc_from_center(NcMotion& m, int type, bool full_circle_when_closed) {
  NcState& s = g_nc_state;
  const int a0 = s.plane_axes[0], a1 = s.plane_axes[1];
  NcArc& c = m.arc;
  double sv[3] = {0, 0, 0}, ev[3] = {0, 0, 0};
  sv[a0] = m.block_start[a0] - c.center[a0];
  sv[a1] = m.block_start[a1] - c.center[a1];
  ev[a0] = m.block_end[a0] - c.center[a0];
  ev[a1] = m.block_end[a1] - c.center[a1];
  double rs = std::hypot(sv[a0], sv[a1]);
  double re = std::hypot(ev[a0], ev[a1]);
  c.start_radius = rs;
  c.end_radius = re;
  // The alarm does not stop the calculation; the length below uses the mean of the two radii.
  if (std::fabs(rs - re) >= g_controller.r_tolerance) s.alarm = kNcAlarmArcRadius;
  for (int a = 0; a < 3; ++a) {
    c.start_vec[a] = rs > 0 ? sv[a] / rs : 0.0;
    c.end_vec[a] = re > 0 ? ev[a] / re : 0.0;
  }
  if (rs == 0 || re == 0) {
    // A degenerate arc through its own centre: nothing to sweep.
    c.sweep = 0;
    c.length = 0;
    return;
  }
  bool closed = nc_round_to_increment(m.block_end[a0] - m.block_start[a0]) == 0 &&
                nc_round_to_increment(m.block_end[a1] - m.block_start[a1]) == 0;
  double sweep;
  if (closed && full_circle_when_closed) {
    sweep = kTwoPi;
  } else {
    double dot = c.start_vec[a0] * c.end_vec[a0] + c.start_vec[a1] * c.end_vec[a1];
    // Rounding can push the product of two unit vectors just past 1, where acos would return NaN.
    if (dot > 1) dot = 1;
    if (dot < -1) dot = -1;
    sweep = std::acos(dot);
    double cross = c.start_vec[a0] * c.end_vec[a1] - c.start_vec[a1] * c.end_vec[a0];
    // acos gives the shorter angle, and the sign of cross tells which way it turns.
    // Counter-clockwise from (1,0) to (0,-1) has dot 0 and cross -1, so 90 degrees becomes 270.
    if ((type == kNcArcCw && cross > 0) || (type == kNcArcCcw && cross < 0)) sweep = kTwoPi - sweep;
    // The end differs from the start, so this is never a full circle: an angle too small for acos (a short
    // chord on a huge radius) comes from the cross product instead.
    if (sweep == 0) sweep = std::atan2(std::fabs(cross), dot);
  }
  c.sweep = sweep;
  // This is the length in the plane; travel along the tool axis is not included.
  c.length = (rs + re) * sweep / 2;
}
