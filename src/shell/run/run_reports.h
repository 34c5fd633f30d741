#pragma once

#include <cstdio>
#include <string>

// What a machining run reports: the interference decision, the interference files, the tool-limit file, the
// end-of-run messages and the required-size report. The run controller decides when each is called; the
// files are plain text in the current folder unless said otherwise.

// The five checks of a run (from the settings, changed by the check menus).
struct InterferenceCheckModes {
  int rapid = 1;    // 0 off, 1 stop, 2 pause
  int arbor = 3;    // 0 off, 1 compute the required stick-out, 2 cut with the defined shape, 3 stop, 4 pause
  int height = 0;   // 0 off, 1 compute the flute length, 2 stop, 3 pause
  int chip = 0;     // 0 off, 1 compute the tip width or centre height, 2 stop, 3 pause
  int spindle = 0;  // 0 off, 1 stop, 2 pause
  double spindle_low = 0, spindle_high = 0;  // speed range; both 0: only a stopped spindle counts
  double rapid_feedrate = 999999999.0;       // feeds at or above this count as rapid
};

// True when any check is in its pause mode.
bool check_modes_can_pause(const InterferenceCheckModes& m);

// What the run knows of one cut step.
struct StepFacts {
  bool rapid = false;  // a G00 motion
  double feed = 0;     // mm/min
  bool cut = false;    // the step removed material
  bool hit_taper = false, hit_arbor = false, hit_beyond = false, hit_length = false, hit_chip = false;
  double spindle = 0;      // S
  bool spindle_cw = true;  // M03
  bool spindle_stopped = false;
};

// True when a speed range is set and a clockwise spindle turns below its low or above its high limit; *low
// (optional) tells which.
bool spindle_speed_outside_range(const InterferenceCheckModes& m, const StepFacts& s, bool* low = nullptr);

// The ten pause reasons of a block, in their report order.
enum PauseReason {
  kReasonRapid,
  kReasonArbor,
  kReasonOverLength,
  kReasonOverChip,
  kReasonTaper,
  kReasonTooFast,
  kReasonAttachment,
  kReasonSpindle,
  kReasonLowSpindle,
  kReasonOverSpindle,
  kPauseReasonCount
};

// The reports of one run.
struct RunReports {
  bool reason[kPauseReasonCount] = {};
  int pause_state = 0;  // 0 none, 1 a reason was recorded in this block, 2 written: pause before the next
  std::FILE* interference = nullptr;
  bool detail_mode = false;  // "interference2.txt" existed: one line per interference step
  int detail_last_line = -1;
  std::FILE* limit = nullptr;
  int limit_kind = 0;  // 1 "limitp.txt", 2 "limitsp.txt"
  int limit_lines = 0;
  std::FILE* required = nullptr;
  std::string required_path;
  bool failed_file_reported = false;
};
extern RunReports g_run_reports;

// The block a record names: its NC line, text (without line end) and, in a subprogram, its name.
struct BlockRef {
  int line = 0;
  std::string text;
  std::string subprogram;  // empty at level 0
};

// 1 when the step has a reason whose check is in stop mode.
int alarm_has_stop_reason(const InterferenceCheckModes& m, const StepFacts& s);

// The pause reasons of an interference step and whether it ends the run: with no check in pause mode, a
// stop-mode reason or no pause reason it ends, with no reasons. Records nothing.
struct InterferencePauses {
  bool reason[kPauseReasonCount] = {};
  bool stop = true;  // end the run; false: go on and pause at the next block boundary
};
InterferencePauses alarm_interference_pauses(const InterferenceCheckModes& m, const StepFacts& s);

// Records the pause reasons of a step for its block's record (pause state at least 1 when there is one).
void alarm_record_pauses(const InterferencePauses& p);

// At the end of a block with pause state above 0: writes its record to "interference.txt" (unless in detail
// mode), clears the reasons and sets the pause state to 2.
void alarm_log_interference(const BlockRef& block);

