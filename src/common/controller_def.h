#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The NC control the simulated program was written for, read from the controller definition file (".CTL"):
// units and decimal-point rule, dialect, modal defaults, checks, feed and offset conventions, cycle and
// scaling settings, axis letters, text replacements, reference points, stop texts, M-code waits, and the
// control's memories (tool offsets, F numbers, work coordinates). Lengths are millimetres, angles degrees.

inline constexpr int kOffsetCount = 1000;    // offset numbers 0..999 (1..999 used)
inline constexpr int kWorkCoordCount = 201;  // 0 external, 1..6 G54..G59, 7..200 extended
inline constexpr int kReplaceMax = 30;
inline constexpr int kStopTextMax = 20;
inline constexpr int kStopTextLen = 9;
inline constexpr int kWaitMcodeMax = 10;
inline constexpr int kWaitMarkerLen = 14;
inline constexpr int kCtlNameLen = 20;
inline constexpr int kCycleClearanceFirst = 70;  // "G70 CLEARANCE" .. "G89 CLEARANCE"
inline constexpr int kCycleClearanceLast = 89;

// Tool offset memories, index = offset number.
struct ToolOffsetTables {
  float d_offset[kOffsetCount] = {};  // D offset, mm
  float d_wear[kOffsetCount] = {};    // D wear, mm (memory types B and C)
  float h_offset[kOffsetCount] = {};  // H offset, mm
  float h_wear[kOffsetCount] = {};    // H wear, mm (memory types B and C)
};
extern ToolOffsetTables g_tool_offsets;

// Work coordinates: [entry][X, Y, Z], mm.
struct WorkCoordTable {
  double c[kWorkCoordCount][3] = {};
};
extern WorkCoordTable g_work_coords;  // 0 "EXOFS", 1..6 G54..G59, 7..200 extended offsets
extern WorkCoordTable g_local_shift;  // G52 local shifts, same shape; cleared by every controller read

// A text replacement applied to every NC line.
struct ReplacePair {
  std::string pattern;      // bytes, at least one
  std::string replacement;  // bytes, may be empty
};

// An M code that waits for an outside program, with its marker file.
struct WaitMcode {
  int mcode = 0;
  std::string marker;  // plain file name in the current folder, at most 14 characters ("waitfile" default)
};

// A reference point ("MEMORY REF-PT").
struct RefPoint {
  int defined = 0;            // cleared by every read
  float x = 0, y = 0, z = 0;  // mm, kept across reads
};

struct ControllerDef {
  std::string name;                      // "NAME(MAX20)", at most 20 bytes (kept across reads)
  int name_text_rgb[3] = {255, 0, 0};    // "NAME COLOR" text colour
  int name_back_rgb[3] = {255, 255, 0};  // "NAME COLOR" background colour
  std::vector<ReplacePair> replace;      // "REPLACE", at most 30
  bool has_check_chars = false;          // "CHECK CHAR" given
  std::string check_chars;               // the characters the code check allows

  int unit_scale = 1000;            // "UNIT(SCALE)": increments per unit of scale factors
  int unit_deg = 1000;              // "UNIT(DEG)": increments per degree
  int nc_unit = 1000;               // "UNIT": least input increments per mm (g_nc_unit)
  double min_move_length = 0.0005;  // moves shorter than this are skipped, mm
  int decimal_point = 0;            // "DECIMAL POINT": 0 NO, 1 YES, 2 other, 3 NORMAL

  int nc_dialect = 0;    // "PRODUCT": 0 FANUC family, 1 OSP, 11 HEIDENHAIN (g_nc_dialect)
  bool is_fanuc = true;  // per-dialect flags
  bool is_osp = false;
  bool is_mazak = false;
  bool is_siemens = false;
  bool is_heidenhain = false;

