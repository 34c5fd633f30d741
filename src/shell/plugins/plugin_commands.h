#pragma once

#include <cstdint>
#include <string>

// The plug-in commands of the menus: the workpiece-modifier items (32911 + slot), the NC-comment toggle
// (32931) and the simulator runs (32941 + slot).

// True when a modifier's new grid can be used: nx, ny at least 2 and within the arrays (cap), the pitch
// finite and above 0, and the grid spanning the workpiece it had (within half a pitch).
bool plugin_modifier_answer_fits(std::int32_t old_nx, std::int32_t old_ny, double old_pitch,
                                 std::int32_t cap_nx, std::int32_t cap_ny, std::int32_t nx, std::int32_t ny,
                                 double pitch);

// Runs the modifier of the slot (0..2) on the workpiece; an answer that does not fit, or an ok of 0, puts the
// workpiece back as it was (with the broken-data message for the former). 1 when the modifier's grid was
// taken, 0 otherwise (also without a workpiece or an empty slot).
int plugin_modifier_command(int slot);

// Command 32931: the NC-comment plug-in on or off.
void plugin_nccom_toggle();

// Registers the plug-in commands with the dispatcher.
void commands_plugins_register();

// Saves the workpiece through the saver of the slot (0..2) to path: PARAMETER (0 cancels), the basic model,
// the save level, SAVEWORK. 1 when the saver was asked to write, 0 when cancelled, without a workpiece or an
// empty slot.
int plugin_save_work(int slot, const std::string& path);

// What a loader plug-in says of its file before the grid exists.
struct PluginLoadSize {
  bool go = false;      // false: the load ends (cancelled, a negative pitch, or a box the grid cannot hold)
  bool broken = false;  // the box or pitch is out of range (the load ends with the broken-data message)
  int point_mode = 0;   // 0 control point to min X, Y at the top; 1 unchanged, Z raised to the top; 2 point
  double point[3] = {0, 0, 0};
  double min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
  double pitch = 0;  // 0: chosen automatically
};

// GETWORKSIZE of the loader of the slot (0..2), the pitch preset to 0: false when the box is not finite with
// max above min in X and Y, or the pitch is negative, not finite or makes a grid too large to count.
bool plugin_load_box(int slot, const std::string& path, double min[3], double max[3], double* pitch);

// PARAMETER (only an ok of 1 goes on), STARTPOINT and plugin_load_box for a workpiece load.
PluginLoadSize plugin_load_size(int slot, const std::string& path);

// LOADWORK into arrays of nx x ny cells at the pitch (line numbers may be null).
void plugin_load_into(int slot, const std::string& path, double pitch, std::int32_t nx, std::int32_t ny,
                      float* heights, std::uint8_t* attributes, std::int32_t* line_numbers);

// The offset exchange (GET and PUT panes): GET fills the tool offsets (from offset number 1) and the work
// coordinates (from G54) from the plug-in, taken only when every value is finite and within 1000000 mm; PUT
// hands them over. The plug-in's result (non-zero: the controller file's offset memories are to be
// rewritten), -1 when the entry is missing or, for GET, the values were refused (nothing changed).
int plugin_sync_exchange(bool get);
