#pragma once

#include <string>

#include "shell/commands/command_ids.h"

// Defining a new uncut block workpiece: by two corner points, by position and size relative to the work
// coordinate origin, or as the optimum workpiece of an NC program. The dialogs only fill the values; these
// functions check them, choose the pitch, allocate and set up the grid and place the control point.

// The message of a grid or model whose memory could not be had, with its caption: in share mode the shared
// object that was refused, by name; otherwise text ("Memory over! Try again!" or "Memory over!") with the
// figures of the memory check when it was the check that refused (taken: they are reported once). english
// chooses the language of what is added.
struct WorkMemoryMessage {
  std::string text, caption;
};
WorkMemoryMessage work_memory_message(bool english, const char* text, const char* caption);

// The commands (kCmdControlPoint and kCmdPitch come from CommandId).
enum WorkDefineCommand : int {
  kCmdDefineTwoPoints = 32787,
  kCmdDefineOrigin = 32901,
};

// Values of the origin-based definition, per axis X, Y, Z: the position mode (-1 left / front / bottom,
// 0 centre, 1 right / back / top), the size and the two margins (low side, high side).
struct OriginDefinition {
  int mode[3] = {-1, -1, -1};
  double size[3] = {200.0, 100.0, 50.0};
  double margin_low[3] = {0, 0, 0};
  double margin_high[3] = {0, 0, 0};
};
extern OriginDefinition g_origin_definition;

// The grid geometry of an origin-based definition for the pitch and the work coordinate origin (the
// external offset plus the current work offset): grid origin and top, and the point counts.
struct OriginGeometry {
  double origin[3] = {0, 0, 0};  // grid origin X, Y and the bottom Z
  double top = 0;                // top Z
  int nx = 0, ny = 0;
  double max_x = 0, max_y = 0;
};
OriginGeometry work_origin_geometry(const OriginDefinition& d, double pitch, const double work_offset[3]);

// The message for a box whose maximum is not above its minimum on the axis (0 X, 1 Y, 2 Z).
std::string work_box_reversed_text(int axis);

// Two-point definition of the box min..max: 1 on success; 0 with the message for reversed corners (X, then
// Y, then Z) or "Memory over! Try again!". The bottom of the grid is min Z.
int work_define_two_points(const double min[3], const double max[3]);

// Origin-based definition with the current values of g_origin_definition.
int work_define_origin();

// The grid for a box whose pitch is already chosen: counts, origin (X, Y, bottom Z), top, allocation and
// set-up as an uncut block with an undo copy. 1 on success, 0 after "Memory over! Try again!".
int work_define_grid(const double origin[3], double top_z, int nx, int ny);

// Moves the control point cp for a new workpiece by a "NEW CONTROL POINT" mode: 0 to the box top at its
// minimum corner, 1 kept (its Z raised to the top when lower), 2 to the specified point.
void work_place_control_point(double cp[3], int mode, const double specified[3]);

// Places the control point by "NEW CONTROL POINT" after a definition and writes the mode back to the
// settings file.
void work_place_control_point_after_define();

// Takes the start-up settings: the two-point definition starts from the initial box ("INITIAL SIZE"), the
// origin definition from the initial placement ("INITIAL SIZE2"), the tool from "CONTROL POINT" (or the
// command line's start point).
void work_define_init_from_settings();

// Keeps what a definition dialog's OK stored as the initial box and placement that the settings file gets
// back at exit.
void work_define_keep_initial_box(const double min[3], const double max[3]);
void work_define_keep_initial_placement(const OriginDefinition& d);

// The pitch check of the pitch dialog and the command line: false (and "The pitch is 0.0 or less.") when the
// work pitch is not above 0 or the move pitch below 0.
bool work_pitch_valid(double work_pitch, double move_pitch, bool report);
