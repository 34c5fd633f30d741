#pragma once

#include <map>

#include <QDialog>

#include "shell/dialogs/dialog_items.h"

class QTimer;
class QWidget;

// A dialog built from its template: one widget per item id (label QLabel, edit QLineEdit, check QCheckBox,
// radio QRadioButton, button QPushButton, group QGroupBox, combo QComboBox, list QListWidget, progress
// QProgressBar, spin two arrow QToolButtons "item_<id>_up" and "item_<id>_down", swatch a flat coloured
// QPushButton), named "item_<id>" with the id in the property "item_id"; clicks, edits, selection changes
// and timer ticks go to the dialog's logic.
class QtDialog : public QDialog, public DialogItems {
  Q_OBJECT
 public:
  QtDialog(const DialogTemplate& t, DialogLogic& logic, QWidget* parent = nullptr);
  ~QtDialog() override;

  // Runs the logic's start (texts in the interface language, start states, init).
  void start(bool english);
  QWidget* widget(int item) const;

  void set_title(const std::string& title) override;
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
  void set_timer(int timer, int interval_ms) override;
  void kill_timer(int timer) override;
  void end(int result) override;

 protected:
  void reject() override;  // Esc and the close button act as Cancel

 private:
  void build();
  const DialogTemplate& template_;
  DialogLogic& logic_;
  std::map<int, QWidget*> widgets_;
  std::map<int, QTimer*> timers_;
  bool starting_ = false;
};

// Shows the dialog modally and topmost over the main window; 1 OK, 0 cancelled.
int dialog_qt_exec(const DialogTemplate& t, DialogLogic& logic);
