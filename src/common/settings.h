#pragma once

#include <string>
#include <string_view>

#include "common/colors.h"

// The user settings of the settings file "morvex.ini": one typed member per key, read once at start-up by
// ini_read_settings and partly written back at exit by ini_save_settings. Word settings are small integer
// codes (the comment lists them); lengths are mm, angles degrees, feeds mm/min. The display colours of the
// [Define] colour keys live in g_display_colors (common/colors.h).

// Keys that the run controller polls (stop and abort); the values are the program's own key codes.
enum RunKeyCode : int {
  kRunKeyBreak = 3,
  kRunKeyCtrl = 17,
  kRunKeyPause = 19,
  kRunKeyEscape = 27,
  kRunKeySpace = 32,
};

// Largest number of cutting bands and of offset threads taken from the settings.
inline constexpr int kSettingsMaxThreads = 64;
// Largest "MAX MAGAZINE" accepted (pocket numbers of four digits).
inline constexpr int kSettingsMaxMagazine = 9999;
// Instance slots of the sync block ("SYNC TOTAL" at most this, "SYNC NO" 1 to this).
inline constexpr int kSyncMaxSlots = 8;

// Placement of the initial workpiece in the workpiece definition dialog ("INITIAL SIZE2"): per axis X, Y, Z a
// reference (-1 LEFT / FRONT / BOTTOM, 1 RIGHT / BACK / TOP, 0 CENTER) and three numbers.
struct InitialPlacement {
  int ref[3] = {-1, -1, -1};
  double value[3][3] = {{100, 0, 0}, {200, 0, 0}, {50, 0, 0}};
  bool operator==(const InitialPlacement&) const = default;
};

// How the difference to the basic model is marked (the six "DIFFERENCE" keys from "DIFFERENCE AREA" to
// "DIFFERENCE OFFSET").
struct DifferenceSettings {
  int side = 1;                    // "DIFFERENCE AREA": 1 PLUS (above the basic model), -1 MINUS
  double margin_mm = 0.01;         // "DIFFERENCE MARGIN"
  int normal = 0;                  // "DIFFERENCE DIRECTION": 0 HEIGHT, 1 NORMAL
  int pen_mode = 0;                // "DIFFERENCE COLOR": 0 paint colour ("PENKI"), 1 pen
  int pen = 1;                     //   the pen of "PEN<n>", 1..7
  int within_margin_unmarked = 1;  // "DIFFERENCE KEEP SAME COLOR": 1 (not "YES") cells within the margin lose
                                   // the mark, 0 ("YES") they keep it
  double offset_mm = 0;            // "DIFFERENCE OFFSET"
  bool operator==(const DifferenceSettings&) const = default;
};

// The smallest move pitch a run takes, mm: a finer one is refused like a pitch of 0 (it would step a move
// in more steps than any machining needs).
inline constexpr double kMinMovePitchMm = 0.0001;

struct Settings {
  // Paths kept beside the settings.
  std::string help_path;  // "HELP/index.htm" when it exists relative to the current folder, else the
                          // program folder's

  // [Table]
  std::string ttl_dir;           // "Target_TTLdir" (default: the current folder)
  std::string ctl_dir;           // "Target_CTLdir"
  std::string mtl_dir;           // "Target_MTLdir"
  std::string tool_table;        // "TOOL_TABLE" as read (or from the command line), "atc.ttl"
  std::string controller_table;  // "CONTROLLER_TABLE", "zidid.ctl"
  std::string machine_table;     // "MACHINE_TABLE", "vozev.mtl"
  std::string ttl_path;          // the tool file, resolved against ttl_dir
  std::string ctl_path;          // the controller file, resolved against ctl_dir
  std::string mtl_path;          // the machine file, resolved against mtl_dir

  // [DMFdata]
  std::string dmf_dir;          // "Target_DMFdir", changed by the workpiece file dialogs
  std::string dmf_dir_as_read;  // the same value as read
  int save_level = 1;           // "SAVE_LEVEL": 1, 2, 3
  int data_level = 1;           // "DATA_LEVEL": 1 all, 2 no line numbers, 3 no undo buffers, 4 neither
  int stl_filter = 0;           // "STL FILTER": 1 ON
  int bottom_filter = 0;        // "BOTTOM FILTER": 1 ON (after loading), 2 YES (also after every run)
  int stl_check = 0;            // "STL CHECK": 1 ON
  int value_type_int = 0;       // "VALUE TYPE": 1 INT
  double initial_box_min[3] = {0, 0, 0};       // "INITIAL SIZE", minimum corner
  double initial_box_max[3] = {100, 100, 30};  // "INITIAL SIZE", maximum corner
  InitialPlacement initial_placement;          // "INITIAL SIZE2"
  std::string basic_model;                     // "BASIC MODEL" (or "BASIC DMF", or the command line's)
  std::string basic_model_path;                // resolved against dmf_dir; empty when none
  int basic_model_request = 0;                 // 1 when a basic model is to be loaded at start
  int share_mode = 0;                          // "SHARE MODE": 1 YES (grid buffers in shared memory)
  std::string share_name = "RORERIRIZ";        // "SHARE NAME" of [DMFdata], stored as read
  int sync_display_blocks = 0;                 // "SYNC DISPLAY" (0 unless share_mode)

