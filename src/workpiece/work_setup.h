#pragma once

#include <cstdint>

// The grid's life cycle: pitch choice for a box, set-up after allocation or load, the one-step undo that
// exchanges the current generation with its backup, and thinning by an integer factor.

// Pitch settings ("PITCH(WORK)", "MINIMUM PITCH(WORK)", "PITCH(MOVE)"), filled from the settings file.
struct WorkPitchSettings {
  double pitch_setting = 1.0;  // work pitch in mm, or the automatic choice
  bool pitch_auto = false;     // "PITCH(WORK)" AUTO
  int auto_cells = 20000;      // its cell budget
  double min_pitch = 0.001;    // "MINIMUM PITCH(WORK)", 0 none
  bool move_auto = false;      // "PITCH(MOVE)" AUTO
  double move_factor = 1.0;    // its factor
  double move_pitch = 1.0;     // interpolation step of a move in mm
};
extern WorkPitchSettings g_pitch_settings;

// Fills g_pitch_settings and the grid's data level and share mode from the settings file's values.
void work_settings_load();

// Thinning settings of the thinning dialog.
struct WorkThinSettings {
  int factor = 2;  // k >= 1
  int keep_last_x = 0;
  int keep_last_y = 0;
};
extern WorkThinSettings g_thin_settings;

// The header of the other generation.
struct WorkUndoHeader {
  int marks_state = 0;
  double max_x = 0, max_y = 0, top_z = 0;
  double control_point[3] = {0, 0, 0};
  double x0 = 0, y0 = 0, bottom_z = 0;
  int work_state = 0;
  int nx = 0;
  double work_origin[3] = {0, 0, 0};
  int ny = 0;
  double pitch = 0;
};
extern WorkUndoHeader g_work_undo;

// What the workpiece layer needs from the layers above; installed at start-up and kept by work_setup_reset.
// Null entries are skipped.
struct WorkHooks {
  double* control_point = nullptr;  // the live tool control point (3 values), saved and restored by undo
  double* work_origin = nullptr;    // the live work origin (3 values)
  void (*derive_display_step)() = nullptr;   // after an undo swap that changed nx or ny
  void (*centre_view_on_model)() = nullptr;  // on a newly set-up workpiece (default: middle of the grid)
};
extern WorkHooks g_work_hooks;

// The candidate pitches of the automatic choice, ascending, in mm.
inline constexpr double kPitchCandidates[23] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.025, 0.05, 0.1,
                                                0.2,   0.25,  0.5,   1.0,  1.5,  2.0,   2.5,  3.0,
                                                4.0,   5.0,   6.0,   7.0,  8.0,  9.0,   10.0};

// Sets the work pitch (and in AUTO mode the move pitch) for the box g_work_grid.box_min..box_max.
void work_select_pitch();

// Grid points along one axis of length span at the pitch: max(2, trunc(span / pitch + 1.5)); 0 when the
// count would not fit 32 bits or the values are not finite.
std::int32_t work_points_for_span(double span, double pitch);

// Finishes the set-up after work_grid_alloc or a load: a new grid is filled with its top height; the
// watched cell is cleared; the view is centred and the perspective eye distance set.
void work_after_load();

// Copies the current generation (heights, attributes, header) over the other one; nothing without undo.
void work_undo_save();

// Exchanges the current generation with the other one (a second call exchanges them back); line numbers are
// cleared. In share mode the contents are exchanged so that a peer keeps seeing the live generation.
void work_undo_swap();

// Thins the grid in place by g_thin_settings.factor; the caller derives the counts, the coordinate table and
// the tool profile again (work_grid_set_size does the counts). Does nothing for a factor below 2.
void work_coarsen();

// Restores the start values of the settings, hooks and undo header; for tests.
void work_setup_reset();
