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
