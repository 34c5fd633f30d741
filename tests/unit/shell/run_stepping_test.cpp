/*
 * Tests the decisions taken for each step of a run: which code ends it, whether the spindle is out
 * of range, which mode a command starts, how a step is classified and how long a motion is. The
 * functions are called on plain values, without a running simulation. Most tests are tables: a row
 * starts from a common baseline, changes a few fields and names the expected result, and its label
 * is printed on failure. The classification tests also follow step facts and limit values through
 * to the decision that the reports use.
 */
#include "shell/run/run_stepping.h"

#include <gtest/gtest.h>

#include "nc/nc_state.h"
#include "shell/run/run_controller.h"

namespace {

// Every check in its stop mode, the spindle range 1000..5000.
constexpr InterferenceCheckModes kStoppingChecks{
    .rapid = 1, .arbor = 3, .height = 2, .chip = 2, .spindle = 1, .spindle_low = 1000, .spindle_high = 5000};

// Every check in its pause mode, the same range.
constexpr InterferenceCheckModes kPausingChecks{
    .rapid = 2, .arbor = 4, .height = 3, .chip = 3, .spindle = 2, .spindle_low = 1000, .spindle_high = 5000};

// The spindle of 3000 lies inside 1000..5000 and no hit flag is set here, so a row brings in just
// the rule it changes. Left unchanged, this step ends as kEndTooFast, the result when no other
// rule applies.
StepFacts cutting_step() {
  StepFacts s;
  s.cut = true;
  s.feed = 500;
  s.spindle = 3000;
  return s;
}

}  // namespace

// The rows fix the order of the rules: neck, attachment, holder, flute length, chip width, stopped
// spindle, spindle range, NC alarm, overload, rapid, then too fast. The alarm moves ahead of the
// step's own hits when step_interference is false, since it then belongs to an earlier block. An
// alarm's code is 100 plus its number, so alarm 3 gives 103.
TEST(RunEndCode, FirstRuleThatAppliesNamesTheEnd) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to a plain function pointer and the table needs
    // no std::function.
    void (*set)(RunEndFacts&);
    int code;
  } cases[] = {
      {"rapid into the stock", [](RunEndFacts& f) { f.step.rapid = true; }, kEndRapid},
      {"feed at the rapid feedrate", [](RunEndFacts&) {}, kEndTooFast},
      {"rapid with the rapid check pausing", [](RunEndFacts& f) { f.step.rapid = true, f.checks.rapid = 2; },
       kEndTooFast},
      {"holder", [](RunEndFacts& f) { f.step.hit_arbor = true; }, kEndArbor},
      {"flute length", [](RunEndFacts& f) { f.step.hit_length = true; }, kEndLength},
      {"chip width", [](RunEndFacts& f) { f.step.hit_chip = true; }, kEndChip},
      {"taper", [](RunEndFacts& f) { f.step.hit_taper = true; }, kEndTaper},
      {"overload", [](RunEndFacts& f) { f.step_limit = true; }, kEndOverload},
      {"attachment", [](RunEndFacts& f) { f.step.hit_beyond = true; }, kEndAttachment},
      {"cut with the spindle stopped", [](RunEndFacts& f) { f.step.spindle_stopped = true; },
       kEndSpindleStop},
      {"spindle below the range", [](RunEndFacts& f) { f.step.spindle = 999; }, kEndSpindleRange},
      {"spindle above the range", [](RunEndFacts& f) { f.step.spindle = 5001; }, kEndSpindleRange},
      {"counter-clockwise spindle is not ranged",
       [](RunEndFacts& f) { f.step.spindle = 1, f.step.spindle_cw = false; }, kEndTooFast},
      {"NC alarm", [](RunEndFacts& f) { f.nc_alarm = 3; }, 103},
      // Each rule before the next when both apply.
      {"neck before attachment", [](RunEndFacts& f) { f.step.hit_taper = f.step.hit_beyond = true; },
       kEndTaper},
      {"neck before holder", [](RunEndFacts& f) { f.step.hit_taper = f.step.hit_arbor = true; }, kEndTaper},
      {"attachment before holder", [](RunEndFacts& f) { f.step.hit_arbor = f.step.hit_beyond = true; },
       kEndAttachment},
      {"holder before flute length", [](RunEndFacts& f) { f.step.hit_length = f.step.hit_arbor = true; },
       kEndArbor},
      {"flute length before chip width", [](RunEndFacts& f) { f.step.hit_length = f.step.hit_chip = true; },
       kEndLength},
      {"chip width before a stopped spindle",
       [](RunEndFacts& f) { f.step.hit_chip = f.step.spindle_stopped = true; }, kEndChip},
      {"stopped spindle before its range",
       [](RunEndFacts& f) { f.step.spindle_stopped = true, f.step.spindle = 999; }, kEndSpindleStop},
      {"spindle range before the alarm",
       [](RunEndFacts& f) { f.step.spindle = 999, f.nc_alarm = 4, f.step_interference = true; },
       kEndSpindleRange},
      {"overload before a rapid", [](RunEndFacts& f) { f.step_limit = f.step.rapid = true; }, kEndOverload},
      {"holder with the holder check pausing",
       [](RunEndFacts& f) { f.step.hit_arbor = true, f.checks.arbor = 4; }, kEndTooFast},
      {"alarm of an earlier block before the step",
       [](RunEndFacts& f) { f.nc_alarm = 5, f.step.hit_arbor = true; }, 105},
      {"interfering step before the alarm",
       [](RunEndFacts& f) { f.nc_alarm = 5, f.step.hit_arbor = true, f.step_interference = true; },
       kEndArbor},
      {"alarm before an overload",
       [](RunEndFacts& f) { f.nc_alarm = 2, f.step_interference = true, f.step_limit = true; }, 102},
  };
  for (const Case& c : cases) {
    RunEndFacts f;
    f.step = cutting_step();
    f.checks = kStoppingChecks;
    // The change comes after both assignments, since rows also edit f.checks and f.step, and a
    // later assignment would overwrite that.
    c.set(f);
    EXPECT_EQ(run_end_code(f), c.code) << c.what;
  }
}

