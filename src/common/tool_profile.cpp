#include "common/tool_profile.h"

CurrentTool g_current_tool;
ToolProfile g_tool_profile;
ToolSelectOptions g_tool_select_options;
void (*g_tool_redraw_hook)(int pocket) = nullptr;

void tool_profile_reset() {
  g_current_tool = CurrentTool{};
  g_tool_profile = ToolProfile{};
  g_tool_select_options = ToolSelectOptions{};
}
