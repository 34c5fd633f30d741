#include "shell/run/run_stepping.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/controller_def.h"
#include "common/geometry.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/cutter_comp.h"
#include "nc/nc_state.h"
#include "nc/nurbs_block.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_optimize.h"
#include "workpiece/cut_reach.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

// Steps handed to the cutting engine at once (it may take fewer).
constexpr int kBatchSteps = 2048;

// Motions with more steps than this that may reach the grid get the finer height test of CutReach.
constexpr double kTileTestSteps = 1'000'000.0;

// The cut state and the loop to start after a step or move that cut nothing: at feed the air-cut state, a
// rapid the quiet one; the air-cut loop starts when the tool was cutting.
struct AirStep {
  CutState state;
  const char* sound;
};
AirStep air_step(bool rapid, CutState state) {
  const CutState next = rapid ? kCutQuiet : kCutAir;
  if (state == next) return {state, nullptr};
  return {next, state == kCutCutting ? "aircut1" : nullptr};
}

void air_state(bool rapid) {
  const AirStep a = air_step(rapid, static_cast<CutState>(g_run.cut_state));
  run_loop_sound(a.sound);
  g_run.cut_state = a.state;
}

// Applies the decision on a step of motion m: the run's state, the loop sound and the limit line.
void apply_step(const StepDecision& d, const NcMotion& m) {
  RunState& r = g_run;
  r.last_step = d.facts;
  limit_log_line(d.limit, m.line, g_nc_state.control_point);
  if (d.limit.exceeded) {
    // The overload's contact: the tool and where it stood (the jump key and the result view go there).
    r.step_limit = 1;
    r.contact_class = d.contact_class;
    g_cut_result.contact.tool_pocket = g_current_tool.pocket;
    std::copy(g_nc_state.control_point, g_nc_state.control_point + 3, g_cut_result.contact.position);
  }
  run_loop_sound(d.loop_sound);
  r.cut_state = d.cut_state;
}

}  // namespace

void run_loop_sound(const char* name) {
  if (name && g_settings.sound && g_run_ui.sound && run_mode_follows_steps(g_run.mode))
    g_run_ui.sound(name, 2);
}

// What the checks of the step just cut decide from: the engine's results, the motion, the spindle, the run.
StepInput run_step_input(const NcMotion& m, MotionKind kind, double step_length) {
  StepInput in;
  in.cut = g_cut_result;
  in.kind = kind;
  in.feed_mm_min = m.feed;
  in.step_length_mm = step_length;
  in.spindle_rpm = g_nc_state.spindle_speed;
  in.spindle_dir = g_nc_state.spindle_dir;
  in.checks = g_run.checks;
  if (tool_pocket_valid(g_current_tool.pocket)) in.limit = g_tool_tables.limits[g_current_tool.pocket];
  in.optimize = g_run.optimize != 0;
  in.fast = g_run.fast != 0;
  in.step_limit = g_run.step_limit != 0;
  in.cut_state = static_cast<CutState>(g_run.cut_state);
  return in;
}

void run_tool_moved() {
  if (g_settings.tool_display && g_run_ui.tool_moved && run_mode_follows_steps(g_run.mode) && !g_no_display)
    g_run_ui.tool_moved();
}

void run_draw_after_step(bool last, bool interference) {
  if (g_no_display) return;
  const RunMode mode = g_run.mode;
  if (mode == RunMode::real || (mode == RunMode::skip && (last || interference))) {
    if (g_run_ui.draw_step) g_run_ui.draw_step();
    if (g_settings.tool_display && g_run_ui.tool_moved &&
        (g_run.cut_state == kCutCutting || g_run.cut_state == kCutInterference || mode == RunMode::skip)) {
      g_run_ui.tool_moved();
    }
  }
}

