#pragma once

#include "common/run_mode.h"

#include <cstdint>

#include "workpiece/grid_view.h"

// The cutting step: lowers the workpiece under the tool at one interpolated tool position, with the
// interference checks, contact statistics, removed volume and tool-size requirements. The rows under the
// tool are split into bands cut by parked worker threads and by the calling thread; every band keeps its own
// results, merged in band order so that the results do not depend on the band count.

// "ARBOR CHECK" modes.
enum ArborCheckMode : int { kArborNo = 0, kArborOutput = 1, kArborCut = 2, kArborYes = 3, kArborStop = 4 };
// "HEIGHT CHECK" and "CHIP-W CHECK" modes.
enum SizeCheckMode : int { kCheckNo = 0, kCheckOutput = 1, kCheckYes = 2, kCheckStop = 3 };

// The settings the engine reads (filled from the settings file by the run set-up).
struct CutSettings {
  int interference = 1;  // rapid interference check: 0 off, 1 stop, 2 pause
  int arbor_check = kArborYes;
  int height_check = kCheckNo;
  int chipw_check = kCheckNo;
  int tool_clearance = 0;  // "TOOL CLEARANCE": 0 NO, otherwise on
  double rapid_feedrate = 999999999.0;
  int v_value_torque = 0;      // "V-VALUE" TORQUE: the radius-weighted volume is summed too
  int threadnc = 0;            // cutting bands; 0 cuts without worker threads
  int check_radius_penki = 0;  // "CHECK RADIUS OFFSET" includes "PENKI"
  // Steps whose cell rectangle is smaller than this are cut on the calling thread alone (waking the
  // workers would cost more than it saves); the results are the same either way.
  int thread_min_cells = 12000;
};
extern CutSettings g_cut_settings;

// Fills g_cut_settings from the settings file's values (g_settings) and the controller (g_controller);
// called when a run starts.
void cut_settings_load();

// What the run controller tells the engine about the current motion and run before each step.
struct CutMotion {
  double control_point[3] = {0, 0, 0};  // the control point of this step (machine axes)
  double prev_point[3] = {0, 0, 0};     // the control point of the step before (the move's start at step 1)
  double work_origin[3] = {0, 0, 0};
  int tool_axis = 2;       // machine axis that program Z is assigned to (the SHIFT is subtracted there)
  int plane = 17;          // 17, -17, 18, 19
  int motion_type = 1;     // 0 rapid, 1 line, 2 / 3 arcs, 132 NURBS
  double feed = 0.0;       // mm/min
  int motion_line = 0;     // NC line of the motion in the main program
  int nc_line = 0;         // line count inside a subprogram
  int sub_level = 0;       // subprogram level
  int queued_submove = 0;  // the motion is a queued sub-move (its line number is stored negated)
  int radius_alarm_pending = 0;
  int run_fast = 0;
  int run_optimize = 0;
  int no_display = 0;       // a run without display: no watch cell, no screen points
  int tool_limit_type = 0;  // type of the current pocket's load limit (0 none)
  // Peak filter of the current move.
  int peak_active = 0;
  double peak_depth_limit = 0.0;
  double peak_xy_length = 0.0;
  double peak_factor = 1.0;
};
extern CutMotion g_cut_motion;

// The watched cell: a step that lowers it (from the watch height, when one is set) raises the flag.
struct WatchCell {
  std::int64_t index = -1;
  int has_height = 0;
  float height = 0.0f;
  int flag = 0;
};
extern WatchCell g_watch_cell;

// Contact statistics of a step.
struct ContactRecord {
  int tool_pocket = 0;
  double min_radius = 100000.0;  // smallest distance from the axis at which the step met material
  double min_height = 0.0;       // tool surface there, above the tip
  double max_radius = 0.0;
  double max_height = 0.0;
  double position[3] = {0, 0, 0};  // control point of the step
};

