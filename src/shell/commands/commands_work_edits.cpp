/*
 * Binds the workpiece edit commands to their work_cmd functions. Rotate/mirror, move, pen colour
 * removal and emphasis hand the command's parameter on as an int; the others ignore it.
 */
#include "shell/commands/command_dispatch.h"
#include "shell/commands/command_families.h"
#include "shell/actions/work_edit_commands.h"

void commands_work_edits_register() {
  // An intptr_t can be wider than int, so only values that fit an int arrive unchanged. The lambda
  // captures nothing, so the copies held by the handlers stay usable after this function returns.
  auto param = [](std::intptr_t p) { return static_cast<int>(p); };
  command_register(kCmdWorkXyzCut, [](int, std::intptr_t) { work_cmd_xyz_cut(); });
  command_register(kCmdWorkRotateMirror, [param](int, std::intptr_t p) { work_cmd_rotate_mirror(param(p)); });
  command_register(kCmdWorkMove, [param](int, std::intptr_t p) { work_cmd_move(param(p)); });
  command_register(kCmdWorkThinning, [](int, std::intptr_t) { work_cmd_thinning(); });
  command_register(kCmdPaintAll, [](int, std::intptr_t) { work_cmd_paint_all(); });
  command_register(kCmdPaintRemove, [](int, std::intptr_t) { work_cmd_paint_remove(); });
  command_register(kCmdPenColourRemove, [param](int, std::intptr_t p) { work_cmd_pen_remove(param(p)); });
  command_register(kCmdPenPaintEmphasis, [param](int, std::intptr_t p) { work_cmd_emphasis(param(p)); });
  command_register(kCmdRemovedVolume, [](int, std::intptr_t) { work_cmd_removed_volume(); });
  command_register(kCmdDiscoloration, [](int, std::intptr_t) { work_cmd_discoloration(); });
}
