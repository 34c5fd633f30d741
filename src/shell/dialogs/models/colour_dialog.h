#pragma once

#include <cstdint>

#include "common/colors.h"
#include "shell/dialogs/dialog_items.h"

// The colour dialog (template 218, command 32779): one button and one swatch per display colour, and the
// check box "Tool-Top is painted in Pen-color". A button or its swatch opens the colour chooser on that
// colour's edit copy; OK applies the changed colours (colors_apply) and the tool-top mode.

inline constexpr int kColourTemplate = 218;
inline constexpr int kColourToolTopPen = 1351;

// The button and swatch of each colour, in ColorId order.
struct ColourItems {
  ColorId id;
  int button, swatch;
};
extern const ColourItems kColourItems[kColorCount];

class ColourDialog : public DialogLogic {
 public:
  // tool_top_mode: 1 "SPECIFIED", 0 "PEN"; custom: the chooser's sixteen custom colours (0xRRGGBB).
  ColourDialog(DisplayColorSet* colours, int* tool_top_mode, std::uint32_t custom[16]);
  int template_id() const override { return kColourTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  DisplayColorSet* colours_;
  int* tool_top_mode_;
  std::uint32_t* custom_;
  int mode_;
};

// The custom colours of the chooser, white at start.
extern std::uint32_t g_custom_colours[16];

// Command 32779; true on OK (the colours were applied).
bool colour_dialog_command();
