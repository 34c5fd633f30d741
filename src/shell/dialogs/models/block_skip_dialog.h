#pragma once

#include <cstdint>

#include "shell/dialogs/dialog_items.h"

// The optional block skip dialog (template 236, command 32852): nine check boxes for the switches "/" (or
// "/1") to "/9" of the controller's optional block skip.

inline constexpr int kBlockSkipTemplate = 236;
inline constexpr int kBlockSkipFirstBox = 1001;  // box k (1..9) is item 1000 + k

class BlockSkipDialog : public DialogLogic {
 public:
  // switches: the controller's ten switch bytes; any: its "any switch on" flag. OK writes both.
  BlockSkipDialog(std::uint8_t* switches, int* any);

  int template_id() const override { return kBlockSkipTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

  // The working copy (tests).
  const std::uint8_t* working() const { return copy_; }

 private:
  std::uint8_t* switches_;
  int* any_;
  std::uint8_t copy_[10] = {};
};

// Command 32852 on the controller's switches.
void block_skip_dialog_run();
