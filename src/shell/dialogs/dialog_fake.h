#pragma once

#include <map>
#include <string>
#include <vector>

#include "shell/dialogs/dialog_items.h"

// A dialog without a screen: keeps every item's state in memory, routes clicks and timer ticks to the
// logic like the Qt dialog does. For tests.
class FakeDialog : public DialogItems {
 public:
  struct Item {
    DialogItemKind kind = DialogItemKind::label;
    std::string text;
    bool checked = false, enabled = true, visible = true;
    std::vector<std::string> choices;
    int selection = -1;
    std::uint32_t color = 0;  // a swatch's colour
  };

  FakeDialog(const DialogTemplate& t, DialogLogic& logic, bool english);

  // Builds the items and runs the logic's start.
  void start();
  // A click on an item: a check box toggles (a radio button is checked) first, as on the screen.
  void click(int item);
  // The user typed a text into an edit item.
  void type(int item, const std::string& text);
  void tick(int timer);
  // A click on a spin button's up or down arrow.
  void spin(int item, bool up);
  // The user chose a choice of a combo box, list or tab row.
  void choose(int item, int index);
  // The focus left an edit item.
  void leave(int item);

  // -1 while the dialog is open.
  int result() const { return result_; }
  const std::string& title() const { return title_; }
  bool has(int item) const { return items_.count(item) != 0; }
  const Item& item(int id) const;
  bool timer_armed(int timer) const { return timers_.count(timer) != 0; }

  void set_title(const std::string& title) override { title_ = title; }
  void set_text(int item, const std::string& text) override;
  std::string text(int item) const override;
  void set_checked(int item, bool checked) override;
  bool checked(int item) const override;
  void set_enabled(int item, bool enabled) override;
  bool enabled(int item) const override;
  void set_visible(int item, bool visible) override;
  bool visible(int item) const override;
  void add_choice(int item, const std::string& text) override;
  void set_selection(int item, int index) override;
  int selection(int item) const override;
  void set_color(int item, std::uint32_t rgb) override;
  void set_timer(int timer, int interval_ms) override { timers_[timer] = interval_ms; }
  void kill_timer(int timer) override { timers_.erase(timer); }
  void end(int result) override;

 private:
  Item* find(int item);
  const DialogTemplate& template_;
  DialogLogic& logic_;
  bool english_;
  std::string title_;
  std::map<int, Item> items_;
  std::map<int, int> timers_;
  int result_ = -1;
};
