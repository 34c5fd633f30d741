/*
 * Runs a simulator plug-in over the selected program: the interpreter produces motions, and the
 * plug-in cuts the workpiece grid in place. plugin_sim_run checks the preconditions, hands over
 * grid and tool, and then enters block_loop. There each motion is transformed, sent by send_motion
 * whole or as short lines, and passed on by cut_work, whose answer can end the run. SimRun carries
 * that answer back, while position and alarms live in the interpreter's global state. Afterwards
 * the changed grid is detected, the position restored if needed, and the outcome reported.
 */
#include "shell/plugins/plugin_sim_run.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/machine_def.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "morvex_plugin.h"
#include "nc/check_run.h"
#include "nc/line_input.h"
#include "nc/motion_generator.h"
#include "nc/nc_state.h"
#include "nc/nurbs_block.h"
#include "nc/transforms.h"
#include "platform/key_state.h"
#include "shell/actions/work_file_commands.h"
#include "shell/batch/cmdline.h"
#include "shell/plugins/plugin_host.h"
#include "shell/plugins/plugin_nc.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_reports.h"
#include "shell/run/run_stepping.h"
#include "shell/window/panel_refresh.h"
#include "shell/window/ui_notify.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

// What one simulator run hands over and gets back.
struct SimRun {
  // Points into the global plug-in table and is not owned here.
  const PluginSlot* slot = nullptr;
  // Keeps its defaults, all arcs whole, when the simulator has no path type entry.
  SimPathKinds kinds;
  int end_code = 0;      // -ok of the simulator, 0 none
  bool stopped = false;  // the simulator answered 0 or the run was aborted
};

// The current tool, length and holder to the simulator.
void hand_over_tool(const PluginSlot& s) {
  // Each entry is optional. The plug-in gets copies, and nothing it writes into them is read back.
  const CurrentTool& c = g_current_tool;
  if (auto fn = s.entry<MvSimGetToolFn>(kSimGetTool)) {
    PluginToolFields f = plugin_tool_fields(c.tool, c.shift, c.pen);
    plugin_call_tool(fn, f);
  }
  if (auto fn = s.entry<MvSimGetToolLenFn>(kSimGetToolLen)) {
    PluginLengthFields f = plugin_length_fields(c.length);
    plugin_call_length(fn, f);
  }
  if (auto fn = s.entry<MvSimGetArborFn>(kSimGetArbor)) {
    PluginArborFields f = plugin_arbor_fields(c.arbor);
    plugin_call_arbor(fn, f);
  }
}

bool abort_requested() {
  return run_key_down(g_settings.escape_key) || key_state_abort_raised();
}

// A work-coordinate point in grid coordinates: the work origin added, the tool's shift taken off the tool
// axis.
void to_grid(const double p[3], double out[3]) {
  // Example with Z as tool axis: a work Z of 5, an origin Z of 10 and a shift of 2 give a grid Z
  // of 13.
  const NcState& nc = g_nc_state;
  for (int a = 0; a < 3; ++a) out[a] = p[a] + nc.work_origin[a];
  out[nc.plane_axes[2]] -= g_current_tool.shift;
}

