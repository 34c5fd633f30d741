#include "shell/run/run_stepping.h"

#include <gtest/gtest.h>

#include "shell/run/run_controller.h"

namespace {

// Every check in its stop mode, the spindle range 1000..5000.
InterferenceCheckModes stopping_checks() {
  InterferenceCheckModes m;
  m.rapid = 1;
  m.arbor = 3;
  m.height = 2;
  m.chip = 2;
  m.spindle = 1;
  m.spindle_low = 1000;
  m.spindle_high = 5000;
  return m;
}

StepFacts cutting_step() {
  StepFacts s;
  s.cut = true;
  s.feed = 500;
  s.spindle = 3000;
  return s;
}

}  // namespace

TEST(RunEndCode, FirstRuleThatAppliesNamesTheEnd) {
  struct Case {
    const char* what;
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
      // A neck hit is a flute-length hit: the holder rules come first.
      {"holder before neck", [](RunEndFacts& f) { f.step.hit_length = f.step.hit_arbor = true; }, kEndArbor},
      {"attachment before holder", [](RunEndFacts& f) { f.step.hit_arbor = f.step.hit_beyond = true; },
       kEndAttachment},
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
    f.checks = stopping_checks();
    c.set(f);
    EXPECT_EQ(run_end_code(f), c.code) << c.what;
  }
}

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
    if (run_mode_active(c.continues)) {
      EXPECT_EQ(run_continue_command(c.continues), c.id);
    }
  }
}
