#pragma once

#include "platform/qt/canvas.h"

// The cells of the side panel (140 pixels wide, left of the view) and of the status line (15 pixels high,
// above it), in client pixels. The rectangles are fixed at start-up; only the status value cell's right edge
// follows the client width and the status label cell's right edge follows a subprogram name.

inline constexpr int kPanelWidth = 140;
inline constexpr int kStatusHeight = 15;
inline constexpr int kPanelMeasureRows = 12;
inline constexpr int kPanelWorkRows = 7;

// Cell ids. The ids are stable: the mouse handling and the drawing both speak of cells by them.
enum PanelCellId : int {
  kCellTitle = 0,
  kCellPointHeader = 1,
  kCellJogPlus = 2,     // + row (row 0 X, 1 Y, 2 Z)
  kCellJogMinus = 5,    // + row
  kCellAxisLetter = 8,  // + row
  kCellAxisValue = 11,  // + row
  kCellDCode = 14,
  kCellHCode = 15,
  kCellWorkOffset = 16,
  kCellGet = 17,
  kCellPut = 18,
  kCellStopM01 = 19,
  kCellStopSingle = 20,
  kCellStopDefine = 21,
  kCellStopNone = 22,
  kCellGo = 23,
  kCellEsc = 24,
  kCellMeasureLabel = 25,  // + row 0..11 (row 0 the header, spanning the whole width)
  kCellMeasureValue = 37,  // + row 1..11 (kCellMeasureValue + 0 is no cell)
  kCellWorkLabel = 49,     // + row 0..6
  kCellWorkValue = 56,     // + row 0..6
  kCellStatusLabel = 63,
  kCellStatusValue = 64,
  kPanelCellCount = 65,
};

// Measured-data rows.
inline constexpr int kMeasureHeader = 0;
inline constexpr int kMeasureCount = 1;
inline constexpr int kMeasurePointX = 2;  // 2..4 the last recorded point X, Y, Z
inline constexpr int kMeasureDeltaX = 5;  // 5..7 Delta-X, -Y, -Z
inline constexpr int kMeasureDistance = 8;
inline constexpr int kMeasureRadiusX = 9;
inline constexpr int kMeasureRadiusY = 10;
inline constexpr int kMeasureRadius3 = 11;

struct PanelLayout {
  CanvasRect cell[kPanelCellCount];
  CanvasRect background;  // 0, 0, 140, client bottom
};
extern PanelLayout g_panel_layout;

// The start-up rectangles (the status value cell's right edge and the background's bottom at 0 until the
// client size is known).
void panel_layout_reset();

// The client size changed: the status value cell reaches the right edge, the background the bottom.
void panel_layout_set_client(int width, int height);

// The cell the client point (x, y) lies in (left and top edges inside, right and bottom outside), or -1 for a
// point in no cell (the panel's background between the cells, the view, outside the window). Reads
// g_panel_layout, so that the status label widened for a subprogram name is hit as drawn. The measured-data
// row 0 is the header cell kCellMeasureLabel; GET and PUT are returned even while no plug-in offers them
// (the caller decides whether they act).
int panel_cell_at(int x, int y);
