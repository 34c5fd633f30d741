/*
 * Passes redraw requests to the installed view hook and drops them while there is none.
 */
#include "shell/window/panel_refresh.h"

#include "display/panels.h"

void (*g_panel_refresh_view)(int part) = nullptr;

void panel_refresh(int part) {
  if (g_panel_refresh_view) g_panel_refresh_view(part);
}

void panel_refresh_go_pane(const char* text) {
  g_panel_state.go_pane = text;
  panel_refresh(kPanelGoPane);
}
