#pragma once

#include "shell/run/run_reports.h"

// Motion stepping: one transformed elementary motion is cut in steps of at most the move pitch, each step
// checked, classified and drawn as the run mode asks.

// Cuts the NC state's current motion, already transformed; 0 when it is done or skipped, 1 when the run
// ends (an interference that stops it, or an abort).
int run_cut_motion();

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
