#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_mode.h"
#include "nc/path_element.h"

// The NC interpreter's process-wide state: the modal state of the program being run, the block and motion
// being delivered, line input with its subprogram levels, and the delivery lists. Everything lives in one
// instance, g_nc_state, used on the UI thread only. Units: millimetres, degrees as read (radians for the
// sweep), feed per minute. Axis index 0, 1, 2 = the internal X, Y, Z axes.

// NC alarms: the run stops when the alarm is above 0; the run loop shows alarm + 100.
enum NcAlarmCode : int {
  kNcAlarmNone = 0,
  kNcAlarmArcRadius = 1,     // arc start and end radius differ by "R-TOLERANCE" or more
  kNcAlarmZeroFeed = 2,      // zero feed on a moving non-rapid block ("CHECK F0")
  kNcAlarmNoStartCode = 3,   // the program ended and its start code was never seen
  kNcAlarmBadChar = 4,       // invalid character ("CODE CHECK"), with column and character
  kNcAlarmDoublePoint = 5,   // double decimal point ("CODE CHECK"), with column
  kNcAlarmOverOffset = 6,    // an offset arc reverses (radius compensation)
  kNcAlarmInch = 8,          // a G20 block: inch input is not supported (7 is the radius-offset alarm)
  kNcAlarmNumber = 9,        // a motion holds a number beyond the range of a double
  kNcAlarmPathElement = 10,  // a path-reader plug-in delivered an element of an unknown type, tool or plane
};

// Motion types of the parser and of delivered motions.
enum NcMotionType : int {
  kNcRapid = 0,
  kNcLine = 1,
  kNcArcCw = 2,
  kNcArcCcw = 3,
  kNcNurbs = 132,
};

// Arc geometry of a block or motion; lines have sweep and length 0.
struct NcArc {
  double center[3] = {0, 0, 0};     // programmed centre (work coordinates)
  double start_vec[3] = {0, 0, 0};  // unit start radius vector
  double end_vec[3] = {0, 0, 0};    // unit end radius vector
  double start_radius = 0;          // also the modal R word of an R-mode arc
  double end_radius = 0;
  double sweep = 0;                  // radians, 0 to 2 pi
  double length = 0;                 // mean radius times sweep
  double tool_travel = 0;            // end - start along the tool axis
  double tool_axis[3] = {0, 0, 1};   // unit vector of the tool axis
  double axis_cross[3] = {0, 0, 0};  // tool-axis vector x start vector, after the transforms
  int direction = 2;                 // programmed direction, 2 or 3
};

// One elementary motion as delivered by nc_next_motion, and after xf_apply_to_motion its delivered move.
struct NcMotion {
  int type = kNcRapid;  // delivered motion type (5 - type after a mirrored plane)
  int line = 0;         // NC line the motion belongs to (within a subprogram: its own line)
  int generated = 0;    // 1 for moves the interpreter made up (cycle points under compensation and the like)
  double block_start[3] = {0, 0, 0};
  double block_end[3] = {0, 0, 0};
  NcArc arc;
  double feed = 0;          // per minute
  int moved = 0;            // a coordinate word or a delivery-list point moved the tool
  int start_code_only = 0;  // the call consumed a start-code line and delivers nothing
  int arc_delivered = 0;
  int delivered = 0;  // this call produced a motion (0: nothing, see end state and alarm)
  // Words of the block, cleared at every call.
  int g_code = 0;  // last G of the block (G50.1 = 501, G51.1 = 511)
  int m_code = -1;
  int t_value = 0;
  int n_word = 0;
  int s_word = 0;
  int o_word = 0;
  int axis_moved[3] = {0, 0, 0};
  // After the transforms.
  double move_start[3] = {0, 0, 0};  // FROM
  double move_end[3] = {0, 0, 0};    // TO
  double move_center[3] = {0, 0, 0};
};

// A subprogram level (1 to 4) of line input.
struct SubprogramLevel {
  int source = 0;  // 0 file, 1 in-memory subprogram
  std::FILE* file = nullptr;
  bool file_first_line = true;
  int index = 0;         // SubprogramIndex entry (in memory)
  size_t offset = 0;     // next line, from the start of the subprogram text in the image
  int line_counter = 0;  // lines read at this level
  std::string name;      // as shown in the status line
};

// In-memory subprograms ("RUN TYPE" "MEMORY"): the whole file after replacements, lines NUL-terminated.
struct SubprogramIndex {
  std::string image;
  std::vector<int> number;       // O number
  std::vector<size_t> offset;    // image offset of the "O" line
  std::vector<int> line;         // 1-based number of the "O" line minus 1
  int64_t cached_mtime_ns = -1;  // last-write time the image was built from
  int64_t cached_size = -1;
  std::string cached_path;
  int64_t main_bytes = 0;  // bytes before the first M30/M02
};

