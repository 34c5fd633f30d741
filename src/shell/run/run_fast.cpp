#include "shell/run/run_fast.h"

#include <algorithm>
#include <cmath>

#include "common/controller_def.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/cutter_comp.h"
#include "nc/nc_state.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_stepping.h"
#include "workpiece/cut_move.h"
#include "workpiece/cut_reach.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

FastRunCounts g_fast_run_counts;

namespace {

// Where the cutting part of the tool last stood with everything under it cut: the end of the last motion
// this run cut to its end, with the tool and the origin it was cut with. A whole move that starts exactly
// there needs no start cap; any other start (the first cut, a tool change, a skipped or ignored move, a
// continuation, an origin change) gets one.
struct ToolStand {
  bool valid = false;
  double point[3] = {0, 0, 0};
  double origin[3] = {0, 0, 0};
  int pocket = 0;
  float shift = 0.0f;

  bool covers(const double start[3], const double work_origin[3]) const {
    if (!valid || pocket != g_current_tool.pocket || shift != g_current_tool.shift) return false;
    for (int a = 0; a < 3; ++a) {
      if (point[a] != start[a] || origin[a] != work_origin[a]) return false;
    }
    return true;
  }
  void set(const double end[3], const double work_origin[3]) {
    valid = true;
    std::copy(end, end + 3, point);
    std::copy(work_origin, work_origin + 3, origin);
    pocket = g_current_tool.pocket;
    shift = g_current_tool.shift;
  }
};
ToolStand g_stand;

// Classifies the whole move or step just cut and applies the decision; true when the run ends. A whole
// move is the last step of its motion: it is drawn when it is cut, a step at the motion's end or at an
// interference (skip cutting; the fast run has no real-time mode). The fast run measures no tool load.
bool after_cut(const NcMotion& m, MotionKind kind, double length, bool last) {
  RunState& r = g_run;
  const StepDecision d = run_classify_step(run_step_input(m, kind, length));
  r.last_step = d.facts;
  run_loop_sound(d.loop_sound);
  r.cut_state = d.cut_state;
  run_draw_after_step(last, d.interference);
  if (d.interference) alarm_record_pauses(d.pauses);
  if (d.outcome == StepOutcome::stop) {
    r.last_step_interference = 1;
    return true;
  }
  if (run_key_down(g_settings.escape_key)) run_raise_abort();
  return r.abort != 0;
}

// The whole-move cutter's view of the motion.
CutMoveSpec move_spec(const NcMotion& m, const NcState& nc) {
  CutMoveSpec s;
  s.type = m.type;
  for (int a = 0; a < 3; ++a) {
    s.start[a] = m.move_start[a];
    s.end[a] = m.move_end[a];
    s.centre[a] = m.move_center[a];
    s.axes[a] = nc.plane_axes[a];
  }
  s.mirrored = nc.plane < 0;
  s.sweep = m.arc.sweep;
  return s;
}

}  // namespace

void run_fast_forget_tool_stand() {
  g_stand = ToolStand{};
}