// Both bounds belong to the range: 1000 and 5000 pass, 999 and 5001 do not. A range of 0..0 counts
// as unset, so even 99999 passes, while a low bound of 0 with a high one of 5000 still catches
// 5001.
TEST(RunSpindleRange, OnlyACuttingClockwiseSpindleOutsideASetRange) {
  struct Case {
    double low, high, speed;
    bool cut, cw;
    int check;
    bool out;
  } cases[] = {
      {1000, 5000, 999, true, true, 1, true},   {1000, 5000, 5001, true, true, 2, true},
      {1000, 5000, 1000, true, true, 1, false}, {1000, 5000, 5000, true, true, 1, false},
      {0, 0, 99999, true, true, 1, false},      {1000, 5000, 999, false, true, 1, false},
      {1000, 5000, 999, true, false, 1, false}, {1000, 5000, 999, true, true, 0, false},
      {0, 5000, 5001, true, true, 1, true},
  };
  for (const Case& c : cases) {
    InterferenceCheckModes k;
    // Modes 1 and 2 both report the speed; whether the run stops or pauses is not decided here.
    // Mode 0 turns the check off.
    k.spindle = c.check;
    k.spindle_low = c.low;
    k.spindle_high = c.high;
    StepFacts s;
    s.spindle = c.speed;
    s.cut = c.cut;
    s.spindle_cw = c.cw;
    EXPECT_EQ(run_spindle_out_of_range(k, s), c.out) << c.low << ".." << c.high << " S" << c.speed;
  }
}

// Starting and continuing differ for kCmdRunOptimize: it starts in result mode, but its
// continuation is idle.
TEST(RunModeOfCommand, EachRunCommandAndItsContinuation) {
  struct Case {
    int id;
    RunMode starts, continues;
  } cases[] = {
      {kCmdRunReal, RunMode::real, RunMode::real},
      {kCmdRunSkip, RunMode::skip, RunMode::skip},
      {kCmdRunResult, RunMode::result, RunMode::result},
      {kCmdRunTipPath, RunMode::tip_path, RunMode::tip_path},
      {kCmdRunPointPath, RunMode::point_path, RunMode::point_path},
      {kCmdRunOptimize, RunMode::result, RunMode::idle},
      {kCmdCuttingReport, RunMode::idle, RunMode::idle},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_mode_of_command(c.id), c.starts) << c.id;
    EXPECT_EQ(run_mode_of_continuation(c.id), c.continues) << c.id;
    // The way back from mode to command is checked just for active modes. Result mode is started
    // by two commands and leads back to kCmdRunResult, so the optimise row must be left out, as
    // its idle continuation ensures.
    if (run_mode_active(c.continues)) {
      EXPECT_EQ(run_continue_command(c.continues), c.id);
    }
  }
}

