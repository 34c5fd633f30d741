/*
 * Builds the main window's title in two stages: title_facts_now copies the program's global state
 * into a TitleFacts, and title_text turns those facts into text without reading any globals.
 * ui_update_title joins the two and sets the result on the window. The blinking comes from calling
 * it again after the run's blink flag has changed.
 */
#include "shell/window/window_title.h"

#include <cstdio>

#include "common/language.h"
#include "common/machine_def.h"
#include "common/paths.h"
#include "common/settings.h"
#include "nc/nc_state.h"
#include "shell/window/main_window.h"
#include "shell/run/run_controller.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/grid_projection.h"
#include "workpiece/work_grid.h"

TitleSources g_title_sources;

namespace {

// A value outside the table shows as '?' instead of reading past the letters.
char letter(const char* table, int count, int value) {
  return value >= 0 && value < count ? table[value] : '?';
}

}  // namespace

// Each value indexes its own letter table, and the arbor table has an extra C: (1, 2, 1, 0) gives
// "YCON".
std::string title_check_letters(int rapid, int arbor, int flute, int chip) {
  std::string s;
  s += letter("NYS", 3, rapid);
  s += letter("NOCYS", 5, arbor);
  s += letter("NOYS", 4, flute);
  s += letter("NOYS", 4, chip);
  return s;
}

TitleFacts title_facts_now() {
  const Settings& s = g_settings;
  TitleFacts f;
  f.english = g_english != 0;
  f.machine_name = g_machine.name;
  f.nc_path = g_nc_state.in.nc_path;
  f.work_file = g_work_file.work_file;
  // A path set directly in the settings wins over the table entry; the same holds for the
  // controller and machine files.
  f.tool_file = !s.ttl_path.empty() ? s.ttl_path : s.tool_table;
  f.controller_file = !s.ctl_path.empty() ? s.ctl_path : s.controller_table;
  f.machine_file = !s.mtl_path.empty() ? s.mtl_path : s.machine_table;
  f.work_exists = g_work_grid.work_state != 0;
  f.color_mode = s.color_mode;
  f.display_step = g_view_projection.draw_step;
  // The pause flag counts only while a run mode is active, and waiting in turn requires paused.
  f.paused = g_nc_state.in.run_paused != 0 && run_mode_active(g_run.mode);
  f.waiting = f.paused && g_run.waiting != 0;
  f.blink_on = g_run.pause_blink != 0;
  // A source that is not installed leaves the default of TitleFacts in place.
  if (g_title_sources.sync_waiting) f.sync_waiting = g_title_sources.sync_waiting();
  if (g_title_sources.pause_kind) f.pause_kind = g_title_sources.pause_kind();
  if (g_title_sources.waited_m_code) f.waited_m_code = g_title_sources.waited_m_code();
  f.rapid_check = s.rapid_check;
  f.arbor_check = s.arbor_check;
  f.flute_check = s.height_check;
  f.chip_check = s.chip_check;
  return f;
}

std::string title_text(const TitleFacts& f) {
  const bool en = f.english;
  std::string t = f.machine_name;
  // While waiting, the file names and colour mode give way to the M code, which comes and goes
  // with the blink; the check letters stay.
  if (!f.waiting) {
    t += " - ";
    t += f.nc_path.empty() ? (en ? "Not Selected" : "NCデータ未選択") : path_file_name(f.nc_path, true);
    if (!f.work_file.empty()) t += "/" + path_file_name(f.work_file, true);
    t += "(" + path_file_name(f.tool_file, false) + "," + path_file_name(f.controller_file, false) + "," +
         path_file_name(f.machine_file, false) + ")";
    if (f.work_exists) {
      if (f.color_mode == 0)
        t += en ? " Pen Color" : " ペン色";
      else
        t += en ? " Cut Color" : " 方向色";
      if (f.display_step > 1) {
        t += en ? "/Skip:" : "/粗さ:";
        // The number shown is one less than the step: step 3 reads "/Skip:2".
        t += std::to_string(f.display_step - 1);
      }
      if (f.paused && f.blink_on) {
        t += " --- ";
        if (f.pause_kind == 2)
          t += "OFFSET ALARM";
        else if (f.pause_kind == 1)
          t += en ? "INTERFERENCE" : "干渉";
        else
          t += en ? "STOP" : "停止中";
        t += "! (G or ESC)";
      }
    }
  } else if (f.blink_on) {
    t += " - M" + std::to_string(f.waited_m_code);
  }
  t += en ? " Check-" : " 干渉チェック-";
  t += title_check_letters(f.rapid_check, f.arbor_check, f.flute_check, f.chip_check);
  return t;
}

void ui_update_title() {
  if (!g_main_window) return;
  const TitleFacts facts = title_facts_now();
  if (facts.sync_waiting) return;
  g_main_window->setWindowTitle(QString::fromStdString(title_text(facts)));
}