// One call of MVSIMCUTWORK; false when the run ends.
bool cut_work(SimRun& run, int type, const double from[3], const double to[3], const double centre[3]) {
  // Sends one piece of motion in grid coordinates, together with the path reader's latest element.
  // It also moves the interpreter's control point, so callers that need the old one must copy it
  // first.
  NcState& nc = g_nc_state;
  NcMotion& m = nc.motion;
  double start[8] = {}, end[8] = {}, c[8] = {};
  to_grid(from, start);
  to_grid(to, end);
  to_grid(centre, c);
  // The plug-in receives addresses of locals, so its writes do not reach the interpreter's line,
  // plane or feed.
  int32_t line = m.line, kind = type, plane = nc.plane, ok = 1;
  double feed = m.feed;
  MvPathElement e{};
  const PathReaderElement& p = nc.path_element;
  e.line = p.line;
  e.type = p.type;
  e.user = p.user;
  std::copy(p.end, p.end + 3, e.end);
  std::copy(p.center, p.center + 3, e.center);
  e.plane = p.plane;
  e.feed = p.feed;
  e.user2 = p.user2;
  e.style = p.style;
  e.more = p.more;
  // The entry is called without a test because plugin_sim_run refuses a slot that lacks it.
  run.slot->entry<MvSimCutWorkFn>(kSimCutWork)(&line, &kind, start, end, c, &plane, &feed, &e, &ok);
  // Stays in work coordinates and is set even when the answer ends the run, so the contact record
  // shows where it stopped.
  std::copy(to, to + 3, nc.control_point);
  if (ok > 0) return true;
  run.stopped = true;
  // An answer of -5 becomes end code 5, and 0 stops without a code. INT32_MIN is handled apart,
  // since its negation overflows.
  if (ok < 0) run.end_code = ok == INT32_MIN ? -1 : -ok;
  return false;
}

// The current motion to the simulator, whole or in steps; false when the run ends.
bool send_motion(SimRun& run) {
  NcState& nc = g_nc_state;
  NcMotion& m = nc.motion;
  const MotionFrame f = run_motion_frame(m, nc.plane_axes);
  const MotionKind kind = f.kind;
  const bool arc = f.arc;
  const int a0 = f.a0, a1 = f.a1, axis = f.tool_axis;
  const double *from = f.from, *to = f.to, *delta = f.move;
  // Static, so the buffer's memory is reused from one curve to the next.
  static std::vector<double> curve;
  const bool nurbs = m.type == kNcNurbs && nurbs_step_points(g_settings.move_pitch_mm, curve) > 0;
  const double length = nurbs ? 0.0 : run_motion_length(kind, m);
  // Motions below the minimum length are dropped without ending the run. Written as a negated
  // comparison, the test drops a NaN length too.
  if (!nurbs && !(length >= g_controller.min_move_length)) return true;
  if (!nurbs &&
      plugin_sim_motion_whole(m.type, delta, std::abs(nc.plane) == 17, m.arc.tool_travel != 0, run.kinds)) {
    return cut_work(run, m.type, from, to, m.move_center);
  }
  if (nurbs) {
    // The curve holds x, y, z triples; the bound ignores an incomplete one at the end.
    for (size_t i = 0; i + 2 < curve.size(); i += 3) {
      double p[3] = {curve[i], curve[i + 1], curve[i + 2]};
      double start[3];
      // Copied, because cut_work overwrites the control point.
      std::copy(nc.control_point, nc.control_point + 3, start);
      if (!cut_work(run, kNcLine, start, p, p)) return false;
    }
    // Closes the curve at the programmed end, whatever the last computed point was.
    return cut_work(run, kNcLine, nc.control_point, to, to);
  }
  const double pitch = g_pitch_settings.move_pitch;
  int n = 1;
  // A move along the tool axis alone goes as a single line, however long it is.
  const bool pure_axis = !arc && delta[a0] == 0 && delta[a1] == 0;
  if (!pure_axis && pitch > 0 && std::isfinite(length)) {
    // Rounds up, but tolerates an excess of about a hundredth of a pitch. Length 10 at pitch 3
    // gives 3.33 + 0.99, so 4 steps of 2.5; length 9.02 gives 3 steps. The clamp keeps the
    // conversion to int in range.
    const double steps = std::floor(length / pitch + 0.99);
    n = static_cast<int>(std::clamp(steps, 1.0, 1e6));
  }
  const double* centre = m.move_center;
  double u[3], v[3];
  run_arc_frame(f, centre, nc.plane, u, v);
  // The sweep is stored without direction; clockwise arcs turn by a negative angle.
  const double sweep = arc ? m.arc.sweep * (m.type == kNcArcCw ? -1.0 : 1.0) : 0.0;
  for (int i = 1; i <= n; ++i) {
    double p[3];
    // The last step takes the exact end, so rounding in the interpolation does not add up from
    // motion to motion.
    if (i == n) {
      std::copy(to, to + 3, p);
    } else if (arc) {
      const double angle = sweep * i / n;
      // The radius runs evenly from start to end, which covers spirals: from 10 to 12 in 4 steps,
      // the first step has 10.5.
      const double radius = m.arc.start_radius + (m.arc.end_radius - m.arc.start_radius) * i / n;
      for (int a = 0; a < 3; ++a)
        p[a] = centre[a] + radius * (std::cos(angle) * u[a] + std::sin(angle) * v[a]);
      // Replaces the centre's value on the tool axis with the evenly divided travel of a helix.
      p[axis] = from[axis] + m.arc.tool_travel * i / n;
    } else {
      for (int a = 0; a < 3; ++a) p[a] = from[a] + delta[a] * i / n;
    }
    double start[3];
    std::copy(nc.control_point, nc.control_point + 3, start);
    // The first step begins at the motion's own start, which can differ from the control point:
    // motions dropped above as too short do not advance it here.
    if (i == 1) std::copy(from, from + 3, start);
    if (!cut_work(run, kNcLine, start, p, p)) return false;
  }
  return true;
}