MotionFrame run_motion_frame(const NcMotion& m, const int plane_axes[3]) {
  MotionFrame f;
  f.kind = run_motion_kind(m);
  f.arc = f.kind == MotionKind::arc || f.kind == MotionKind::helix;
  f.a0 = plane_axes[0];
  f.a1 = plane_axes[1];
  f.tool_axis = plane_axes[2];
  for (int a = 0; a < 3; ++a) {
    f.from[a] = m.move_start[a];
    f.to[a] = m.move_end[a];
    f.move[a] = f.to[a] - f.from[a];
  }
  f.pure_axis = !f.arc && f.move[f.a0] == 0 && f.move[f.a1] == 0 && f.move[f.tool_axis] != 0;
  return f;
}

bool run_motion_in_air(const MotionFrame& f) {
  const NcState& nc = g_nc_state;
  // The step points in grid heights: work origin added, the tool's SHIFT taken off the tool axis.
  const double z_offset = nc.work_origin[f.tool_axis] - g_current_tool.shift;
  const double top = g_work_grid.work_max[2];
  const bool scriber = g_current_tool.tool.type == kToolScriber;
  const bool arc_outside_xy = f.arc && std::abs(nc.plane) != 17;
  const bool above = f.from[f.tool_axis] + z_offset > top && f.to[f.tool_axis] + z_offset > top;
  return (f.pure_axis && f.move[f.tool_axis] > 0) || (above && !scriber && !arc_outside_xy);
}

void run_arc_frame(const MotionFrame& f, const double centre[3], int plane, double u[3], double v[3]) {
  for (int a = 0; a < 3; ++a) u[a] = v[a] = 0;
  if (!f.arc) return;
  u[f.a0] = f.from[f.a0] - centre[f.a0];
  u[f.a1] = f.from[f.a1] - centre[f.a1];
  const double len = std::hypot(u[f.a0], u[f.a1]);
  if (len > 0) u[f.a0] /= len, u[f.a1] /= len;
  double nrm[3] = {0, 0, 0};
  nrm[f.tool_axis] = plane < 0 ? -1.0 : 1.0;
  vec3_cross(nrm, u, v);
}

void run_fill_cut_motion(CutMotion& cm, int tool_axis) {
  const NcState& nc = g_nc_state;
  const NcMotion& m = nc.motion;
  for (int a = 0; a < 3; ++a) cm.work_origin[a] = nc.work_origin[a];
  cm.tool_axis = tool_axis;
  cm.plane = nc.plane;
  cm.motion_type = m.type;
  cm.feed = m.feed;
  cm.motion_line = m.line;
  cm.nc_line = nc.in.level > 0 ? nc.in.levels[nc.in.level].line_counter : m.line;
  cm.sub_level = nc.in.level;
  cm.radius_alarm_pending = g_comp.radius_alarm_pending;
}

MotionKind run_motion_kind(const NcMotion& m) {
  switch (m.type) {
    case kNcRapid:
      return MotionKind::rapid;
    case kNcArcCw:
    case kNcArcCcw:
      return m.arc.tool_travel != 0 ? MotionKind::helix : MotionKind::arc;
    case kNcNurbs:
      return MotionKind::curve;
    default:
      return MotionKind::line;
  }
}

double run_motion_length(MotionKind kind, const NcMotion& m) {
  if (kind == MotionKind::arc) return m.arc.length;
  if (kind == MotionKind::helix)
    return std::sqrt(m.arc.length * m.arc.length + m.arc.tool_travel * m.arc.tool_travel);
  double sum = 0;
  for (int a = 0; a < 3; ++a) {
    const double d = m.move_end[a] - m.move_start[a];
    sum += d * d;
  }
  return std::sqrt(sum);
}

