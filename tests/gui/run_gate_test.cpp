/*
 * Drives NC programs through run_command and checks how Escape, G and closing the window end or
 * resume them. init sets up a temporary working directory, the example tools, a small block, the
 * window with its gate and hooks, and a long program; the line number a run has reached then tells
 * an aborted run from a complete one. run_command returns when the run has ended or paused, so the
 * tests read the global run state directly after it.
 */
#include <filesystem>
#include <string>

#include <QKeyEvent>
#include <QtTest>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/machine_def.h"
#include "common/message_pump.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/line_input.h"
#include "nc/nc_state.h"
#include "platform/key_state.h"
#include "shell/batch/cmdline.h"
#include "shell/window/main_window.h"
#include "shell/app/program_state.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_gate.h"
#include "shell/run/run_ui_hooks.h"
#include "support/test_support.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

// A real run in a shown main window: the run gate and the run's key hooks decide how it ends.
namespace {

// What a logging batch asks of its run: an abort gives the program's exit status.
RunRequest exit_on_abort() {
  RunRequest r;
  r.exit_status_on_abort = true;
  return r;
}

}  // namespace

class RunGateTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    previous_ = std::filesystem::current_path();
    dir_ = std::make_unique<test_support::TempDir>();
    std::filesystem::current_path(dir_->path());
    reset_program_state();
    g_english = 1;
    g_settings.progress_bar = 0;
    g_settings.sound = 0;
    ttl_read_file((test_support::source_dir() / "examples" / "atc.ttl").string(), TtlReadOptions{});
    make_block();

    window_ = std::make_unique<MainWindow>(false, 0);
    window_->resize(400, 300);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    gate_ = std::make_unique<RunGate>(window_.get(), false);
    run_ui_install(window_.get());
    // Slots along Y, one per block: far more blocks than a run gets through before its first pump.
    std::string program = "%\nG90G00X0.Y0.Z5.\nG01Z-1.F100\n";
    // Each turn adds two blocks: i = 0 gives Y10. and X0., i = 1 gives Y0. and X1., and X starts
    // again at 0 after 19. With three lines before and two after, the program has 805 lines, hence
    // the limits of 100 and 800 in the tests.
    for (int i = 0; i < 400; ++i)
      program += (i % 2 ? "Y0.\n" : "Y10.\n") + std::string("X") + std::to_string(i % 20) + ".\n";
    program += "G00Z5.\nM30\n";
    g_nc_state.in.nc_path = dir_->write("prog.nc", program).string();
  }

  void cleanup() {
    // The hooks were installed for this window, so they are cleared before the gate and the window
    // go.
    g_run_ui = RunUi{};
    gate_.reset();
    window_.reset();
    run_reset();
    cut_reset();
    work_grid_reset();
    message_pump_reset();
    key_state_reset();
    cmdline_reset();
    // The process leaves the temporary directory before dir_ is destroyed, since Windows does not
    // delete a current directory.
    std::filesystem::current_path(previous_);
    dir_.reset();
  }

  void abortKeyEndsTheRunAndSetsTheExitCode() {
    // The key is posted, not sent, so it stays queued until the run itself pumps messages.
    QCoreApplication::postEvent(window_->view_widget(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    run_command(kCmdRunResult, exit_on_abort());
    QVERIFY(!run_active());
    QVERIFY(g_run.exit_code_minus_one != 0);
    QVERIFY(g_nc_state.in.nc_line < 100);
  }

  void escapePressedBeforeTheRunDoesNotAbortIt() {
    QTest::keyClick(window_->view_widget(), Qt::Key_Escape);
    run_command(kCmdRunResult, exit_on_abort());
    QCOMPARE(g_run.exit_code_minus_one, 0);
    QVERIFY(g_nc_state.in.nc_line > 800);
  }

  void closeDuringTheRunAbortsItAndClosesAfterwards() {
    QMetaObject::invokeMethod(window_.get(), "close", Qt::QueuedConnection);
    run_command(kCmdRunResult, exit_on_abort());
    QVERIFY(g_run.exit_code_minus_one != 0);
    QVERIFY(g_nc_state.in.nc_line < 100);
    QVERIFY(window_->isVisible());  // the run's end came first
    QTRY_VERIFY(!window_->isVisible());
  }

  void gAndTheAbortKeyActOnAPausedRun() {
    // With this stop mode M00 pauses the run, and run_command returns while the run is still
    // active.
    g_nc_state.in.stop_mode = 1;
    g_nc_state.in.nc_path =
        dir_->write("stop.nc", "%\nG90G00X0.Y5.Z5.\nG01Z-1.F100\nM00\nX10.\nG00Z5.\nM30\n").string();
    const WorkGrid& g = g_work_grid;
    // The grid starts at -5 with pitch 0.5, so index 30 is X = -5 + 15 = 10 and index 20 is Y = -5
    // + 10 = 5.
    const float& end_of_slot = g.z[g.index(30, 20)];  // X 10, Y 5
    run_command(kCmdRunResult);
    QVERIFY(run_active());
    QTest::keyClick(window_->view_widget(), Qt::Key_G);
    QVERIFY(!run_active());
    QCOMPARE(g_run.end_code, 0);
    QCOMPARE(end_of_slot, -1.0f);

    make_block();
    run_command(kCmdRunResult);
    QVERIFY(run_active());
    QTest::keyClick(window_->view_widget(), Qt::Key_Escape);
    QVERIFY(!run_active());
    // make_block has allocated the grid anew, so the height is looked up again rather than read
    // through end_of_slot. It is still 0 because the abort came before the X10. cut.
    QCOMPARE(g.z[g.index(30, 20)], 0.0f);
  }

 private:
  void make_block() {
    work_grid_reset();
    work_setup_reset();
    WorkGrid& g = g_work_grid;
    const double pitch = 0.5;
    g.work_min[0] = g.box_min[0] = -5;
    g.work_min[1] = g.box_min[1] = -5;
    g.work_min[2] = g.box_min[2] = -10;
    g.box_max[0] = 25;
    g.box_max[1] = 15;
    g.work_max[2] = g.box_max[2] = 0;
    // The spans are those of the box: 25 - (-5) = 30 in X and 15 - (-5) = 20 in Y.
    QVERIFY(work_grid_set_size(work_points_for_span(30, pitch), work_points_for_span(20, pitch), pitch));
    QCOMPARE(work_grid_alloc(1), 1);
    g.allocated = 1;
    work_after_load();
    work_clear_line_numbers();
    work_clear_attributes();
    g.work_state = 1;
    tool_select(1, 0, pitch);
  }

  std::filesystem::path previous_;
  std::unique_ptr<test_support::TempDir> dir_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<RunGate> gate_;
};

QTEST_MAIN(RunGateTest)
#include "run_gate_test.moc"
