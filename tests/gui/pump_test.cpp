/*
 * Checks what the message pump lets through while a long loop holds the thread: paints and key
 * state go on, a timer waits, and posted calls follow the pump's dispatch flag. A test marks the
 * loop with a UiLongLoop object on the stack, posts its input and lets run_loop call
 * ui_pump_messages until a condition holds or the time is up. The pump and the key state are
 * global, so both are reset before and after a test.
 */
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "common/message_pump.h"
#include "platform/key_state.h"
#include "shell/run/run_gate.h"

namespace {

class CountingWidget : public QWidget {
 public:
  int paints = 0;
  int keys = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), Qt::white);
  }
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Runs a long loop for ms of loop time that calls the pump; stops early when until() holds.
template <typename F>
qint64 run_loop(int ms, QWidget* repaint, F until) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    // update() just requests a paint; the paint itself has to come out of the pump call below.
    if (repaint) repaint->update();
    ui_pump_messages();
    if (until()) break;
    QThread::msleep(1);
  }
  return clock.elapsed();
}

}  // namespace

class PumpTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    message_pump_reset();
    key_state_reset();
    widget = new CountingWidget;
    widget->resize(200, 150);
    widget->show();
    widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QVERIFY(QTest::qWaitForWindowActive(widget));
    gate = new RunGate(widget, false);
    g_pump.enabled = 1;
  }
  void cleanup() {
    // The gate was built on the widget, so it is deleted while the widget still exists.
    delete gate;
    delete widget;
    message_pump_reset();
    key_state_reset();
  }

  void keepsPainting() {
    UiLongLoop loop;
    const int before = widget->paints;
    run_loop(300, widget, [] { return false; });
    QVERIFY(widget->paints >= before + 3);
  }

  void neverFiresAPendingTimerInsideTheLoop() {
    int fired = 0;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(1);
    {
      UiLongLoop loop;
      // The timer is due after 1 ms, so it is overdue for nearly the whole 200 ms and still has to
      // wait for the event loop.
      run_loop(200, nullptr, [] { return false; });
      QCOMPARE(fired, 0);
    }
    QTRY_COMPARE(fired, 1);
  }

  void seesEscapeWithinATenthOfASecond() {
    UiLongLoop loop;
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    bool seen = false;
    // Press and release are queued together, so one pump may handle both; the press has to be
    // reported even if the key is already up.
    run_loop(100, nullptr, [&] { return seen = key_state_pressed(kVkEscape); });
    QVERIFY(seen);
    // The key went to the run, not to the widget.
    QCOMPARE(widget->keys, 0);
  }

  void ctrlComesFromTheModifiers() {
    UiLongLoop loop;
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier));
    run_loop(100, nullptr, [] { return key_state_down(kVkCtrl); });
    QVERIFY(key_state_down(kVkCtrl));
    QVERIFY(key_state_down('A'));
    // This release still carries the Ctrl modifier, so Ctrl has to be cleared by the key itself,
    // not by the modifiers.
    QCoreApplication::postEvent(widget,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier));
    run_loop(100, nullptr, [] { return !key_state_down(kVkCtrl); });
    QVERIFY(!key_state_down(kVkCtrl));
  }

  void keysPressedBeforeTheLoopAreForgotten() {
    QTest::keyClick(widget, Qt::Key_Escape);
    QCOMPARE(widget->keys, 1);  // outside a loop the widget gets its keys
    UiLongLoop loop;
    QVERIFY(!key_state_pressed(kVkEscape));
  }

  void postedCallsWaitWhenThePumpMayNotDispatch() {
    int calls = 0;
    g_pump.dispatch = 0;
    {
      UiLongLoop loop;
      QMetaObject::invokeMethod(
          widget, [&] { ++calls; }, Qt::QueuedConnection);
      run_loop(100, nullptr, [] { return false; });
    }
    QCOMPARE(calls, 0);
    g_pump.dispatch = 1;
    {
      UiLongLoop loop;
      QMetaObject::invokeMethod(
          widget, [&] { ++calls; }, Qt::QueuedConnection);
      run_loop(100, nullptr, [&] { return calls > 0; });
    }
    // The loop stops at the first turn that sees a call; the count must then be exactly 1,
    // although two calls were queued in all.
    QCOMPARE(calls, 1);
  }

  void closeDuringALoopAbortsAndClosesAfterIt() {
    {
      UiLongLoop loop;
      widget->close();
      // The close is held back: the widget stays up, and the abort key reads as pressed so that a
      // run would stop.
      QVERIFY(widget->isVisible());
      QVERIFY(gate->close_pending());
      QVERIFY(key_state_pressed(key_state_abort_key()));
    }
    QTRY_VERIFY(!widget->isVisible());
  }

 private:
  CountingWidget* widget = nullptr;
  RunGate* gate = nullptr;
};

QTEST_MAIN(PumpTest)
#include "pump_test.moc"
