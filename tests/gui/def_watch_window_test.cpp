/*
 * Shows a real main window and records what the definition watch does through host hooks set up in
 * init. The queue hook hands a check to a single-shot timer, so checks run when the event loop
 * turns; that is why the tests wait with the QTRY macros for a check or its message.
 */
#include <unistd.h>

#include <QTimer>
#include <QtTest>

#include "common/def_stamp.h"
#include "common/language.h"
#include "common/paths.h"
#include "shell/actions/def_watch.h"
#include "shell/batch/cmdline.h"
#include "shell/window/main_window.h"

// The main window's activation, resize and paint ask the definition watch for one check, run after the
// event from the event loop.
class DefWatchWindowTest : public QObject {
  Q_OBJECT

  QStringList messages_;
  int checks_ = 0;

 private slots:
  void init() {
    cmdline_reset();
    def_stamps_reset();
    def_watch_reset();
    char buf[4096];
    QVERIFY(getcwd(buf, sizeof buf));
    g_app_paths.current_dir = std::string(buf) + "/";
    g_english = 1;
    messages_.clear();
    checks_ = 0;
    DefWatchHost& h = g_def_watch_host;
    h.queue = [](int ms) { QTimer::singleShot(ms, [] { def_watch_run_queued(); }); };
    h.message = [this](const std::string& text, const std::string&) {
      messages_ << QString::fromStdString(text);
    };
    // A check counts when it ends, so a higher checks_ means one ran to its finish.
    h.running = [this](bool running) {
      g_ready = running ? 2 : 1;
      if (!running) ++checks_;
    };
  }
  void cleanup() { def_watch_reset(); }

  void missingControllerIsReportedAtTheFirstActivationOnly() {
    g_def_file_stamps.ctl.status = -1;  // not found at start-up
    MainWindow w(false, 0);
    w.resize(400, 300);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(messages_, QStringList{"The CTL-file is not found."});
    const int checks = checks_;
    w.resize(500, 350);
    w.view_widget()->repaint();
    // Waiting for a newer check gives the message count below its meaning: another check ran and
    // did not repeat the report.
    QTRY_VERIFY(checks_ > checks);
    QCOMPARE(messages_.size(), 1);
  }

  void paintQueuesTheCheckInsteadOfRunningIt() {
    MainWindow w(false, 0);
    w.resize(400, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(checks_ > 0);
    g_def_file_stamps.ctl.status = -1;
    w.view_widget()->repaint();
    // repaint() paints at once, but the queued timer needs the event loop, so no message can be
    // there yet.
    QCOMPARE(messages_.size(), 0);
    QTRY_COMPARE(messages_.size(), 1);
  }
};

QTEST_MAIN(DefWatchWindowTest)
#include "def_watch_window_test.moc"
