/*
 * Drives the offset dialog: show redraws the buttons and boxes from the present state, and
 * item_event calls it after each click it handles. The shape stays in shape_ until apply, while
 * the two flags go straight into the caller's OffsetParams.
 */
#include "shell/dialogs/models/work_offset_dialog.h"

#include "shell/dialogs/dialog_numbers.h"

namespace {

// The radio button of a shape: 1 ball, 2 Z, anything else flat.
int button_of(int shape) {
  return shape == 1 || shape == 2 ? shape : 3;
}

}  // namespace

OffsetDialog::OffsetDialog(OffsetParams* params, double* value_mm, bool undo_available)
    : p_(params), value_(value_mm), undo_(undo_available), shape_(button_of(params->shape)) {
  // Shape 2 replaces even a remembered flat shape here; flat can still be clicked.
  if (!undo_) shape_ = 2;
}

void OffsetDialog::show(DialogItems& items) {
  for (int s = 1; s <= 3; ++s) items.set_checked(1400 + s, s == shape_);
  items.set_checked(kOffsetPaintedOnly, p_->painted_only != 0);
  items.set_checked(kOffsetOutside, p_->outside_boundary != 0);
  items.set_enabled(kOffsetOutside, p_->painted_only != 0 && shape_ != 2);
}

void OffsetDialog::init(DialogItems& items) {
  items.set_enabled(kOffsetNormal, undo_);
  dlg_set_real(items, kOffsetValue, "%8.3f", *value_);
  show(items);
}

void OffsetDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked) {
    const int s = item - 1400;
    if (s >= 1 && s <= 3) {
      // A refused click on Normal still reaches show, which sets the buttons back to shape_.
      if (s != 1 || undo_) shape_ = s;
      show(items);
      return;
    }
    if (item == kOffsetPaintedOnly) {
      p_->painted_only = p_->painted_only ? 0 : 1;
      // Clearing painted-only clears outside too, as its box is then disabled and could not be
      // clicked off.
      if (!p_->painted_only) p_->outside_boundary = 0;
      show(items);
      return;
    }
    if (item == kOffsetOutside) {
      if (p_->painted_only && shape_ != 2) p_->outside_boundary = p_->outside_boundary ? 0 : 1;
      show(items);
      return;
    }
  }
  DialogLogic::item_event(items, item, event);
}

bool OffsetDialog::apply(DialogItems& items) {
  p_->shape = shape_;
  *value_ = dlg_get_real(items, kOffsetValue);
  // The value goes to both places, so the params and the caller's own variable agree.
  p_->value_mm = *value_;
  return true;
}

bool offset_dialog_run(OffsetParams* params, double* value_mm, bool undo_available) {
  OffsetDialog logic(params, value_mm, undo_available);
  return dialog_run(logic) == 1;
}
