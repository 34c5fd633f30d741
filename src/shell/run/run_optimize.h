#pragma once

#include <string>

struct NcMotion;
struct CutStepResult;

// The optimising run's side of the optimised NC and cut data: opens the outputs, hands every step over,
// copies the blocks' M, S and T words, and closes and opens the outputs at the end.

// Opens the outputs for the program at nc_path; a refused or failed output is reported (message or log).
void run_opt_open(const std::string& nc_path);
// Hands a step of motion m over: the engine's results, the step number (1 first) and its length in mm.
void run_opt_step(const NcMotion& m, const CutStepResult& cut, int step, double step_length_mm);
// A motion that was passed over as air (above the material): one air step to its end.
void run_opt_air_motion(const NcMotion& m);
// A block with M, S or T words: the pending block is written and the words follow on their own line.
void run_opt_block_words(const NcMotion& m);
// A G92 block at the control point.
void run_opt_g92();
// A tool change to pocket (text cut data gets a tool line).
void run_opt_tool_change(int pocket);
// Closes the outputs of a run that ended normally (complete); the outputs of a run that did not are
// dropped, so that no truncated program is left to feed a machine. With open set the outputs are opened
// in the desktop's default program as the settings ask.
void run_opt_close(bool complete, bool open);
