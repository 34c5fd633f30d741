#pragma once

#include <string>

// The main window's keys: one-key view changes, display toggles, the clipboard copy and quick image of the
// view, undo and backup, the difference display, the editors and the help, a second instance and the run
// keys. The command palette's buttons arrive here as key presses too.

struct KeyPress {
  int key = 0;          // Qt key code (letters as upper case)
  bool ctrl = false;    // Ctrl held
  bool shift = false;   // Shift held
  bool keypad = false;  // from the numeric keypad
};

struct KeyState {
  int ctrl_held = 0;             // g_ctrl_held
  std::string last_quick_image;  // the last file the quick image wrote
};
extern KeyState g_key_state;

// Back to the start values (tests).
void view_keys_reset();

// A key went down in the main window; true when it was used.
bool view_key_down(const KeyPress& k);
// A key went up.
void view_key_up(const KeyPress& k);

// A command-palette button: its letter or digit as a key press.
void view_key_from_palette(char c);

// Writes the view as a PNG to a new, uniquely named file in the system's temporary folder; the path or "".
std::string view_quick_image_file();
