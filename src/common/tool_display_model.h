#pragma once

#include <cstdint>
#include <memory>

#include "common/tool_tables.h"

// The current tool's display model: a profile of (radius, height) points from the tip upward, with the
// level counts that tell the drawing where the cutting part, the neck and the holder begin, each point
// revolved in 36 steps of 10 degrees. Heights are measured up from the tool tip, radii from the axis, mm.

inline constexpr int kToolMeshLevels = 47;
inline constexpr int kToolMeshRing = 36;
inline constexpr int kToolMeshPoints = kToolMeshLevels * kToolMeshRing;

struct ToolDisplayMesh {
  double profile_r[kToolMeshLevels] = {};
  double profile_z[kToolMeshLevels] = {};
  // Point (level j, step k) at index 36 j + k: radius_j cos(10 k deg), radius_j sin(10 k deg).
  double mesh_x[kToolMeshPoints] = {};
  double mesh_y[kToolMeshPoints] = {};
  // Projected screen points, filled by the drawing: all x values, then all y values (32 bits, as the
  // grid's screen points).
  std::int32_t screen[2 * kToolMeshPoints] = {};
  int ring = kToolMeshRing;
  int total_points = 0;    // levels * 36
  int cutting_levels = 0;  // levels drawn with the tool-top pen
  int neck_end = 0;        // first level of the holder part
  int levels = 0;          // total levels
};

// The model, or null while it is not allocated (no-display runs never allocate it).
extern std::unique_ptr<ToolDisplayMesh> g_tool_mesh;

// Allocates and frees the model (nothing is built).
void tool_mesh_alloc();
void tool_mesh_free();

// Rebuilds the profile and the mesh of the current tool (g_current_tool, g_tool_profile) with the given
// holder record (the pocket's own, without clearance) and the workpiece pitch that sets the sample counts.
// Does nothing while the model is not allocated.
void tool_mesh_build(const ArborRecord& holder, double grid_pitch);
