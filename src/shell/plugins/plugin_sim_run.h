#pragma once

#include "shell/run/run_controller.h"

// The simulator plug-in run (commands 32941 + slot): the interpreter delivers the motions, the simulator
// cuts the workpiece grid it was handed, the program draws and reports. The run cannot be paused; the abort
// key and SIGINT/SIGTERM end it between motions.

// Path-kind flags of a simulator: which arcs it takes whole.
struct SimPathKinds {
  bool arcs = true;          // arcs are passed whole
  bool other_planes = true;  // also arcs outside the XY plane
  bool helix = true;         // also arcs that move along the plane's normal
};

// How a motion goes to the simulator: whole (true) or in steps of at most the move pitch.
// type: 0 rapid, 1 line, 2, 3 arcs; delta: end - start; normal_z: the arc's plane normal is Z; helix: the
// arc moves along its normal.
bool plugin_sim_motion_whole(int type, const double delta[3], bool normal_z, bool helix,
                             const SimPathKinds& kinds);

// Runs the simulator of the slot (0..2) with what a batch step asks of it (logging, the exit status of an
// abort, the program); nothing, and false, without a workpiece, a selected program or a simulator, or while a
// run is active. True when the run was started (also when the simulator declined it).
bool plugin_sim_run(int slot, const RunRequest& request = {});
