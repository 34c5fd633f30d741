/*
 * Checks how a base colour becomes a ramp of shades and how the shared brush and pen tables follow
 * colour edits and the colour mode. A ramp holds its base colour at offset 25, so the tests read a
 * ramp's start plus 25. Edits wait in g_display_colors.edit until colors_apply carries them over,
 * while the mode decides which colour some pen slots show.
 */
#include "display/shade_ramps.h"

#include <gtest/gtest.h>

namespace {

TEST(ShadeRamp, WorkColourBlackAndWhite) {
  struct Case {
    ColorRef colour;
    int shade;
    QRgb expected;
  } cases[] = {
      {color_rgb(127, 127, 255), 0, qRgb(50, 50, 102)},
      {color_rgb(127, 127, 255), 25, qRgb(127, 127, 255)},
      {color_rgb(127, 127, 255), 49, qRgb(255, 255, 255)},
      {color_rgb(127, 127, 255), 24, qRgb(123, 123, 248)},
      {color_rgb(0, 0, 0), 0, qRgb(0, 0, 0)},
      {color_rgb(0, 0, 0), 25, qRgb(0, 0, 0)},
      {color_rgb(0, 0, 0), 26, qRgb(10, 10, 10)},
      {color_rgb(255, 255, 255), 0, qRgb(102, 102, 102)},
      {color_rgb(255, 255, 255), 25, qRgb(255, 255, 255)},
      {color_rgb(200, 100, 50), 0, qRgb(80, 40, 20)},
  };
  for (const Case& c : cases) {
    // Shade 0 is 40 percent of the colour and shade 25 the colour itself, with fractions dropped:
    // at 24 the factor is 0.976, so 127 gives 123 and 255 gives 248. Above 25 the ramp climbs to
    // white at 49.
    EXPECT_EQ(view_shade_color(c.colour, c.shade), c.expected)
        << std::hex << c.colour << " shade " << std::dec << c.shade;
  }
}

class DrawingObjects : public testing::Test {
 protected:
  void SetUp() override {
    colors_reset();
    g_color_mode = 0;
    gdi_create_objects();
  }
  // Colours, mode and brushes are globals, so the defaults are rebuilt for whichever test runs
  // next.
  void TearDown() override { SetUp(); }
};

TEST_F(DrawingObjects, RampSlotsFollowTheColours) {
  EXPECT_EQ(g_shade_brushes.brush[kRampWork + 25], qRgb(127, 127, 255));
  EXPECT_EQ(g_shade_brushes.brush[kRampPen1 + 25], qRgb(0, 255, 0));
  EXPECT_EQ(g_shade_brushes.brush[kRampInterference + 25], qRgb(255, 0, 0));
  EXPECT_EQ(g_shade_brushes.brush[kRampPaint + 25], qRgb(255, 127, 0));
  EXPECT_EQ(g_display_pens.background, qRgb(255, 255, 255));
  view_set_color_mode(1);
  // Slot 150 belongs to pen 2 in mode 0 and to down-cut in mode 1.
  EXPECT_EQ(g_shade_brushes.brush[150 + 25], qRgb(0, 127, 255));  // down-cut
  EXPECT_EQ(g_shade_brushes.brush[300 + 25], qRgb(191, 0, 191));  // pen 5 keeps its ramp
}

TEST_F(DrawingObjects, ApplyingEditsRebuildsOnlyWhatChanged) {
  view_set_color_mode(1);
  // This edit must reach the current colours without touching the ramp on show, because mode 1
  // uses the slot for another colour.
  g_display_colors.edit.work_pens[2] = color_rgb(1, 2, 3);  // pen 2 while colouring by cut direction
  g_display_colors.edit.work_pens[5] = color_rgb(4, 5, 6);
  g_display_colors.edit.work_pens[0] = color_rgb(200, 100, 50);
  g_display_colors.edit.background = color_rgb(0, 0, 0);
  colors_apply();
  EXPECT_EQ(g_display_colors.current.work_pens[2], color_rgb(1, 2, 3));
  EXPECT_EQ(g_shade_brushes.brush[150 + 25], qRgb(0, 127, 255));  // down-cut ramp unchanged
  EXPECT_EQ(g_shade_brushes.brush[300 + 25], qRgb(4, 5, 6));
  EXPECT_EQ(g_shade_brushes.brush[kRampWork + 0], qRgb(80, 40, 20));
  EXPECT_EQ(g_display_pens.work.color, qRgb(200, 100, 50));
  EXPECT_EQ(g_display_pens.background, qRgb(0, 0, 0));
  // Returning to mode 0 must fill the slot from the pen 2 colour applied earlier, with no second
  // colors_apply.
  view_set_color_mode(0);
  EXPECT_EQ(g_shade_brushes.brush[150 + 25], qRgb(1, 2, 3));
}

}  // namespace