  // [NCdata]
  std::string nc_dir;  // "Target_NCdir"

  // [OUTPUTdata]
  std::string log_dir;                // "Target_LOGdir" (empty: the current folder)
  std::string length_dir;             // "Target_LENGTHdir"
  std::string verify_dir;             // "Target_VERIFYdir"
  std::string verify_suffix = "txt";  // "VERIFY SUFFIX"
  int length_append = 0;              // "CREATE MODE(LENGTH)": 1 APPEND
  int verify_append = 0;              // "CREATE MODE(VERIFY)": 1 APPEND
  int length_naming = 0;              // "NAMING MODE(LENGTH)": 0 NO, 1 FIXED, 2 AUTO
  int verify_naming = 1;              // "NAMING MODE(VERIFY)": 1 FIXED, 2 AUTO
  int machine_type = 1;               // "MACHINE TYPE": 1 MC, 2 LATHE

  // [Optimize]
  int v_value_torque = 0;                   // "V-VALUE": 0 VOLUME, 1 TORQUE
  int opt_cut = 1;                          // "OPT-CUT": 0 NO, 1 OPTIMIZE, 2 ESCAPE
  int opt_aircut = 1;                       // "OPT-AIRCUT": 0 NO, 1 ESCAPE, 2 MAXOPTF, 3 other
  int cut_data = 0;                         // "CUT-DATA": 0 NO, 1 YES, 2 text and open, 3 BINARY,
                                            // 4 BINARY-OPEN
  int cut_data_name_auto = 0;               // "CUT-DATA NAME MODE": 1 AUTO
  std::string cut_data_suffix_txt = "TXT";  // "CUT-DATA SUFFIX(TXT)"
  std::string cut_data_suffix_bin = "BIN";  // "CUT-DATA SUFFIX(BIN)"
  int opt_nc = 2;                           // "OPT-NC": 0 NO, 1 YES, 2 written and opened
  int opt_nc_name_auto = 0;                 // "OPT-NC NAME MODE": 1 AUTO
  std::string opt_nc_suffix = "ONC";        // "OPT-NC SUFFIX"
  float v_approach_mm = 0.1f;               // "V-APPROACH" (read, not applied)
  float escape_width_mm = 0.0f;             // "ESCAPE-WIDTH"
  float escape_height_mm = 3.0f;            // "ESCAPE-HEIGHT"
  std::string opt_nc_dir;                   // "Target_OPT-NCdir"
  std::string cut_data_dir;                 // "Target_CUT-DATAdir"
  int peak_filter = 1;                      // "PEAK FILTER": 0 OFF

