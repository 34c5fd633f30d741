/*
 * Checks which panel cell a client point falls into and how the layout follows the client size.
 * Both tests reset the shared g_panel_layout, then size it with panel_layout_set_client before
 * probing points.
 */
#include "display/panel_layout.h"

#include <gtest/gtest.h>

TEST(PanelLayout, HitTestFindsEachCellAndNothingBetween) {
  panel_layout_reset();
  panel_layout_set_client(800, 600);
  struct Case {
    int x, y, cell;
  };
  // Right and bottom edges are exclusive: x 134 still hits the title and 135 misses, and y 437
  // hits the last work value while 438 misses.
  const Case cases[] = {
      {5, 5, kCellTitle},
      {134, 19, kCellTitle},
      {135, 19, -1},
      {4, 10, -1},
      {10, 21, -1},
      {6, 40, kCellJogPlus},
      {21, 55, kCellJogMinus + 1},
      {40, 70, kCellAxisLetter + 2},
      {100, 40, kCellAxisValue},
      {70, 90, kCellHCode},
      {70, 100, -1},
      {71, 100, kCellGet},
      {60, 140, kCellGo},
      {100, 140, kCellEsc},
      {100, 155, kCellMeasureLabel},
      {30, 170, kCellMeasureLabel + 1},
      {100, 320, kCellMeasureValue + 11},
      {10, 333, kCellWorkLabel},
      {100, 437, kCellWorkValue + 6},
      {100, 438, -1},
      {150, 5, kCellStatusLabel},
      {799, 14, kCellStatusValue},
      {800, 5, -1},
      {300, 15, -1},
      {-1, 5, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(panel_cell_at(c.x, c.y), c.cell) << c.x << "," << c.y;
}

TEST(PanelLayout, StatusValueFollowsTheWidenedLabel) {
  panel_layout_reset();
  // Widened before the client size is set, so x 300, the label's exclusive edge, must already
  // belong to the value.
  g_panel_layout.cell[kCellStatusLabel].right = 300;
  panel_layout_set_client(640, 480);
  EXPECT_EQ(panel_cell_at(250, 5), kCellStatusLabel);
  EXPECT_EQ(panel_cell_at(300, 5), kCellStatusValue);
  EXPECT_EQ(g_panel_layout.background.bottom, 480);
}
