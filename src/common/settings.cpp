#include "common/settings.h"

Settings g_settings;
std::string g_ini_path;
void (*g_panel_preset_hook)() = nullptr;

void settings_reset() {
  g_settings = Settings{};
  g_ini_path.clear();
}
