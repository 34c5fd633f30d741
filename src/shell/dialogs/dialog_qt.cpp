/*
 * Turns a dialog template into live Qt widgets and stands between them and the dialog's logic.
 * Widget signals become item events carrying the item id, and the logic answers through the
 * DialogItems calls, which look the widget up by id and act according to its Qt class. The
 * constructor builds the widgets empty; start must then run before the dialog is shown, to fill in
 * texts and states. While start runs, a flag holds back the signals that Qt also raises for
 * changes made by code. Closing goes through end, which the logic calls with the result.
 */
#include "shell/dialogs/dialog_qt.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/language.h"
#include "shell/window/main_window.h"

namespace {

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// The template and the logic are kept as references, so both must outlive the dialog.
QtDialog::QtDialog(const DialogTemplate& t, DialogLogic& logic, QWidget* parent)
    : QDialog(parent), template_(t), logic_(logic) {
  setFixedSize(t.width, t.height);
  build();
}

QtDialog::~QtDialog() {
  // Hiding the dialog on its way out moves the focus out of a field: no event reaches the logic then.
  for (auto& item : widgets_) QObject::disconnect(item.second, nullptr, this, nullptr);
}

void QtDialog::build() {
  // Groups first, so that the items drawn inside a group frame stay on top of it.
  for (int pass = 0; pass < 2; ++pass) {
    for (const DialogItemTemplate& i : template_.items) {
      // Pass 0 lets only groups through and pass 1 only the rest, because later siblings are
      // stacked above earlier ones.
      if ((i.kind == DialogItemKind::group) != (pass == 0)) continue;
      QWidget* w = nullptr;
      const int id = i.id;
      switch (i.kind) {
        case DialogItemKind::label:
          w = new QLabel(this);
          break;
        case DialogItemKind::edit: {
          auto* e = new QLineEdit(this);
          // textEdited reports typing only, so a set_text from the logic does not come back to it
          // as an event.
          connect(e, &QLineEdit::textEdited, this,
                  [this, id] { logic_.item_event(*this, id, DialogEvent::text_changed); });
          // Qt raises this on Return as well as on leaving the field, so focus_lost can arrive
          // while the field still has the focus.
          connect(e, &QLineEdit::editingFinished, this, [this, id] {
            if (!starting_) logic_.item_event(*this, id, DialogEvent::focus_lost);
          });
          w = e;
          break;
        }
        case DialogItemKind::check:
        case DialogItemKind::radio: {
          QAbstractButton* b = i.kind == DialogItemKind::check
                                   ? static_cast<QAbstractButton*>(new QCheckBox(this))
                                   : new QRadioButton(this);
          // Qt would otherwise treat all radio buttons with this parent as one exclusive group.
          // With that off, a click does not clear the others; the logic has to do it through
          // set_checked, which raises no clicked signal.
          if (i.kind == DialogItemKind::radio) b->setAutoExclusive(false);
          connect(b, &QAbstractButton::clicked, this,
                  [this, id] { logic_.item_event(*this, id, DialogEvent::clicked); });
          w = b;
          break;
        }
        case DialogItemKind::button: {
          auto* b = new QPushButton(this);
          b->setDefault(i.default_button);
          // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one
          // would then take Enter away from the template's default button.
          b->setAutoDefault(i.default_button);
          connect(b, &QPushButton::clicked, this,
                  [this, id] { logic_.item_event(*this, id, DialogEvent::clicked); });
          w = b;
          break;
        }
        case DialogItemKind::group:
          w = new QGroupBox(this);
          break;
        case DialogItemKind::combo: {
          auto* c = new QComboBox(this);
          // Raised by code as well as by the user: the first choice added to an empty combo
          // becomes current at once. The flag keeps that from the logic during start; later
          // changes by code do reach it.
          connect(c, &QComboBox::currentIndexChanged, this, [this, id] {
            if (!starting_) logic_.item_event(*this, id, DialogEvent::selection_changed);
          });
          w = c;
          break;
        }
        case DialogItemKind::list: {
          auto* l = new QListWidget(this);
          connect(l, &QListWidget::currentRowChanged, this, [this, id] {
            if (!starting_) logic_.item_event(*this, id, DialogEvent::selection_changed);
          });
          w = l;
          break;
        }
        case DialogItemKind::progress:
          w = new QProgressBar(this);
          break;
        case DialogItemKind::tabs: {
          auto* bar = new QTabBar(this);
          bar->setUsesScrollButtons(true);
          bar->setExpanding(false);
          // The first tab added becomes current and raises this signal, hence the check during
          // start.
          connect(bar, &QTabBar::currentChanged, this, [this, id] {
            if (!starting_) logic_.item_event(*this, id, DialogEvent::selection_changed);
          });
          w = bar;
          break;
        }
        case DialogItemKind::spin: {
          w = new QWidget(this);
          auto* column = new QVBoxLayout(w);
          column->setContentsMargins(0, 0, 0, 0);
          column->setSpacing(0);
          // Up comes first so that it lands at the top of the column. The item id maps to the
          // container, so enabling or hiding the item affects both arrows, while each arrow sends
          // its own event.
          for (const bool up : {true, false}) {
            auto* arrow = new QToolButton(w);
            arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            arrow->setObjectName(QString(up ? "item_%1_up" : "item_%1_down").arg(id));
            arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            connect(arrow, &QToolButton::clicked, this, [this, id, up] {
              logic_.item_event(*this, id, up ? DialogEvent::spin_up : DialogEvent::spin_down);
            });
            column->addWidget(arrow);
          }
          break;
        }
        case DialogItemKind::swatch: {
          auto* b = new QPushButton(this);
          b->setFlat(true);
          b->setAutoFillBackground(true);
          connect(b, &QPushButton::clicked, this,
                  [this, id] { logic_.item_event(*this, id, DialogEvent::clicked); });
          w = b;
          break;
        }
      }
      w->setObjectName(QString("item_%1").arg(id));
      w->setProperty("item_id", id);
      w->setGeometry(i.x, i.y, i.width, i.height);
      widgets_[id] = w;
    }
  }
  // A label's "&" marks its mnemonic: it is drawn underlined and moves the focus to the next item that takes
  // it, as dialog texts do.
  const auto& items = template_.items;
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->kind != DialogItemKind::label) continue;
    // The search runs in template order, so the order of items decides the target: for label,
    // group, edit, the label's buddy is the edit. Every id is already in widgets_ here, so the
    // lookups below find existing widgets.
    auto next = std::find_if(it + 1, items.end(), [](const DialogItemTemplate& i) {
      return i.kind != DialogItemKind::label && i.kind != DialogItemKind::group &&
             i.kind != DialogItemKind::progress && i.kind != DialogItemKind::tabs;
    });
    if (next != items.end()) static_cast<QLabel*>(widgets_[it->id])->setBuddy(widgets_[next->id]);
  }
}

