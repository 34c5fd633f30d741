#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "nc/path_element.h"

// Calls out of the interpreter, kept apart from g_nc_state so that resetting the interpreter's state never
// drops them. Each may be empty: the interpreter then goes without that extension. The shell installs them at
// start-up (nc_install_extensions for the interpreter's own extensions, progress_add for the progress
// display).
struct NcHooks {
  std::function<void(int64_t bytes)> progress_add;  // bytes of the main program read
  // Rapid-move path split; returns the number of points written to the rapid-path list (0: straight).
  std::function<int()> g00_split_path;
  // Cutter radius compensation: delivers the next motion while compensation is on; false when not installed.
  std::function<bool()> compensation_next_motion;
  // NURBS block reader (G06.2, G132) with its knot letter; the rest of the line belongs to it.
  std::function<void(char knot_letter, const char* at)> read_nurbs_block;
  // Path-reader plug-in of the selected program (empty: the built-in reader reads the text): the program is
  // opened at the start of a run or check, each call fills the next element (false at the path's end), and
  // the program is closed with the run.
  std::function<void(const std::string& nc_path)> open_path;
  std::function<bool(PathReaderElement* element)> read_path;
  std::function<void()> close_path;
  // Every comment of the built-in reader, the text between "(" and ")" (the comment plug-in).
  std::function<void(const std::string& comment)> comment;
  // The linked editor (installed while one is linked): follow the simulated line, or jump to it. offset is
  // the byte offset of the line inside an in-memory subprogram, -1 for a line of a file.
  std::function<void(int line, int offset)> editor_follow_line;
  std::function<void(int line, int offset)> editor_jump_line;
  // Called at the end of the interpreter reset (the extensions clear their own state).
  std::function<void()> reset;
};
extern NcHooks g_nc_hooks;
