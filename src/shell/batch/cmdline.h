#pragma once

#include <functional>
#include <string>
#include <vector>

#include "workpiece/load_rotation.h"

// The command line: the files the program starts with and an optional batch request. Parsed once before the
// application object exists; nothing is loaded here. The batch driver carries the request out later, clears
// each field as it does so, and hands the run what it needs as a value.

// Kinds of output file (/O).
enum OutputKind {
  kOutputNone = 0,
  kOutputWorkFile = 1,  // DMF or DMFZ by its extension
  kOutputStlText = 2,
  kOutputStlBinary = 3,
  kOutputStlBinaryBigEndian = 4,
  kOutputVrmlFaces = 5,
  kOutputVrmlElevation = 6,
  kOutputSaverSlot1 = 7,  // 7, 8, 9: the workpiece-saver plug-in slots 1 to 3
};

// The run the command line asks for, by the digit of /X0 .. /X7.
enum class BatchRunMode : int {
  none = -1,
  select = 0,           // the program is only selected
  define_work = 1,      // the optimum workpiece is defined for the program
  real = 2,             // real cutting
  skip = 3,             // skip cutting
  result = 4,           // cut and show the result
  logged = 5,           // cut and show the result, messages to the log, exit status on abort
  logged_hidden = 6,    // as logged, without display
  logged_optimize = 7,  // as logged_hidden, writing optimised NC
};

// True for the requests that start a run (/X2 .. /X7).
constexpr bool batch_run_starts_run(BatchRunMode m) {
  return m == BatchRunMode::real || m == BatchRunMode::skip || m == BatchRunMode::result ||
         m == BatchRunMode::logged || m == BatchRunMode::logged_hidden || m == BatchRunMode::logged_optimize;
}

// True for the requests whose run logs its messages and ends the program (/X5 .. /X7).
constexpr bool batch_run_logs(BatchRunMode m) {
  return m == BatchRunMode::logged || m == BatchRunMode::logged_hidden || m == BatchRunMode::logged_optimize;
}

// True for the requests that do more than select the program (/X1 .. /X7).
constexpr bool batch_run_beyond_select(BatchRunMode m) {
  return m != BatchRunMode::none && m != BatchRunMode::select;
}

struct PressLoad {
  int on = 0;
  int direction = 0;  // 1 X, 2 Y
  int keep_paint = 0, keep_pen = 0, keep_cut_direction = 0;
};

struct DifferenceRequest {
  int side = 1;          // +1 marks material above the basic model, -1 below
  double margin = 0.01;  // tolerance in mm
  int direction = 0;     // 0 along the height, 1 along the normal
  int pen_mode = 0;      // 0 paint colour, 1 pen
  int pen = 1;           // 1..7
  int keep_same = 0;     // 1: "DIFFERENCE KEEP SAME COLOR" "YES"
  double offset = 0.0;   // offset of the basic model in mm
};

// Why the command line was refused; the program then does nothing but report it.
enum class CmdlineRefusal {
  none,
  output_missing,  // -O without a file name
  output_folder,   // -O naming a folder
  box_reversed,    // a -D(...) box whose maximum lies below its minimum on an axis
  not_a_number,    // a numeric option whose value is not a number ("NaN")
};

struct BatchRequest {
  std::string settings_file = "morvex.ini";
  int settings_given = 0;
  std::string colour_file;
  int colour_given = 0;
  std::string tool_file;
  int tool_given = 0;
  int initial_pocket = 0;  // 0 = none
  std::string controller_file;
  int controller_given = 0;
  std::string machine_file;
  int machine_given = 0;

  std::string work_file;
  int work_requested = 0;
  int box_given = 0;
  double box_max[3] = {0, 0, 0};
  double box_min[3] = {0, 0, 0};
  LoadRotation load_rotation;
  PressLoad press;
  std::string basic_model_file;

  std::string nc_path;
  int nc_requested = 0;
  std::string nc_missing_name;  // the NC name as given when no such file was found (for the message)

  std::string output_file;
  int output_kind = kOutputNone;

  int placement_given = 0;
  int x = 0, y = 0, width = 0, height = 0;

  double work_pitch = 0;   // 0 = not given
  double move_pitch = 0;   // 0 = not given
  int pitch_rejected = 0;  // /P gave a pitch of 0 or below: reported by the batch driver, nothing changed

  int start_given = 0;
  double control_point[3] = {0, 0, 0};

  int status_font_height = 0;  // pixels, 0 = not given
  int ideal_processor = -1;    // -1 = none

  int report_mode = 0;  // 0 none, 1 /V, 5 /V5, 6 /V6
  int report_after_run = 0;

  BatchRunMode run_mode = BatchRunMode::none;
  int fast = 0;
  int sim_slot = 0;
  int keep_results_closed = 0;
  int keep_lists_closed = 0;
  int exit_code_switch = 0;

  int no_display = 0;

  int offset_kind = 0;  // 1, 2, 3, 11, 12, 21, 22, 23
  float offset_value = 0;
  int merge_mode = 0;  // 1 higher wins, -1 lower wins
  std::string merge_file;
  int move_mode = 0;  // 1 shift by a vector, 2 move the minimum corner to a point
  double move_vector[3] = {0, 0, 0};
  int rotate_kind = 0;    // 1..5
  int paint_kind = 0;     // 1 paint all, 2 remove paint
  int pen_removal = 0;    // 1..7 one pen, 8 all
  int modifier_item = 0;  // 1..3
  int difference_requested = 0;
  DifferenceRequest difference;

  int batch_pending = 0;

  CmdlineRefusal refusal = CmdlineRefusal::none;  // the first refusal
  std::string refused_text;                       // the value refused (the axis for a reversed box)
};

extern BatchRequest g_batch;

// Set from the command line: the program runs without showing anything.
extern int g_no_display;

// Hooks of the plug-in host: whether a name ends with an extension of a loaded workpiece-loader or
// workpiece-saver plug-in (saver: the slot 1..3, 0 none), and the slot (1..3, 0 none) that the modifier
// plug-in of the given library number (0 for "mvmod", 1..3) was accepted into. Unset hooks answer no.
struct CmdlinePluginHooks {
  std::function<bool(const std::string& name)> loader_extension;
  std::function<int(const std::string& name)> saver_slot;
  std::function<int(int library)> modifier_slot;
};
extern CmdlinePluginHooks g_cmdline_plugins;

// Parses the arguments after the program name into a request. Each element is one file argument, taken
// whole, or holds options; an option whose element ends before its value takes the next element. A bad value
// is recorded in the request's refusal.
BatchRequest cmdline_parse(const std::vector<std::string>& args);

// Splits a command text at blanks into arguments; a double quote groups a name with blanks up to the next
// one.
std::vector<std::string> cmdline_split(const std::string& text);

// Parses a command text: cmdline_parse(cmdline_split(text)).
BatchRequest cmdline_parse(const std::string& text);

// Makes the request the program's (g_batch) and sets g_no_display from it; called once at start-up.
void cmdline_take(const BatchRequest& request);

// The message of a refused command line (empty when it was not refused), in the current language.
std::string cmdline_refusal_text(const BatchRequest& request);

// Resets g_batch and g_no_display (tests).
void cmdline_reset();
