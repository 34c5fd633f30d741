/*
 * Edits single settings through small dialogs that hold the new values apart from the stored ones
 * until acceptance. Choices and flags live in members filled by the constructors, while numbers
 * stay in the text fields and are read and checked in apply. A refused number shows a message and
 * makes apply return false before anything is stored.
 */
#include "shell/dialogs/models/display_settings_dialogs.h"

#include <string>

#include "common/language.h"
#include "shell/dialogs/dialog_numbers.h"
#include "shell/window/ui_notify.h"

namespace {

void refuse(const char* english, const char* japanese) {
  ui_message(ui_text(english, japanese), ui_text("Input Error", "入力エラー"));
}

}  // namespace

void AutoResizeDialog::init(DialogItems& items) {
  items.set_checked(kAutoResizeNo, !choice_);
  items.set_checked(kAutoResizeYes, choice_);
}

void AutoResizeDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked && (item == kAutoResizeNo || item == kAutoResizeYes)) {
    // The two items exclude each other, so one bool holds the choice and init redraws both from
    // it.
    choice_ = item == kAutoResizeYes;
    init(items);
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool AutoResizeDialog::apply(DialogItems&) {
  *value_ = choice_ ? 1 : 0;
  return true;
}

void ExpandRateDialog::init(DialogItems& items) {
  dlg_set_real(items, kExpandRateField, "%4.2f", *rate_);
}

bool ExpandRateDialog::apply(DialogItems& items) {
  double v = 0;
  // Written as !(v > 0) rather than v <= 0 so that a NaN is refused too.
  if (!dlg_read_number(items, kExpandRateField, &v) || !(v > 0)) {
    refuse("The expand rate must be above 0.", "拡大縮小率は0より大きい値を設定して下さい。");
    return false;
  }
  *rate_ = v;
  return true;
}

float* hand_tool_size(Settings& s, int index) {
  float* sizes[8] = {&s.welding_height_mm, &s.welding_width_mm, &s.grinder_depth_mm, &s.grinder_width_mm,
                     &s.paper_depth_mm,    &s.paper_width_mm,   &s.brush_width_mm,   &s.hera_width_mm};
  // An index outside 0..7 gives nullptr; the loops in HandToolDialog stay inside that range and
  // dereference the result without a test.
  return index >= 0 && index < 8 ? sizes[index] : nullptr;
}

void HandToolDialog::init(DialogItems& items) {
  for (int k = 0; k < 8; ++k) dlg_set_real(items, kHandToolFirstField + k, "%4.2f", *hand_tool_size(*s_, k));
}

void HandToolDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::text_changed && item >= kHandToolFirstField && item < kHandToolFirstField + 8) {
    edited_.insert(item);
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool HandToolDialog::apply(DialogItems& items) {
  float values[8];
  for (int k = 0; k < 8; ++k) {
    // Starts from the stored value, so an unedited field keeps its full precision: 2.346 is shown
    // as 2.35 but stays 2.346.
    values[k] = *hand_tool_size(*s_, k);
    const int item = kHandToolFirstField + k;
    if (!edited_.count(item)) continue;
    double v = 0;
    if (!dlg_read_number(items, item, &v)) {
      refuse("Please enter a number.", "数値を入力して下さい。");
      return false;
    }
    // Indexes 1, 3, 5, 6 and 7 are the widths in hand_tool_size; the height and the two depths at
    // 0, 2 and 4 may be negative.
    const bool width = k == 1 || k == 3 || k == 5 || k == 6 || k == 7;
    if (width && v < 0) {
      refuse("A width must not be negative.", "幅には負の値を設定できません。");
      return false;
    }
    values[k] = static_cast<float>(v);
  }
  // Storing waits until all eight fields have passed, so a refusal in a later field leaves the
  // earlier sizes unchanged.
  for (int k = 0; k < 8; ++k) *hand_tool_size(*s_, k) = values[k];
  return true;
}

int* startup_flag(Settings& s, int index) {
  int* flags[7] = {&s.save_display,     &s.view_palette,     &s.view_tool_display, &s.save_work_colors,
                   &s.save_tool_colors, &s.save_line_colors, &s.save_background};
  return index >= 0 && index < 7 ? flags[index] : nullptr;
}

StartupStateDialog::StartupStateDialog(Settings* settings) : s_(settings) {
  // Any nonzero setting becomes 1, so apply writes back plain 0 or 1.
  for (int k = 0; k < 7; ++k) copy_[k] = *startup_flag(*s_, k) != 0 ? 1 : 0;
}

void StartupStateDialog::init(DialogItems& items) {
  for (int k = 0; k < 7; ++k) items.set_checked(kStartupFirstBox + k, copy_[k] != 0);
}

void StartupStateDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  const int k = item - kStartupFirstBox;
  if (event == DialogEvent::clicked && k >= 0 && k < 7) {
    copy_[k] = copy_[k] ? 0 : 1;
    items.set_checked(item, copy_[k] != 0);
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool StartupStateDialog::apply(DialogItems&) {
  for (int k = 0; k < 7; ++k) *startup_flag(*s_, k) = copy_[k];
  return true;
}