namespace {

// A feed step at 500 mm/min that removed material with the spindle at 3000 clockwise, the tool cutting
// before it, every check stopping.
StepInput cutting_input() {
  StepInput in;
  in.cut.cut = 1;
  in.cut.dir_class = 0;
  // Volume over step length gives the cut area the limits are compared with: 1 / 0.5 = 2 mm^2. The
  // tool limit rows use 1 and 3 to fall on either side of it.
  in.cut.volume = 1;
  in.feed_mm_min = 500;
  in.step_length_mm = 0.5;
  in.spindle_rpm = 3000;
  // 1 is clockwise and 0 is stopped, as the facts checked further down show.
  in.spindle_dir = 1;
  in.checks = kStoppingChecks;
  // This is the state left by the step before. The loop sound depends on it, because a loop is
  // started on a change of state and not on each step.
  in.cut_state = kCutCutting;
  return in;
}

// The reason loop counts from 0, so -1 matches no index and every reason is then expected to be
// unset.
constexpr int kNoReason = -1;

}  // namespace

// Each row runs one step from the cutting baseline. A stop or a pause both leave the state at
// kCutInterference and start no loop. Going from air to cutting starts cutting1, going from
// cutting to air starts aircut1, and a rapid in air goes quiet without a new loop.
TEST(RunClassifyStep, EachStepsStateLoopAndOutcome) {
  using O = StepOutcome;
  struct Case {
    const char* what;
    void (*set)(StepInput&);
    O outcome;
    CutState state;
    const char* sound;  // the loop started, null for none
    // True for the interfering rows except the curve, which stops the run without a detail line.
    bool detail;
    // At most one reason is expected per step: when neck and holder are both hit, the neck's is
    // the one recorded.
    int reason;  // the one pause reason recorded, kNoReason for none
  } cases[] = {
      {"cutting on", [](StepInput&) {}, O::go_on, kCutCutting, nullptr, false, kNoReason},
      {"cutting after air", [](StepInput& in) { in.cut_state = kCutAir; }, O::go_on, kCutCutting, "cutting1",
       false, kNoReason},
      {"air at feed after cutting", [](StepInput& in) { in.cut.cut = 0; }, O::go_on, kCutAir, "aircut1",
       false, kNoReason},
      {"rapid in air after air at feed",
       [](StepInput& in) { in.cut.cut = 0, in.kind = MotionKind::rapid, in.cut_state = kCutAir; }, O::go_on,
       kCutQuiet, nullptr, false, kNoReason},
      {"rapid into the stock", [](StepInput& in) { in.kind = MotionKind::rapid; }, O::stop, kCutInterference,
       nullptr, true, kNoReason},
      {"feed at the rapid feedrate", [](StepInput& in) { in.checks.rapid_feedrate = 500; }, O::stop,
       kCutInterference, nullptr, true, kNoReason},
      {"optimising in the clearance zone at the rapid feedrate",
       [](StepInput& in) {
         // The feed equals the rapid feedrate of 500, which stops the plain cutting row above.
         // Here the tool touches just the clearance zone while optimising, so the run goes on, and
         // the contact still counts as cutting for the state.
         in.checks.rapid_feedrate = 500, in.optimize = true, in.cut.cut = 0, in.cut.clearance = 1;
       },
       O::go_on, kCutCutting, nullptr, false, kNoReason},
      {"helical arc cutting", [](StepInput& in) { in.kind = MotionKind::helix; }, O::go_on, kCutCutting,
       nullptr, false, kNoReason},
      {"helical arc into the holder",
       [](StepInput& in) { in.kind = MotionKind::helix, in.cut.hit_arbor = 1; }, O::stop, kCutInterference,
       nullptr, true, kNoReason},
      {"arc into the holder", [](StepInput& in) { in.kind = MotionKind::arc, in.cut.hit_arbor = 1; }, O::stop,
       kCutInterference, nullptr, true, kNoReason},
      {"curve into the holder", [](StepInput& in) { in.kind = MotionKind::curve, in.cut.hit_arbor = 1; },
       O::stop, kCutInterference, nullptr, false, kNoReason},
      {"cutting with the spindle stopped", [](StepInput& in) { in.spindle_dir = 0; }, O::stop,
       kCutInterference, nullptr, true, kNoReason},
      {"clearance contact with the spindle stopped",
       [](StepInput& in) { in.spindle_dir = 0, in.cut.cut = 0, in.cut.clearance = 1; }, O::go_on, kCutCutting,
       nullptr, false, kNoReason},
      {"cutting with the spindle stopped and its check off",
       [](StepInput& in) { in.spindle_dir = 0, in.checks.spindle = 0; }, O::go_on, kCutCutting, nullptr,
       false, kNoReason},
      {"cutting with the spindle stopped, pausing",
       [](StepInput& in) { in.spindle_dir = 0, in.checks = kPausingChecks; }, O::pause, kCutInterference,
       nullptr, true, kReasonSpindle},
      {"spindle below its range, pausing",
       [](StepInput& in) { in.spindle_rpm = 999, in.checks = kPausingChecks; }, O::pause, kCutInterference,
       nullptr, true, kReasonLowSpindle},
      {"neck hit, pausing", [](StepInput& in) { in.cut.hit_taper = 1, in.checks = kPausingChecks; }, O::pause,
       kCutInterference, nullptr, true, kReasonTaper},
      {"holder hit, pausing", [](StepInput& in) { in.cut.hit_arbor = 1, in.checks = kPausingChecks; },
       O::pause, kCutInterference, nullptr, true, kReasonArbor},
      {"neck and holder hit, pausing",
       [](StepInput& in) { in.cut.hit_taper = in.cut.hit_arbor = 1, in.checks = kPausingChecks; }, O::pause,
       kCutInterference, nullptr, true, kReasonTaper},
      {"attachment hit, pausing", [](StepInput& in) { in.cut.hit_beyond = 1, in.checks = kPausingChecks; },
       O::pause, kCutInterference, nullptr, true, kReasonAttachment},
      {"neck hit, pausing, with the flute length stopping",
       [](StepInput& in) {
         // The order matters: the pausing checks replace the whole set, so height must be put back
         // to its stop mode afterwards. The flute length then stops the run, yet the neck's pause
         // reason is still recorded.
         in.cut.hit_taper = in.cut.hit_length = 1, in.checks = kPausingChecks, in.checks.height = 2;
       },
       O::stop, kCutInterference, nullptr, true, kReasonTaper},
      {"holder hit with its check off", [](StepInput& in) { in.cut.hit_arbor = 1, in.checks.arbor = 0; },
       O::stop, kCutInterference, nullptr, true, kNoReason},
      {"tool limit exceeded", [](StepInput& in) { in.limit.type = 1, in.limit.limit[0] = 1; }, O::stop,
       kCutInterference, nullptr, true, kNoReason},
      {"tool limit not reached", [](StepInput& in) { in.limit.type = 1, in.limit.limit[0] = 3; }, O::go_on,
       kCutCutting, nullptr, false, kNoReason},
      {"tool limit exceeded earlier", [](StepInput& in) { in.step_limit = true; }, O::stop, kCutInterference,
       nullptr, true, kNoReason},
      {"tool limit with a list", [](StepInput& in) { in.limit.type = 11, in.limit.limit[0] = 1; }, O::go_on,
       kCutCutting, nullptr, false, kNoReason},
      {"tool limit of a rapid",
       [](StepInput& in) {
         // The rapid check is switched off so that a rapid into the stock does not stop the run by
         // itself. An area of 2 over a limit of 1 would stop a feed step, but the limit is not
         // applied to a rapid.
         in.limit.type = 1, in.limit.limit[0] = 1, in.kind = MotionKind::rapid, in.checks.rapid = 0;
       },
       O::go_on, kCutCutting, nullptr, false, kNoReason},
      {"tool limit while optimising",
       [](StepInput& in) { in.limit.type = 1, in.limit.limit[0] = 1, in.optimize = true; }, O::go_on,
       kCutCutting, nullptr, false, kNoReason},
  };
  for (const Case& c : cases) {
    // A fresh input for each row keeps one row's changes out of the next.
    StepInput in = cutting_input();
    c.set(in);
    const StepDecision d = run_classify_step(in);
    EXPECT_EQ(d.outcome, c.outcome) << c.what;
    // Interference covers both pausing and stopping, so it is derived from the outcome and needs
    // no column of its own.
    EXPECT_EQ(d.interference, c.outcome != O::go_on) << c.what;
    EXPECT_EQ(d.cut_state, c.state) << c.what;
    // EXPECT_STREQ takes two null pointers as equal and a null against a string as different, so
    // rows without a loop can hold nullptr.
    EXPECT_STREQ(d.loop_sound, c.sound) << c.what;
    EXPECT_EQ(d.detail_line, c.detail) << c.what;
    // Going through all the reasons also catches an extra one recorded beside the expected one.
    for (int k = 0; k < kPauseReasonCount; ++k)
      EXPECT_EQ(d.pauses.reason[k], k == c.reason) << c.what << " " << k;
  }
}

