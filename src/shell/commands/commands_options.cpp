/*
 * Binds the option commands to handlers that write the choice straight into the global settings or
 * the NC state. The stop, save level and colour commands are registered as ranges, and the stored
 * value is the distance of the id from the first id of its range, so the ids must stay consecutive
 * and in value order. The check options come from a table that names the setting and value for
 * each id. The stop handler then refreshes its panel, while the check and colour handlers refresh
 * the menu marks and the title.
 */
#include "shell/window/panel_refresh.h"
#include "common/settings.h"
#include "display/shade_ramps.h"
#include "nc/nc_state.h"
#include "shell/dialogs/models/block_skip_dialog.h"
#include "shell/commands/command_dispatch.h"
#include "shell/commands/command_families.h"
#include "shell/window/main_window.h"
#include "shell/window/menus.h"
#include "shell/actions/sounds.h"
#include "shell/window/window_title.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/work_grid.h"

namespace {

void set_check(int* mode, int value) {
  *mode = value;
  // The common tail refreshes the check marks (and with them the pause-check flag) first.
  menu_update_checks();
  ui_update_title();
}

// Cells coloured by the cutting tool's pen (0) or by the side of the cut (1).
void set_colour_mode(int mode) {
  Settings& s = g_settings;
  // Any non-zero stored value counts as 1, so a stored 2 with mode 1 returns here and stays 2.
  // Choosing the mode already in force causes no redraw.
  if ((s.color_mode != 0 ? 1 : 0) == mode) return;
  s.color_mode = mode;
  // The view gets the new mode before the redraw below, which would otherwise run with the old
  // one.
  view_set_color_mode(mode);
  const WorkFileHost& h = g_work_file_host;
  if (g_work_grid.work_state != 0) {
    if (h.redraw) h.redraw();
    if (s.sound && h.play_sound) h.play_sound("workset", false);
  }
  menu_update_checks();
  if (g_work_grid.work_state != 0) menu_enable_work_items();
  ui_update_title();
}

}  // namespace

void commands_options_register() {
  command_register_range(kCmdStopNone, kCmdStopDefined, [](int id, std::intptr_t) {
    g_nc_state.in.stop_mode = id - kCmdStopNone;
    panel_refresh(kPanelStops);
  });

  Settings& s = g_settings;
  struct CheckItem {
    int id;
    int* mode;
    int value;
  };
  const CheckItem checks[] = {
      {kCmdRapidCheckOff, &s.rapid_check, 0},       {kCmdRapidCheckStop, &s.rapid_check, 1},
      {kCmdRapidCheckPause, &s.rapid_check, 2},     {kCmdHolderCheckIgnore, &s.arbor_check, 0},
      {kCmdHolderCheckRequired, &s.arbor_check, 1}, {kCmdHolderCheckCut, &s.arbor_check, 2},
      {kCmdHolderCheckStop, &s.arbor_check, 3},     {kCmdHolderCheckPause, &s.arbor_check, 4},
      {kCmdFluteCheckOff, &s.height_check, 0},      {kCmdFluteCheckRequired, &s.height_check, 1},
      {kCmdFluteCheckStop, &s.height_check, 2},     {kCmdFluteCheckPause, &s.height_check, 3},
      {kCmdChipCheckOff, &s.chip_check, 0},         {kCmdChipCheckRequired, &s.chip_check, 1},
      {kCmdChipCheckStop, &s.chip_check, 2},        {kCmdChipCheckPause, &s.chip_check, 3},
  };
  // Each handler captures its own copy of the entry, because the table is gone once this function
  // returns. The pointers in the copy stay valid, since they point into the global settings.
  for (const CheckItem& c : checks)
    command_register(c.id, [c](int, std::intptr_t) { set_check(c.mode, c.value); });

  // Levels count from 1: kCmdSaveLevel1 gives 0 + 1 = 1, and the id after it gives 2.
  command_register_range(kCmdSaveLevel1, kCmdSaveLevel3,
                         [](int id, std::intptr_t) { g_settings.save_level = id - kCmdSaveLevel1 + 1; });

  command_register_range(kCmdColourByPen, kCmdColourByDirection,
                         [](int id, std::intptr_t) { set_colour_mode(id - kCmdColourByPen); });
  command_register(kCmdSound, [](int, std::intptr_t) { sound_toggle(); });
  command_register(kCmdBlockSkip, [](int, std::intptr_t) { block_skip_dialog_run(); });
  command_register(kCmdExit, [](int, std::intptr_t) {
    if (g_main_window) g_main_window->close();
  });
}
