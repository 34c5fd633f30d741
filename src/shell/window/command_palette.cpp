/*
 * Builds one palette window on demand and keeps it for later toggles. A button click passes its
 * index to palette_press and then activates the main window again, so that typing goes on there.
 * Moving the palette or entering it with the mouse gives the activation back in the same way.
 */
#include "shell/window/command_palette.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>

#include "common/language.h"
#include "common/settings.h"
#include "shell/actions/menu_command_hooks.h"
#include "shell/window/main_window.h"

namespace {

// The dialog belongs to its Qt parent, the main window; the destroyed handler clears this pointer,
// so it never dangles.
CommandPalette* g_palette = nullptr;

}  // namespace

CommandPalette::CommandPalette(MainWindow* owner) : QDialog(owner, Qt::Tool), owner_(owner) {
  setObjectName("command_palette");
  setModal(false);
  setWindowTitle(QString::fromStdString(g_view_labels[0]));
  auto* grid = new QGridLayout(this);
  grid->setSpacing(2);
  grid->setContentsMargins(4, 4, 4, 4);
  // Label 0 is the window title, so button i takes label i + 1 and the table needs kPaletteButtons
  // + 1 entries.
  for (int i = 0; i < kPaletteButtons; ++i) {
    auto* b = new QPushButton(QString::fromStdString(g_view_labels[i + 1]), this);
    b->setObjectName(QString("palette_button_%1").arg(i));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, i] {
      palette_press(i);
      focus_owner();
    });
    // Five buttons to a row: button 7 lands in row 1, column 2.
    grid->addWidget(b, i / 5, i % 5);
  }
  adjustSize();
}

void CommandPalette::focus_owner() {
  if (owner_ && owner_->isVisible()) owner_->activateWindow();
}

void CommandPalette::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focus_owner();
    return;
  }
  // QDialog would hide itself on Escape, and view_palette would still say 1.
  if (event->key() == Qt::Key_Escape) return;  // the palette stays; it is closed from the menu
  QDialog::keyPressEvent(event);
}

void CommandPalette::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  focus_owner();
}

void CommandPalette::enterEvent(QEnterEvent* event) {
  QDialog::enterEvent(event);
  focus_owner();
}

CommandPalette* command_palette() {
  if (!g_palette && g_main_window) {
    g_palette = new CommandPalette(g_main_window);
    QObject::connect(g_palette, &QObject::destroyed, [] { g_palette = nullptr; });
  }
  return g_palette;
}

bool command_palette_shown() {
  return g_palette && g_palette->isVisible();
}

void command_palette_toggle() {
  CommandPalette* p = command_palette();
  if (!p) return;
  if (command_palette_shown()) {
    p->hide();
    g_settings.view_palette = 0;
  } else {
    g_settings.view_palette = 1;
    p->show();
  }
  // Lower-right corner on the main window's lower-right corner inside its frame.
  const QRect frame = g_main_window->frameGeometry();
  const QRect inner = g_main_window->geometry();
  // The frame's side width also serves for the bottom edge. With frame right 809, inner right 801
  // and a palette 200 wide, the border is 8 and x is 809 - 200 - 8 + 1 = 602, so the palette's
  // last column is 801.
  const int border = frame.right() - inner.right();
  p->move(frame.right() - p->frameGeometry().width() - border + 1,
          frame.bottom() - p->frameGeometry().height() - border + 1);
  if (g_main_window->isVisible()) g_main_window->activateWindow();
}
