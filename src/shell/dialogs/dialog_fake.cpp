/*
 * Runs a dialog's logic against item states held in a map by id. The user actions first check that
 * the dialog is still open, then update the item and only then call the logic, so the logic reads
 * the new value. The setters that the logic calls change the state without raising events, so they
 * cannot loop back into it. Setters ignore an unknown id. Call start before any action, since the
 * constructor does not run the logic's init.
 */
#include "shell/dialogs/dialog_fake.h"

FakeDialog::FakeDialog(const DialogTemplate& t, DialogLogic& logic, bool english)
    : template_(t), logic_(logic), english_(english) {
  // Only the kind is taken here; texts and greyed states follow in start. Items that share an id
  // share one entry, and the last kind wins.
  for (const DialogItemTemplate& i : t.items) items_[i.id].kind = i.kind;
}

void FakeDialog::start() {
  dialog_start(*this, template_, logic_, english_);
}

FakeDialog::Item* FakeDialog::find(int item) {
  auto it = items_.find(item);
  return it == items_.end() ? nullptr : &it->second;
}

const FakeDialog::Item& FakeDialog::item(int id) const {
  // One shared default stands in for unknown ids, so the returned reference stays valid and a
  // lookup adds nothing to the map. Such an id reads as empty text and selection -1.
  static const Item none;
  auto it = items_.find(id);
  return it == items_.end() ? none : it->second;
}

void FakeDialog::click(int item) {
  Item* i = find(item);
  // A greyed or hidden item takes no click, nor does an ended dialog.
  if (!i || !i->enabled || !i->visible || result_ >= 0) return;
  if (i->kind == DialogItemKind::check) i->checked = !i->checked;
  if (i->kind == DialogItemKind::radio) i->checked = true;
  logic_.item_event(*this, item, DialogEvent::clicked);
}

void FakeDialog::type(int item, const std::string& text) {
  Item* i = find(item);
  if (!i || !i->enabled || result_ >= 0) return;
  i->text = text;
  logic_.item_event(*this, item, DialogEvent::text_changed);
}

void FakeDialog::spin(int item, bool up) {
  Item* i = find(item);
  if (!i || i->kind != DialogItemKind::spin || !i->enabled || !i->visible || result_ >= 0) return;
  logic_.item_event(*this, item, up ? DialogEvent::spin_up : DialogEvent::spin_down);
}

void FakeDialog::choose(int item, int index) {
  Item* i = find(item);
  // With three choices, indexes 0 to 2 pass. Any other is dropped without an event, so -1 cannot
  // be used to clear the selection.
  if (!i || !i->enabled || result_ >= 0 || index < 0 || index >= static_cast<int>(i->choices.size())) return;
  i->selection = index;
  logic_.item_event(*this, item, DialogEvent::selection_changed);
}

void FakeDialog::leave(int item) {
  Item* i = find(item);
  if (!i || i->kind != DialogItemKind::edit || result_ >= 0) return;
  logic_.item_event(*this, item, DialogEvent::focus_lost);
}

void FakeDialog::set_color(int item, std::uint32_t rgb) {
  if (Item* i = find(item)) i->color = rgb;
}

void FakeDialog::tick(int timer) {
  // A tick reaches the logic only while that timer is set and the dialog is open. The stored
  // interval plays no part, so the caller decides when time passes.
  if (timers_.count(timer) && result_ < 0) logic_.timer(*this, timer);
}

void FakeDialog::set_text(int item, const std::string& text) {
  if (Item* i = find(item)) i->text = text;
}

std::string FakeDialog::text(int item) const {
  return this->item(item).text;
}

void FakeDialog::set_checked(int item, bool checked) {
  if (Item* i = find(item)) i->checked = checked;
}

bool FakeDialog::checked(int item) const {
  return this->item(item).checked;
}

void FakeDialog::set_enabled(int item, bool enabled) {
  if (Item* i = find(item)) i->enabled = enabled;
}

bool FakeDialog::enabled(int item) const {
  // The has test is needed because a default item counts as enabled, so an unknown id would
  // otherwise read as true. The same holds for visible.
  return has(item) && this->item(item).enabled;
}

void FakeDialog::set_visible(int item, bool visible) {
  if (Item* i = find(item)) i->visible = visible;
}

bool FakeDialog::visible(int item) const {
  return has(item) && this->item(item).visible;
}

void FakeDialog::add_choice(int item, const std::string& text) {
  if (Item* i = find(item)) i->choices.push_back(text);
}

void FakeDialog::set_selection(int item, int index) {
  Item* i = find(item);
  if (!i) return;
  // An index outside the choices becomes -1, so choices must be added before one is selected:
  // index 0 on an empty list gives -1.
  i->selection = index >= 0 && index < static_cast<int>(i->choices.size()) ? index : -1;
}

int FakeDialog::selection(int item) const {
  return this->item(item).selection;
}

void FakeDialog::end(int result) {
  // The first result stands: end(1) followed by end(0) leaves 1. The timers are dropped either
  // way.
  if (result_ < 0) result_ = result;
  timers_.clear();
}
