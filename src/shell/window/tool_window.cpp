/*
 * Forwards each call to the installed view; a missing function means no action, or not shown.
 */
#include "shell/window/tool_window.h"

ToolWindowView g_tool_window_view;

void tool_window_refresh() {
  if (g_tool_window_view.refresh) g_tool_window_view.refresh();
}

void tool_window_show(bool show) {
  if (g_tool_window_view.show) g_tool_window_view.show(show);
}

bool tool_window_shown() {
  return g_tool_window_view.shown && g_tool_window_view.shown();
}