// Lines held while radius compensation looks ahead ("PRE READ").
struct PreReadBuffer {
  std::vector<std::string> lines;
  std::vector<int> line_numbers;
  int cursor = 0;
  int active = 0;
};

// Points of one canned-cycle block (and of compensation's connecting moves).
struct CyclePointList {
  std::vector<double> points;  // x, y, z per point
  std::vector<int> types;      // 0 rapid, 1 feed, 2/3 arcs (compensation)
  int index = 0;               // delivery index, 0 when idle
  int status = 0;
  double corner_center[3] = {0, 0, 0};  // centre of arc points (types 2 and 3)
  int count() const { return static_cast<int>(types.size()); }
  void clear() {
    points.clear();
    types.clear();
    index = 0;
  }
  void add(int type, const double p[3]) {
    types.push_back(type);
    points.insert(points.end(), p, p + 3);
  }
};

// A warning the run can show: the interpreter went on, but not quite as the program says.
struct NcWarning {
  int line = 0;
  std::string text;
};

// Line input: the current line, counters, subprogram levels, stop and end state.
struct NcLineInput {
  std::string line;      // current line, ends in one "\n" once nc_read_line returned it
  int nc_line = 0;       // lines read from the main file
  int motion_line = 0;   // line motions are attributed to
  int display_line = 0;  // line shown in the NC pane / sent to a linked editor
  int editor_jump_line = 0;
  int level = 0;  // 0 main program, 1 to 4 subprograms
  SubprogramLevel levels[5];
  SubprogramIndex index;
  PreReadBuffer preread;
  int run_paused = 0;
  int stop_request = 0;
  int end_state = 0;  // 0 running, 1 end seen with motions pending, 2 ended
  int stop_mode = 0;  // 0 non-stop, 1 M00, 2 M00/M01, 3 single block, 4 stop texts
  std::FILE* main_file = nullptr;
  bool path_reader_open = false;  // the path-reader plug-in has opened the program
  bool main_first_line = true;
  std::string nc_path;
  std::string nc_folder;  // folder of the NC program, ending in "/" (empty: current folder)
  int alarm_column = 0;   // CODE CHECK alarm position (1-based) and character
  char alarm_char = 0;
  std::vector<size_t> replace_pos;  // scratch of the replacement scan
  std::vector<int> replace_pair;
};

// Modal and per-block state of the parser and the motion generator.
struct NcState {
  NcLineInput in;
  NcMotion motion;  // the block being delivered
  CyclePointList cycle_points;
  std::vector<NcWarning> warnings;

  RunMode run_mode = RunMode::idle;  // of the run loop: active while a run is in progress
  int check_run = 0;
  int alarm = 0;
  int started = 0;  // the start code was seen

  // Modal words.
  int modal_motion = kNcRapid;
  int plane = 17;  // effective signed plane code
  int programmed_plane = 17;
  int plane_axes[3] = {0, 1, 2};
  int incremental = 0;
  double feed = 0;
  double modal_feed = 0;
  int spindle_speed = 0;
  double spindle_speed_d = 0;
  int spindle_dir = 0;
  int tool = 0;  // requested tool (waits for the run loop's tool change)
  int tool_requested = 0;
  int d_number = 0;
  int h_number = 0;
  int dwell_block = 0;
  double dwell_s = 0;
  int dwell_taken = 0;
  double p_value = 0;    // a P word with no other meaning in its block
  int decimal_mode = 0;  // the run's "DECIMAL POINT" rule (3: "NORMAL", numbers as written)

  // Block geometry.
  double last_prog[3] = {0, 0, 0};
  int block_moved = 0;
  int axis_word_seen = 0;
  double ijk[3] = {0, 0, 0};
  int center_mode = 1;  // 1 I/J/K, 2 R
  int ijk_given = 0;
  double circle_center[3] = {0, 0, 0};  // modal circle centre ("HEIDENHAIN")

  // Length offset.
  int length_sign = 0;  // 1 G43/G56, -1 G44, 0 none
  double length_value = 0;
  double length_shown = 0;
  int g49_pending = 0;

  // Radius compensation (its motions are delivered by the compensation hook).
  int comp_state = 0;
  int comp_side = 0;
  double comp_radius = 0;
  int corner_arc = 0;  // G39 at the next corner

