#pragma once

#include <cstdint>

struct WorkGrid;

// The workpiece grid as the cutters see it: the current generation's arrays, the point counts, the pitch
// and the origin. A view is built when a run starts (and again whenever the grid is reallocated); the
// arrays stay the grid's, the view only points at them.
struct GridView {
  float* heights = nullptr;
  std::uint8_t* attrs = nullptr;
  std::int32_t* lines = nullptr;     // NC line of the last cut of each point; null when not kept
  std::int32_t* screen_x = nullptr;  // projected points; null when the grid has none
  std::int32_t* screen_y = nullptr;
  std::int32_t nx = 0, ny = 0;    // grid points along X and Y
  double pitch = 1.0;             // distance of neighbouring points in mm
  double cell_area = 1.0;         // pitch squared in mm^2
  double origin[2] = {0.0, 0.0};  // X and Y of point (0, 0) in mm
  double top_z = 0.0;             // top of the workpiece in mm
};

// The view of g's current generation (line numbers only when g keeps them).
GridView work_grid_view(const WorkGrid& g);