  int pre_read = 0;                // "PRE READ": look-ahead blocks of radius compensation
  int only_g40 = 1;                // "ONLY G40": 1 OFFSET, 2 RESET
  int initial_plane = 17;          // "INITIAL PLANE": 17, 18, 19 at reset
  int return_level = 1;            // "RETURN LEVEL": 0 R (G99), 1 INITIAL (G98)
  int check_f0 = 0;                // "CHECK F0"
  double r_tolerance = 1000000.0;  // "R-TOLERANCE": arc radius mismatch tolerance, mm (kept)
  int code_check = 0;              // "CODE CHECK"
  int radius_check = 0;            // "CHECK RADIUS OFFSET" given with any word: the check is on
  int radius_check_stop = 0;       //   "STOP"
  int radius_check_output = 0;     //   0 none, 1 "LIST" (write alarm.txt), 2 "OPEN" (write and open)
  int radius_check_penki = 0;      //   "PENKI": paint the cells
  int check_reverse_arc = 0;       // "CHECK REVERSE ARC"
  int check_over_offset = 0;       // "CHECK OVER OFFSET" (stored only)
  double smooth_angle = 2.0;       // "SMOOTH ANGLE", degrees (kept)
  int feedrate_mode = 0;           // "FEEDRATE": 0 DIRECT, 1 INDIRECT, 2 AUTO1, 3 AUTO2
  int offset_memory_type = 3;      // "TOOL OFFSET MEMORY" / "G10MODE": 1 A, 2 B, 3 C (g_offset_memory_type)
  int g92_mode = 0;                // "G92MODE": 0 NORMAL, 1 MOVE
  int g49_mode = 0;                // "G49MODE": 0 NORMAL, 1 KEEP
  int g00_mode = 0;                // "G00MODE": 0 LINE, 1 ASYNC1, 2 ASYNC2, 9 UNKNOWN
  int g00_path = 0;                // "G00PATH": 1 LINE
  uint8_t block_skip[10] = {};     // "OPTIONAL BLOCK SKIP": switches "/" and "/1".."/9"
  int block_skip_any = 0;          //   any switch on
  std::vector<std::string> stop_texts;  // "STOP CHARACTER", at most 20 of at most 9 bytes
  int concave_arc_feed = 1;             // "CONCAVE-ARC FEED": 0 KEEP
  int stop_option = 0;                  // "STOP OPTION": 0 NONE, 1 NORMAL, 2 M01, 3 SINGLE, 4 DEFINE
  std::vector<WaitMcode> wait_mcodes;   // "WAIT M-CODE", at most 10
  double g73_retract = 1.0;             // "G73_D" / "CYCLE(D)", mm (kept)
  double g83_retract = 1.0;             // "G83_D" / "CYCLE(D)", mm (kept)
  double cycle_clearance[kCycleClearanceLast + 1] =
      {};                                     // "G7n/G8n CLEARANCE" by cycle code 70..89, mm (kept)
  int cycle_l0_ignore = 0;                    // "CYCLE(L0)": IGNORE
  int cycle_k0_ignore = 0;                    // "CYCLE(K0)": IGNORE
  int scale_effect[3] = {1, 1, 1};            // "SCALE EFFECT(X/Y/Z)": 0 OFF
  double scale_default[3] = {1.0, 1.0, 1.0};  // "SCALE(X/Y/Z)": default scale factors
  double rotation_angle = 0.0;                // "ROTATION ANGLE": default G68 angle, degrees

  char axis_letter[3] = {'X', 'Y', 'Z'};              // program letter that drives internal axis X, Y, Z
  char arc_letter[3] = {'I', 'J', 'K'};               // its arc-centre partner
  int axis_minus[3] = {};                             // minus flag of "X-CODE", "Y-CODE", "Z-CODE"
  char char_letter[3] = {'X', 'Y', 'Z'};              // "CHAR(X/Y/Z)": the program's own X, Y, Z letters
  std::string axis_label[3] = {"\tX", "\tY", "\tZ"};  // panel labels: tab + CHAR letter
  int plane_code[3] = {17, 18, 19};                   // signed program plane of internal XY, ZX, YZ
  int axis_index[3] = {0, 1, 2};  // first, second, tool axis of the program's G17 plane (g_axis_index)

  char eor = ' ';           // "EOR": start/end code character, blank none
  int d_code_auto = 0;      // "D-CODE VALUE": AUTO
  int h_code_auto = 0;      // "H-CODE VALUE": AUTO
  int run_type_memory = 0;  // "RUN TYPE": MEMORY
  int rigid_tap = 0;        // "RIGID TAP" (stored only)

  float feed_table[kOffsetCount] = {};  // "MEMORY F": F numbers for indirect feeds, mm/min (kept)
  RefPoint ref_points[4];               // "MEMORY REF-PT1".."4"

  int initial_work_offset = 1;  // work offset index at reset: 1 (G54), 0 in OSP
  double work_origin[3] = {};   // work origin at the last read, mm
  std::string path;             // the controller file last read
};
extern ControllerDef g_controller;

// Resets every controller value to its default (the kept values too), clears the memories; for tests.
void controller_reset();

// Reads the controller file at path into g_controller and the memories (its stamp into
// g_def_file_stamps.ctl). A missing file gives status -1 with every default in force.
void ctl_read_file(const std::string& path);

// Frees the replacement pairs.
void ctl_free_replace();

// Derives plane_code and axis_index from the axis letters.
void ctl_derive_planes();

// The effective signed plane code of the programmed plane (17, 18, 19) and its axis triple (first, second,
// tool axis as internal indices).
int ctl_select_plane(int programmed_plane, int axes_out[3]);

// The work origin of work offset entry index: in the FANUC family the external offset plus the entry, else
// the entry alone (index outside the table: the external offset part only).
void ctl_work_origin(int index, double out[3]);

// Installed by the interpreter: called at the end of every controller read (program buffers, current plane,
// work offset index and origin of the interpreter's state).
extern void (*g_ctl_read_hook)();
