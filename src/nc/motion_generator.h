#pragma once

#include "nc/nc_state.h"

// Motion generator: the interpreter's single entry point for the run loop and the check run. Each call of
// nc_next_motion produces at most one elementary motion in g_nc_state.motion, reading and parsing a new line
// only when nothing of the previous block is left to deliver. Precedence: rapid-path points, compensation
// tool-axis queue, canned-cycle points, reference-return leg, end pending, new line.

// Produces the next motion; motion.delivered says whether one was produced on this call (else look at the
// end state, the alarm and the start-code flags).
void nc_next_motion();

// Resets the interpreter before a run or check run: modal state, counters, delivery lists, work origin;
// positions start at the tool's control point. Hooks, the in-memory program and the open main file stay.
void nc_reset_state();

// True while motions of the current block are still pending (the run loop then does not stop).
bool nc_block_pending();

// Fills the canned-cycle point list for the block just parsed, programmed from start to end ("OSP" NCYL: the
// list stays empty). The delivery is not started: the caller sets the list's index.
void nc_expand_block_cycle(const double start[3], const double end[3]);

// Radius compensation's questions (answer 0 while compensation is not simulated).
int nc_lookahead_busy();
int nc_lookahead_line_pending();
