#pragma once

#include <cstdint>

// Whole-grid edits of the workpiece: clip between two heights, crop to an XY rectangle, rotation by +-90 or
// 180 degrees and the mirrors about the coordinate zero, a move by a vector or to a point, and the paint and
// pen-colour removals. The caller takes the undo copy first (work_undo_save); the edits read the other
// generation, or the current heights when no undo buffers are kept. Points without material (at or below
// kNoMaterial) stay without material and are left out of the top height.

// The clip between two heights (XYZ cut dialog, crop).
struct ClipParams {
  float cut_level = 0.0f;  // U: the Z cut level
  float z_min = 0.0f;      // L: the Z minimum
  int cut_to_bottom = 0;   // "Cut-Part to Bottom": material at or above U goes down to the bottom
  int bottom_to_min = 0;   // "Bottom-Part to Minimum": points at the bottom go to L
};

// Clips every point: above U to U (or, with cut_to_bottom, at or above U to the old bottom Z), below L (or at
// the bottom with bottom_to_min) to L. Changed points lose their attribute and line number. Top Z := U,
// base and bottom Z := L.
void work_clip_z(const ClipParams& clip);

// Crops to the grid lines inside the rectangle (clamped to the grid) and clips as work_clip_z unless the Z
// range is unchanged. Origin and maxima are the grid lines'. False, nothing changed, when the rectangle holds
// fewer than 2 grid lines along X or Y.
bool work_crop_xy(double xmin, double ymin, double xmax, double ymax, const ClipParams& clip);

// Rotation and mirror operations.
enum RotateOp : int { kRotate90 = 1, kRotate180 = 2, kRotateMinus90 = 3, kMirrorX = 4, kMirrorY = 5 };

// Rotates or mirrors the grid about X = 0, Y = 0; for +-90 degrees the counts and maxima are exchanged and
// the per-row arrays reallocated for the new shape before any height moves. Line numbers are cleared. False
// for an unknown operation or without memory: the workpiece is as it was.
bool work_rotate_mirror(int op);

// The move: mode 1 shifts by shift[], otherwise the minimum corner goes to position[].
struct MoveParams {
  int mode = 1;
  double shift[3] = {0, 0, 0};
  double position[3] = {0, 0, 0};
};

// Moves the workpiece (origin, bottom, top, base Z and every height with material).
void work_move(const MoveParams& move);

// Sets the paint bit of every point (marks state 1), or clears it (marks state 0).
void work_paint_all();
void work_paint_remove();

// Clears the pen colour of the points of pen 1 to 7, or of every point for 8; paint and the cut-side bits
// stay. False, nothing changed, for another pen.
bool work_pen_remove(int pen);

// True for a pen number a dialog or the command line may name for removal (1 to 7, 8 all).
inline bool work_pen_removal_valid(int pen) {
  return pen >= 1 && pen <= 8;
}

// Thinning: the grid counts after coarsening nx by factor (add_end: keep the last point of an uneven end).
std::int32_t work_thin_count(std::int32_t n, int factor, bool add_end);
// Bytes of a DMF of f x g points at the save level (1 to 3), and of the DME estimate for the Z span.
std::int64_t work_thin_dmf_bytes(std::int64_t f, std::int64_t g, int save_level);
std::int64_t work_thin_dme_bytes(std::int64_t f, std::int64_t g, double z_span, int factor);