  // [Define], first part
  double light_vector[3] = {0, 0, 1};              // "LIGHT VECTOR", unit length
  double light_azimuth_deg = 0;                    // azimuth of the light about Z
  double light_polar_deg = 0;                      // angle of the light from +Z
  int optimize_drawing = 2;                        // "OPTIMIZE DRAWING": 0 NO, 1 NO_OLD, 2 YES
  int optimize_drawing_return = 2;                 //   the mode the precision key returns to
  float optimize_dots_px = 3.0f;                   // "OPTIMIZE DOTS", at least 1
  int mesh_mode = 0;                               // "MESH MODE": 1 YES
  int display_guidance = 2;                        // "DISPLAY GUIDANCE": 0 NO, 1 YES (ask), 2 DETAIL
  int target_area = 0;                             // "TARGET AREA": 1 when a box is given
  double target_area_box[6] = {};                  //   x0, y0, z0, x1, y1, z1
  int color_mode = 0;                              // "COLOR MODE": 0 TOOL-PEN, 1 by cut direction
  int tool_top_color_mode = 1;                     // "TOOL-TOP COLOR MODE": 1 SPECIFIED, 0 PEN
  float work_margin_mm[3] = {0, 0, 0};             // "WORK MARGIN(X)", "(Y)", "(Z)"
  double control_point[3] = {0, 0, 0};             // "CONTROL POINT" (or the command line's start point)
  int new_control_point_load = 0;                  // "NEW CONTROL POINTD": 0 BOX-TOP, 1 CURRENT, 2 SPECIFY
  int new_control_point_define = 0;                // "NEW CONTROL POINT": the same
  double specified_point_load[3] = {0, 0, 100};    // "SPECIFIED POINTD"
  double specified_point_define[3] = {0, 0, 100};  // "SPECIFIED POINT"
  int tool_base_point = 0;           // "TOOL BASE POINT": 0 BOTTOM, 1 BALL-CENTER, 2 F-CENTER, 3 R-HEIGHT,
                                     // 4 LENGTH-TOP, 5 ARBOR-TOP
  double min_work_pitch_mm = 0.001;  // "MINIMUM PITCH(WORK)"
  double work_pitch_mm = 1.0;        // "PITCH(WORK)" (or the command line's)
  double pitch_setting_mm = 1.0;     //   the pitch as set (1.0 with AUTO)
  int auto_pitch = 0;                //   1: "AUTO<cells>"
  int auto_pitch_cells = 20000;      //   target cell count of the automatic pitch
  double move_pitch_mm = 1.0;        // "PITCH(MOVE)" (or the command line's)
  int auto_move_pitch = 0;           //   1: "AUTO<k>", move pitch = k * work pitch
  double auto_move_factor = 1.0;     //   k
  float welding_height_mm = 0.5f;    // "WELDING(HEIGHT)"
  float welding_width_mm = 5.0f;     // "WELDING(WIDTH)"
  int welding_pen = 0;               // "WELDING(PEN)"
  float grinder_depth_mm = 1.0f;     // "GRINDER(DEPTH)"
  float grinder_width_mm = 3.0f;     // "GRINDER(WIDTH)"
  int grinder_pen = 0;               // "GRINDER(PEN)"
  float paper_depth_mm = 0.1f;       // "PAPER(DEPTH)"
  float paper_width_mm = 1.0f;       // "PAPER(WIDTH)"
  int paper_pen = 0;                 // "PAPER(PEN)"
  float brush_width_mm = 1.0f;       // "BRUSH(WIDTH)"
  float hera_width_mm = 1.0f;        // "HERA(WIDTH)"
  // Check modes (InterferenceCheckModes), from "INTERFERENCE" and the check keys.
  int rapid_check = 1;         // 0 off, 1 stop, 2 pause
  int length_type = 1;         // "LENGTH TYPE": 1 TYPE1 .. 4 TYPE4
  int arbor_check = 3;         // "ARBOR CHECK": 0 NO, 1 OUTPUT, 2 CUT, 3 YES (stop), 4 STOP (pause)
  int height_check = 0;        // "HEIGHT CHECK": 0 NO, 1 OUTPUT, 2 stop, 3 STOP (pause)
  int chip_check = 0;          // "CHIP-W CHECK": the same
  int spindle_check = 0;       // "SPINDLE CHECK": 0 NO, 1 stop, 2 STOP (pause)
  double spindle_min_rpm = 0;  //   speed range; both 0: only a stopped spindle counts
  double spindle_max_rpm = 0;
  int pause_check = 0;                         // 1 when any check is in its pause mode
  double rapid_feedrate_mm_min = 999999999.0;  // "RAPID FEEDRATE" ("NO": 1e9)
  int tool_clearance = 0;                      // "TOOL CLEARANCE": 0 NO, 1 YES, 2 value
  double tool_clearance_mm = 0;                //   its value
  int arbor_clearance = 0;                     // "ARBOR CLEARANCE": the same
  double arbor_clearance_mm = 0;
  int path_start = 0;                // "PATH(START)": 1 YES
  int path_result = 1;               // "PATH(RESULT)": 1 YES
  int tool_display = 1;              // "TOOL DISPLAY": 0 OFF
  int construction_point = 0;        // "CONSTRUCTION POINT": 1 ON
  int boundary_box = 1;              // "BOUNDARY BOX": 0 OFF
  int basic_axis = 1;                // "BASIC AXIS": 0 NO / OFF
  int progress_bar = 1;              // "PROGRESS BAR": 0 NO / OFF
  std::string progress_name;         // "PROGRESS NAME"
  int update_fit = 0;                // "UPDATE": 1 YES / FULL
  int sound = 1;                     // "SOUND": 0 OFF, else 1 (the preset; the default "OFF" gives 0)
  int ignore_g00 = 0;                // "IGNORE G00": 1 YES
  int difference_always = 0;         // "DIFFERENCE MODE": 1 ALWAYS, 0 TMP
  int cut_bands = 0;                 // "threadnc": bands of a cutting step, 0 none
  int cut_workers = 0;               //   worker threads (bands - 1, at least 0)
  int offset_threads = 0;            // "MULTI THREAD" (the 64-bit form of "threadno"): offset slices
  int offset_threads_minus_one = 0;  //   that count minus one (at least 0)
  int volume_m3 = 0;                 // "VOLUME UNIT": 1 m3
  float offset_value_mm = 5.0f;      // "OFFSET VALUE" (or the command line's)
  int stop_key = kRunKeyCtrl;        // "STOP KEY": RunKeyCode
  int escape_key = kRunKeyEscape;    // "ESCAPE KEY": RunKeyCode
  int perspective = 1;               // "PERSPECTIVE": 0 OFF
  int discoloration_mode = 0;        // "DISCOLORATION MODE": 1 ON
  float discoloration_upper_mm = 0;  // "DISCOLORATION UPPER LEVEL"
  float discoloration_lower_mm = 0;  // "DISCOLORATION LOWER LEVEL"
  DifferenceSettings difference;     // the "DIFFERENCE" keys (or the command line's request)
  int pump_dispatch = 1;             // "IME VERSION": 0 OLD (the message pump dispatches nothing)

