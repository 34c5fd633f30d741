#pragma once

// What the machining run does; every layer that behaves differently by run reads it.
enum class RunMode : int {
  idle = 0,        // no run is active
  real = 1,        // every step is cut and drawn at once
  skip = 2,        // every step is cut, the view is redrawn at the end of each move
  result = 3,      // cut and show the result at the end (also the optimising run)
  tip_path = 4,    // nothing is cut, the tool-tip path is drawn
  point_path = 5,  // nothing is cut, the path of the programmed points is drawn
};

// True while a run is active (any mode but idle).
constexpr bool run_mode_active(RunMode m) {
  return m != RunMode::idle;
}

// True for the runs that follow every step on the screen (real and skip cutting): sounds, NC pane, tool.
constexpr bool run_mode_follows_steps(RunMode m) {
  return m == RunMode::real || m == RunMode::skip;
}

// True for the runs that cut the workpiece (real, skip, result).
constexpr bool run_mode_cuts(RunMode m) {
  return m == RunMode::real || m == RunMode::skip || m == RunMode::result;
}

// True for the runs that only draw a path and cut nothing.
constexpr bool run_mode_path_only(RunMode m) {
  return m == RunMode::tip_path || m == RunMode::point_path;
}
