/*
 * Toggles nine switches on a private copy and writes them back together with the combined flag
 * when the dialog is accepted; until then the controller's bytes stay as they were.
 */
#include "shell/dialogs/models/block_skip_dialog.h"

#include <algorithm>

#include "common/controller_def.h"

BlockSkipDialog::BlockSkipDialog(std::uint8_t* switches, int* any) : switches_(switches), any_(any) {
  // Entry 0 is copied along, but it is neither shown nor written back.
  std::copy(switches, switches + 10, copy_);
}

void BlockSkipDialog::init(DialogItems& items) {
  for (int k = 1; k <= 9; ++k) items.set_checked(kBlockSkipFirstBox - 1 + k, copy_[k] != 0);
}

void BlockSkipDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  // Item 1001 gives k = 1 and item 1009 gives k = 9.
  const int k = item - (kBlockSkipFirstBox - 1);
  if (event == DialogEvent::clicked && k >= 1 && k <= 9) {
    copy_[k] = copy_[k] ? 0 : 1;
    items.set_checked(item, copy_[k] != 0);
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool BlockSkipDialog::apply(DialogItems&) {
  int any = 0;
  for (int k = 1; k <= 9; ++k) {
    switches_[k] = copy_[k];
    if (copy_[k]) any = 1;
  }
  *any_ = any;
  return true;
}

void block_skip_dialog_run() {
  BlockSkipDialog logic(g_controller.block_skip, &g_controller.block_skip_any);
  dialog_run(logic);
}
