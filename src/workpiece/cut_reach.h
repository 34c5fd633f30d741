#pragma once

#include <vector>

struct CutMotion;

// Which steps of a motion can examine a cell of the workpiece grid. A step whose tip lies above the
// workpiece top, or whose cell square lies wholly outside the grid, ends before any cell is examined: its
// only effects are the reset results and the emptied changed-cells rectangle, which the next step that is
// cut repeats. The run uses this to pass over such steps without cutting them one by one. Every test here
// is conservative: a step it cannot rule out is cut as usual.
class CutReach {
 public:
  // Sets up the tests for the current tool, the workpiece grid and motion m's work origin and tool axis;
  // call before the motion's first step.
  void begin_motion(const CutMotion& m);

  // False when the step from control point `from` to control point `to` is known to examine no cell.
  bool step_may_reach(const double from[3], const double to[3]) const;

  // The steps i of the line whose step i ends at from + i * inc (i = 1 .. n) that may examine a cell:
  // first .. last (first > last when none), found in closed form from the box and top tests alone.
  void line_steps(const double from[3], const double inc[3], double n, double& first, double& last) const;

  // How many steps after the one that ends at control point p surely examine no cell, when no step moves
  // the control point by more than `travel` mm: the steps that stay beside the grid's square, or above the
  // top, on the side where p lies (0 when p is not beside or above them).
  double steps_clear_after(const double p[3], double travel) const;

  // Adds a finer height test for a motion with very many steps: a tip above the highest cell of every tile
  // of cells its square meets cuts nothing either. Costs one pass over the grid.
  void use_tile_tops();
  // With the finer height test on: lowers the top of the box test to the highest cell near the line from
  // `from` to `to` (control points), so that line_steps also leaves out the steps high above it.
  void lower_top_along(const double from[3], const double to[3]);
  // Whether the finer height test is on for this motion.
  bool tile_test() const { return tiles_; }

 private:
  // The highest cell of the tiles met by the squares of the tips a .. b (the tiles' upper bound).
  float highest_near(const double a[3], const double b[3]) const;
  bool active_ = false;           // false: every step may reach (no grid, or a tool size that is no number)
  double offset_[3] = {0, 0, 0};  // tip = control point + offset
  double lo_[2] = {0, 0};         // tip X and Y below lo_ ...
  double hi_[2] = {0, 0};         // ... or above hi_ put the step's square beside the grid
  double top_ = 0.0;              // a tip above it ends the step; infinity for a scriber
  double reach_ = 0.0;            // the widened half size of the square, mm
  double tile_margin_ = 0.0;      // how far below its tip the tool may still meet a cell
  bool tiles_ = false;
  int tile_nx_ = 0, tile_ny_ = 0;  // tiles along X and Y
  std::vector<float> tile_top_;    // the highest cell of every tile
};
