#pragma once

#include <cstdint>
#include <string>

#include "shell/dialogs/dialog_template.h"

// Dialogs as their logic sees them: items addressed by their numeric ids. A dialog's logic (DialogLogic)
// works on a working copy of what it edits, speaks to the items through DialogItems, and copies the copy
// back only on OK. The Qt implementation (QtDialog) builds the widgets from the template; FakeDialog
// (dialog_fake.h) drives the same logic without a screen.

inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

// What happened to an item.
// A spin button's arrows send spin_up and spin_down; an edit that loses the focus sends focus_lost.
enum class DialogEvent { clicked, text_changed, selection_changed, spin_up, spin_down, focus_lost };

class DialogItems {
 public:
  virtual ~DialogItems() = default;
  virtual void set_title(const std::string& title) = 0;
  virtual void set_text(int item, const std::string& text) = 0;
  virtual std::string text(int item) const = 0;
  virtual void set_checked(int item, bool checked) = 0;
  virtual bool checked(int item) const = 0;
  virtual void set_enabled(int item, bool enabled) = 0;
  virtual bool enabled(int item) const = 0;
  virtual void set_visible(int item, bool visible) = 0;
  virtual bool visible(int item) const = 0;
  // Choices of a combo box, list or tab row.
  virtual void add_choice(int item, const std::string& text) = 0;
  virtual void set_selection(int item, int index) = 0;
  virtual int selection(int item) const = 0;  // -1 when none
  // The colour of a swatch item (0xRRGGBB).
  virtual void set_color(int, std::uint32_t) {}
  // Timers of the dialog by number; a timer repeats until killed.
  virtual void set_timer(int timer, int interval_ms) = 0;
  virtual void kill_timer(int timer) = 0;
  // Ends the dialog with a result (1 OK, 0 cancelled).
  virtual void end(int result) = 0;
};

class DialogLogic {
 public:
  virtual ~DialogLogic() = default;
  // The template the dialog is built from.
  virtual int template_id() const = 0;
  // Fills the items from the working copy (the texts were already set in the interface language).
  virtual void init(DialogItems& items) = 0;
  // An item was clicked or changed. The default ends the dialog: OK when apply agrees, Cancel always.
  virtual void item_event(DialogItems& items, int item, DialogEvent event);
  // A timer ticked.
  virtual void timer(DialogItems&, int) {}
  // OK: reads and checks the items, copies the working copy back; false keeps the dialog open.
  virtual bool apply(DialogItems&) { return true; }
};

// Sets the title and every item's text from the template in the interface language.
void dialog_apply_texts(DialogItems& items, const DialogTemplate& t, bool english);

// Opens the template's start states (the greyed items), the texts and then the logic's init.
void dialog_start(DialogItems& items, const DialogTemplate& t, DialogLogic& logic, bool english);

// Shows a dialog modally and returns its result: 1 OK, 0 cancelled. In no-display runs nothing is shown
// and the dialog counts as cancelled (a log line says so); a missing template also returns 0.
int dialog_run(DialogLogic& logic);

// Replaces how dialogs are shown (tests: a fake that answers); null: the Qt dialog.
using DialogRunner = int (*)(const DialogTemplate& t, DialogLogic& logic);
extern DialogRunner g_dialog_runner;
// The Qt dialog (dialog_qt_exec), installed by the window's side at start-up; unset: nothing is shown and
// the dialog counts as cancelled.
extern DialogRunner g_dialog_view_runner;
