#include "common/controller_def.h"

ToolOffsetTables g_tool_offsets;
WorkCoordTable g_work_coords;
WorkCoordTable g_local_shift;
ControllerDef g_controller;
void (*g_ctl_read_hook)() = nullptr;

void controller_reset() {
  g_controller = ControllerDef{};
  g_tool_offsets = ToolOffsetTables{};
  g_work_coords = WorkCoordTable{};
  g_local_shift = WorkCoordTable{};
}
