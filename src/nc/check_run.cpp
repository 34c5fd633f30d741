/*
 * Runs a whole NC program as a check and collects the results in g_nc_check. The loop fetches one
 * motion at a time, changes the tool when the changer type calls for it, applies the coordinate
 * transforms and widens the extents; in kCheckData mode it also adds up times, feeds and the tools
 * and offsets used. The helpers read the current tool and modal state, so a motion must be counted
 * before the next one is fetched.
 */
#include "nc/check_run.h"

#include <algorithm>
#include <cmath>

#include "common/controller_def.h"
#include "common/geometry.h"
#include "common/machine_def.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/line_input.h"
#include "nc/motion_generator.h"
#include "nc/nc_state.h"
#include "nc/nurbs_block.h"
#include "nc/transforms.h"

NcCheckStats g_nc_check;

namespace {

// The canned cycles that dwell at the bottom of the hole after their feed into it.
bool dwells_at_bottom(int cycle) {
  return cycle == 76 || cycle == 82 || cycle == 88 || cycle == 89;
}

void widen(double min[3], double max[3], const double p[3]) {
  for (int a = 0; a < 3; ++a) {
    min[a] = std::min(min[a], p[a]);
    max[a] = std::max(max[a], p[a]);
  }
}

// A cutting point widens the cutting extents and, by the current tool's widest cutting radius around its
// axis, the tool envelope.
void widen_cutting(const double p[3]) {
  NcCheckStats& st = g_nc_check;
  widen(st.cut_min, st.cut_max, p);
  // The larger radius wins: diameter 10 with a profile radius of 6 gives 6, so a point at X 20
  // covers X 14 to 26.
  const double r = std::max(g_current_tool.tool.diameter / 2.0, g_tool_profile.cutting_radius);
  const double lo[3] = {p[0] - r, p[1] - r, p[2]}, hi[3] = {p[0] + r, p[1] + r, p[2]};
  widen(st.tool_min, st.tool_max, lo);
  widen(st.tool_min, st.tool_max, hi);
}

// Machine coordinates of a work point: + work origin, Z less the tool's shift.
void to_machine(const double in[3], double out[3]) {
  const NcState& s = g_nc_state;
  for (int a = 0; a < 3; ++a) out[a] = in[a] + s.work_origin[a];
  out[s.plane_axes[2]] -= g_current_tool.shift;
}

void add_extents(const NcMotion& m, bool cutting) {
  NcCheckStats& st = g_nc_check;
  const NcState& s = g_nc_state;
  double lo[3], hi[3];
  if (m.type == kNcArcCw || m.type == kNcArcCcw) {
    const int i = s.plane_axes[0], j = s.plane_axes[1], k = s.plane_axes[2];
    geo_arc_extents(i, j, k, m.type, m.move_start, m.move_end, m.move_center, m.arc.start_radius, m.arc.sweep,
                    lo, hi);
    // A helix adds only its end height, as a straight move adds only its end point; the start is
    // expected to have been counted as the end of the move before.
    lo[k] = hi[k] = m.move_end[k];
  } else {
    std::copy(m.move_end, m.move_end + 3, lo);
    std::copy(m.move_end, m.move_end + 3, hi);
  }
  double a[3], b[3];
  to_machine(lo, a);
  to_machine(hi, b);
  widen(st.path_min, st.path_max, a);
  widen(st.path_min, st.path_max, b);
  if (cutting) {
    widen_cutting(a);
    widen_cutting(b);
  }
}

// A NURBS block widens the extents by its control points (rotated and mirrored like the path).
void add_control_point_extents(bool cutting) {
  NcCheckStats& st = g_nc_check;
  const NurbsCurve& c = g_nurbs_curve;
  const NcState& s = g_nc_state;
  const int la =
      g_controller.axis_index[2] >= 0 && g_controller.axis_index[2] < 3 ? g_controller.axis_index[2] : 2;
  // With positive weights a NURBS curve stays inside the hull of its control points, so their box
  // encloses the curve without evaluating it, though it can be larger than the path itself.
  for (int i = 0; i < c.count(); ++i) {
    double p[3] = {c.x[static_cast<size_t>(i)], c.y[static_cast<size_t>(i)], c.z[static_cast<size_t>(i)]};
    xf_apply_to_point(p);
    if (s.length_sign != 0) p[la] += s.length_value;
    double q[3];
    to_machine(p, q);
    widen(st.path_min, st.path_max, q);
    if (cutting) widen_cutting(q);
  }
}

}  // namespace

