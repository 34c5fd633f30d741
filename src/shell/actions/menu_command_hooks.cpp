/*
 * Passes key presses from the palette to the window through the installed hooks, and decides
 * whether a report's alarm is logged or shown.
 */
#include "shell/actions/menu_command_hooks.h"

#include <algorithm>

#include "common/language.h"
#include "common/log.h"
#include "common/settings.h"
#include "nc/check_run.h"
#include "nc/nc_state.h"
#include "shell/actions/nc_selection.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_reports.h"
#include "shell/window/ui_notify.h"

MenuCommandHooks g_menu_command_hooks;
bool g_definition_drop_pending = false;

void menu_send_key(int key, bool no_pick) {
  if (g_menu_command_hooks.send_key) g_menu_command_hooks.send_key(key, no_pick);
}

PaletteButton palette_button(int index) {
  // The position is the button index: 0 sends 'R', 17 sends 'P' with no_pick set, 18 sends 'C'
  // without it.
  static constexpr char kKeys[kPaletteButtons + 1] = "RFZWS1234567890UDPCB";
  if (index < 0 || index >= kPaletteButtons) return {0, false};
  return {kKeys[index], index < 18};
}

void palette_press(int index) {
  const PaletteButton b = palette_button(index);
  if (b.key) menu_send_key(b.key, b.no_pick);
}

bool report_alarm_to_log(int run_mode, int report_mode) {
  return run_mode >= 5 || (run_mode <= 0 && report_mode >= 5);
}