  // [ExecEditor]; the templates are only stored here: whoever starts a program splits the option template
  // into arguments first and never hands it to a shell.
  std::string exec_program = "notepad";            // "EXEC_PROGRAM"
  std::string exec_option = "%1";                  // "EXEC_OPTION" ("%1" path, "%2" line)
  int exec_macro_no = -1;                          // "EXEC_MACRO_NO"
  std::string exec_macro_name = "ZODUDIDADU.MAC";  // "EXEC_MACRO_NAME"
  int select_open = 0;                             // "SELECT OPEN": 1 YES
  int close_end = 0;                               // "CLOSE END": 1 YES
  std::string ttl_editor;                          // "EXEC_TTL_EDITOR" (default: exec_program)
  std::string ctl_editor;                          // "EXEC_CTL_EDITOR"
  std::string mtl_editor;                          // "EXEC_MTL_EDITOR"
  std::string ini_editor;                          // "EXEC_INI_EDITOR"
  std::string def_editor;                          // "EXEC_DEF_EDITOR"
  std::string mon_editor;                          // "EXEC_MON_EDITOR"
  // [ExecSelf]
  std::string self_option = "/X2 TOVRA!.NC";  // "EXEC_OPTION": command line of the second instance

  // [Define], second part
  float angle_a_deg = 315.0f;  // "ANGLE-A": start azimuth of the view
  float angle_b_deg = 45.0f;   // "ANGLE-B": start tilt
  double expand_rate = 5.0;    // "EXPAND RATE"
  int max_magazine = 200;      // "MAX MAGAZINE": largest pocket, 1..kSettingsMaxMagazine
  int thin_count = 5;          // "THIN COUNT"
  int thin_x_edge = 1;         // "THIN X-EDGE": 1 ADD
  int thin_y_edge = 1;         // "THIN Y-EDGE": 1 ADD

  // [Mouse]
  int move_switch_down = 0;  // "MOVE SWITCH": 1 RBUTTONDOWN, 0 RBUTTONCLICK
  int wheel_reverse = 0;     // "WHEEL ZOOM": 1 REVERSE

  // [Save]
  int save_display = 0;       // "DISPLAY": 1 the window placement is saved and restored
  int save_work_colors = 0;   // "WORK COLOR": the work and pen colours are saved
  int save_tool_colors = 0;   // "TOOL COLOR"
  int save_line_colors = 0;   // "LINE COLOR" (any non-zero value saves)
  int save_background = 0;    // "BACKGROUND"
  int window_x = -1;          // "X" (-1 = not set)
  int window_y = -1;          // "Y"
  int window_height = -1;     // "HEIGHT"
  int window_width = -1;      // "WIDE"
  int window_show = 1;        // "SHOW": show command (1 normal, 2 minimised, 3 maximised)
  int view_palette = 0;       // "VIEW_P": command palette shown
  int view_tool_display = 0;  // "VIEW_T": tool display shown

  // [Sync]
  int sync_mode = 0;                           // "SYNC MODE": 0 NO, 1 SYNC, 2 MAPFILE
  std::string sync_share_name = "ZIDEZAVAVI";  // "SHARE NAME" of [Sync], stored as read
  int sync_total = 0;                          // "SYNC TOTAL", 0..kSyncMaxSlots
  int sync_slot = 0;                           // "SYNC NO" - 1, 0..kSyncMaxSlots - 1

