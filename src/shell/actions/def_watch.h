#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The definition watch: the tool, default holder, controller and machine files are read again when an
// editor has saved them. The main window's activation, move, resize and paint ask for a check
// (def_watch_request); the check runs once, queued after the event, and only while no run, long loop or
// modal dialog is under way (it waits for their end). A file whose time or size is still changing is read
// once it has settled; a file that vanished is reported once and the tables read from it stay.

struct DefWatchHost {
  // Calls def_watch_run_queued after ms milliseconds from the event loop (required for checks to run).
  std::function<void(int ms)> queue;
  // A modal dialog is open.
  std::function<bool()> modal_active;
  // A topmost message box (text, caption), or a log line in runs without display.
  std::function<void(const std::string& text, const std::string& caption)> message;
  std::function<void(const char* name)> sound;  // played asynchronously when sound is on
  std::function<void()> title;                  // rebuild the window title
  std::function<void()> tool_window;            // repaint the tool display window
  std::function<void()> tool_moved;             // the drawn tool to the control point, with its axis icon
  std::function<void()> repaint_all;            // repaint the whole main window
  std::function<std::int64_t()> now_ns;         // wall clock (tests replace it); unset: the system's
  std::function<void(bool running)> running;    // the check begins (true) and ends (false)
};
extern DefWatchHost g_def_watch_host;

// Reads the tool, controller and machine files named by the settings (start-up and the watch).
void def_read_tool_file();
void def_read_controller_file();
void def_read_machine_file();

// Asks for one check after the event under way; requests while one is queued or running are one.
void def_watch_request();
// The queued check (called through the host's queue).
void def_watch_run_queued();
// The check itself, now.
void def_watch_check();

// The "not found" messages of the files missing at start-up, as log lines in folder's "morvex.log" (runs
// without display, before the run); each file is reported once.
void def_watch_log_missing(const std::string& log_folder);

// Back to the start values, host removed (tests).
void def_watch_reset();
