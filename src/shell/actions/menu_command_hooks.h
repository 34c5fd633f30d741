#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the menu commands of the display, definition, output and help menus need of the window and of
// the parts built beside them. Installed at start-up by the part that owns each service; an unset entry
// means the service is not there yet: the command then says so (pending) instead of doing nothing.

struct MenuCommandHooks {
  // The window's drawing.
  std::function<void()> invalidate_window;     // the whole window repainted now (view, axes, tool, icon)
  std::function<void()> redraw_tool_and_axis;  // the tool at the control point and the axis icon (unset: the
                                               // whole window is repainted)
  std::function<void()> close_progress;        // an open progress display closed
  std::function<void()> mouse_mode_rotate;     // the mouse mode back to view rotation (11)
  // Companion windows.
  std::function<void()> toggle_palette;       // command 213: show or hide the command palette
  std::function<void()> toggle_tool_dialog;   // command 32816: the tool display dialog
  std::function<void()> refresh_tool_dialog;  // repaint the tool display dialog when it is shown
  // The key handler of the main window: the virtual key (e.g. 'T'); no_pick: the one-shot no-pick flag.
  std::function<void(int key, bool no_pick)> send_key;
  // Outputs.
  std::function<void()> print_view;  // command 32815
  std::function<void()> save_image;  // command 32889
  // Writes the recorded stroke points as an NC program to path; the message of a failure, "" when written.
  std::function<std::string(const std::string& path)> write_strokes_nc;
};
extern MenuCommandHooks g_menu_command_hooks;

// Sends the key to the main window's key handler (the palette's buttons, command 32883); without a key
// handler nothing happens. no_pick: the one-shot no-pick flag is set first.
void menu_send_key(int key, bool no_pick);

// The command palette's twenty buttons, in order: the key each sends and whether it sets the one-shot
// no-pick flag first (all but undo "C" and backup "B").
struct PaletteButton {
  int key;
  bool no_pick;
};
inline constexpr int kPaletteButtons = 20;
PaletteButton palette_button(int index);
// A click on button index (0..19): its key to the key handler.
void palette_press(int index);

// Where the NC alarm of a report's check run goes: true for the log, false for a message box. The log takes
// it in the logging run modes (5 to 7) and, without a run mode (0 or below), with a logging report mode (5
// or more); the interactive modes show it.
bool report_alarm_to_log(int run_mode, int report_mode);

// A definition file name stored by a drop: the next 32781..32783 reads it without a dialog.
extern bool g_definition_drop_pending;

// Commands 32781 (tool file), 32782 (controller file), 32783 (machine file): choose (unless dropped) and read
// the file, then the title, sound and refreshes. Returns true when a file was read.
bool definition_file_command(int id);

// Commands 32867..32870: what the grid keeps of undo buffers and line numbers (from the next allocation).
void data_level_command(int id);
