#pragma once

#include <string>
#include <string_view>

#include <QFont>

#include "display/panel_layout.h"
#include "nc/path_element.h"
#include "platform/qt/canvas.h"

// The side panel and the status line, drawn as status cells straight onto the window surface: the
// controller's name, the control point with its jog buttons, the offset buttons, the stop modes, the measured
// data of the mouse tools, the workpiece extents, and the NC program or the block being run. Every function
// draws nothing in runs without display.

// What the status line shows (g_panel_state.status_mode).
enum StatusMode : int {
  kStatusNoProgram = 0,
  kStatusSelected = 1,
  kStatusRunning = 2,
  kStatusNotCut = 3,
  kStatusDash = 4,
  kStatusBlank = 5,
  kStatusSearchHit = 6,
};

// What the measuring mouse tools leave for the panel (work coordinates).
struct PanelMeasure {
  long count = 0;  // recorded points
  double point[3] = {0, 0, 0};
  double delta[3] = {0, 0, 0};
  double distance = 0;
  double radius[3] = {0, 0, 0};  // R(X), R(Y), R(3PT)
  int offset_active = 0;         // a work offset is active: the recorded point's letters end in "w"
  int line_search_mode = 0;      // the mouse mode is the NC line search
};

struct PanelState {
  int status_mode = kStatusNoProgram;
  // Work (1) or machine (0) coordinates: [0] of the control point, [1] of the recorded point.
  int coord_display[2] = {1, 1};
  int offset_get = 0;    // an offset-exchange plug-in offers GET
  int offset_put = 0;    // ... and PUT
  std::string go_pane;   // what a run's pause handling last put into the GO pane ("\tGO", "\tESC")
  long search_line = 0;  // status mode 6: the jump line (negative: shown negated, in yellow)
  std::string search_text;
  PanelMeasure measure;
  QFont font;  // the panel font (the main window's status font)
};
extern PanelState g_panel_state;

// Back to the start values (tests).
void panel_state_reset();

// A text as a cell shows it: control characters (tabs that would move it, line ends) become blanks and an
// incomplete UTF-8 sequence at the end (a name cut to a byte length) is dropped.
std::string panel_cell_text(std::string_view text);

// A value in the format of the controller's "UNIT": 1000 "\t\t%9.3f", 100 "\t\t%8.2f", else "\t\t%10.4f".
std::string panel_value_text(double value);

// A path-reader plug-in's element as the status line shows it: while running "LINE:" (or "RAPID:",
// "ARC(CW):", "ARC(CCW):", "OTHER:") with the end point and, but for a rapid, " , FEED=" and the feed; as a
// search hit (hit true) the padded type name and the point alone.
std::string panel_path_element_text(const PathReaderElement& element, double feed, bool hit);

// The whole panel and the status line (the paint handler).
void panel_draw(Canvas& c);
// The two status cells by the status mode; modes 1, 2 and 4 clear the editor jump line.
void panel_draw_status_line(Canvas& c);
void panel_draw_stop_cells(Canvas& c, int blink_on);
// The GO pane alone with the text (raised): "\tGO" while a synchronised run stands, "\tESC" at an abort.
void panel_show_go_pane(Canvas& c, std::string_view text);
void panel_draw_axis_cells(Canvas& c);
void panel_draw_measure_axis_cells(Canvas& c);
// The control-point values: every axis (all != 0), or those the current move changes.
void panel_show_axes(Canvas& c, int all);
void panel_show_work_extents(Canvas& c);
void panel_show_point(Canvas& c);
void panel_show_measure(Canvas& c);
// The difference measurement in the Delta-Z and distance cells: kind 0 the values, 1 off the grid, 2 no
// basic model there.
void panel_show_difference(Canvas& c, double gap, double distance, int kind);

// The rectangle the status line and the side panel cover together, for presenting a block after it changed.
CanvasRect panel_bounds();
