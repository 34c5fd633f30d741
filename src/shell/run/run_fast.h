#pragma once

// The fast run's cutting of one motion: a whole straight or circular move in one call of the whole-move
// cutter where it describes the move, every other motion in equal steps of the cutting step, each whole
// move and step classified as the normal run classifies its steps (without the tool limits).

// Cuts the NC state's current motion, already transformed, in a fast run; 0 when it is done or skipped, 1
// when the run ends (an interference that stops it, or an abort).
int run_fast_cut_motion();

// Forgets where the tool last stood cut: the next whole move cuts its start too. Called when a fast run
// starts and when it continues after a pause.
void run_fast_forget_tool_stand();

// Whole-move cutter calls and cutting steps of the fast run since the program started (tests).
struct FastRunCounts {
  long long whole_moves = 0;
  long long steps = 0;
};
extern FastRunCounts g_fast_run_counts;
