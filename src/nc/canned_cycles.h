#pragma once

#include "nc/nc_state.h"

// Canned cycles: one drilling, tapping or boring block becomes a list of rapid and feed points along the tool
// axis at the block's plane position.

// Inputs of one cycle expansion (work coordinates, millimetres).
struct DrillCycleInput {
  int code = 81;  // 73, 74, 76, 81 to 89 ("OSP" 274/283/284 arrive as 74/83/84)
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
  double depth = 0;  // the block's tool-axis word
  double r = 0;      // R level word ("HEIDENHAIN": set-up clearance)
  double q = 0;      // peck depth; 0 feeds in one go, a negative value counts as its size
  int repeat = 1;
  int incremental = 0;
  int return_mode = 1;  // 0 R level, 1 initial level, 2 the "OSP" return level
  double initial_level = 0;
  double osp_level = 0;
  int axis1 = 0, axis2 = 1;  // plane axes; the third is the tool axis
  bool heidenhain = false;
  double clearance = 0;  // the controller's clearance of this cycle code
  double g73_retract = 1.0;
  double g83_approach = 1.0;
  bool one_feed = false;  // skip and result runs: pecking cycles feed once
};

// Fills list with the cycle's points (types 0 rapid, 1 feed). Q of 0 feeds to the bottom in one go; the peck
// loops never emit more than the point limit and always end at the bottom. status 1: a repeated cycle was
// cut short at the list limit.
void nc_expand_drill_cycle(const DrillCycleInput& input, CyclePointList& list);