void QtDialog::start(bool english) {
  // Filling combos, lists and tabs raises the same signals as a user's choice; the flag must be up
  // for the whole start, or the logic would get events for a half-filled dialog.
  starting_ = true;
  dialog_start(*this, template_, logic_, english);
  starting_ = false;
}

// Null for an unknown id. The calls below rely on this: qobject_cast of null is null, so setters
// do nothing and getters return an empty or false value, or -1.
QWidget* QtDialog::widget(int item) const {
  auto it = widgets_.find(item);
  return it == widgets_.end() ? nullptr : it->second;
}

void QtDialog::set_title(const std::string& title) {
  setWindowTitle(q(title));
}

void QtDialog::set_text(int item, const std::string& text) {
  QWidget* w = widget(item);
  // QAbstractButton covers check boxes, radio buttons, push buttons and swatches. Combos, lists
  // and tabs have no branch here; their texts are added through add_choice.
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(q(text));
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(q(text));
  else if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(q(text));
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(q(text));
}

std::string QtDialog::text(int item) const {
  QWidget* w = widget(item);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().toStdString();
  // Combos can be read here although set_text does not write them: the result is the text of the
  // current choice.
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
  return {};
}

void QtDialog::set_checked(int item, bool checked) {
  if (auto* b = qobject_cast<QAbstractButton*>(widget(item))) b->setChecked(checked);
}

bool QtDialog::checked(int item) const {
  auto* b = qobject_cast<QAbstractButton*>(widget(item));
  return b && b->isChecked();
}

