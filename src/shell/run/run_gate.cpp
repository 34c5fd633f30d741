/*
 * Feeds Qt's input events into the key-state table and keeps other events from starting new work
 * while a loop holds the UI thread. A loop calls the pump hook, pump runs Qt's event queue, and
 * every event then passes eventFilter, which decides from the pumping and dispatch flags whether
 * it is delivered. A close request met on the way is only remembered; loop_ended posts it again
 * after the loop. The hooks find the gate through g_gate, so the gate constructed last serves
 * them, and the application object must exist before it.
 */
#include "shell/run/run_gate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "common/message_pump.h"
#include "platform/key_state.h"

// The results follow the Windows virtual-key numbering, where letters and digits equal their ASCII
// codes. Qt numbers each of the three ranges without gaps, so an offset is enough: F5 gives 112 +
// 4 = 116.
int run_gate_key_code(int qt_key) {
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return 'A' + (qt_key - Qt::Key_A);
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return '0' + (qt_key - Qt::Key_0);
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) return 112 + (qt_key - Qt::Key_F1);
  switch (qt_key) {
    case Qt::Key_Cancel:
      return kVkBreak;
    case Qt::Key_Backspace:
      return 8;
    // Qt reports Tab with Shift held as Backtab; both are the same physical key.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Shift:
      return kVkShift;
    case Qt::Key_Control:
      return kVkCtrl;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Pause:
      return kVkPause;
    case Qt::Key_Escape:
      return kVkEscape;
    case Qt::Key_Space:
      return kVkSpace;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    default:
      return 0;
  }
}

namespace {

// Not owned. The hooks are lambdas without captures and can reach the gate only through this
// pointer.
RunGate* g_gate = nullptr;

// Shortcut and ShortcutOverride must be listed beside the key events, or a menu command could
// start inside a running loop by its shortcut.
bool is_user_input(QEvent::Type t) {
  switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::FileOpen:
      return true;
    default:
      return false;
  }
}

}  // namespace

RunGate::RunGate(QWidget* main_window, bool no_display) : main_window_(main_window), no_display_(no_display) {
  g_gate = this;
  qApp->installEventFilter(this);
  g_pump_hook = [](bool dispatch) {
    if (g_gate) g_gate->pump(dispatch);
  };
  // Keys held from before the loop are forgotten, so only a press made during the loop counts in
  // it.
  g_long_loop_begin_hook = [] { key_state_release_all(); };
  g_long_loop_end_hook = [] {
    if (g_gate) g_gate->loop_ended();
  };
  g_ask_yes_no_hook = [](const std::string& text, const std::string& caption) {
    // With nobody to ask, the answer is No.
    if (!g_gate || g_gate->no_display_) return false;
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, g_gate->main_window_);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
  };
}

// The hooks are cleared only while they still belong to this gate; a gate constructed later keeps
// its own.
RunGate::~RunGate() {
  if (qApp) qApp->removeEventFilter(this);
  if (g_gate == this) {
    g_gate = nullptr;
    g_pump_hook = nullptr;
    g_long_loop_begin_hook = nullptr;
    g_long_loop_end_hook = nullptr;
    g_ask_yes_no_hook = nullptr;
  }
}

// A handler run by processEvents may pump again; that inner call returns at once. dispatch_ must
// be set before the events run, because eventFilter reads it for each of them.
void RunGate::pump(bool dispatch) {
  if (pumping_) return;
  pumping_ = true;
  dispatch_ = dispatch;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  pumping_ = false;
  // A loop that pumps without marking itself as a long loop still gets its close afterwards.
  if (!ui_long_loop_active()) loop_ended();
}

bool RunGate::main_window_active() const {
  return main_window_ && main_window_->isActiveWindow();
}

// Both the long-loop end hook and pump come here. Clearing the flag first makes one request post
// one close.
void RunGate::loop_ended() {
  if (!close_pending_) return;
  close_pending_ = false;
  // The loop that met the close request ends through its abort; the close itself comes once the program is
  // back in its event loop (timers never fire inside the pump), after the command that held the loop.
  if (main_window_)
    QTimer::singleShot(0, main_window_, [w = main_window_] {
      if (w) w->close();
    });
}

bool RunGate::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool gated = pumping_ || ui_long_loop_active();

  if (is_user_input(type)) {
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::MouseButtonPress ||
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove || type == QEvent::Wheel) {
      // Keys typed into a dialog or another window do not reach the table.
      if (main_window_active()) {
        const auto* input = static_cast<QInputEvent*>(event);
        // In an input event for Ctrl or Shift itself these flags can still show the state before
        // the press. The key's own code is therefore set after them and has the last word.
        key_state_set(kVkCtrl, input->modifiers() & Qt::ControlModifier, gated);
        key_state_set(kVkShift, input->modifiers() & Qt::ShiftModifier, gated);
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
          const auto* key = static_cast<QKeyEvent*>(event);
          // Auto-repeat sends release and press pairs while the key is held: the key stays down.
          if (!(type == QEvent::KeyRelease && key->isAutoRepeat())) {
            const int vk = run_gate_key_code(key->key());
            if (vk) key_state_set(vk, type == QEvent::KeyPress, gated);
            // Ctrl with Pause is Break.
            if (key->key() == Qt::Key_Pause && (key->modifiers() & Qt::ControlModifier))
              key_state_set(kVkBreak, type == QEvent::KeyPress, gated);
          }
        }
      }
    }
    // The key is recorded before the event is swallowed, which is how a loop sees a key that no
    // widget receives.
    return gated;
  }

  switch (type) {
    case QEvent::Timer:
      return pumping_;
    case QEvent::MetaCall:
      return pumping_ && !dispatch_;
    case QEvent::Close:
      // Other windows may close during a loop. For the main window the abort makes the loop end,
      // and the close posted later passes here once nothing is gated.
      if (gated && watched == main_window_.data()) {
        event->ignore();
        close_pending_ = true;
        key_state_raise_abort();
        return true;
      }
      return false;
    // The release of a held key would go to the other window, and the key would stay down in the
    // table.
    case QEvent::WindowDeactivate:
      if (watched == main_window_.data()) key_state_release_all();
      return false;
    default:
      // Custom events are treated like posted calls, since their handlers can start work too.
      if (type >= QEvent::User && type <= QEvent::MaxUser) return pumping_ && !dispatch_;
      return false;
  }
}
