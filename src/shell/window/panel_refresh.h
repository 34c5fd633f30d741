#pragma once

// Redraws of the side panel and the status line outside painting, for the commands that change what they
// show (definition files, offsets, stop modes, the selected program). Each draws straight onto the window and
// shows it; nothing happens without a window (tests, runs without display).

enum PanelPart : int {
  kPanelAll = 0,      // the whole panel and the status line
  kPanelStatus = 1,   // the status line
  kPanelStops = 2,    // the stop-mode, GO and ESC cells
  kPanelAxes = 3,     // the control-point values and letters
  kPanelMeasure = 4,  // the measured data
  kPanelWork = 5,     // the workpiece extents
  kPanelGoPane = 6,   // the GO pane alone, with g_panel_state.go_pane
};

void panel_refresh(int part);
// The GO pane shows the text (the run's pause handling: "\tGO", "\tESC").
void panel_refresh_go_pane(const char* text);

// Installed by the main window's view.
extern void (*g_panel_refresh_view)(int part);
