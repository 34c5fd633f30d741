#pragma once

#include <functional>
#include <string>

#include "common/run_mode.h"
#include "shell/commands/command_ids.h"
#include "shell/run/run_reports.h"
#include "workpiece/grid_view.h"

// The machining run: one long command on the UI thread that pulls elementary motions from the NC
// interpreter one at a time, applies the transforms, cuts each motion in steps of at most the move pitch,
// checks every step for interference, overload and limits, draws as the run mode asks, and stops, pauses,
// resumes or aborts. A pause returns to the message loop with the read line pushed back; the continuation
// command re-enters the same handler without the set-up.

// End codes of a run (RunEndCode): 0 normal, 1..10 interference kinds, 100 + NC alarm.
enum RunEndCode : int {
  kEndNormal = 0,
  kEndRapid = 1,
  kEndArbor = 2,
  kEndLength = 3,
  kEndChip = 4,
  kEndTaper = 5,
  kEndTooFast = 6,
  kEndOverload = 7,
  kEndAttachment = 8,
  kEndSpindleStop = 9,
  kEndSpindleRange = 10,
};

// Cut states of the last step (and of the looping sound).
enum CutState : int { kCutQuiet = 0, kCutCutting = 1, kCutAir = 2, kCutInterference = 4 };

// What a batch step asks of the run it starts; a run from a menu, a key or a pane asks none of it.
struct RunRequest {
  bool log = false;                   // messages go to the log; the run's entry opens with the NC path
  bool exit_status_on_abort = false;  // an aborted run ends the program with exit status 255
  bool keep_results_closed = false;   // the required-size and interference files are not shown
  bool keep_lists_closed = false;     // the limit list is not shown
  std::string nc_path;                // the program as the command line names it; empty: the selected one
};

struct RunState {
  RunMode mode = RunMode::idle;  // active while a run is active (also while paused)
  int waiting = 0;               // the paused run waits for an outside party
  int pause_blink = 0;
  int abort = 0;  // the run is ending because of the abort key or an NC alarm
  int cut_state = kCutQuiet;
  int optimize = 0;
  int fast = 0;           // a fast run (whole moves at once) is active
  int logging = 0;        // messages go to the log instead of message boxes
  int end_code = 0;       // of the last run
  int step_limit = 0;     // a limit of type 1 or 2 was exceeded
  int contact_class = 0;  // direction class of the exceeded limit
  int prepared_pocket = 0;
  int last_step_interference = 0;
  int last_motion_rapid = 0;
  int last_pure_axis_move = 0;
  int required_open = 0;
  int exit_code_minus_one = 0;  // an aborted logging batch run ends the program with -1
  RunRequest request;           // of the run being carried out
  int nc_missing = 0;           // the set-up could not open the NC program
  double start_point[3] = {0, 0, 0};
  double start_work_origin[3] = {0, 0, 0};
  double alternate_point[3] = {0, 0, 0};
  StepFacts last_step;
  InterferenceCheckModes checks;
  RequiredSizeOptions required;
  GridView grid;        // the workpiece grid the run cuts, built at every entry of the run command
  std::string message;  // the end message of the last run (as shown or logged), empty when none
};
extern RunState g_run;

// What the run needs of the window; every entry may be empty (tests, runs without display).
struct RunUi {
  std::function<bool(int key)> key_down;  // asynchronous key state of a run key while the window is in front
  std::function<void()> pump;             // serve pending window messages
  std::function<void()> draw_step;        // partial redraw of the changed cells
  std::function<void()> draw_flush;       // what the step drawing has not drawn yet (the run ends)
  std::function<void()> draw_full;        // project the grid and render the whole view
  std::function<void()> tool_moved;       // the drawn tool follows the control point
  std::function<void(const double point[3])> tool_at;  // the drawn tool moves to the point
  std::function<void()> draw_path;  // the path of the motion about to be run (as the mode asks)
  std::function<void(const std::string& text, const std::string& caption)> message;  // topmost message box
  std::function<void(int ms)> arm_timer5;
  std::function<void()> kill_timer5;
  std::function<void(bool running)> menus;  // grey (true) or restore (false) what a run may not do
  std::function<void()> title;
  std::function<void(const char* name, int how)> sound;  // how: 0 to its end, 1 once, 2 looped, -1 stop all
  std::function<void(const std::string& path)> open_result;  // show a result file in its program
  std::function<void(int line, const std::string& text)> nc_pane;
};
extern RunUi g_run_ui;

// The mode of the run that a run command starts; idle for an id that starts none.
RunMode run_mode_of_command(int command_id);

// The mode a continuation command (kCmdRunContinueBase + mode, kCmdFastRunContinueBase + mode while the run
// is a fast run) gives a paused run; idle for an id that continues none.
RunMode run_mode_of_continuation(int command_id);

// The command that continues a paused run of the mode (the fast run's while the run is a fast run).
int run_continue_command(RunMode mode);

// Key codes the run polls besides the settings' stop and abort keys.
inline constexpr int kRunKeyTab = 9;

// True when a run key (a key-state code) is down while the window is in front; false without a window.
bool run_key_down(int key);

// True while a run is active or paused.
bool run_active();

// A run command (kCmdRunReal .. kCmdRunPointPath, kCmdRunOptimize, kCmdRunFastSkip, kCmdRunFastResult) or a
// continuation
// (run_continue_command). Returns when the run has ended or paused. Nothing happens without a workpiece.
// True when a new run was set up with the request (a continuation keeps the request of its run).
bool run_command(int command_id, const RunRequest& request);

// A run command as the menus, keys and panes give it: run_command with an empty request.
void run_command(int command_id);

// Raises the abort of the active run: the run ends at its next check, and a request that asked for it gives
// the program's exit status for an abort.
void run_raise_abort();

// Reading the next block while the threads cut the current motion (a run without display, on plain moves
// of the main program): reads and works out the next block's motion when it is a plain cutting move and puts
// the interpreter back as it was, to be taken up at the next block boundary. True when it was read.
bool run_read_ahead();
// The block read ahead is not to run (the run stops or pauses first): the read and its cuts are undone.
void run_read_ahead_drop();

// The abort key or the ESC pane while a run is paused: ends it.
void run_abort_paused();

// The block being run as the reports name it: its line (within a subprogram, the subprogram's own line),
// its text without the line end and the subprogram's name.
BlockRef run_current_block();

// Timer 5 while a run is paused or waits.
void run_timer5_tick();

// The key G or the GO pane while a run is paused: continues it.
void run_go();

// A key pressed in the main window (vk a key-state code): while a run is paused and not waiting, G continues
// it and the abort key ("ESCAPE KEY") aborts it. True when the key acted.
bool run_pause_key(int vk);

// Parts of the run's set-up and end that the simulator plug-in run shares:
// the log entry of a logging request (the NC path opens it; the run's messages go to the log from then on);
void run_log_begin(const RunRequest& request, const std::string& nc_path);
// the end message of the code when show_message is set, as a log line in a logging run or in the message box
// (unknown_text for a code that has no text of its own), and the note of an abort in a logging run's entry;
void run_report_end(int end_code, bool show_message, const std::string& unknown_text = {});
// the program that cannot be opened: its message or log line, and the batch fails.
void run_report_missing_program();

// Back to the start values (tests).
void run_reset();
