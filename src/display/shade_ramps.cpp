/*
 * Turns the display colours into the pens and shade brushes kept in g_display_pens and
 * g_shade_brushes. gdi_create_objects fills both from the current colours; afterwards colors_apply
 * carries edited colours over one by one, and view_set_color_mode swaps the three ramps whose
 * meaning depends on the mode. The ramps hold finished colours, so a new colour or mode shows in
 * them only once they are made again.
 */
#include "display/shade_ramps.h"

ShadeRampTable g_shade_brushes;
int g_color_mode = 0;
int g_tool_top_color_mode = 1;
DisplayPens g_display_pens;

namespace {

// The number last given to view_make_tool_top_pen, so that the pen can be made again after a
// colour change without asking for the tool.
int g_tool_pen_number = 0;

CanvasPen pen_of(ColorRef c, PenStyle style = PenStyle::kSolid, int width = 1) {
  return CanvasPen{color_to_qrgb(c), style, width};
}

// Colours of the ramps at slots 100, 150 and 200 in the current colour mode.
ColorRef class_ramp_color(const ColorValues& c, int n) {
  if (g_color_mode == 0) return c.work_pens[n];
  return n == 1 ? c.up_cut : n == 2 ? c.down_cut : c.vertical_cut;
}

}  // namespace

void view_make_path_pens(CanvasPen* pens, ColorRef c) {
  pens[0] = pen_of(c, PenStyle::kSolid);
  pens[1] = pen_of(c, PenStyle::kDot);
  pens[2] = pen_of(c, PenStyle::kDashDot);
}

QRgb view_shade_color(ColorRef colour, int shade) {
  const int ch[3] = {color_red(colour), color_green(colour), color_blue(colour)};
  int out[3];
  for (int k = 0; k < 3; ++k) {
    const int c = ch[k];
    if (shade < 25) {
      // The factor runs from 0.4 to 0.976, one step short of the full colour: a channel of 200
      // gives 80 at shade 0 and 195 at shade 24.
      out[k] = static_cast<int>(c * (0.4 + 0.024 * shade));
    } else {
      // The rest of the way to white is shared out over 24 steps: 200 stays 200 at shade 25, is
      // 227 at 37 and 255 at 49. Beyond 49 the channel would pass 255 and run into its neighbour's
      // bits.
      out[k] = static_cast<int>(c + (shade - 25) / 24.0 * (255 - c));
    }
  }
  return 0xff000000u | (static_cast<QRgb>(out[0]) << 16) | (static_cast<QRgb>(out[1]) << 8) |
         static_cast<QRgb>(out[2]);
}

void view_make_shade_ramp(int slot, ColorRef colour) {
  // 500 is the last slot with room for a whole ramp; outside 0 to 500 nothing is made, as the
  // writes would leave the table.
  if (slot < 0 || slot > kShadeBrushCount - kShadeSteps) return;
  for (int i = 0; i < kShadeSteps; ++i) g_shade_brushes.brush[slot + i] = view_shade_color(colour, i);
}

void view_make_tool_top_pen(int tool_pen_number) {
  g_tool_pen_number = tool_pen_number;
  const ColorValues& c = g_display_colors.current;
  ColorRef colour = c.tool_top;
  if (g_tool_top_color_mode == 0)
    colour = c.work_pens[tool_pen_number >= 1 && tool_pen_number <= 7 ? tool_pen_number : 0];
  g_display_pens.tool_top = pen_of(colour);
}

void gdi_create_objects() {
  const ColorValues& c = g_display_colors.current;
  DisplayPens& p = g_display_pens;
  p.null_pen = CanvasPen{0xff000000u, PenStyle::kNull, 1};
  p.red = pen_of(color_rgb(255, 0, 0));
  p.red_dot = pen_of(color_rgb(255, 0, 0), PenStyle::kDot);
  p.red_dot2 = pen_of(color_rgb(255, 0, 0), PenStyle::kDot, 2);
  p.green = pen_of(color_rgb(0, 255, 0));
  p.grey = pen_of(color_rgb(191, 191, 191));
  p.work = pen_of(c.work_pens[0]);
  // Until a number has been given it is 0, which takes the work colour in pen mode.
  view_make_tool_top_pen(g_tool_pen_number);
  p.tool_side = pen_of(c.tool_side);
  p.arbor = pen_of(c.arbor);
  p.attachment = pen_of(c.attachment);
  view_make_path_pens(p.top_path, c.top_path);
  view_make_path_pens(p.control_path, c.control_path);
  view_make_path_pens(p.cut_path, c.cut_path);
  p.construction = pen_of(c.construction);
  p.plus = pen_of(c.plus);
  p.minus = pen_of(c.minus);
  view_make_shade_ramp(kRampWork, c.work_pens[0]);
  view_make_shade_ramp(kRampDiscolor, c.discolor);
  // Pen 1 lands at slot 100 and pen 7 at 400, right below the paint ramp at 450.
  for (int n = 1; n <= 7; ++n)
    view_make_shade_ramp((n + 1) * 50, n <= 3 ? class_ramp_color(c, n) : c.work_pens[n]);
  view_make_shade_ramp(kRampPaint, c.paint);
  view_make_shade_ramp(kRampInterference, color_rgb(255, 0, 0));
  p.background = color_to_qrgb(c.background);
}

