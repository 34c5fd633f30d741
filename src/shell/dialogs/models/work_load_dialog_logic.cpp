/*
 * Connects three small dialogs to their models through the dialog framework. While a dialog is
 * open, the choice lives in the dialog object (axis_, copy_ or mode_); item_event changes only
 * that and redraws the controls, and apply writes the model. Events a dialog does not handle
 * itself go on to DialogLogic::item_event. The run functions report true only when dialog_run
 * returns 1.
 */
#include "shell/dialogs/models/work_load_dialog_logic.h"

#include "shell/dialogs/dialog_numbers.h"

void SwingDialog::show_axis(DialogItems& items) {
  for (int a = 0; a < 3; ++a) {
    items.set_checked(kSwingAxisX + a, a == axis_);
    items.set_enabled(kSwingCentreX + a, a != axis_);
  }
}

void SwingDialog::init(DialogItems& items) {
  if (!m_->z_available) items.set_visible(kSwingAxisX + 2, false);
  show_axis(items);
  for (int k = 0; k < 3; ++k) dlg_set_real(items, kSwingCentreX + k, "%8.3f", m_->centre[k]);
  dlg_set_real(items, kSwingAngle, "%8.3f", m_->angle_deg);
}

void SwingDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  const int a = item - kSwingAxisX;
  if (a >= 0 && a < 3) {
    // A click on Z counts only while the model offers that axis, in step with the button hidden in
    // init.
    if (event == DialogEvent::clicked && (a < 2 || m_->z_available)) {
      axis_ = a;
      show_axis(items);
    }
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool SwingDialog::apply(DialogItems& items) {
  m_->axis = axis_;
  // All three fields are read, the disabled one included, so the model gets a full centre.
  for (int k = 0; k < 3; ++k) m_->centre[k] = dlg_get_real(items, kSwingCentreX + k);
  m_->angle_deg = dlg_get_real(items, kSwingAngle);
  return true;
}

void ReverseDialog::init(DialogItems& items) {
  items.set_checked(kReverseX, copy_.direction != 2);
  items.set_checked(kReverseX + 1, copy_.direction == 2);
  const int boxes[3] = {kReverseKeepPaint, kReverseKeepPen, kReverseKeepCut};
  const int values[3] = {copy_.keep_paint, copy_.keep_pen, copy_.keep_cut_direction};
  for (int k = 0; k < 3; ++k) {
    items.set_checked(boxes[k], values[k] != 0);
    items.set_enabled(boxes[k], m_->keep_boxes_enabled);
  }
}

void ReverseDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked) {
    if (item == kReverseX || item == kReverseX + 1) {
      // Button 1201 gives direction 1 and button 1202 gives direction 2.
      copy_.direction = item - kReverseX + 1;
      items.set_checked(kReverseX, copy_.direction == 1);
      items.set_checked(kReverseX + 1, copy_.direction == 2);
      return;
    }
    // Points into the working copy, or is null for an item that is no keep box and so belongs to
    // the base class.
    int* flag = item == kReverseKeepPaint ? &copy_.keep_paint
                : item == kReverseKeepPen ? &copy_.keep_pen
                : item == kReverseKeepCut ? &copy_.keep_cut_direction
                                          : nullptr;
    if (flag) {
      *flag = *flag ? 0 : 1;
      items.set_checked(item, *flag != 0);
      return;
    }
  }
  DialogLogic::item_event(items, item, event);
}

bool ReverseDialog::apply(DialogItems&) {
  m_->copy = copy_;
  return true;
}

void MergeDialog::init(DialogItems& items) {
  // Any mode but -1 shows as higher, the same reading the model's init uses.
  items.set_checked(kMergeHigher, mode_ != -1);
  items.set_checked(kMergeLower, mode_ == -1);
}

void MergeDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked && (item == kMergeHigher || item == kMergeLower)) {
    mode_ = item == kMergeHigher ? 1 : -1;
    // init touches nothing but the two radio buttons, so it serves as the redraw here.
    init(items);
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool MergeDialog::apply(DialogItems&) {
  m_->mode = mode_;
  return true;
}

bool swing_dialog_run(SwingDialogModel* model) {
  SwingDialog logic(model);
  return dialog_run(logic) == 1;
}

bool reverse_dialog_run(ReverseDialogModel* model) {
  ReverseDialog logic(model);
  return dialog_run(logic) == 1;
}

bool merge_dialog_run(MergeDialogModel* model) {
  MergeDialog logic(model);
  return dialog_run(logic) == 1;
}