  // Canned cycles.
  int cycle = 80;
  int cycle_incremental = 0;
  double r_level = 0;
  double q_peck = 0;
  double cycle_dwell = 0;
  int repeat = 1;
  double cycle_depth = 0;
  double initial_level = 0;
  int return_mode = 1;  // 1 initial level (G98), 0 R level (G99), 2 "OSP" M53 level
  double osp_return_level = 0;
  int osp_g71 = 0;
  int stored_cycle = 80;                     // "HEIDENHAIN"
  double stored_param[5] = {0, 0, 0, 0, 0};  // set-up clearance, depth, peck, dwell, feed
  int skip_next_cycle = 0;
  double osp_cycle_d_g73 = -1;  // "OSP" K overrides of the retract distances (negative: none)
  double osp_cycle_d_g83 = -1;

  // Reference return.
  int ref_kind = 0;  // 1 G28/G30, 2 G29, 3 G27
  int ref_point = 0;
  int ref_state = 0;
  double ref_mid[3] = {0, 0, 0};
  int ref_mid_given[3] = {0, 0, 0};
  double g29_end[3] = {0, 0, 0};
  int g29_given[3] = {0, 0, 0};

  // Work offsets.
  int work_offset_index = 1;
  double work_origin[3] = {0, 0, 0};
  double start_work_origin[3] = {0, 0, 0};
  double prev_origin[3] = {0, 0, 0};
  int g52_switch = 0;  // a G52 block's points are still being delivered with the previous origin
  double g92_shift[3] = {0, 0, 0};
  int g52_block = 0;
  int g53_block = 0;
  int g92_block = 0;
  int osp_g15_mode = 0;  // 2 G15, 1 G16

  // Scaling (G51).
  int scale_active = 0;
  int scale_common = 0;
  double scale_common_factor = 1;
  double scale_factor[3] = {1, 1, 1};
  double scale_center[3] = {0, 0, 0};
  int g51_block = 0;

  // Mirror (G51.1).
  int mirror_active = 0;
  int mirror_axis[3] = {0, 0, 0};
  double mirror_center[3] = {0, 0, 0};

  // Rotation (G68).
  struct Rotation {
    double center[3] = {0, 0, 0};
    double angle = 0;
    double sin = 0;
    double cos = 1;
    int selector = 0;  // 0 plane, 1 I, 2 J, 3 K
    int axes[3] = {0, 1, 2};
  };
  int rotation_state = 0;  // 1 defined in this block, 2 active, 3 cancel pending
  int rotation_count = 0;
  Rotation rotation[2];
  int g68_block = 0;
  int g68_center_given[3] = {0, 0, 0};

  // G10.
  int g10_block = 0;
  int g10_l = 0;
  int g10_p = 0;
  int g10_p_given = 0;
  int g10_l2_set = 0;

  // Rigid tap (machining-time estimate only).
  int rigid_tap = 0;
  double tap_speed = 0;
  double tap_pitch = 0;
  int m29_block = 0;

  int first_g92_done = 0;
  PathReaderElement path_element;  // the last element of a path-reader plug-in
  int keep_pocket0 = 0;            // the comment plug-in's file entries supplied pocket 0: the reset keeps it
  int comp_warned = 0;
  double start_point[3] = {0, 0, 0};
  double control_point[3] = {0, 0, 0};  // the tool's control point, kept by the run loop

  // Delivery states.
  int rapid_index = 0;
  int rapid_count = 0;
  std::vector<double> rapid_points;  // x, y, z per point of the rapid-move path
  int axis_queue_index = 0;
  int axis_queue_count = 0;
  std::vector<double> axis_queue_value;
  std::vector<int> axis_queue_type;
  int held_corner = 0;
  int arc_flag = 0;
};

extern NcState g_nc_state;

// Records a warning with the current motion line.
void nc_warn(std::string text);

// What reading one plain block (see nc_next_line_plain) can change of the interpreter: the motion, the
// modal and block values, the line input's counters and line, the read position and the warnings. Taken
// before and after such a read, it puts the interpreter back as it was before the read, or lays the read's
// changes over what changed since (the run's own changes, such as the control point). Plain blocks only:
// the subprogram levels, the delivery lists and the look-ahead buffer are not kept.
struct NcReadMark {
  NcMotion motion;
  std::vector<unsigned char> values;  // the state's plain values, from run_mode up to the rapid-move path
  int counts[16] = {};                // the line input's and the delivery lists' single values
  std::string line;
  long position = -1;  // of the main program
  std::size_t warnings = 0;
};

// Takes the mark from the interpreter as it is.
void nc_read_mark(NcReadMark& mark);
// Puts the interpreter back as the mark holds it (the read position too when position is true).
void nc_read_restore(const NcReadMark& mark, bool position);
// Lays what changed from before to after over the interpreter as it is now (the read position stays).
void nc_read_redo(const NcReadMark& before, NcReadMark& after);