TimeModel nc_time_model() {
  TimeModel t;
  for (int a = 0; a < 3; ++a) {
    t.accel_g[a] = g_machine.accel[a];
    t.rapid_mm_min[a] = g_machine.rapid[a];
    t.rapid_accel_g[a] = g_machine.rapid_accel[a];
  }
  t.tool_change_s = g_machine.tool_change_time;
  t.rapid_feedrate = g_settings.rapid_feedrate_mm_min;
  t.smooth_angle_deg = g_controller.smooth_angle;
  return t;
}

// Returns the pocket to load now, or -1 when nothing is to be changed yet. Type 1 loads on the T
// word alone. Type 3 with T and M06 in one block loads the tool prepared earlier and prepares the
// new one: with 5 prepared, T7 M06 returns 5 and leaves 7 prepared. The other types load 7 at
// once. The returned pocket is not checked here, so the caller has to test that it is defined.
int nc_atc_decide(int atc_type, int tool, bool m06, bool t_value_given, int& prepared, bool (*defined)(int)) {
  auto prepare = [&](int pocket) {
    if (defined(pocket) && pocket != prepared) prepared = pocket;
  };
  switch (atc_type) {
    case 1:
      return tool;
    case 3:
      if (m06 && t_value_given) {
        const int previous = prepared;
        prepare(tool);
        return previous;
      }
      if (m06) return tool;
      prepare(tool);
      return -1;
    default:
      if (m06) return tool;
      prepare(tool);
      return -1;
  }
}