StepDecision run_classify_step(const StepInput& in) {
  StepDecision d;
  const CutStepResult& c = in.cut;
  StepFacts& s = d.facts;
  s.rapid = in.kind == MotionKind::rapid;
  s.feed = in.feed_mm_min;
  s.cut = c.cut != 0;
  s.hit_taper = c.hit_taper != 0;
  s.hit_arbor = c.hit_arbor != 0;
  s.hit_beyond = c.hit_beyond != 0;
  s.hit_length = c.hit_length != 0;
  s.hit_chip = c.hit_chip != 0;
  s.spindle = in.spindle_rpm;
  s.spindle_cw = in.spindle_dir > 0;
  s.spindle_stopped = in.spindle_dir == 0;
  d.cut_state = in.cut_state;
  if (!in.optimize && !in.fast && !s.rapid && s.cut) {
    d.limit = limit_step_verdict(in.limit.type, in.limit.limit, c.dir_class, c.volume, in.step_length_mm,
                                 in.feed_mm_min);
    if (d.limit.exceeded) d.contact_class = c.dir_class;
  }
  if (!s.cut && c.clearance == 0) {
    const AirStep a = air_step(s.rapid, in.cut_state);
    d.cut_state = a.state;
    d.loop_sound = a.sound;
    return d;
  }
  const InterferenceCheckModes& k = in.checks;
  // An optimising run's step in the clearance zone is measured, not a rapid interference.
  const bool too_fast = k.rapid && (s.rapid || s.feed >= k.rapid_feedrate) && !(in.optimize && c.clearance);
  const bool hit = s.hit_taper || s.hit_arbor || s.hit_beyond || s.hit_length || s.hit_chip;
  d.interference = too_fast || (k.spindle && s.cut && s.spindle_stopped) || run_spindle_out_of_range(k, s) ||
                   hit || in.step_limit || d.limit.exceeded;
  if (!d.interference) {
    if (in.cut_state != kCutCutting) d.loop_sound = "cutting1";
    d.cut_state = kCutCutting;
    return d;
  }
  d.cut_state = kCutInterference;
  // Lines and arcs write the detail line; a curve is checked as line steps without it.
  d.detail_line = in.kind != MotionKind::curve;
  d.pauses = alarm_interference_pauses(k, s);
  d.outcome = d.pauses.stop ? StepOutcome::stop : StepOutcome::pause;
  return d;
}

bool run_spindle_out_of_range(const InterferenceCheckModes& k, const StepFacts& s) {
  return k.spindle && s.cut && spindle_speed_outside_range(k, s);
}

int run_end_code(const RunEndFacts& f) {
  const StepFacts& s = f.step;
  const InterferenceCheckModes& m = f.checks;
  if (f.nc_alarm > 0 && !f.step_interference) return 100 + f.nc_alarm;
  if (m.arbor == 3 && s.hit_taper) return kEndTaper;
  if (m.arbor == 3 && s.hit_beyond) return kEndAttachment;
  if (m.arbor == 3 && s.hit_arbor) return kEndArbor;
  if (m.height == 2 && s.hit_length) return kEndLength;
  if (m.chip == 2 && s.hit_chip) return kEndChip;
  if (m.spindle == 1 && s.spindle_stopped && s.cut) return kEndSpindleStop;
  if (run_spindle_out_of_range(m, s)) return kEndSpindleRange;
  if (f.nc_alarm > 0) return 100 + f.nc_alarm;
  if (f.step_limit) return kEndOverload;
  if (s.rapid && m.rapid == 1) return kEndRapid;
  return kEndTooFast;
}

double run_arc_step_travel(const NcMotion& m, int n) {
  const double r0 = m.arc.start_radius, r1 = m.arc.end_radius;
  // A chord is no longer than its arc; a little more for the rounding of the step points.
  const double travel = (std::abs(m.arc.sweep) * std::max(std::abs(r0), std::abs(r1)) + std::abs(r1 - r0) +
                         std::abs(m.arc.tool_travel)) /
                        n;
  return travel * (1.0 + 1e-9);
}

LongLine run_plan_long_line(double length, double pitch, double first, double last, double steps) {
  LongLine p;
  p.unit = pitch / length;
  if (first > last) {
    // Nothing can reach the grid: the whole line is one step.
    p.uniform = 1;
    return p;
  }
  p.ta = (first - 1) / steps;
  p.tb = std::min(last / steps, 1.0);
  if (p.ta > 0) p.pre = 1 + static_cast<int>(std::max(0.0, std::ceil(std::log2(p.ta / p.unit))));
  p.uniform = std::clamp(std::ceil((p.tb - p.ta) / p.unit), 1.0, kMaxStepsPerMotion);
  if (p.tb < 1) p.post = static_cast<int>(std::max(0.0, std::ceil(std::log2((1 - p.tb) / p.unit + 1)) - 1));
  return p;
}

