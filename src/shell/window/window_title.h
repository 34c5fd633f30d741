#pragma once

#include <functional>
#include <string>

// The main window's title: machine, NC program, workpiece file, definition files, colour mode, display
// step, the blinking pause text and the letters of the four interference checks.

// Everything the title shows, gathered from the program's state (title_facts_now) or set by tests.
struct TitleFacts {
  bool english = false;
  std::string machine_name;
  std::string nc_path;                                   // empty: no NC program selected
  std::string work_file;                                 // the workpiece file name, empty when none
  std::string tool_file, controller_file, machine_file;  // paths (shown without folder and extension)
  bool work_exists = false;
  int color_mode = 0;    // 0 by pen, else by cut direction
  int display_step = 1;  // shown when above 1
  bool paused = false;
  bool waiting = false;       // the paused run waits for an outside party
  bool sync_waiting = false;  // the run waits in an instance-sync mode: the title stays as it is
  bool blink_on = false;
  int pause_kind = 0;  // 0 stop, 1 interference, 2 radius-compensation alarm
  int waited_m_code = 0;
  int rapid_check = 0, arbor_check = 0, flute_check = 0, chip_check = 0;
};

// What the program state does not say by itself; installed by the parts that know (unset: 0).
struct TitleSources {
  std::function<bool()> sync_waiting;
  std::function<int()> pause_kind;
  std::function<int()> waited_m_code;
};
extern TitleSources g_title_sources;

// The facts from the program's state.
TitleFacts title_facts_now();

// The title text of the facts.
std::string title_text(const TitleFacts& facts);

// The letters of the four checks ("NYNN").
std::string title_check_letters(int rapid, int arbor, int flute, int chip);

// Builds the title and sets it on the main window (nothing when the run waits in an instance-sync mode or
// there is no main window).
void ui_update_title();
