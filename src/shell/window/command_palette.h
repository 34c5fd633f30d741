#pragma once

#include <QDialog>

class MainWindow;

// The command palette: a modeless tool window owned by the main window with twenty buttons ("初期(&R)" ..
// "保存(&B)", the view labels) whose clicks send their keys to the main window's key handler
// (palette_press). Enter, a move of the palette and the mouse over its frame give the focus back to the main
// window.
class CommandPalette : public QDialog {
  Q_OBJECT
 public:
  explicit CommandPalette(MainWindow* owner);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  void focus_owner();
  MainWindow* owner_;
};

// The palette (made on first use; null without a main window).
CommandPalette* command_palette();

// Command 213: hides the palette when it is shown, else shows it ("VIEW_P" follows), placed with its
// lower-right corner at the main window's lower-right corner; the focus returns to the main window.
void command_palette_toggle();

// True while the palette is shown.
bool command_palette_shown();
