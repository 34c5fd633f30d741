#pragma once

#include <algorithm>
#include <cmath>

#include "common/tool_tables.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_reports.h"
#include "workpiece/cut_reach.h"
#include "workpiece/cut_step.h"

struct NcMotion;

// Motion stepping: one transformed elementary motion is cut in steps of at most the move pitch, each step
// checked, classified and drawn as the run mode asks.

// Cuts the NC state's current motion, already transformed; 0 when it is done or skipped, 1 when the run
// ends (an interference that stops it, or an abort).
int run_cut_motion();

// Works out the steps of the NC state's current motion as the motion after the one being cut, and lays out
// its batch to be cut as soon as the current one's is (see cut_motion_steps_ahead); false when it cannot
// (the motion is not stepped in one batch). The next run_cut_motion cuts it.
bool run_plan_ahead();
// Forgets the motion worked out ahead and undoes its cuts.
void run_plan_ahead_drop();

// The kind of an elementary motion as its steps are checked.
enum class MotionKind { rapid, line, arc, helix, curve };

// The kind of a motion: an arc that travels along the tool axis is a helix.
MotionKind run_motion_kind(const NcMotion& m);

// The length, mm, along which a motion of the kind is stepped: an arc's path (mean radius times sweep), for a
// helix with its travel along the tool axis; any other motion's straight move from FROM to TO (a curve's
// chord, which its own length replaces when it has step points).
double run_motion_length(MotionKind kind, const NcMotion& m);

// A motion as every run steps it: its kind, FROM, TO and the move between them, the plane's axes (a0, a1 in
// the plane, tool_axis across it), and whether it is an arc or helix or a pure move along the tool axis.
struct MotionFrame {
  MotionKind kind = MotionKind::line;
  bool arc = false, pure_axis = false;
  int a0 = 0, a1 = 1, tool_axis = 2;
  double from[3] = {0, 0, 0}, to[3] = {0, 0, 0}, move[3] = {0, 0, 0};
};
MotionFrame run_motion_frame(const NcMotion& m, const int plane_axes[3]);

// The motion runs through air: a retract along the tool axis, or a move wholly above the workpiece's top with
// the tool's SHIFT taken off (never for a scriber, which marks the top, nor for an arc outside XY, whose
// middle may dip into the material).
bool run_motion_in_air(const MotionFrame& f);

// An arc's frame as the runs step it: u the unit start radius in the plane and v = normal x u, a quarter turn
// ahead of it counter-clockwise seen from the plane's normal (the normal points along the tool axis, against
// it for a negative plane). Both stay zero for a motion that is no arc.
void run_arc_frame(const MotionFrame& f, const double centre[3], int plane, double u[3], double v[3]);

// More steps than this in one motion is a program error (a runaway length or a vanishing move pitch): the
// step length grows instead, so that the run still ends.
inline constexpr double kMaxStepsPerMotion = 50'000'000.0;

// The steps of a line too long for the step ceiling, by the fraction of the line at their ends: towards the
// part that may reach the grid (fractions ta to tb) the steps halve down to the move pitch, over it they are
// of the move pitch (at most the ceiling), and beyond it they double again up to TO. So the line is cut at
// the move pitch where it can cut, and no long step starts or ends near the grid.
struct LongLine {
  double ta = 0, tb = 1;
  int pre = 0;         // steps up to ta, the last ending there
  double uniform = 1;  // steps from ta to tb
  int post = 0;        // doubling steps after tb, before the last one
  double unit = 0;     // the move pitch as a fraction of the line

  double steps() const { return pre + uniform + post + (tb < 1 ? 1 : 0); }
  double uniform_length(double length) const { return (tb - ta) * length / uniform; }
  double at(int i) const {
    if (i <= pre) return i == pre ? ta : ta - ta * std::ldexp(1.0, -i);
    if (i <= pre + uniform) return ta + (tb - ta) * (i - pre) / uniform;
    return tb + unit * (std::ldexp(1.0, i - pre - static_cast<int>(uniform)) - 1);
  }
};

// Plans a line of `length` whose steps first .. last (of `steps` at the move pitch) may reach the grid.
LongLine run_plan_long_line(double length, double pitch, double first, double last, double steps);

// The most that one of an arc's n equal steps moves the control point.
double run_arc_step_travel(const NcMotion& m, int n);

// Which of a motion's n steps are cut. A step that examines no cell, followed by another such step, has no
// effect that the later one does not repeat and is passed over; the first and the last step are always cut.
// Steps first .. last may examine a cell (of a line, by the closed-form test; an arc's are tested one by one,
// and its distance from the grid rules many out at once). point(i, p) gives the control point at the end of
// step i.
template <class StepPoint>
class StepPassOver {
 public:
  StepPassOver(const CutReach& reach, const StepPoint& point, int n, double first, double last, bool arc,
               double arc_travel)
      : reach_(reach), point_(point), n_(n), first_(first), last_(last), arc_(arc), arc_travel_(arc_travel) {}