namespace {

// A motion's steps as worked out before the first of them is cut.
struct MotionPlan {
  NcMotion m;
  MotionFrame f;
  bool rapid = false, curve = false, long_line = false, pass_over = false;
  int n = 0;
  double first = 1.0, last = 0.0, step_length = 0.0;
  double inc[3] = {0, 0, 0};
  LongLine plan;
  double step_angle = 0.0, normal_inc = 0.0, arc_travel = 0.0;
  double u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  CutMotion cm;  // what g_cut_motion holds while the motion is cut
  CutReach reach;
  std::vector<CutStepPoints> batch_steps;  // the steps handed to the cutting engine at once
  std::vector<int> batch_index;            // the number of each batched step

  // The control point at the end of step i (the start at 0, exactly TO at n).
  void point(int i, double p[3]) const;
};

// A NURBS motion's step points (of the current motion: a curve is never worked out ahead).
std::vector<double> g_curve_points;

// The current motion's plan and, while one is read ahead, the next motion's in the other slot.
MotionPlan g_plans[2];
int g_plan_current = 0;
bool g_plan_ahead = false;

void MotionPlan::point(int i, double p[3]) const {
  const double *from = f.from, *to = f.to;
  if (i == 0) {
    std::copy(from, from + 3, p);
  } else if (i == n) {
    std::copy(to, to + 3, p);
  } else if (curve) {
    std::copy(&g_curve_points[static_cast<size_t>(i - 1) * 3],
              &g_curve_points[static_cast<size_t>(i - 1) * 3] + 3, p);
  } else if (f.arc) {
    const double angle = step_angle * i;
    const double radius = m.arc.start_radius + (m.arc.end_radius - m.arc.start_radius) * i / n;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int a = 0; a < 3; ++a) p[a] = m.move_center[a] + radius * (c * u[a] + s * v[a]);
    p[f.tool_axis] = from[f.tool_axis] + normal_inc * i;
  } else if (long_line) {
    const double t = plan.at(i);
    for (int a = 0; a < 3; ++a) p[a] = from[a] + f.move[a] * t;
  } else {
    for (int a = 0; a < 3; ++a) p[a] = from[a] + inc[a] * i;
  }
}

// What the run does with a motion.
enum class Planned {
  ignored,  // a rapid that the settings leave out
  air,      // it runs through air: no step is cut
  none,     // it has no steps to take (too short, no number, no move pitch)
  steps,    // its steps are worked out
  later,    // worked out ahead, it would need the finer height test, which reads the grid being cut
};