TEST(RunClassifyStep, StepFactsAndLimitsForTheReports) {
  StepInput in = cutting_input();
  // A stopped spindle is also reported as not clockwise, so both facts are checked below.
  in.spindle_dir = 0;
  in.cut.hit_taper = 1;
  // The contact class picks the entry of the limit array: class 2 is compared with limit[2], so an
  // area of 4 exceeds the 3 set there. It is also passed on as contact_class.
  in.cut.dir_class = 2;
  in.cut.volume = 2;  // 4 mm^2 over the step of 0.5
  in.limit.type = 1;
  in.limit.limit[2] = 3;
  const StepDecision d = run_classify_step(in);
  EXPECT_TRUE(d.facts.cut);
  EXPECT_TRUE(d.facts.spindle_stopped);
  EXPECT_FALSE(d.facts.spindle_cw);
  EXPECT_TRUE(d.facts.hit_taper);
  EXPECT_FALSE(d.facts.hit_arbor);
  EXPECT_TRUE(d.limit.exceeded);
  EXPECT_DOUBLE_EQ(d.limit.value, 4);
  EXPECT_EQ(d.contact_class, 2);

  // The limit of 3 stays in place and the listed value is about 33.3, yet nothing is exceeded,
  // because a list type records values and does not end the run.
  in.limit.type = 12;  // a list of feed x area / 60 = 500 x 4 / 60
  const StepDecision listed = run_classify_step(in);
  EXPECT_FALSE(listed.limit.exceeded);
  EXPECT_EQ(listed.limit.line_type, 12);
  // The 60.0 keeps the division in floating point; with whole numbers, 2000 / 60 would be cut to
  // 33.
  EXPECT_DOUBLE_EQ(listed.limit.value, 500 * 4 / 60.0);
}