// The results of the latest step.
struct CutStepResult {
  int cut = 0;                 // at least one cell was lowered
  int hit_taper = 0;           // the neck met material
  int hit_arbor = 0;           // the holder met material
  int hit_beyond = 0;          // material beyond the tool and holder (machine attachment)
  int hit_length = 0;          // material above the flute top was cut
  int hit_chip = 0;            // a vertical tool cut deeper than its chip width
  int clearance = 0;           // clearance mode: 0 clear, 1 the enlarged tool would cut, 2 within 0.1 mm
  double volume = 0.0;         // removed volume in mm^3
  double radius_volume = 0.0;  // volume weighted by the distance from the axis
  int dir_class = -1;          // -1 nothing, 0 both sides, 1 vertical, 2 left, 3 right
  ContactRecord contact;
};
extern CutStepResult g_cut_result;

// The rectangle of screen points changed since it was last emptied.
struct DirtyRect {
  int min_x = 999999, min_y = 999999, max_x = -999999, max_y = -999999;
  void clear() { *this = DirtyRect{}; }
  void add(int x, int y) {
    if (x < min_x) min_x = x;
    if (x > max_x) max_x = x;
    if (y < min_y) min_y = y;
    if (y > max_y) max_y = y;
  }
  bool empty() const { return min_x > max_x; }
};
extern DirtyRect g_dirty_rect;

// Cells the band cutter has examined since the program started (for the benchmarks).
extern std::int64_t g_cut_cells_visited;

// Per-tool requirements of the OUTPUT check modes (0 at a run's start and after each tool's report line).
struct ReqLengths {
  double stickout = 0.0;       // S: required stick-out (holder)
  double under_neck = 0.0;     // U: required under-neck length
  double taper = 0.0;          // T: required taper length; -1 no taper length can clear
  double neck_slope = 0.0;     // k: required neck slope
  double flute_height = 0.0;   // Hq: required flute height
  double tip_width = 0.0;      // W: required tip width
  double centre_height = 0.0;  // required centre height of a radius tool
};
extern ReqLengths g_req_lengths;

// The parameters of the current step: the grid and the step part (cell rectangle, tip, modes), filled by
// cut_step before the bands start. The step context every band reads is built from them; none writes them.
struct CutParams {
  GridView grid;
  RunMode run_mode = RunMode::real;
  int left_on = 0, right_on = 0;  // the left and the right pass of each row are cut
  int x0 = 0, x1 = 0;             // first and last column of the cell rectangle
  int left_start = 0, right_start = 0;
  int clearance_mode = 0;
  double tip[3] = {0, 0, 0};  // grid-relative tool tip in mm
  double corner_z = 0.0;
  int axis_dir = 0;  // a step along one grid axis: +-1 along X, +-2 along Y, 0 otherwise
  float flute_top = 3.0e38f;
  double step_dx = 0.0, step_dy = 0.0;  // the step increments (distance rule of the radius tool)
};
extern CutParams g_cut_params;

// One band of grid rows. The bands of a step are fixed by the row formula; the calling thread cuts the
// last one and the workers and the caller claim the others.
struct CutBand {
  int first_row = 0;
  int last_row = -1;  // inclusive; first_row > last_row is an empty band
  int threaded = 0;   // 1 when a worker thread was started for the band
};

// Prepares the engine for a run on grid: the per-band buffers and, when the grid keeps no undo generation,
// a private reference copy of the heights for a scriber.
void cut_set_model(const GridView& grid);

// Starts and parks threadnc - 1 worker threads for a run; a worker that cannot be started leaves its band
// to the calling thread (logged once). Nothing when threadnc is 0 or 1.
void cut_threads_start();
// Ends the worker threads of the run and drops the scriber's private reference; called when a run ends.
void cut_threads_stop();
// Worker threads running now.
int cut_threads_running();

// One step of a move as the run hands it to cut_step.
struct CutStepDelta {
  // 1 and 2 renew the screen points as they cut (1 empties g_dirty_rect at every step, 2 at the first
  // step of a move), 3 cuts without screen points.
  RunMode run_mode = RunMode::real;
  int step_index = 0;  // 1-based number of the step within its move; 0 in run mode 3
  // The step's increments in mm along the plane's first and second axis and along the tool axis.
  double dx = 0.0, dy = 0.0, dz = 0.0;
};

