#include "shell/window/panel_refresh.h"

void (*g_panel_refresh_view)(int part) = nullptr;

void panel_refresh(int part) {
  if (g_panel_refresh_view) g_panel_refresh_view(part);
}