// Returns the alarm number, 0 when there was none, or -1 when the program cannot be opened; by
// then the old extents are already cleared. Other modes than kCheckData leave the times and usage
// marks of an earlier run as they were.
int nc_run_check(const std::string& path, int mode) {
  NcState& s = g_nc_state;
  NcCheckStats& st = g_nc_check;
  const int remembered = g_current_tool.pocket;
  const TimeModel model = nc_time_model();
  TimeSegment seg;
  if (g_controller.run_type_memory) nc_load_memory_program();
  st.reset_extents();
  if (mode == kCheckData) {
    st.reset_all(remembered);
    st.tool_used.assign(g_tool_tables.tools.size(), 0);
  }
  nc_reset_state();
  s.check_run = 1;
  if (!nc_open_program(path)) {
    s.check_run = 0;
    return -1;
  }
  int prepared = 0;
  for (;;) {
    nc_next_motion();
    NcMotion& m = s.motion;
    if (s.alarm > 0) break;
    const bool skip = !s.started || m.start_code_only || nc_lookahead_line_pending() || !m.delivered;
    if (!skip) {
      if (mode == kCheckData && s.spindle_speed > st.s_max) st.s_max = s.spindle_speed;
      if (s.tool_requested) {
        s.tool_requested = 0;
        const int pocket = nc_atc_decide(g_machine.atc_type, s.tool, m.m_code == 6, m.t_value > 0, prepared,
                                         tool_pocket_defined);
        if (pocket >= 0 && tool_pocket_defined(pocket)) {
          // The tool is selected in every mode because its shift and radius enter the extents.
          tool_select(pocket, 0, 0.0);
          if (mode == kCheckData) {
            // The pending segment is closed before st.tool_change moves the statistics on to the
            // new pocket.
            time_flush_segment(st, model, seg);
            time_add_tool_change(st, model);
            st.tool_change(pocket);
            if (pocket < static_cast<int>(st.tool_used.size())) st.tool_used[pocket] = 1;
          }
        }
      }
      bool moves = !(s.g92_block || s.g68_block);
      // Only a block that would otherwise move uses up the flag; a G92 or G68 block leaves it for
      // the next one.
      if (moves && s.g49_pending) {
        s.g49_pending = 0;
        moves = false;
      }
      if (moves) {
        // The times and extents below read the transformed points, so this has to come first.
        xf_apply_to_motion();
        std::copy(m.move_end, m.move_end + 3, s.control_point);
        const bool rapid = m.type == kNcRapid;
        // A feed at or above the rapid feedrate counts as positioning: with a limit of 5000, F5000
        // leaves the cutting extents alone.
        const bool cutting = !rapid && m.feed < model.rapid_feedrate;
        if (mode == kCheckData) {
          if (s.dwell_block && s.dwell_s > 0) {
            time_flush_segment(st, model, seg);
            if (rapid) {
              st.extra_time += s.dwell_s;
              st.noncutting_time += s.dwell_s;
            } else {
              st.motion_time += s.dwell_s;
              st.cutting_time += s.dwell_s;
            }
            st.tool().time_s += s.dwell_s;
          }
          if (s.d_number > 0 && s.d_number < 1000) st.d_used[s.d_number] = 1;
          if (s.h_number > 0 && s.h_number < 1000) st.h_used[s.h_number] = 1;
          double dir[3], length = 0;
          for (int a = 0; a < 3; ++a) {
            dir[a] = m.move_end[a] - m.move_start[a];
            length += dir[a] * dir[a];
          }
          length = std::sqrt(length);
          const double zero[3] = {0, 0, 0};
          if (m.type == kNcLine) {
            if (length > 0) time_add_move(st, model, seg, 1, length, m.move_start, m.move_end, dir, m.feed);
            // Cycles 88 and 89 also feed back up to R, so the test for a downward move keeps the
            // dwell from being counted twice: 2 to -20 adds it, -20 to 2 does not.
            if (dwells_at_bottom(s.cycle) && m.move_end[2] < m.move_start[2] && s.cycle_dwell > 0) {
              st.motion_time += s.cycle_dwell;
              st.cutting_time += s.cycle_dwell;
              st.tool().time_s += s.cycle_dwell;
            }
          } else if (m.type == kNcArcCw || m.type == kNcArcCcw) {
            // A helix is measured along its slope: 30 of arc and 40 of tool travel make 50.
            const double arc = std::hypot(m.arc.length, m.arc.tool_travel);
            if (arc > 0.0001)
              time_add_move(st, model, seg, m.type, arc, m.move_start, m.move_end, zero, m.feed);
          } else if (m.type == kNcNurbs) {
            const double curve = nurbs_curve_length(g_nurbs_curve);
            if (curve > 0)
              time_add_move(st, model, seg, m.type, curve, m.move_start, m.move_end, zero, m.feed);
          } else if (rapid) {
            time_flush_segment(st, model, seg);
            time_add_rapid(st, model, m.move_start, m.move_end);
          }
          // A zero feed is left out, or it would pull the minimum down to 0.
          if (!rapid && m.feed > 0) {
            st.f_max = std::max(st.f_max, m.feed);
            if (m.feed < model.rapid_feedrate) st.f_max_cut = std::max(st.f_max_cut, m.feed);
            st.f_min = std::min(st.f_min, m.feed);
          }
        }
        add_extents(m, cutting);
        if (m.type == kNcNurbs) add_control_point_extents(cutting);
      }
    }
    // Tested after the counting, so the block that ends the program is still included, and reached
    // by skipped blocks too, so the loop can end on one.
    if (s.in.end_state >= 2) break;
  }
  if (!s.started && s.alarm == 0) s.alarm = kNcAlarmNoStartCode;
  nc_close_program();
  // The run changed the global tool, so the one selected before it is put back, unless a temporary
  // tool is in force.
  if (g_current_tool.temp_tool == 0 && g_current_tool.pocket != remembered) tool_select(remembered, 0, 0.0);
  // The last segment is still open when the loop ends; without this its time would be missing from
  // the totals.
  if (mode == kCheckData) time_flush_segment(st, model, seg);
  st.lines_read = s.in.nc_line;
  s.check_run = 0;
  return s.alarm;
}