// Cuts grid at motion's control point for one step. The results are in g_cut_result; a grid without
// arrays or under two points along an axis, or an undefined tool, cuts nothing.
void cut_step(const GridView& grid, const CutMotion& motion, const CutStepDelta& step);

// One step of a motion handed to cut_motion_steps: the control points before and after it, and its delta.
struct CutStepPoints {
  double prev[3] = {0, 0, 0};
  double point[3] = {0, 0, 0};
  CutStepDelta delta;
};

// Cuts steps of one motion at once on the worker threads, each band of rows by one thread through all the
// steps in their order, so that the workpiece is the one cut_step would leave step after step. motion holds
// what cut_step reads but the points. Returns how many of the first steps were cut (a batch is bounded);
// 0 when they must go through cut_step (no workers, the fast run, a scriber or radius tool, the OUTPUT mode
// of "ARBOR CHECK", a grid or tool that cuts nothing). With overlap the threads go on cutting the later
// steps while the caller takes the results of the earlier ones: the caller then reads and changes nothing
// of the grid (nor cuts), and changes neither the current tool and its profile nor the view projection,
// until it has taken the last step of the batch or rewound it.
int cut_motion_steps(const GridView& grid, const CutMotion& motion, const CutStepPoints* steps, int count,
                     bool overlap = false);
// Whether cut_motion_steps cuts the steps of motion on grid (see above).
bool cut_motion_steps_apply(const GridView& grid, const CutMotion& motion);
// Leaves the results of step k (0-based) of the latest batch where cut_step leaves them (g_cut_result, the
// changed-cells rectangle, the watch flag, the marks and work state, the requirements); for k = 0, 1, ... in
// order.
void cut_motion_take(int k);
// The motion ends after step k of the latest batch: puts the workpiece back as cut_step would have left it
// then (the later steps' cuts are undone, those of a batch laid out ahead with them).
void cut_motion_rewind(int k);

// Lays out the steps of the motion that follows the latest batch's, as cut_motion_steps does with overlap,
// while the latest batch may still be cut: its bands follow the latest batch's row by row (at once when none
// runs), so that the threads cut it while the caller takes the latest batch's last steps. Until
// the caller has taken them all it must not change the tool, the grid or what motion describes. Returns
// how many of the first steps it holds (0: nothing was laid out).
int cut_motion_steps_ahead(const GridView& grid, const CutMotion& motion, const CutStepPoints* steps,
                           int count);
// The batch laid out ahead becomes the latest batch, once every step of the one before was taken.
void cut_motion_ahead_begin();
// The batch laid out ahead is not wanted (the run ends before its motion): its cuts are undone.
void cut_motion_ahead_drop();

// The cell rectangle of a box of half size r about the tip; 1 when it meets the grid, 0 when it misses.
int cut_box_to_cells(const double tip[3], double r, double pitch, int nx, int ny, int axis_dir, double dx,
                     double dy, int& x0, int& x1, int& y0, int& y1);

// The tool and holder surface height at distance r (r2 = r^2) from the axis: bottom, corner, side taper,
// neck and holder zones of the current profile; beyond them the side taper continues.
double tool_profile_z(double tip_z, double corner_z, double r, double r2);
double tool_profile_z_sq(double tip_z, double corner_z, double r2);

// Records a contact at squared distance r2 with the surface height there into g_cut_result.contact.
void cut_record_contact(double r2, double height, double tip_z);

// Sets the paint bit of a cell and its eight neighbours inside the grid (calling thread only).
void cell_paint_3x3(std::int64_t index, int ix, int iy);

// The line number a cut cell gets for motion.
std::int32_t cell_line_no(const CutMotion& motion);

// Re-projects one changed cell and grows g_dirty_rect (nothing in a run without display).
void cut_update_cell_screen(int ix, int iy, std::int64_t index, float height);

// Restores the start values of the settings, inputs and results and stops any worker; for tests.
void cut_reset();