// Works out the steps of the NC state's current motion, transformed already. Changes nothing of the run.
// ahead: the motion is worked out while the threads cut the one before, so nothing may read the grid's cells.
Planned plan_motion(MotionPlan& P, bool ahead = false) {
  const RunState& r = g_run;
  const NcState& nc = g_nc_state;
  P.m = nc.motion;
  const NcMotion& m = P.m;
  WorkGrid& g = g_work_grid;
  P.rapid = m.type == kNcRapid;
  if (P.rapid && g_settings.ignore_g00) return Planned::ignored;
  P.f = run_motion_frame(m, nc.plane_axes);
  const MotionFrame& f = P.f;
  const bool arc = f.arc;
  if (run_motion_in_air(f)) return Planned::air;

  // Step count; a NURBS motion steps along its curve, span by span.
  const bool scriber = g_current_tool.tool.type == kToolScriber;
  P.curve = m.type == kNcNurbs && nurbs_step_points(g_settings.move_pitch_mm, g_curve_points) > 0;
  const double length = P.curve ? nurbs_curve_length(g_nurbs_curve) : run_motion_length(f.kind, m);
  if (!(length >= g_controller.min_move_length)) return Planned::none;
  // A move to a point that is no finite number has no steps to take.
  if (!std::isfinite(length)) return Planned::none;
  const double pitch = g_pitch_settings.move_pitch;
  if (!(pitch > 0)) return Planned::none;
  double steps = std::ceil(length / pitch);
  if (scriber && g_current_tool.tool.diameter > 0) {
    steps = std::max(steps, std::floor(2 * length / g_current_tool.tool.diameter + 0.99));
  }
  steps = std::max(steps, 1.0);
  const bool line = !P.curve && !arc;
  // A line longer than the step ceiling allows keeps the move pitch where it can reach the grid: the part
  // before and the part after become one step each.
  P.long_line = line && steps > kMaxStepsPerMotion;
  if (!P.long_line) steps = std::min(steps, kMaxStepsPerMotion);
  CutMotion& cm = P.cm;
  cm = g_cut_motion;
  run_fill_cut_motion(cm, f.tool_axis);

  for (int a = 0; a < 3; ++a) P.inc[a] = f.move[a] / steps;
  // Steps that cannot reach the grid are passed over (see the loop). An optimising run records every step.
  CutReach& reach = P.reach;
  reach.begin_motion(cm);
  P.pass_over = !r.optimize && !P.curve;
  P.first = 1.0;
  P.last = steps;
  if (line) reach.line_steps(f.from, P.inc, steps, P.first, P.last);
  // Very many steps that may reach: a finer height test rules out those high above the material.
  if (P.pass_over && P.last - P.first + 1 > kTileTestSteps) {
    if (ahead) return Planned::later;
    reach.use_tile_tops();
    if (line) {
      reach.lower_top_along(f.from, f.to);
      reach.line_steps(f.from, P.inc, steps, P.first, P.last);
    }
  }
  if (P.long_line) {
    P.plan = run_plan_long_line(length, pitch, P.first, P.last, steps);
    steps = P.plan.steps();
    P.first = 1;
    P.last = steps;
  }
  const int n = P.curve ? static_cast<int>(g_curve_points.size() / 3) : static_cast<int>(steps);
  P.n = n;
  if (P.curve) P.last = n;
  const double sweep = arc ? m.arc.sweep * (m.type == kNcArcCw ? -1.0 : 1.0) : 0.0;
  P.step_angle = sweep / n;
  P.normal_inc = arc ? m.arc.tool_travel / n : 0.0;
  P.arc_travel = arc ? run_arc_step_travel(m, n) : 0.0;

  // The engine measures the removed volume only for a tool with a load limit (or an optimising run).
  const int pocket = g_current_tool.pocket;
  cm.tool_limit_type = tool_pocket_valid(pocket) ? g_tool_tables.limits[pocket].type : 0;
  // Peak filter: a lone tiny step of a cutting move is marked for the engine.
  cm.peak_active = 0;
  P.step_length = P.long_line ? P.plan.uniform_length(length) : length / n;
  if (g_settings.peak_filter && n == 1 && !f.pure_axis && g_current_tool.tool.type != kToolTaperBall &&
      P.step_length < 0.2 * g.pitch) {
    const double xy = std::hypot(f.move[f.a0], f.move[f.a1]);
    cm.peak_active = 1;
    cm.peak_depth_limit = 5 * P.step_length;
    cm.peak_xy_length = xy;
    cm.peak_factor = xy * xy / g.pitch2;
  }
  run_arc_frame(f, m.move_center, nc.plane, P.u, P.v);
  return Planned::steps;
}

// Plan P's step points, as StepPassOver reads them.
struct PlanPoint {
  const MotionPlan* plan;
  void operator()(int i, double p[3]) const { plan->point(i, p); }
};

// The steps of a plan that are cut, passing over those that cannot reach the grid.
class StepCursor {
 public:
  explicit StepCursor(const MotionPlan& P)
      : plan_(P), point_{&P}, skip_(P.reach, point_, P.n, P.first, P.last, P.f.arc, P.arc_travel) {}
  // From step i on, the next step to cut (point: the control point, moved to the end of the steps passed
  // over).
  int next_cut(int i, double point[3]) {
    if (!plan_.pass_over) return i;
    const int next = skip_.next_cut(i);
    if (next != i) point_(next - 1, point);
    return next;
  }