  bool operator==(const Settings&) const = default;
};
extern Settings g_settings;

// The settings file in use: the name as given when it holds a separator, else the current folder's file
// when it exists, else the program folder's (which need not exist).
extern std::string g_ini_path;

// What the command line already set; the reader skips those keys and takes these values instead. The shell
// fills it from the parsed command line before ini_read_settings.
struct CmdlineOverrides {
  std::string settings_file = "morvex.ini";  // settings file name
  bool box_given = false;                    // a workpiece box: skips "INITIAL SIZE" and "INITIAL SIZE2"
  double box_min[3] = {0, 0, 0};
  double box_max[3] = {0, 0, 0};
  std::string basic_model;   // non-empty: skips "BASIC MODEL" / "BASIC DMF"
  bool start_given = false;  // a start point: skips "CONTROL POINT"
  double control_point[3] = {0, 0, 0};
  double work_pitch_mm = 0;   // above 0: skips "PITCH(WORK)"
  double move_pitch_mm = 0;   // above 0: skips "PITCH(MOVE)"
  bool offset_given = false;  // a workpiece offset operation: skips "OFFSET VALUE"
  float offset_value_mm = 0;
  bool difference_given = false;  // a difference request: skips the six "DIFFERENCE" keys
  DifferenceSettings difference;
  bool placement_given = false;  // a window placement: skips [Save] "X", "Y", "HEIGHT", "WIDE"
  int x = 0, y = 0, width = 0, height = 0;
  std::string tool_file;        // non-empty: skips "TOOL_TABLE"
  std::string controller_file;  // non-empty: skips "CONTROLLER_TABLE"
  std::string machine_file;     // non-empty: skips "MACHINE_TABLE"
  std::string colour_file;      // non-empty: a colour-scheme file applied after reading
  bool no_display = false;      // nothing is shown: forces the window and progress keys afterwards
};

// Every member back to its preset (and g_ini_path cleared); for tests.
void settings_reset();

// Sets g_ini_path for the settings file name (see g_ini_path).
void ini_resolve_path(const std::string& name);

// Reads every key of the settings file into g_settings (from the presets), the colours into
// g_display_colors.current, resolves the definition files, allocates the tool tables for MAX MAGAZINE + 1
// pockets, applies the command line's colour file and the no-display overrides. processor_count is what
// "ON"/"YES" thread counts become. A missing file or key gives the default; nothing fails.
void ini_read_settings(const CmdlineOverrides& cmd, int processor_count);

// "INITIAL SIZE" value "(x0,y0,z0,x1,y1,z1)" into the initial box of g_settings.
void ini_parse_initial_size(std::string_view value);
// "INITIAL SIZE2" value "(LEFT,a,b,c,FRONT,d,e,f,BOTTOM,g,h,i)" into the initial placement of g_settings.
void ini_parse_initial_size2(std::string_view value);

// A colour value: "BLACK" / "WHITE" as whole values (any case), else three scanned numbers red, green, blue,
// each truncated and clamped to 0..255.
void color_parse(std::string_view text, ColorRef& out);
// Reads one [Define] colour key of the settings file (literal default def) into out.
void ini_read_color(const char* key, const char* def, ColorRef& out);

// Window placement handed to ini_save_settings by the shell: the normal (restored) rectangle and the show
// command (1 normal, 2 minimised, 3 maximised).
struct WindowPlacement {
  int left = 0, top = 0, right = 0, bottom = 0;
  int show = 1;
};

// Writes the keys the program maintains back to g_ini_path: [Save] flags, the window placement (when
// "DISPLAY" is 1 and the window is not minimised; it is also kept in g_settings), the colour groups whose
// flag is set, the initial box and placement. Called once when the main window goes, and never in a run that
// shows nothing (the caller decides). Write failures are not reported.
void ini_save_settings(const WindowPlacement& window);

// Writes [Define] key = "(r,g,b)".
void ini_write_color(const char* key, ColorRef color);

// "%d" of value when it is a whole number, else "%f" with trailing zeros removed ("0." for 0.0000001); at
// most size - 1 characters.
std::string ini_format_number(double value, int size = 20);
// "(x0,y0,z0,x1,y1,z1)" of the initial box.
std::string ini_format_box();
// "(LEFT,a,b,c,FRONT,d,e,f,BOTTOM,g,h,i)" of the initial placement; reads back through
// ini_parse_initial_size2.
std::string ini_format_placement();

// Installed by the display side: presets the panel cell rectangles before the settings are read.
extern void (*g_panel_preset_hook)();