void colors_apply() {
  ColorValues& cur = g_display_colors.current;
  const ColorValues& ed = g_display_colors.edit;
  DisplayPens& p = g_display_pens;
  if (ed.work_pens[0] != cur.work_pens[0]) {
    cur.work_pens[0] = ed.work_pens[0];
    p.work = pen_of(cur.work_pens[0]);
    view_make_shade_ramp(kRampWork, cur.work_pens[0]);
  }
  for (int n = 1; n <= 7; ++n) {
    if (ed.work_pens[n] == cur.work_pens[n]) continue;
    // Stored even when the ramp is left alone, so that view_set_color_mode finds the new colour
    // when it switches back.
    cur.work_pens[n] = ed.work_pens[n];
    // In cut-direction mode slots 100..200 hold the cut-direction colours; pens 4 to 7 own their slots in
    // both modes, so their ramps always show the stored colour.
    if (g_color_mode == 0 || n >= 4) view_make_shade_ramp((n + 1) * 50, cur.work_pens[n]);
  }
  const ColorRef* ed_dir[3] = {&ed.up_cut, &ed.down_cut, &ed.vertical_cut};
  ColorRef* cur_dir[3] = {&cur.up_cut, &cur.down_cut, &cur.vertical_cut};
  for (int k = 0; k < 3; ++k) {
    if (*ed_dir[k] == *cur_dir[k]) continue;
    *cur_dir[k] = *ed_dir[k];
    // k = 0 to 2 gives slots 100, 150 and 200, the same ones pens 1 to 3 use in the other mode.
    if (g_color_mode == 1) view_make_shade_ramp((k + 2) * 50, *cur_dir[k]);
  }
  if (ed.paint != cur.paint) {
    cur.paint = ed.paint;
    view_make_shade_ramp(kRampPaint, cur.paint);
  }
  if (ed.discolor != cur.discolor) {
    cur.discolor = ed.discolor;
    view_make_shade_ramp(kRampDiscolor, cur.discolor);
  }
  struct Single {
    const ColorRef* edit;
    ColorRef* current;
    CanvasPen* pen;
  } singles[] = {
      {&ed.tool_side, &cur.tool_side, &p.tool_side},
      {&ed.arbor, &cur.arbor, &p.arbor},
      {&ed.attachment, &cur.attachment, &p.attachment},
      {&ed.construction, &cur.construction, &p.construction},
      {&ed.plus, &cur.plus, &p.plus},
      {&ed.minus, &cur.minus, &p.minus},
  };
  for (const Single& s : singles) {
    if (*s.edit == *s.current) continue;
    *s.current = *s.edit;
    *s.pen = pen_of(*s.current);
  }
  // Kept out of the table above because this pen may take the tool's pen colour instead.
  if (ed.tool_top != cur.tool_top) {
    cur.tool_top = ed.tool_top;
    view_make_tool_top_pen(g_tool_pen_number);
  }
  struct Path {
    const ColorRef* edit;
    ColorRef* current;
    CanvasPen* pens;
  } paths[] = {{&ed.top_path, &cur.top_path, p.top_path},
               {&ed.control_path, &cur.control_path, p.control_path},
               {&ed.cut_path, &cur.cut_path, p.cut_path}};
  for (const Path& s : paths) {
    if (*s.edit == *s.current) continue;
    *s.current = *s.edit;
    view_make_path_pens(s.pens, *s.current);
  }
  if (ed.background != cur.background) {
    cur.background = ed.background;
    p.background = color_to_qrgb(cur.background);
  }
}

void view_set_color_mode(int mode) {
  mode = mode != 0 ? 1 : 0;
  if (mode == g_color_mode) return;
  g_color_mode = mode;
  // Runs after the mode is stored, because class_ramp_color reads it.
  for (int n = 1; n <= 3; ++n)
    view_make_shade_ramp((n + 1) * 50, class_ramp_color(g_display_colors.current, n));
}