 private:
  const MotionPlan& plan_;
  PlanPoint point_;
  StepPassOver<PlanPoint> skip_;
};

// Fills the plan's batch with the steps from step i on (start and p: its control points before and after),
// as the stepping loop will come to them.
void fill_batch(MotionPlan& P, int i, const double start[3], const double p[3], StepCursor& cursor) {
  const RunMode mode = g_run.mode;
  const int a0 = P.f.a0, a1 = P.f.a1, tool_axis = P.f.tool_axis;
  P.batch_steps.clear();
  P.batch_index.clear();
  double s[3], e[3];
  std::copy(start, start + 3, s);
  std::copy(p, p + 3, e);
  for (int j = i, k = 0;; ++k) {
    CutStepPoints& b = P.batch_steps.emplace_back();
    P.batch_index.push_back(j);
    std::copy(s, s + 3, b.prev);
    std::copy(e, e + 3, b.point);
    b.delta = {mode, mode == RunMode::result ? 0 : j, e[a0] - s[a0], e[a1] - s[a1],
               e[tool_axis] - s[tool_axis]};
    if (k + 1 >= kBatchSteps) break;
    std::copy(e, e + 3, s);
    j = cursor.next_cut(j + 1, s);
    if (j > P.n) break;
    P.point(j, e);
  }
}

// Whether the run cuts motion P's steps in batches.
bool batched(const MotionPlan& P) {
  const RunState& r = g_run;
  return !r.fast && !r.optimize && (g_no_display || r.mode == RunMode::result) &&
         cut_motion_steps_apply(r.grid, P.cm);
}

// Cuts and checks the steps of motion P, worked out already; laid_out: its batch was laid out ahead.
int cut_planned_motion(MotionPlan& P, bool laid_out) {
  RunState& r = g_run;
  NcState& nc = g_nc_state;
  NcMotion& m = nc.motion;
  const MotionFrame& f = P.f;
  const MotionKind kind = f.kind;
  const int a0 = f.a0, a1 = f.a1, tool_axis = f.tool_axis;
  const double* from = f.from;
  const int n = P.n;
  CutMotion& cm = g_cut_motion;
  cm = P.cm;
  StepCursor cursor(P);
  // With worker threads, and where nothing is drawn during the motion, the steps are cut in batches ahead
  // of their checks; a check or an abort that ends the motion puts the workpiece back after its step.
  bool batch = laid_out || batched(P);
  int batch_at = 0, batch_count = 0;
  // With the whole motion in its batch, the next block may be read while the threads cut it.
  auto read_ahead = [&]() {
    if (batch_count == static_cast<int>(P.batch_index.size()) && P.batch_index.back() == n) run_read_ahead();
  };
  if (laid_out) {
    cut_motion_ahead_begin();
    batch_count = static_cast<int>(P.batch_steps.size());
    read_ahead();
  }
  auto end_motion = [&]() {
    run_read_ahead_drop();
    if (batch && batch_at < batch_count) cut_motion_rewind(batch_at - 1);
  };
  for (int i = cursor.next_cut(1, nc.control_point); i <= n;
       i = batch && batch_at < batch_count ? P.batch_index[static_cast<std::size_t>(batch_at)]
                                           : cursor.next_cut(i + 1, nc.control_point)) {
    double start[3], p[3];
    CutStepDelta delta;
    if (batch && batch_at < batch_count) {
      // A step of the batch: its points were worked out with the batch.
      const CutStepPoints& b = P.batch_steps[static_cast<std::size_t>(batch_at)];
      std::copy(b.prev, b.prev + 3, start);
      std::copy(b.point, b.point + 3, p);
      delta = b.delta;
    } else {
      if (i == 1) {
        std::copy(from, from + 3, start);
      } else {
        std::copy(nc.control_point, nc.control_point + 3, start);
      }
      P.point(i, p);
      delta = {r.mode, r.mode == RunMode::result ? 0 : i, p[a0] - start[a0], p[a1] - start[a1],
               p[tool_axis] - start[tool_axis]};
    }
    if (batch && batch_at == batch_count) {
      fill_batch(P, i, start, p, cursor);
      // Without display nothing reads the grid until the batch's last step is taken or the motion ends:
      // the threads cut on while the earlier steps are checked.
      batch_count = cut_motion_steps(r.grid, cm, P.batch_steps.data(), static_cast<int>(P.batch_steps.size()),
                                     g_no_display);
      batch_at = 0;
      batch = batch_count > 0;
      if (batch && g_no_display) read_ahead();
    }
    std::copy(p, p + 3, nc.control_point);
    std::copy(start, start + 3, cm.prev_point);
    std::copy(p, p + 3, cm.control_point);
    if (g_settings.pump_dispatch && g_run_ui.pump) g_run_ui.pump();
    if (batch) {
      cut_motion_take(batch_at++);
    } else {
      cut_step(r.grid, cm, delta);
    }
    const StepDecision d = run_classify_step(run_step_input(m, kind, P.step_length));
    if (r.optimize) run_opt_step(m, g_cut_result, i, P.step_length);
    apply_step(d, m);
    run_draw_after_step(i == n, d.interference);
    if (d.detail_line) {
      alarm_open_interference2(r.checks, d.facts);
      if (g_run_reports.detail_mode) {
        alarm_log_interference2(r.checks, d.facts, run_current_block(), i, n, nc.control_point);
      }
    }
    if (d.interference) alarm_record_pauses(d.pauses);
    if (d.outcome == StepOutcome::stop) {
      end_motion();
      r.last_step_interference = 1;
      return 1;
    }
    if (run_key_down(g_settings.escape_key)) run_raise_abort();
    if (r.abort) {
      end_motion();
      return 1;
    }
  }
  r.last_step_interference = 0;
  return 0;
}

}  // namespace

