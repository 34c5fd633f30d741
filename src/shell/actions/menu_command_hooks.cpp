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

void cutting_report_command(std::intptr_t flag) {
  if (!g_menu_command_hooks.write_cutting_report) {
    ui_message(g_english ? "The cutting report is not available." : "帳票出力は使用できません。",
               "MORVEX2000");
    return;
  }
  const std::string path = g_nc_selection.path;
  NcState& nc = g_nc_state;
  const int alarm = nc_run_check(path, kCheckData);
  if (alarm != 0) {
    const bool to_log = report_alarm_to_log(static_cast<int>(g_batch.run_mode), g_batch.report_mode);
    EndMessageContext c;
    c.english = g_english != 0;
    c.logging = to_log;
    c.nc_line = nc.in.nc_line;
    const int code = alarm < 0 ? 101 : alarm + 100;  // a program that does not open: "does not exist"
    if (to_log && log_open(g_settings.log_dir)) {
      log_write(path + " " + alarm_log_text(code, c) + "\n");
      log_close();
    } else {
      ui_message(alarm_message(code, c), path);
    }
    return;
  }
  std::copy(nc.start_point, nc.start_point + 3, nc.control_point);
  std::copy(nc.start_work_origin, nc.start_work_origin + 3, nc.work_origin);
  g_menu_command_hooks.write_cutting_report(flag);
}
