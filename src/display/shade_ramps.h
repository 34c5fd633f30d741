#pragma once

#include <QRgb>

#include "common/colors.h"
#include "platform/qt/canvas.h"

// The drawing objects made from the display colours: eleven shade ramps of 50 brushes each, the pens of the
// tool, paths and markers, and the background brush. Made once at start-up, rebuilt when a colour changes.

constexpr int kShadeSteps = 50;
constexpr int kShadeBrushCount = 550;
// First brush of each ramp; a facet's brush is its ramp slot + its shade (0 darkest, 25 the colour, 49
// white).
constexpr int kRampWork = 0;
constexpr int kRampDiscolor = 50;
constexpr int kRampPen1 = 100;  // pens 1..7 at (pen + 1) * 50; up-, down- and vertical-cut at 100..200 in
                                // cut-direction colour mode
constexpr int kRampPaint = 450;
constexpr int kRampInterference = 500;

// The colour of every brush slot.
struct ShadeRampTable {
  QRgb brush[kShadeBrushCount];
};
extern ShadeRampTable g_shade_brushes;

// 0: cells are coloured by the cutting tool's pen, 1: by the side of the cut.
extern int g_color_mode;

// The pens ("TOOL-TOP COLOR MODE": 1 "SPECIFIED" draws the tool top in its own colour, 0 "PEN" in the current
// tool's pen colour).
struct DisplayPens {
  CanvasPen null_pen;
  CanvasPen red;
  CanvasPen red_dot;
  CanvasPen red_dot2;
  CanvasPen green;
  CanvasPen grey;
  CanvasPen work;  // mesh lines
  CanvasPen tool_top;
  CanvasPen tool_side;
  CanvasPen arbor;
  CanvasPen attachment;
  // Tool-tip, command-point and cutting path, each solid, dotted and dash-dotted.
  CanvasPen top_path[3];
  CanvasPen control_path[3];
  CanvasPen cut_path[3];
  CanvasPen construction;
  CanvasPen plus;
  CanvasPen minus;
  QRgb background;
};
extern DisplayPens g_display_pens;

// "TOOL-TOP COLOR MODE": 1 "SPECIFIED" (default), 0 "PEN".
extern int g_tool_top_color_mode;

// 0xffRRGGBB of a colour.
constexpr QRgb color_to_qrgb(ColorRef c) {
  return 0xff000000u | (static_cast<QRgb>(color_red(c)) << 16) | (static_cast<QRgb>(color_green(c)) << 8) |
         static_cast<QRgb>(color_blue(c));
}

// The three path pens of a colour: solid (feed), dotted (rapid), dash-dotted (feed at the rapid rate).
void view_make_path_pens(CanvasPen pens[3], ColorRef colour);

// The colour of shade 0..49 of a ramp of the colour.
QRgb view_shade_color(ColorRef colour, int shade);

// Makes the 50 brushes of one ramp at slots slot .. slot + 49 (slot 0..500, a multiple of 50).
void view_make_shade_ramp(int slot, ColorRef colour);

// Makes every pen, ramp and the background brush from the current colours and the colour mode.
void gdi_create_objects();

// Makes the tool-top pen again: the tool-top colour in "SPECIFIED" mode, else the colour of the tool's pen
// number (1..7; other numbers take the work colour).
void view_make_tool_top_pen(int tool_pen_number);

// Copies each edit colour that differs from its current value into the current set and rebuilds exactly the
// objects made from it.
void colors_apply();

// Sets the colour mode and rebuilds the ramps at slots 100, 150 and 200; nothing when it is already that
// mode.
void view_set_color_mode(int mode);
