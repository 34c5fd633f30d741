#pragma once

// The tool window: a modeless companion of the main window (below the view) that shows the current tool's
// sketch with its holder, its parameters and the strip of magazine pockets around the pocket being browsed.
// The window itself lives with the Qt views; these calls reach it from anywhere in the shell and do nothing
// while it does not exist (tests, runs without display).

// Redraws the whole tool window from the tool tables as they stand: call it after a tool file was read or a
// pocket became current. Nothing happens while the window is hidden or absent.
void tool_window_refresh();

// Shows or hides the window ([Save] VIEW_T follows); creates it on the first show.
void tool_window_show(bool show);

// True while the window is shown.
bool tool_window_shown();

// The Qt view's start-up: installs the calls above and opens the window when [Save] VIEW_T is 1 (with the Qt
// views only; the main window must exist).
void tool_window_create();

// What the Qt view installs.
struct ToolWindowView {
  void (*refresh)() = nullptr;
  void (*show)(bool) = nullptr;
  bool (*shown)() = nullptr;
};
extern ToolWindowView g_tool_window_view;
