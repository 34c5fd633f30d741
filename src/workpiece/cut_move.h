#pragma once

#include "common/run_mode.h"

struct GridView;
struct CutMotion;

// Steps a straight move the way the run does: n = ceil(L / move pitch) steps (at least one), tips
// FROM + k (TO - FROM) / n, the last one exactly TO, each handed to cut_step on the workpiece grid with the
// previous step's point as the previous control point. The points are control points (g_cut_motion's work
// origin applies). after_step, when given, is called after every step with its 1-based number. Returns the
// number of steps; 0 when the move pitch is not above 0.
int cut_straight_move(const double from[3], const double to[3], double move_pitch,
                      RunMode run_mode = RunMode::real, void (*after_step)(int step, void* user) = nullptr,
                      void* user = nullptr);

// A whole straight or circular move as the whole-move cutter takes it: control points on the machine axes
// (the work origin of the motion applies, the tool's SHIFT is taken off Z). The cutter keeps no reference to
// it and changes nothing in it.
struct CutMoveSpec {
  int type = 1;  // 0 rapid, 1 line, 2 clockwise arc, 3 counter-clockwise arc
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
  double centre[3] = {0, 0, 0};  // arcs only
  int axes[3] = {0, 1, 2};       // arcs: the plane's first and second axis and its normal
  int mirrored = 0;              // arcs: the plane is mirrored (its normal points the other way)
  double sweep = 0.0;            // arcs: radians travelled in the arc's direction, 0 to 2 pi
  // Straight moves: the caller knows that the tool's cutting part already stood at the start on this grid
  // (the previous move of the run ended there with this tool), so the cells whose nearest point of the move
  // is the start are left alone. Ignored where the box radius reaches beyond the cutting radius.
  int start_covered = 0;
};

// What cut_move answers.
enum CutMoveOutcome : int { kCutMoveDone = 0, kCutMoveDeclined = -1 };

// The whole-move cutter: lowers grid for the whole move in one pass, from closed-form intervals per row,
// to the exact surface the tool sweeps: level straight moves and level arcs about Z for any tool (the box
// radius takes in the holder as "ARBOR CHECK" says), sloped straight moves and arcs in a vertical plane for
// a ball, start and end included. Writes the pen code into the attribute bytes, the line numbers, the hits
// and contact of the holder and neck, the paint marks and, in run mode 2, the screen points; the results are
// in g_cut_result (no volume, no flute, chip or clearance work). Returns kCutMoveDone when the move was
// handled (also when it cuts nothing: outside the grid, above the top, NaN or infinite data, an XY length
// below 0.0001 of a level line), kCutMoveDeclined with nothing changed for a move it does not describe
// (arcs about Z that change height, arcs in a vertical plane of other tools or passing the extreme point
// of their first axis, arcs whose start and end radii differ, scriber and radius tools); the caller then
// steps it.
int cut_move(const GridView& grid, const CutMotion& motion, const CutMoveSpec& move, RunMode run_mode);

// Whole moves cut by cut_move since the program started (kCutMoveDone answers; for tests and benchmarks).
extern long long g_cut_moves;