bool run_plan_ahead() {
  if (g_plan_ahead) return false;
  MotionPlan& P = g_plans[1 - g_plan_current];
  if (plan_motion(P, true) != Planned::steps || P.curve || P.long_line || !P.pass_over || !batched(P))
    return false;
  // The loop's first step, and the batch of all steps from it.
  StepCursor cursor(P);
  double point[3];
  const int i = cursor.next_cut(1, point);
  if (i > P.n) return false;
  double start[3], p[3];
  std::copy(P.f.from, P.f.from + 3, start);
  P.point(i, p);
  fill_batch(P, i, start, p, cursor);
  const int count = static_cast<int>(P.batch_steps.size());
  if (P.batch_index.back() != P.n ||
      cut_motion_steps_ahead(g_run.grid, P.cm, P.batch_steps.data(), count) != count) {
    cut_motion_ahead_drop();
    return false;
  }
  g_plan_ahead = true;
  return true;
}

void run_plan_ahead_drop() {
  if (!g_plan_ahead) return;
  g_plan_ahead = false;
  cut_motion_ahead_drop();
}

int run_cut_motion() {
  RunState& r = g_run;
  NcState& nc = g_nc_state;
  if (g_plan_ahead) {
    // The motion read ahead: worked out while the one before was cut, its batch cut already or being cut.
    g_plan_ahead = false;
    g_plan_current = 1 - g_plan_current;
    MotionPlan& P = g_plans[g_plan_current];
    r.last_pure_axis_move = P.f.pure_axis;
    r.last_motion_rapid = P.rapid;
    return cut_planned_motion(P, true);
  }
  MotionPlan& P = g_plans[g_plan_current];
  const Planned what = plan_motion(P);
  if (what == Planned::ignored) return 0;
  r.last_pure_axis_move = P.f.pure_axis;
  r.last_motion_rapid = P.rapid;
  if (what == Planned::air) {
    air_state(P.rapid);
    std::copy(P.f.to, P.f.to + 3, nc.control_point);
    if (r.optimize) run_opt_air_motion(nc.motion);
    run_tool_moved();
    return 0;
  }
  if (what == Planned::none) return 0;
  return cut_planned_motion(P, false);
}
