#pragma once

#include "common/settings.h"
#include "shell/dialogs/dialog_items.h"

// The difference painting dialog (template 271): the side, the margin, the check direction, paint or a pen,
// the width over which the marks are spread afterwards, and whether cells within the margin keep an earlier
// mark. OK with a pen number outside 1 to 7 warns and keeps the dialog open; otherwise it stores everything.

inline constexpr int kDifferenceTemplate = 271;
inline constexpr int kDifferencePlus = 1701;  // radio buttons Plus, Minus
inline constexpr int kDifferenceMinus = 1702;
inline constexpr int kDifferenceMargin = 1711;
inline constexpr int kDifferenceHeight = 1721;  // radio buttons Height, Normal
inline constexpr int kDifferenceNormal = 1722;
inline constexpr int kDifferencePaint = 1731;  // radio buttons Penki, Pen
inline constexpr int kDifferencePen = 1732;
inline constexpr int kDifferencePenNumber = 1733;
inline constexpr int kDifferenceWidth = 1741;
inline constexpr int kDifferenceKeep = 1750;

class DifferenceDialog : public DialogLogic {
 public:
  explicit DifferenceDialog(DifferenceSettings* settings);
  int template_id() const override { return kDifferenceTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  void show(DialogItems& items);
  DifferenceSettings* out_;
  DifferenceSettings d_;
};

// Runs the dialog on the settings; true on OK.
bool difference_dialog_run(DifferenceSettings* settings);
