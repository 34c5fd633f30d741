/*
 * Edits a copy of the difference settings and writes it back as one block when OK is accepted.
 * Radio and check box clicks change the copy d_ and redraw the marks through show, while the
 * margin, the pen number and the width stay in their fields until apply reads them. Cancel
 * therefore leaves the caller's settings unchanged.
 */
#include "shell/dialogs/models/work_difference_dialog.h"

#include <string>

#include "shell/dialogs/dialog_numbers.h"
#include "shell/window/ui_notify.h"

DifferenceDialog::DifferenceDialog(DifferenceSettings* settings) : out_(settings), d_(*settings) {}

// Draws only marks and enabled states. The number fields are left out, so a click on a radio does
// not wipe out what the user has typed.
void DifferenceDialog::show(DialogItems& items) {
  // A side of 0 counts as plus; clicks store 1 or -1.
  items.set_checked(kDifferencePlus, d_.side >= 0);
  items.set_checked(kDifferenceMinus, d_.side < 0);
  items.set_checked(kDifferenceHeight, d_.normal == 0);
  items.set_checked(kDifferenceNormal, d_.normal != 0);
  items.set_checked(kDifferencePaint, d_.pen_mode == 0);
  items.set_checked(kDifferencePen, d_.pen_mode != 0);
  items.set_enabled(kDifferencePenNumber, d_.pen_mode != 0);
  // The box shows the opposite of the flag: it is checked while within_margin_unmarked is 0.
  items.set_checked(kDifferenceKeep, d_.within_margin_unmarked == 0);
}

void DifferenceDialog::init(DialogItems& items) {
  dlg_set_real(items, kDifferenceMargin, "%8.3f", d_.margin_mm);
  items.set_text(kDifferencePenNumber, std::to_string(d_.pen));
  dlg_set_real(items, kDifferenceWidth, "%8.3f", d_.offset_mm);
  show(items);
}

void DifferenceDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked) {
    switch (item) {
      case kDifferencePlus:
      case kDifferenceMinus:
        d_.side = item == kDifferenceMinus ? -1 : 1;
        return show(items);
      case kDifferenceHeight:
      case kDifferenceNormal:
        d_.normal = item == kDifferenceNormal ? 1 : 0;
        return show(items);
      case kDifferencePaint:
      case kDifferencePen:
        d_.pen_mode = item == kDifferencePen ? 1 : 0;
        return show(items);
      case kDifferenceKeep:
        d_.within_margin_unmarked = d_.within_margin_unmarked ? 0 : 1;
        return show(items);
      default:
        break;
    }
  }
  DialogLogic::item_event(items, item, event);
}

bool DifferenceDialog::apply(DialogItems& items) {
  const double pen = dlg_get_real(items, kDifferencePenNumber);
  // The check is made on the number before the cast, so 7.9 passes and becomes pen 7, while 0.9
  // and 8 are refused. The negated form refuses a NaN as well.
  if (d_.pen_mode && !(pen >= 1 && pen < 8)) {
    ui_message("Pen No = 1-7", "Warning");
    return false;
  }
  // In paint mode the pen field is neither checked nor stored, so the earlier pen number is kept
  // for the next use.
  if (d_.pen_mode) d_.pen = static_cast<int>(pen);
  d_.margin_mm = dlg_get_real(items, kDifferenceMargin);
  d_.offset_mm = dlg_get_real(items, kDifferenceWidth);
  *out_ = d_;
  return true;
}

bool difference_dialog_run(DifferenceSettings* settings) {
  DifferenceDialog logic(settings);
  return dialog_run(logic) == 1;
}
