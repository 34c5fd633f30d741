#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Basic and merge models: a second shape on the current grid, loaded from a DMF, DMFZ or STL file. A basic
// model fills g_work_grid.basic_z (-100000 where the model has no value); a merge model fills merge_z and is
// added to (higher wins) or cut from (lower wins) the workpiece.

enum class ModelLoadStatus {
  ok,
  no_grid,         // no workpiece to put the model on
  unknown_format,  // the name ends in none of the known formats (nothing loaded)
  cannot_open,
  broken,          // not a valid DMF / STL ("Data Destroyed!")
  no_compression,  // a compressed DMF and the codec is missing
  no_memory,       // "Memory over!"
  aborted,         // the abort was raised while the model was read (nothing kept)
};

// Bilinear resampling over the triangles of each source cell: every destination point inside the source
// extent takes the interpolated source height, others -100000. Stops between rows once the abort is raised.
void grid_resample(std::int32_t src_nx, std::int32_t src_ny, double src_x0, double src_y0, double src_pitch,
                   const float* src, std::int32_t dst_nx, std::int32_t dst_ny, double dst_x0, double dst_y0,
                   double dst_pitch, float* dst);

// Models in a loader plug-in's format, installed by the plug-in host (unset: none): the loader slot whose
// extensions end the name (-1 none); its box and pitch (false: the file cannot be read, or a box or pitch out
// of range; pitch 0: the workpiece's); and the heights of an nx x ny grid at that pitch.
struct ModelLoaderHooks {
  std::function<int(const std::string& path)> slot_for;
  std::function<bool(int slot, const std::string& path, double min[3], double max[3], double* pitch)> size;
  std::function<void(int slot, const std::string& path, double pitch, std::int32_t nx, std::int32_t ny,
                     float* heights, std::uint8_t* attributes)>
      load;
};
extern ModelLoaderHooks g_model_loader_hooks;

// Loads the model named by path onto the current grid: the basic model, or with merging the merge model.
// The format follows the name's ending (".DMF", ".DMFZ", ".STL", any case, or a loader plug-in's extension,
// g_model_loader_hooks); a DMF or plug-in grid that matches the
// workpiece's is read directly, any other is resampled. The load rotation is not applied.
ModelLoadStatus model_load(const std::string& path, bool merging);

// Applies the merge model: mode 1, a point lower than the model takes the model's height; otherwise a point
// higher than the model takes it where the model is not below the bottom Z. Changed points lose their
// attribute and line number; the state becomes 2 when a point changed; top Z and box maximum Z follow.
void model_merge_apply(int mode);

// The press: the workpiece turned upside down about X (direction 1) or Y (direction 2), 10 mm above its
// former bottom (height T + b + 10 - h, T the highest height with material), keeping only the attribute
// groups asked for; points without material stay so; line numbers cleared.
void work_flip(int direction, bool keep_paint, bool keep_pen, bool keep_cut_direction);