void QtDialog::set_enabled(int item, bool enabled) {
  if (QWidget* w = widget(item)) w->setEnabled(enabled);
}

bool QtDialog::enabled(int item) const {
  QWidget* w = widget(item);
  return w && w->isEnabled();
}

void QtDialog::set_visible(int item, bool visible) {
  if (QWidget* w = widget(item)) w->setVisible(visible);
}

bool QtDialog::visible(int item) const {
  QWidget* w = widget(item);
  // isVisible would be false for every item until the dialog itself is on screen, for instance
  // during start. isHidden tells only whether the item itself was hidden.
  return w && !w->isHidden();
}

void QtDialog::add_choice(int item, const std::string& text) {
  QWidget* w = widget(item);
  if (auto* c = qobject_cast<QComboBox*>(w))
    c->addItem(q(text));
  else if (auto* l = qobject_cast<QListWidget*>(w))
    l->addItem(q(text));
  else if (auto* bar = qobject_cast<QTabBar*>(w))
    bar->addTab(q(text));
}

void QtDialog::set_selection(int item, int index) {
  QWidget* w = widget(item);
  if (auto* c = qobject_cast<QComboBox*>(w))
    c->setCurrentIndex(index < c->count() ? index : -1);
  else if (auto* l = qobject_cast<QListWidget*>(w))
    l->setCurrentRow(index < l->count() ? index : -1);
  else if (auto* p = qobject_cast<QProgressBar*>(w))
    p->setValue(index);
  else if (auto* bar = qobject_cast<QTabBar*>(w)) {
    // Set by the logic, not chosen by the user: no event.
    const QSignalBlocker quiet(bar);
    bar->setCurrentIndex(index < bar->count() ? index : -1);
  }
}

int QtDialog::selection(int item) const {
  QWidget* w = widget(item);
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentRow();
  if (auto* p = qobject_cast<QProgressBar*>(w)) return p->value();
  if (auto* bar = qobject_cast<QTabBar*>(w)) return bar->currentIndex();
  // The same value as for a combo or list with nothing selected, so callers cannot tell the two
  // cases apart.
  return -1;
}

void QtDialog::set_color(int item, std::uint32_t rgb) {
  // The value is 0xRRGGBB; the mask drops higher bits and the padding keeps six digits, so 0xFF
  // gives "#0000ff" and not the invalid "#ff".
  if (QWidget* w = widget(item))
    w->setStyleSheet(
        QString("background-color: #%1; border: 1px solid black;").arg(rgb & 0xFFFFFF, 6, 16, QChar('0')));
}

void QtDialog::set_timer(int timer, int interval_ms) {
  // The reference points into the map, so a new id starts as null and the timer created below is
  // stored directly. A known id reuses its timer, which keeps a single connection and so a single
  // tick per interval.
  QTimer*& t = timers_[timer];
  if (!t) {
    t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this, timer] { logic_.timer(*this, timer); });
  }
  // Starting a running timer restarts it with the new interval. It repeats until stopped; 0, also
  // used for negative values, ticks whenever the event loop is idle.
  t->start(std::max(interval_ms, 0));
}

void QtDialog::kill_timer(int timer) {
  auto it = timers_.find(timer);
  // The timer is only stopped and stays in the map for the next set_timer; the dialog owns it as
  // its parent.
  if (it != timers_.end()) it->second->stop();
}

void QtDialog::end(int result) {
  // Timers stop first, so that no tick reaches the logic once the dialog has its result.
  for (auto& t : timers_) t.second->stop();
  done(result);
}

void QtDialog::reject() {
  // Esc and the window's close button are the Cancel button.
  if (widget(kDialogCancel))
    logic_.item_event(*this, kDialogCancel, DialogEvent::clicked);
  else
    end(0);
}

int dialog_qt_exec(const DialogTemplate& t, DialogLogic& logic) {
  QtDialog dialog(t, logic, g_main_window);
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  // Filled before exec, so the dialog never appears with empty items.
  dialog.start(g_english != 0);
  // Any result other than 1 counts as cancelled, whatever number the logic passed to end.
  return dialog.exec() == 1 ? 1 : 0;
}
