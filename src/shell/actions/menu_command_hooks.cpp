#include "shell/actions/menu_command_hooks.h"

MenuCommandHooks g_menu_command_hooks;
bool g_definition_drop_pending = false;

void menu_send_key(int key, bool no_pick) {
  if (g_menu_command_hooks.send_key) g_menu_command_hooks.send_key(key, no_pick);
}

PaletteButton palette_button(int index) {
  static constexpr char kKeys[kPaletteButtons + 1] = "RFZWS1234567890UDPCB";
  if (index < 0 || index >= kPaletteButtons) return {0, false};
  return {kKeys[index], index < 18};
}

void palette_press(int index) {
  const PaletteButton b = palette_button(index);
  if (b.key) menu_send_key(b.key, b.no_pick);
}
