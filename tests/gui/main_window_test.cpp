/*
 * Runs the main window under Qt and reads back its pixels, sizes, fonts and numbered timers. Tests
 * that depend on painting or keys show a local window and wait until it is painted, exposed or
 * active, because those events arrive through the event loop. Pictures go from the back buffer to
 * the surface with a paint, and the run test installs global hooks that it clears again before its
 * window is gone.
 */
#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <QElapsedTimer>
#include <QKeyEvent>

#include "common/message_pump.h"
#include "platform/key_state.h"
#include "shell/app/app_main.h"
#include "shell/batch/cmdline.h"
#include "shell/window/main_window.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_gate.h"
#include "shell/run/run_ui_hooks.h"
#include "shell/window/top_windows.h"

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { cmdline_reset(); }

  void buildsTheClientPictureAndTheView() {
    MainWindow w(false, 0);
    QCOMPARE(g_main_window, &w);
    QVERIFY(w.windowTitle().isEmpty());
    w.resize(640, 480);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.back_buffer().size(), QGuiApplication::primaryScreen()->size());
    QCOMPARE(w.back_buffer().format(), QImage::Format_RGB32);
    const QRect v = w.view_rect();
    QCOMPARE(v.left(), kSidePanelWidth);
    QCOMPARE(v.top(), kStatusLineHeight);
    QCOMPARE(v.right() + 1, w.view_widget()->width());
    QCOMPARE(v.bottom() + 1, w.view_widget()->height());
    QTRY_VERIFY(w.view_widget()->paint_count() > 0);
    QCOMPARE(w.surface().size(), w.view_widget()->size());
    QVERIFY(w.status_font_height() >= 13);
    // The text lines fit the panel's 15-pixel cells.
    QVERIFY(QFontMetrics(w.status_font()).height() <= std::min(w.status_font_height(), kStatusLineHeight));
    // The longest labels fit their cells (inside the cell borders).
    const QFontMetrics m(w.status_font());
    QVERIFY(m.horizontalAdvance("Workpiece") <= 65 - 4);
    QVERIFY(m.horizontalAdvance("Pitch:1.000") <= 70 - 4);
  }

  void presentCopiesOnlyThePartWithoutThePaintSteps() {
    MainWindow w(false, 0);
    w.resize(640, 480);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.view_widget()->paint_count() > 0);
    const int paints = w.view_widget()->paint_count();
    // Red goes into the whole back buffer, past the paint steps; present may carry over just
    // columns 150 to 159 and rows 20 to 29, so (155, 25) is red and (300, 300) is not.
    w.back_buffer().fill(qRgb(255, 0, 0));
    w.present(QRect(150, 20, 10, 10));
    QCOMPARE(w.view_widget()->paint_count(), paints + 1);
    QVERIFY(!w.timer_armed(7));
    QCOMPARE(w.surface().pixel(155, 25), qRgb(255, 0, 0));
    QVERIFY(w.surface().pixel(300, 300) != qRgb(255, 0, 0));
  }

  void statusFontFromTheCommandLine() {
    MainWindow w(false, 21);
    // The height is that of the character cell: the largest font whose lines are no higher.
    QCOMPARE(w.status_font_height(), 21);
    QFont font = w.status_font();
    QVERIFY(QFontMetrics(font).height() <= 21);
    // One pixel more must overflow the cell, which proves that the font is the largest that fits.
    font.setPixelSize(font.pixelSize() + 1);
    QVERIFY(QFontMetrics(font).height() > 21);
  }

  void timersByNumber() {
    MainWindow w(false, 0);
    int ticks = 0;
    // The handler stops its own timer, so a repeating one still ticks once.
    w.set_timer_handler(3, [&] {
      ++ticks;
      w.timer_kill(3);
    });
    w.timer_set(3, 5);
    QVERIFY(w.timer_armed(3));
    QVERIFY(!w.timer_armed(4));
    QTRY_COMPARE(ticks, 1);
    QVERIFY(!w.timer_armed(3));
    // Numbers outside 1..7 are ignored.
    w.timer_set(0, 5);
    w.timer_set(8, 5);
    QVERIFY(!w.timer_armed(0));
    QVERIFY(!w.timer_armed(8));
    QVERIFY(w.timer(8) == nullptr);
  }

  void startUpArmsTheBatchAndPaintingDoesNot() {
    struct Case {
      bool no_display, batch;
      int interval_ms;  // 0: timer 7 stays off
    } cases[] = {{false, true, 10}, {true, true, 100}, {false, false, 0}};
    for (const Case& c : cases) {
      MainWindow w(c.no_display, 0);
      // The interval depends on the display: 10 ms with one, 100 ms without, and no timer when
      // there is no batch.
      app_arm_batch(w, c.batch);
      QCOMPARE(w.timer_armed(7), c.interval_ms != 0);
      if (c.interval_ms) QCOMPARE(w.timer(7)->interval(), c.interval_ms);
      // Turned off first, so a timer found armed at the end would come from the size or paint
      // below.
      w.timer_kill(7);
      // Neither the first size nor a paint starts a batch of its own.
      if (c.no_display) {
        // The window is not shown in this case, so its first size is handled by a direct call.
        w.handle_first_size();
      } else {
        w.show();
        QTRY_VERIFY(w.view_widget()->paint_count() > 0);
      }
      QVERIFY(!w.timer_armed(7));
    }
  }

  void runKeysAnswerWithoutAnExplicitPump() {
    key_state_reset();
    MainWindow w(false, 0);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    RunGate gate(&w, false);
    run_ui_install(&w);
    QVERIFY(g_pump.enabled);
    // Posted, not sent: the key waits in the queue and the loop below does not process events, so
    // key_down has to pump them itself within 100 ms.
    QCoreApplication::postEvent(w.view_widget(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    QElapsedTimer clock;
    clock.start();
    bool seen = false;
    while (!seen && clock.elapsed() < 100) seen = g_run_ui.key_down(kVkTab);
    QVERIFY(seen);
    // Timer 5 belongs to the run.
    g_run_ui.arm_timer5(500);
    QVERIFY(w.timer_armed(5));
    g_run_ui.kill_timer5();
    QVERIFY(!w.timer_armed(5));
    g_run_ui = RunUi{};
    message_pump_reset();
  }

  void countsTheOtherTopLevelWindows() {
    MainWindow w(false, 0);
    w.show();
    const int before = env_count_top_windows(&w);
    QWidget other;
    other.show();
    QCOMPARE(env_count_top_windows(&w), before + 1);
    // A window the program holds hidden is not one of its windows on the screen.
    QWidget hidden;
    // Asking for the id creates the native window without showing it, so the count must go by
    // visibility and not by existence.
    hidden.winId();
    QVERIFY(hidden.windowHandle());
    QCOMPARE(env_count_top_windows(&w), before + 1);
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
