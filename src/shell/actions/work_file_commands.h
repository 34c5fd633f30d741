#pragma once

#include <functional>
#include <string>

#include "shell/dialogs/models/work_load_dialogs.h"

// The workpiece file commands of the workpiece menu: load (plain, turned about an axis, reversed/pressed),
// save in every format, choose the basic model, merge a model. Each is reached as a menu command; the name
// comes from a dialog, a drop or the command line.

enum WorkFileCommand : int {
  kCmdWorkLoad = 32784,
  kCmdWorkLoadSwing = 32850,
  kCmdWorkLoadPress = 32785,
  kCmdWorkSave = 32786,
  kCmdBasicModel = 32851,
  kCmdMerge = 32895,
  kCmdDifferencePaint = 32893,
};

// Where a load's file name comes from.
enum class WorkNameSource { dialog, drop, command_line };

// What the commands need from the window and the view; installed by the main window, faked by tests. Unset
// entries are skipped (a question unanswered counts as No).
struct WorkFileHost {
  std::function<bool()> english;  // the English texts are in use (unset: g_english)
  std::function<void(const std::string& text, const std::string& caption)> message;  // topmost message box
  std::function<bool(const std::string& text, const std::string& caption)> ask_yes_no;
  std::function<void()> clear_view;  // fill the view with the background
  std::function<void(bool on)> wait_cursor;
  std::function<void()> raise_window;                  // a drop brings the main window to the front
  std::function<void(bool enabled)> work_menu_items;   // the items that need a workpiece
  std::function<void(bool enabled)> difference_paint;  // command 32893
  std::function<void()> view_after_load;  // view rotation, fit, projection, full redraw (not in no-display)
  std::function<void(const std::string& stl_path)> draw_stl_wire;  // "STL CHECK": the facets over the view
  std::function<void()> redraw;                                    // reprojection and full redraw
  std::function<void(const char* sound, bool wait)> play_sound;    // "workset", "press"
  std::function<void()> clear_recorded_points;                     // the mouse tools' points
  std::function<void()> recompute_work_origin;                     // after the control point moved
  std::function<void()> pump;                                      // message pump inside long loops
  std::function<bool(SwingDialogModel* model)> swing_dialog;       // OK: true
  std::function<bool(ReverseDialogModel* model)> reverse_dialog;
  std::function<bool(MergeDialogModel* model)> merge_dialog;
};
extern WorkFileHost g_work_file_host;

// The commands' own state.
struct WorkFileState {
  std::string work_file;  // the name chosen, dropped or given with /D; empty: a box from the command line
  std::string read_name;  // the file actually read
  int work_format = 1;    // 1 DMF, 2 ASCII STL, 3 binary STL LE, 4 binary STL BE, 101 ".DME"
  bool swing = false, press = false;
  PressLoad press_load;
  bool drop_pending = false;       // a drop stored the name
  bool open_failed = false;        // the last command-line load found no file
  bool start_point_given = false;  // the command line gave a start point (consumed by the next load)
  std::string basic_model_path;
  bool fixed_basic_model = false;  // the settings named a basic model
  std::string merge_file;
  int merge_mode = 1;
  std::string image_name;  // proposed by the image save: the loaded file's name without folder and extension
};
extern WorkFileState g_work_file;

// Takes the start-up settings: the configured basic model (fixed until command 32851 chooses another) and
// "VALUE TYPE".
void work_file_init_from_settings();

// Back to the start values (host entries stay); for tests.
void work_file_reset();

// Load commands 32784 (plain), 32850 (swing), 32785 (press). Returns 1 when a workpiece was loaded.
int work_cmd_load(int command, WorkNameSource source);

// Save command 32786: kind 0 interactive (save dialog), kind 1 to 9 the command line's output name.
// Returns 1 when the file was written.
int work_cmd_save(int kind, const std::string& output_name = {});

// Basic model command 32851 (a drop stored the name: no dialog). Returns 1 when a model was loaded.
int work_cmd_basic_model(bool from_drop);

// Loads the named basic model (g_work_file.basic_model_path) unless it is in memory; a failure is reported.
// True when the model is in memory afterwards.
bool work_load_basic_model();

// Drops the basic model (name and heights) and greys difference painting.
void drop_basic_model();

// Merge command 32895: mode 0 interactive; 1 or -1 the command line's merge of g_work_file.merge_file.
int work_cmd_merge(int mode);