// An arc becomes a helix as soon as the tool travels along its axis, in either direction. Its
// length joins the arc and the travel at right angles: the root of 15.708^2 + 5^2 is 16.4846, the
// same for +5 and -5.
TEST(RunMotionKind, KindAndSteppedLength) {
  struct Case {
    const char* what;
    int type;
    double arc_length, tool_travel;
    MotionKind kind;
    double length;
  } cases[] = {
      {"rapid", kNcRapid, 0, 0, MotionKind::rapid, 5},
      {"line", kNcLine, 0, 0, MotionKind::line, 5},
      {"quarter arc of radius 10", kNcArcCw, 15.708, 0, MotionKind::arc, 15.708},
      {"quarter helix of radius 10 rising 5", kNcArcCcw, 15.708, 5, MotionKind::helix, 16.4846},
      {"helix sinking 5", kNcArcCw, 15.708, -5, MotionKind::helix, 16.4846},
      {"curve: its chord", kNcNurbs, 0, 0, MotionKind::curve, 5},
  };
  for (const Case& c : cases) {
    NcMotion m;
    m.type = c.type;
    m.arc.length = c.arc_length;
    m.arc.tool_travel = c.tool_travel;
    // Every row gets the same end points, 3 and 4 apart, so an arc row that wrongly used the chord
    // would give 5 and fail.
    m.move_start[0] = 1, m.move_start[1] = 2;
    m.move_end[0] = 4, m.move_end[1] = 6;  // a chord of 5
    const MotionKind kind = run_motion_kind(m);
    EXPECT_EQ(kind, c.kind) << c.what;
    // The length is asked for with the kind just found, so a wrong kind can show up here too. The
    // tolerance allows for table values rounded to four decimals.
    EXPECT_NEAR(run_motion_length(kind, m), c.length, 1e-4) << c.what;
  }
}
