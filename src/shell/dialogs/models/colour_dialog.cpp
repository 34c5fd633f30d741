/*
 * Lets the user change display colours in an edit set that shadows the current one. The
 * constructor seeds the edit set, a click changes one entry through the colour chooser, and
 * acceptance hands over to colors_apply, while any other ending puts the current colours back. The
 * tool-top mode is held in the dialog itself and stored only on acceptance.
 */
#include "shell/dialogs/models/colour_dialog.h"

#include "common/settings.h"
#include "common/tool_profile.h"
#include "display/shade_ramps.h"
#include "shell/window/ui_services.h"

const ColourItems kColourItems[kColorCount] = {
    {ColorId::kWork, 1023, 1027},         {ColorId::kPen1, 1020, 1030},
    {ColorId::kPen2, 1021, 1031},         {ColorId::kPen3, 1022, 1032},
    {ColorId::kPen4, 1047, 1040},         {ColorId::kPen5, 1044, 1041},
    {ColorId::kPen6, 1045, 1042},         {ColorId::kPen7, 1046, 1043},
    {ColorId::kUpCut, 1038, 1035},        {ColorId::kDownCut, 1039, 1036},
    {ColorId::kVerticalCut, 1037, 1034},  {ColorId::kPaint, 1025, 1029},
    {ColorId::kDiscolor, 1024, 1028},     {ColorId::kToolTop, 1049, 1048},
    {ColorId::kToolSide, 1053, 1052},     {ColorId::kArbor, 1051, 1050},
    {ColorId::kAttachment, 1055, 1054},   {ColorId::kTopPath, 1061, 1059},
    {ColorId::kControlPath, 1063, 1062},  {ColorId::kCutPath, 1065, 1064},
    {ColorId::kConstruction, 1067, 1066}, {ColorId::kPlus, 1058, 1056},
    {ColorId::kMinus, 1060, 1057},        {ColorId::kBackground, 1026, 1033},
};

std::uint32_t g_custom_colours[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                      0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                      0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

namespace {

// ColorRef is red + 256 green + 65536 blue; the chooser speaks 0xRRGGBB.
std::uint32_t to_rgb(ColorRef c) {
  // The byte order is reversed: pure red is 255 as a ColorRef and 0xFF0000 here.
  return (static_cast<std::uint32_t>(color_red(c)) << 16) |
         (static_cast<std::uint32_t>(color_green(c)) << 8) | static_cast<std::uint32_t>(color_blue(c));
}
ColorRef from_rgb(std::uint32_t rgb) {
  return color_rgb(static_cast<int>(rgb >> 16) & 255, static_cast<int>(rgb >> 8) & 255,
                   static_cast<int>(rgb) & 255);
}

}  // namespace

ColourDialog::ColourDialog(DisplayColorSet* colours, int* tool_top_mode, std::uint32_t custom[16])
    : colours_(colours), tool_top_mode_(tool_top_mode), custom_(custom), mode_(*tool_top_mode) {
  colours_->edit = colours_->current;
}

void ColourDialog::init(DialogItems& items) {
  for (const ColourItems& c : kColourItems)
    items.set_color(c.swatch, to_rgb(color_value(colours_->edit, c.id)));
  items.set_checked(kColourToolTopPen, mode_ == 0);
  // In pen mode the tool-top button is disabled, and item_event reads that state to ignore clicks
  // on its swatch as well.
  items.set_enabled(1049, mode_ != 0);
}

void ColourDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked && item == kColourToolTopPen) {
    mode_ = mode_ ? 0 : 1;
    // Running init again brings the check box and the button's enabled state in line with the new
    // mode.
    init(items);
    return;
  }
  if (event == DialogEvent::clicked) {
    for (const ColourItems& c : kColourItems) {
      if (item != c.button && item != c.swatch) continue;
      if (!items.enabled(c.button)) return;  // the tool-top colour in pen mode
      ColorRef& edit = color_value(colours_->edit, c.id);
      // The chooser works on a local value, so when it returns false both the edit copy and the
      // swatch keep the old colour.
      std::uint32_t rgb = to_rgb(edit);
      if (ui_services().choose_colour(&rgb, custom_)) {
        edit = from_rgb(rgb);
        items.set_color(c.swatch, rgb);
      }
      return;
    }
  }
  DialogLogic::item_event(items, item, event);
}

bool ColourDialog::apply(DialogItems&) {
  colors_apply();
  // The pen is rebuilt only for a real mode change; ticking the box twice leaves nothing to do
  // here.
  if (mode_ != *tool_top_mode_) {
    *tool_top_mode_ = mode_;
    g_tool_top_color_mode = mode_;
    view_make_tool_top_pen(g_current_tool.pen);
  }
  return true;
}

bool colour_dialog_command() {
  ColourDialog logic(&g_display_colors, &g_settings.tool_top_color_mode, g_custom_colours);
  const bool ok = dialog_run(logic) == 1;
  // Drops the rejected choices, so the edit set matches the current colours again.
  if (!ok) g_display_colors.edit = g_display_colors.current;
  return ok;
}