void redraw_all() {
  if (g_run_ui.draw_full && !g_no_display) g_run_ui.draw_full();
}

// The end message of a simulator's end code or of an NC alarm, logged in a logging run; a code without a
// text of its own shows the generic failure.
void message(int end_code) {
  run_report_end(end_code, true,
                 ui_text("The simulator plug-in ended the run with an error.",
                         "シミュレーションプラグインがエラーで終了しました。"));
}

// Where the run failed: the contact record holds the current pocket and control point (radii and heights 0),
// for the key that swaps the control point with it.
void record_contact() {
  // Reads the control point, so it has to run before the start position is restored.
  ContactRecord& c = g_cut_result.contact;
  c = ContactRecord{};
  c.tool_pocket = g_current_tool.pocket;
  c.min_radius = 0;
  std::copy(g_nc_state.control_point, g_nc_state.control_point + 3, c.position);
}

// A tool word of the block, by the machine's tool changer; the simulator gets the new tool.
void tool_word(const SimRun& run) {
  NcState& nc = g_nc_state;
  if (!nc.tool_requested) return;
  // The request is used up even if no change follows, so one tool word is decided once.
  nc.tool_requested = 0;
  const int pocket = nc_atc_decide(g_machine.atc_type, nc.tool, nc.motion.m_code == 6, nc.motion.t_value > 0,
                                   g_run.prepared_pocket, tool_pocket_defined);
  // No pocket, or an undefined one, leaves the current tool in use.
  if (pocket < 0 || !tool_pocket_defined(pocket)) return;
  // Selection comes first because hand_over_tool reads the current tool.
  tool_select(pocket, 1, g_work_grid.pitch);
  hand_over_tool(*run.slot);
  redraw_all();
}

void block_loop(SimRun& run) {
  NcState& nc = g_nc_state;
  for (;;) {
    // Checked between motions only; a motion already split into steps is sent to its end.
    if (abort_requested()) {
      run_raise_abort();
      return;
    }
    nc_next_motion();
    if (nc.alarm > 0) return;
    NcMotion& m = nc.motion;
    // Blocks without a deliverable motion pass by, but the end state below is still checked for
    // them.
    const bool skip = !nc.started || m.start_code_only || nc_lookahead_line_pending() || !m.delivered;
    if (!skip) {
      tool_word(run);
      const bool mirror_block = (m.g_code == 501 || m.g_code == 511) && !m.moved;
      bool moves = !(nc.g92_block || nc.g68_block || mirror_block);
      if (moves && nc.g49_pending) {
        // The pending flag is consumed by the first block that would move, and that block sends
        // nothing.
        nc.g49_pending = 0;
        moves = false;
      }
      if (moves) {
        // Transforms come before the standstill test, which has to compare the final end points.
        xf_apply_to_motion();
        const bool line = m.type == kNcRapid || m.type == kNcLine;
        const bool still = m.move_end[0] == m.move_start[0] && m.move_end[1] == m.move_start[1] &&
                           m.move_end[2] == m.move_start[2];
        // A full circle also ends where it starts, so arcs are judged by length and sweep instead
        // of their end points.
        if ((line && still) ||
            ((m.type == kNcArcCw || m.type == kNcArcCcw) && m.arc.length == 0 && m.arc.sweep == 0)) {
          std::copy(m.move_end, m.move_end + 3, nc.control_point);
          moves = false;
        }
      }
      if (moves && nc.alarm > 0) return;
      // With PATH(RESULT) on the motion's path is drawn (the hook decides by the run mode).
      if (moves && g_run_ui.draw_path && !g_no_display) g_run_ui.draw_path();
      if (moves && !send_motion(run)) return;
    }
    // Tested after the motion, so a motion in the program's last block is still cut.
    if (nc.in.end_state >= 2) return;
  }
}

}  // namespace