// At the first interference step with a pause reason: detail mode when "interference2.txt" exists.
void alarm_open_interference2(const InterferenceCheckModes& m, const StepFacts& s);

// Detail mode: the block (when it differs from the last one written), the step's reasons and the position
// "%d/%d:X%fY%fZ%f\n".
void alarm_log_interference2(const InterferenceCheckModes& m, const StepFacts& s, const BlockRef& block,
                             int step, int steps, const double control_point[3]);

// Opens the limit file for a pocket's limit type (11 "limitp.txt", 12 "limitsp.txt"); false otherwise.
bool limit_log_open(int limit_type);

// One step measured against the tool's limit: the removed volume per step length (type 2 and 12: times the
// feed per second), mm^2 or mm^3/s, against the limit of the step's direction class.
struct LimitVerdict {
  bool exceeded = false;  // a type 1 or 2 limit: the run ends with code 7
  int line_type = 0;      // 11 or 12: a limit line is due in that type's file; 0 none
  double value = 0;       // the measured value
  int dir_class = 0;      // 0..3
};
LimitVerdict limit_step_verdict(int limit_type, const float limits[4], int dir_class, double volume,
                                double step_length, double feed);

// Writes the limit line a verdict asks for, "%d:X%fY%fZ%f:%f(A|V|U|D)", opening its file when none is open.
void limit_log_line(const LimitVerdict& v, int nc_line, const double control_point[3]);

// Writes "T%02d\n" to an open limit file at a tool change.
void limit_log_tool_change(int pocket);

// The end message of a run for its end code, in the chosen language; empty when the code shows nothing.
struct EndMessageContext {
  bool english = true;
  bool logging = false;
  bool g00_unknown = false;      // "G00MODE" "UNKNOWN" and not a pure tool-axis move
  int contact_class = 0;         // overload: the contact's direction class
  bool spindle_low = false;      // code 10: below the range
  std::string start_code = "%";  // code 103
  int column = 0;                // codes 104 and 105
  char character = '?';          // code 104
  int nc_line = 0;               // codes 106 and 107
};
std::string alarm_message(int end_code, const EndMessageContext& c);

// The log text of an end message: "(%d) - " and the message (for code 103 the start-code form), no line end.
std::string alarm_log_text(int end_code, const EndMessageContext& c);

// Required-size report: the file name by naming mode, opened at the run's set-up.
struct RequiredSizeOptions {
  int naming_mode = 0;  // 0 NO, 1 FIXED, 2 AUTO
  bool append = false;
  std::string folder;  // Target_LENGTHdir
  bool english = true;
  int arbor = 0, height = 0, chip = 0;  // check modes
};
std::string required_size_path(const RequiredSizeOptions& o, const std::string& nc_path);
bool required_size_open(const RequiredSizeOptions& o, const std::string& nc_path);

// One tool's line of the required-size report (the values are the requirements, printed + 1.0).
struct RequiredSizeLine {
  bool temp_tool = false;
  int pocket = 0;
  std::string description;
  bool holder_defined = true;  // a holder or attachment exists
  double overhang = 0;         // required overhang L
  int length_type = 0;         // the tool's length record: 2 LENGTH2, 3 LENGTH3
  int length_setting = 1;      // "LENGTH TYPE": 1 TYPE1 .. 4 TYPE4
  double length_third = 0;     // LENGTH2: the length line's third value
  double neck_length = 0;      // LENGTH3: the derived neck length
  double under_neck = 0;       // Lu
  double taper_length = 0;     // Lt; negative: no length fits
  double flute_height = 0;
  int tool_type = 0;  // 5 vertical, 9 radius
  double tip_width = 0, centre_height = 0;
};
void out_required_size_line(const RequiredSizeOptions& o, const RequiredSizeLine& l, bool abort,
                            int end_code);

// Closes every report file of the run.
void run_reports_close();

// Clears the reasons and the pause state (a run starts, or the run continues with G).
void run_reports_clear_reasons();

// Back to the start values, closing files (tests).
void run_reports_reset();