  // Whether step i may examine a cell; the answer for the step after the current one is kept for the next.
  bool may_reach(int i) {
    if (i < first_ || i > last_) return false;
    if (!arc_ && !reach_.tile_test()) return true;
    if (i != known_step_) {
      double a[3], b[3];
      point_(i - 1, a);
      point_(i, b);
      known_step_ = i;
      known_reach_ = reach_.step_may_reach(a, b);
    }
    return known_reach_;
  }

  // From step i on, the next step to cut.
  int next_cut(int i) {
    while (i > 1 && i < n_ && !may_reach(i) && !may_reach(i + 1)) {
      int next = i + 1;
      if (i < first_) {
        // first counts steps at the move pitch and may lie far beyond the steps of this motion.
        next = static_cast<int>(std::min(first_ - 1, static_cast<double>(n_)));
      } else if (i > last_) {
        next = n_;
      } else if (arc_) {
        double p[3];
        point_(i, p);
        next =
            static_cast<int>(std::min(i + reach_.steps_clear_after(p, arc_travel_), static_cast<double>(n_)));
      }
      i = std::max(next, i + 1);
    }
    return i;
  }

 private:
  const CutReach& reach_;
  const StepPoint& point_;
  int n_;
  double first_, last_;
  bool arc_;
  double arc_travel_;
  int known_step_ = 0;
  bool known_reach_ = true;
};

// The data of the motion being run that every step's cut shares.
void run_fill_cut_motion(CutMotion& cm, int tool_axis);

// What the checks of one cut step decide from.
struct StepInput {
  CutStepResult cut;  // the cutting engine's results of the step
  MotionKind kind = MotionKind::line;
  double feed_mm_min = 0;
  double step_length_mm = 0;
  double spindle_rpm = 0;
  int spindle_dir = 0;  // 1 clockwise, -1 counter-clockwise, 0 stopped
  InterferenceCheckModes checks;
  ToolLimitRecord limit;  // of the current pocket; type 0 when it has none
  bool optimize = false, fast = false;
  bool step_limit = false;         // a limit of type 1 or 2 was exceeded earlier in the run
  CutState cut_state = kCutQuiet;  // after the previous step
};

// What to do after a cut step.
enum class StepOutcome {
  go_on,  // the step is no interference
  pause,  // an interference with only pause-mode reasons: finish the motion, pause before the next block
  stop,   // an interference that ends the run
};

// What the checks decide of one cut step; the caller applies it.
struct StepDecision {
  StepFacts facts;  // what the run keeps of its last step
  CutState cut_state = kCutQuiet;
  const char* loop_sound = nullptr;  // the loop to start ("aircut1", "cutting1"); null: the loop goes on
  LimitVerdict limit;                // exceeded: the step-limit flag is set; a line type: the line is due
  int contact_class = 0;             // of an exceeded limit: the step's direction class
  bool interference = false;
  bool detail_line = false;   // an interference step of a line or an arc: its line in the detail file
  InterferencePauses pauses;  // of an interference step: the reasons to record
  StepOutcome outcome = StepOutcome::go_on;
};

// Checks and classifies one cut step: tool limit, air or cut, interference and its outcome. Plays, writes
// and changes nothing.
StepDecision run_classify_step(const StepInput& in);

// What the checks of the step just cut decide from: the engine's results, motion m, the spindle, the run.
StepInput run_step_input(const NcMotion& m, MotionKind kind, double step_length);
// Starts the named loop sound (none for null) in the runs that follow their steps.
void run_loop_sound(const char* name);
// Draws after a step: every step of a real run, the last step of a motion or an interference in skip
// cutting; the tool with it where the tool is shown.
void run_draw_after_step(bool last, bool interference);
// Shows the tool at its new place, in the runs that follow their steps on a display.
void run_tool_moved();

// True when the step cut with the spindle turning clockwise at a speed outside the checked range (a range
// with both ends 0 checks nothing).
bool run_spindle_out_of_range(const InterferenceCheckModes& checks, const StepFacts& step);

// What decides the end code of a run that did not end normally.
struct RunEndFacts {
  StepFacts step;  // the last step
  InterferenceCheckModes checks;
  int nc_alarm = 0;                // NcAlarm, 0 none
  bool step_interference = false;  // the last step stopped the run
  bool step_limit = false;         // a tool limit was exceeded
};

// The end code (RunEndCode, or 100 + NC alarm) of a run that did not end normally: the first rule that
// applies. Plays nothing and changes nothing.
int run_end_code(const RunEndFacts& facts);