bool plugin_sim_motion_whole(int type, const double delta[3], bool normal_z, bool helix,
                             const SimPathKinds& kinds) {
  // Only travel in X or Y above 0.1 makes a line go whole: (12, 0, 0) does, while (0.05, 0, -5) is
  // left to send_motion's stepping.
  if (type == kNcRapid || type == kNcLine) return std::fabs(delta[0]) > 0.1 || std::fabs(delta[1]) > 0.1;
  if (type == kNcArcCw || type == kNcArcCcw)
    return kinds.arcs && (normal_z || kinds.other_planes) && (!helix || kinds.helix);
  // Other types, curves among them, are not passed whole.
  return false;
}

bool plugin_sim_run(int slot, const RunRequest& request) {
  WorkGrid& g = g_work_grid;
  NcState& nc = g_nc_state;
  RunState& r = g_run;
  if (!g.allocated || g.work_state == 0 || !g.z || !plugin_slot_loaded(kPluginSimulator, slot)) return false;
  // A program must be selected even when the request names its own.
  if (run_active() || nc.in.nc_path.empty()) return false;
  SimRun run;
  run.slot = &g_plugins.family[kPluginSimulator][slot];
  const PluginSlot& s = *run.slot;
  auto getwork = s.entry<MvSimGetWorkFn>(kSimGetWork);
  if (!getwork || !s.entry<MvSimCutWorkFn>(kSimCutWork)) return false;
  const std::string path = request.nc_path.empty() ? nc.in.nc_path : request.nc_path;
  r.request = request;
  r.abort = 0;
  r.end_code = 0;
  r.contact_class = 0;
  r.last_step = StepFacts{};
  r.last_step_interference = 0;
  r.message.clear();
  run_log_begin(request, path);
  // From here on an early return has to go through end_command, or the mode would stay set and
  // later runs would be refused.
  r.mode = RunMode::result;
  auto end_command = [&r] {
    r.mode = RunMode::idle;
    return true;
  };
  if (auto fn = s.entry<MvSimParameterFn>(kSimParameter)) {
    // The answer starts at 1, so a plug-in that leaves it untouched agrees.
    int32_t ok = 1;
    fn(&ok);
    if (ok == 0) return end_command();
  }
  if (auto fn = s.entry<MvSimPathTypeFn>(kSimPathType)) {
    int32_t a = 1, b = 1, c = 1;
    fn(&a, &b, &c);
    run.kinds = {a != 0, b != 0, c != 0};
  }
  WorkFileHost& host = g_work_file_host;
  if (host.wait_cursor && !g_no_display) host.wait_cursor(true);
  // The undo state must be saved before the plug-in sees the grid, because it writes straight into
  // it.
  work_undo_save();
  // A copy of the heights, compared after the run to find out whether anything was cut.
  const std::vector<float> first(g.z, g.z + g.cells);
  {
    double max[8] = {g.work_max[0], g.work_max[1], g.work_max[2]};
    double min[8] = {g.work_min[0], g.work_min[1], g.work_min[2]};
    double pitch = g.pitch;
    int32_t nx = g.nx, ny = g.ny, ok = 1;
    // Corners, pitch and counts are copies, but the three cell arrays are the grid's own memory.
    getwork(max, min, &pitch, &nx, &ny, g.z, g.attr, g.line, &ok);
    if (ok == 0) {
      if (host.wait_cursor && !g_no_display) host.wait_cursor(false);
      return end_command();
    }
  }
  auto sim_end = s.entry<MvSimEndFn>(kSimEnd);
  if (auto fn = s.entry<MvSimStartFn>(kSimStart)) {
    int32_t ok = 1;
    fn(&ok);
    if (ok == 0) {
      // A simulator that declines at its start still gets its end call, unlike one that declined
      // the workpiece.
      if (sim_end) sim_end();
      if (host.wait_cursor && !g_no_display) host.wait_cursor(false);
      return end_command();
    }
  }
  hand_over_tool(s);

  nc_reset_state();
  // Set again after the interpreter reset, along with the start values that a failed run returns
  // to.
  nc.run_mode = r.mode;
  std::copy(nc.control_point, nc.control_point + 3, r.start_point);
  std::copy(nc.work_origin, nc.work_origin + 3, r.start_work_origin);
  if (g_run_ui.menus) g_run_ui.menus(true);
  const bool opened = nc_open_program(path);
  if (opened) block_loop(run);

  // The end: the simulator's own end, the workpiece's state, then as the run ends.
  if (sim_end) sim_end();
  nc_close_program();
  for (std::int32_t i = 0; i < g.cells; ++i) {
    // One differing height marks the workpiece as changed; attributes and lines are not compared.
    if (g.z[i] != first[static_cast<size_t>(i)]) {
      g.work_state = 2;
      break;
    }
  }
  panel_refresh(kPanelStops);
  if (g_run_ui.nc_pane) g_run_ui.nc_pane(nc.in.display_line, run_current_block().text);
  // A program that ran out without its start code becomes an alarm, unless the simulator, an abort
  // or another alarm already explains the end.
  if (opened && !nc.started && nc.alarm == 0 && !run.stopped && !r.abort) nc.alarm = kNcAlarmNoStartCode;
  const bool failed = run.end_code != 0 || nc.alarm > 0;
  if (failed)
    record_contact();
  else
    g_cut_result.contact.tool_pocket = -1;
  if (failed || r.abort) {
    // An abort keeps the place it reached as the alternate point before the control point returns
    // to the start.
    if (r.abort) std::copy(nc.control_point, nc.control_point + 3, r.alternate_point);
    std::copy(r.start_point, r.start_point + 3, nc.control_point);
    std::copy(r.start_work_origin, r.start_work_origin + 3, nc.work_origin);
  }
  if (g_run_ui.tool_moved && g_settings.tool_display && !g_no_display) g_run_ui.tool_moved();
  r.mode = RunMode::idle;
  nc.run_mode = RunMode::idle;
  r.cut_state = kCutQuiet;
  if (host.wait_cursor && !g_no_display) host.wait_cursor(false);
  if (g_run_ui.menus) g_run_ui.menus(false);
  // NC alarms are offset by 100, so alarm 5 is reported as 105, and they take precedence over the
  // simulator's code.
  r.end_code = nc.alarm > 0 ? 100 + nc.alarm : run.end_code;
  if (!opened) {
    run_report_missing_program();
  } else if (nc.alarm > 0) {
    if (g_settings.sound && g_run_ui.sound) g_run_ui.sound("SystemHand", 0);
    message(100 + nc.alarm);
  } else if (run.end_code > 0) {
    message(run.end_code);
  } else {
    run_report_end(kEndNormal, false);
  }
  r.abort = 0;
  // The position cells show where the tool now stands (the start again after a failure).
  panel_refresh(kPanelAxes);
  if (g_run_ui.tool_moved && g_settings.tool_display && !g_no_display) g_run_ui.tool_moved();
  redraw_all();
  if (g_run_ui.title) g_run_ui.title();
  return true;
}