int run_fast_cut_motion() {
  RunState& r = g_run;
  NcState& nc = g_nc_state;
  NcMotion& m = nc.motion;
  const MotionKind kind = run_motion_kind(m);
  // A curve is stepped along its spans as the normal run steps it.
  if (kind == MotionKind::curve) {
    g_stand.valid = false;
    return run_cut_motion();
  }
  const bool rapid = m.type == kNcRapid;
  if (rapid && g_settings.ignore_g00) return 0;
  const MotionFrame f = run_motion_frame(m, nc.plane_axes);
  const bool arc = f.arc, pure_axis = f.pure_axis;
  const int a0 = f.a0, a1 = f.a1, tool_axis = f.tool_axis;
  const double *from = f.from, *to = f.to, *move = f.move;
  r.last_pure_axis_move = pure_axis;
  r.last_motion_rapid = rapid;

  if (run_motion_in_air(f)) {
    const CutState next = rapid ? kCutQuiet : kCutAir;
    if (r.cut_state == kCutCutting && next == kCutAir && g_settings.sound && g_run_ui.sound &&
        run_mode_follows_steps(r.mode))
      g_run_ui.sound("aircut1", 2);
    r.cut_state = next;
    std::copy(to, to + 3, nc.control_point);
    run_tool_moved();
    return 0;
  }
  const double length = run_motion_length(kind, m);
  if (!(length >= g_controller.min_move_length) || !std::isfinite(length)) return 0;

  CutMotion& cm = g_cut_motion;
  run_fill_cut_motion(cm, tool_axis);
  cm.peak_active = 0;

  const bool ball = g_current_tool.tool.type == kToolBall;
  const bool whole_line = !arc && !pure_axis && (from[2] == to[2] || ball);
  const bool whole_arc = kind == MotionKind::arc && (std::abs(nc.plane) == 17 || ball);
  if (whole_line || whole_arc) {
    std::copy(from, from + 3, cm.prev_point);
    std::copy(to, to + 3, cm.control_point);
    CutMoveSpec spec = move_spec(m, nc);
    spec.start_covered = g_stand.covers(from, nc.work_origin);
    if (cut_move(r.grid, cm, spec, r.mode) == kCutMoveDone) {
      ++g_fast_run_counts.whole_moves;
      // A level line too short to cut leaves the tool at its end uncut.
      if (whole_line && from[2] == to[2] && std::hypot(move[0], move[1]) < 1e-4) {
        g_stand.valid = false;
      } else {
        g_stand.set(to, nc.work_origin);
      }
      std::copy(to, to + 3, nc.control_point);
      if (after_cut(m, kind, length, true)) return 1;
      r.last_step_interference = 0;
      return 0;
    }
  }

  // Equal steps from the interpreter's own data; a pure tool-axis move is one step. The next whole move
  // cuts its start again.
  g_stand.valid = false;
  const double pitch = g_pitch_settings.move_pitch;
  if (!(pitch > 0)) return 0;
  double steps = pure_axis ? 1.0 : std::max(std::floor(length / pitch + 0.99), 1.0);
  // Steps that cannot examine a cell are passed over, and a line longer than the step ceiling keeps the
  // move pitch where it can reach the grid, as in the normal run.
  LongLine plan;
  const bool long_line = !arc && steps > kMaxStepsPerMotion;
  if (!long_line) steps = std::min(steps, kMaxStepsPerMotion);
  static CutReach reach;
  reach.begin_motion(g_cut_motion);
  double first = 1.0, last = steps;
  if (!arc) {
    double inc[3];
    for (int a = 0; a < 3; ++a) inc[a] = move[a] / steps;
    reach.line_steps(from, inc, steps, first, last);
  }
  if (long_line) {
    plan = run_plan_long_line(length, pitch, first, last, steps);
    steps = plan.steps();
    first = 1.0;
    last = steps;
  }
  const int n = static_cast<int>(steps);
  const double step_length = long_line ? plan.uniform_length(length) : length / n;
  const double sweep = arc ? m.arc.sweep * (m.type == kNcArcCw ? -1.0 : 1.0) : 0.0;
  const double* centre = m.move_center;
  double u[3], v[3];
  run_arc_frame(f, centre, nc.plane, u, v);
  const double arc_travel = arc ? run_arc_step_travel(m, n) : 0.0;
  // The control point at the end of step i (the start at 0, exactly TO at n).
  auto step_point = [&](int i, double p[3]) {
    if (i == 0) {
      std::copy(from, from + 3, p);
    } else if (i == n) {
      std::copy(to, to + 3, p);
    } else if (arc) {
      const double angle = sweep * i / n;
      const double radius = m.arc.start_radius + (m.arc.end_radius - m.arc.start_radius) * i / n;
      const double c = std::cos(angle), s = std::sin(angle);
      for (int a = 0; a < 3; ++a) p[a] = centre[a] + radius * (c * u[a] + s * v[a]);
      p[tool_axis] = from[tool_axis] + m.arc.tool_travel * i / n;
    } else if (long_line) {
      const double t = plan.at(i);
      for (int a = 0; a < 3; ++a) p[a] = from[a] + move[a] * t;
    } else {
      for (int a = 0; a < 3; ++a) p[a] = from[a] + move[a] * i / n;
    }
  };
  StepPassOver skip(reach, step_point, n, first, last, arc, arc_travel);
  double prev[3];
  std::copy(from, from + 3, prev);
  for (int i = 1, done = 0; i <= n; done = i, i = skip.next_cut(i + 1)) {
    if (i != done + 1) step_point(i - 1, prev);
    double p[3];
    step_point(i, p);
    std::copy(p, p + 3, nc.control_point);
    std::copy(prev, prev + 3, cm.prev_point);
    std::copy(p, p + 3, cm.control_point);
    cut_step(r.grid, cm,
             {r.mode, r.mode == RunMode::result ? 0 : i, p[a0] - prev[a0], p[a1] - prev[a1],
              p[tool_axis] - prev[tool_axis]});
    ++g_fast_run_counts.steps;
    if (after_cut(m, kind, step_length, i == n)) return 1;
    std::copy(p, p + 3, prev);
  }
  r.last_step_interference = 0;
  return 0;
}
