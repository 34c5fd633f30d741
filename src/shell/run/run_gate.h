#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The gate of long loops on the UI thread. An application event filter that
//  - records key presses and releases into the key-state table while the main window is active (Ctrl and
//    Shift also from the modifiers of every input event; presses are latched only inside the gate), and
//    forgets every key when it is deactivated;
//  - while a long loop runs (UiLongLoop) or the pump is inside the event loop, swallows user input (keys,
//    mouse, wheel, touch, drops, shortcuts, context menus), so that no command re-enters the loop, and turns
//    a close request of the main window into an abort request; the close follows when the outermost loop
//    ends;
//  - inside the pump drops timer events (pending timers fire after the loop) and, when the pump may not
//    dispatch ("IME VERSION" "OLD"), posted calls too; paint, expose, resize, move and activation always
//    pass.
// Installing it also installs the pump and the Yes/No question of common/message_pump.h.
class RunGate : public QObject {
  Q_OBJECT
 public:
  // no_display: questions are answered No without showing anything.
  RunGate(QWidget* main_window, bool no_display);
  ~RunGate() override;

  // The pump: handles the pending events once.
  void pump(bool dispatch);
  bool pumping() const { return pumping_; }
  // A close was asked for during a long loop and has not been carried out yet.
  bool close_pending() const { return close_pending_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool main_window_active() const;
  void loop_ended();

  QPointer<QWidget> main_window_;
  bool no_display_;
  bool pumping_ = false;
  bool dispatch_ = true;
  bool close_pending_ = false;
};

// The key-state code of a Qt key (0 when the table does not keep it).
int run_gate_key_code(int qt_key);
