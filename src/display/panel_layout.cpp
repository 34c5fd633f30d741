/*
 * Holds the rectangles of the panel and status line in one table that drawing and mouse
 * hit-testing share. A single builder produces the start layout for both program start and reset,
 * so the two cannot differ. A size change then stretches the background and the status value cell,
 * and the hit test reads the table as it stands at that moment.
 */
#include "display/panel_layout.h"

namespace {

CanvasRect rect(int l, int t, int r, int b) {
  return CanvasRect{l, t, r, b};
}

PanelLayout start_layout() {
  PanelLayout p;
  // An id that gets no rectangle below stays at zero size, and the hit test passes over it.
  for (CanvasRect& c : p.cell) c = rect(0, 0, 0, 0);
  p.background = rect(0, 0, kPanelWidth, 0);
  p.cell[kCellTitle] = rect(5, 5, 135, 20);
  p.cell[kCellPointHeader] = rect(5, 22, 135, 37);
  for (int i = 0; i < 3; ++i) {
    const int top = 37 + 15 * i;
    p.cell[kCellJogPlus + i] = rect(5, top, 20, top + 15);
    p.cell[kCellJogMinus + i] = rect(20, top, 35, top + 15);
    p.cell[kCellAxisLetter + i] = rect(35, top, 65, top + 15);
    p.cell[kCellAxisValue + i] = rect(65, top, 135, top + 15);
  }
  p.cell[kCellDCode] = rect(5, 82, 70, 97);
  p.cell[kCellHCode] = rect(70, 82, 135, 97);
  p.cell[kCellWorkOffset] = rect(5, 97, 70, 112);
  p.cell[kCellGet] = rect(71, 97, 103, 112);
  p.cell[kCellPut] = rect(103, 97, 135, 112);
  p.cell[kCellStopM01] = rect(5, 117, 48, 132);
  p.cell[kCellStopSingle] = rect(48, 117, 91, 132);
  p.cell[kCellStopDefine] = rect(91, 117, 135, 132);
  p.cell[kCellStopNone] = rect(5, 132, 55, 147);
  p.cell[kCellGo] = rect(55, 132, 95, 147);
  p.cell[kCellEsc] = rect(95, 132, 135, 147);
  for (int r = 0; r < kPanelMeasureRows; ++r) {
    const int top = 150 + 15 * r;
    p.cell[kCellMeasureLabel + r] = rect(5, top, r == 0 ? 135 : 65, top + 15);
    // Row 0 gets no value cell because its label already runs to 135; a second rectangle there
    // would overlap it.
    if (r > 0) p.cell[kCellMeasureValue + r] = rect(65, top, 135, top + 15);
  }
  for (int r = 0; r < kPanelWorkRows; ++r) {
    const int top = 333 + 15 * r;
    p.cell[kCellWorkLabel + r] = rect(5, top, 65, top + 15);
    p.cell[kCellWorkValue + r] = rect(65, top, 135, top + 15);
  }
  p.cell[kCellStatusLabel] = rect(140, 0, 220, 15);
  p.cell[kCellStatusValue] = rect(220, 0, 220, 15);
  return p;
}

}  // namespace

PanelLayout g_panel_layout = start_layout();

void panel_layout_reset() {
  g_panel_layout = start_layout();
}

void panel_layout_set_client(int width, int height) {
  PanelLayout& p = g_panel_layout;
  p.background.bottom = height;
  // Taken from the label's present edge, not from 220, so a label widened for a long name stays
  // clear of the value cell.
  p.cell[kCellStatusValue].left = p.cell[kCellStatusLabel].right;
  p.cell[kCellStatusValue].right = width;
}

int panel_cell_at(int x, int y) {
  // Ids are tried in ascending order, so where two rectangles overlap the lower id wins.
  for (int id = 0; id < kPanelCellCount; ++id) {
    const CanvasRect& c = g_panel_layout.cell[id];
    if (!c.empty() && x >= c.left && x < c.right && y >= c.top && y < c.bottom) return id;
  }
  return -1;
}
