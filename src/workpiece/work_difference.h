#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/settings.h"

// The workpiece against its basic model (g_work_grid.basic_z): marking the cells that differ beyond a margin
// with a pen or the paint bit, measuring the difference at one cell, and spreading marks over a radius.

// The paint bit in place of a pen number (the spreads and the emphasis command).
inline constexpr int kDifferencePaintPen = 99;

// Marks one cell: in pen mode the pen field is replaced by the difference pen, otherwise the paint bit is
// set. The marks state and the workpiece state become 2.
void cell_mark(std::uint8_t& attr, const DifferenceSettings& d);
// Removes a difference mark: in pen mode the pen field is cleared when it holds the difference pen,
// otherwise the paint bit is cleared.
void cell_unmark(std::uint8_t& attr, const DifferenceSettings& d);

// Marks every point with a model value whose surface lies beyond the margin on the chosen side: along the
// height, or against a copy of the model offset by the margin along its normals (the offset's ball rule
// while g_offset_params.shape is 1, the flat rule otherwise). flags gets 1 for every marked point, 0 for the
// others. Points within the margin lose their mark unless d keeps it. Returns the number of marked points,
// -1 without a grid or a basic model (or without memory for the offset copy).
int diff_mark_cells(const DifferenceSettings& d, std::vector<std::int32_t>* flags);

// The difference at one grid point: gap = surface - model, distance = the shortest distance from the
// surface point to the model (its sign the gap's), and the two points (X and Y from the grid origin).
struct DiffMeasure {
  double gap = 0.0;
  double distance = 0.0;
  double model_point[3] = {0, 0, 0};
  double nearest_point[3] = {0, 0, 0};
};

// Result codes of the measures.
enum DiffMeasureCode : int {
  kDiffMeasured = 0,
  kDiffNoPick = 1,        // no picked cell, or the model file cannot be opened
  kDiffNoModelValue = 2,  // no model value (or no material) at the cell; 2 to 4 also the file's mismatch
};

// From the basic model in memory.
int diff_measure_memory(std::int32_t ix, std::int32_t iy, DiffMeasure* out);
// From the model's DMF file, which must fit the grid (the codes of dmf_check_compatible otherwise).
int diff_measure_at_cell(const std::string& model_path, std::int32_t ix, std::int32_t iy, DiffMeasure* out);

// Spreads a pen (1 to 7, or kDifferencePaintPen for the paint bit) from the cells that carry it, or from
// the cells flagged by the last marking, to every cell within radius in space (across and in height).
void paint_dilate_pen(int pen, double radius);
void paint_dilate_marked(int pen, double radius, const std::vector<std::int32_t>& flags);
