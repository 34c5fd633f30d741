#pragma once

#include <set>

#include "common/settings.h"
#include "shell/dialogs/dialog_items.h"

// The small settings dialogs of the display and options menus: the view fit on resizing (template 127,
// command 122), the zoom step (162, command 32812), the hand-tool sizes (137, command 128) and what the next
// start restores and saves (207, command 208). Each works on a copy and stores on OK.

inline constexpr int kAutoResizeTemplate = 127;
inline constexpr int kAutoResizeNo = 1001, kAutoResizeYes = 1002;
inline constexpr int kExpandRateTemplate = 162;
inline constexpr int kExpandRateField = 1001;
inline constexpr int kHandToolTemplate = 137;
inline constexpr int kHandToolFirstField = 1001;  // 1001..1008 in the order of hand_tool_sizes
inline constexpr int kStartupTemplate = 207;
inline constexpr int kStartupFirstBox = 1001;  // 1001..1007 in the order of startup_flags

class AutoResizeDialog : public DialogLogic {
 public:
  explicit AutoResizeDialog(int* update_fit) : value_(update_fit), choice_(*update_fit != 0) {}
  int template_id() const override { return kAutoResizeTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  int* value_;
  bool choice_;
};

// OK refuses a rate of 0 or below (the zoom keys would stop zooming or turn the view inside out).
class ExpandRateDialog : public DialogLogic {
 public:
  explicit ExpandRateDialog(double* rate) : rate_(rate) {}
  int template_id() const override { return kExpandRateTemplate; }
  void init(DialogItems& items) override;
  bool apply(DialogItems& items) override;

 private:
  double* rate_;
};

// The eight hand-tool sizes of the settings, in dialog order.
float* hand_tool_size(Settings& s, int index);

// Only edited fields are stored (a value shown with two decimals never rounds the stored one); a width
// below 0 is refused.
class HandToolDialog : public DialogLogic {
 public:
  explicit HandToolDialog(Settings* settings) : s_(settings) {}
  int template_id() const override { return kHandToolTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  Settings* s_;
  std::set<int> edited_;
};

// The seven [Save] flags of the settings, in dialog order.
int* startup_flag(Settings& s, int index);

class StartupStateDialog : public DialogLogic {
 public:
  explicit StartupStateDialog(Settings* settings);
  int template_id() const override { return kStartupTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  Settings* s_;
  int copy_[7] = {};
};
