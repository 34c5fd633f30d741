#include <QMessageBox>
#include <QtTest>

#include <algorithm>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/machine_def.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "display/display_grid.h"
#include "display/display_setup.h"
#include "display/panels.h"
#include "display/render.h"
#include "nc/line_input.h"
#include "nc/nc_state.h"
#include "shell/batch/cmdline.h"
#include "shell/window/main_window.h"
#include "shell/window/view_keys.h"
#include "shell/window/view_overlays.h"
#include "shell/app/program_state.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_ui_hooks.h"
#include "shell/app/shell_wiring.h"
#include "shell/actions/work_define.h"
#include "shell/actions/work_file_commands.h"
#include "shell/actions/work_offset_command.h"
#include "support/test_support.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

// The main window while and after a run cuts, offscreen: what the run drew into the back buffer must be the
// full render of the result, and the end message box shows the message under the program's path.
class RunViewTest : public QObject {
  Q_OBJECT

  test_support::TempDir dir_;

  // A window with the shell's hooks, the example tools and a block from (0, 0, -10) to (40, 30, 0) at the
  // pitch (the move pitch is the same).
  void set_up(MainWindow& w, double pitch) {
    reset_program_state();
    g_english = 1;
    g_no_display = 0;
    g_render_options = RenderOptions{};
    display_apply_settings();
    ttl_read_file((test_support::source_dir() / "examples" / "atc.ttl").string(), TtlReadOptions{});
    w.resize(640, 480);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    shell_wire(&w);
    run_ui_install(&w);
    g_settings.progress_bar = 0;
    g_settings.sound = 0;
    g_pitch_settings.pitch_setting = pitch;
    g_pitch_settings.move_pitch = pitch;
    define(0, 0, 40, 30);
  }

  static void define(double x0, double y0, double x1, double y1) {
    const double min[3] = {x0, y0, -10}, max[3] = {x1, y1, 0};
    QVERIFY(work_define_two_points(min, max));
    g_work_file_host.view_after_load();
  }

  void run(const char* program, int command) {
    g_nc_state.in.nc_path = dir_.write("prog.nc", program).string();
    run_command(command);
    QCOMPARE(g_run.end_code, 0);
  }

  // The view of the back buffer against a fresh projection and full render of the grid.
  static int pixels_off_the_full_render(MainWindow& w) {
    const QRect v = w.view_rect();
    const QImage drawn = w.back_buffer().copy(v);
    QImage fresh = w.back_buffer().copy();
    view_project_grid();
    ImageCanvas canvas(fresh);
    view_render(canvas);
    const QImage want = fresh.copy(v);
    int n = 0;
    for (int y = 0; y < v.height(); ++y)
      for (int x = 0; x < v.width(); ++x) n += drawn.pixel(x, y) != want.pixel(x, y);
    return n;
  }

  // A run of mode 3 that the current pocket's load limit ends in its first cut (the end message accepted).
  void run_into_the_load_limit() {
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    closer.start(10);
    ToolLimitRecord& limit = g_tool_tables.limits[g_current_tool.pocket];
    limit.type = 1;
    std::fill(limit.limit, limit.limit + kLimitClasses, 0.001f);
    g_nc_state.in.nc_path = dir_.write("prog.nc", "G90G00X10.Y20.Z5.\nG01Z-1.F300\nX30.\nM30\n").string();
    run_command(kCmdRunResult);
  }

 private slots:
  void realCuttingEndsWithTheFullRenderOfTheResult() {
    MainWindow w(false, 0);
    set_up(w, 0.1);
    run("G90G00X-2.Y8.Z5.\nG01Z-2.F300\nX42.\nY22.\nG02X20.Y15.R9.\nG00Z5.\nM30\n", kCmdRunReal);
    QVERIFY(g_work_grid.work_state == 2);
    QCOMPARE(pixels_off_the_full_render(w), 0);
  }

  void aNewBlockAfterAnOffsetIsDrawnWithoutTheOldOutlineAndRedrawnWhenTheWindowGrows() {
    MainWindow w(false, 0);
    set_up(w, 0.25);
    run("G90G00X10.Y10.Z5.\nG01Z-4.F300\nX30.\nG00Z5.\nM30\n", kCmdRunResult);
    g_settings.offset_value_mm = 1.0f;
    QVERIFY(work_cmd_offset(1));
    define(5, 5, 35, 25);
    run("G90G00X8.Y15.Z5.\nG01Z-1.F300\nX32.\nG00Z5.\nM30\n", kCmdRunReal);
    QCOMPARE(pixels_off_the_full_render(w), 0);
    // A larger window moves the screen centre; the view is projected and rendered again for it.
    w.resize(900, 700);
    QVERIFY(w.timer_armed(6));
    QTRY_VERIFY_WITH_TIMEOUT(!w.timer_armed(6), 10000);
    QCOMPARE(pixels_off_the_full_render(w), 0);
  }

  void theEndMessageIsTheBoxTextUnderTheProgramPath() {
    MainWindow w(false, 0);
    set_up(w, 0.25);
    QString title, text;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      title = box->windowTitle();
      text = box->text();
      box->accept();
    });
    closer.start(10);
    g_nc_state.in.nc_path = dir_.write("rapid.nc", "G90G00X10.Y5.Z5.\nG00Z-1.\nG00Z5.\nM30\n").string();
    run_command(kCmdRunReal);
    QVERIFY(g_run.end_code > 0);
    QVERIFY(!g_run.message.empty());
    QCOMPARE(text, QString::fromStdString(g_run.message));
    QCOMPARE(title, QString::fromStdString(g_nc_state.in.nc_path));
  }

  void aRunOfAnyModeEndsWithItsLastBlockOnTheStatusLine_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("real") << int(kCmdRunReal);
    QTest::newRow("result F5") << int(kCmdRunResult);
    QTest::newRow("fast skip") << int(kCmdRunFastSkip);
    QTest::newRow("fast result F7") << int(kCmdRunFastResult);
  }
  void aRunOfAnyModeEndsWithItsLastBlockOnTheStatusLine() {
    QFETCH(int, command);
    MainWindow w(false, 0);
    set_up(w, 0.25);
    view_overlays_install(&w);
    // An NC line search shown before the run.
    g_panel_state.status_mode = kStatusSearchHit;
    g_panel_state.search_text = "G01X99.";
    g_panel_state.search_line = 7;
    run("G90G00X10.Y10.Z5.\nG01Z-1.F300\nX30.\nG00Z5.\nM30\n", command);
    QCOMPARE(g_panel_state.status_mode, int(kStatusRunning));
  }

  // A pocket's load limit ends a run whose step removes more than it allows.
  void aToolLoadLimitEndsTheRunAsAnOverload() {
    MainWindow w(false, 0);
    set_up(w, 0.25);
    run_into_the_load_limit();
    QCOMPARE(g_run.end_code, 7);
  }

  // J jumps to the contact of a run that ended there; a tool-file read and a normal end leave none.
  void onlyARunEndedAtAContactKeepsItForTheJumpKey() {
    MainWindow w(false, 0);
    set_up(w, 0.25);
    view_overlays_install(&w);
    g_settings.tool_display = 1;
    const char* program = "G90G00X10.Y10.Z5.\nG01Z-1.F300\nX30.\nG00Z5.\nM30\n";
    auto jump_moves = [] {
      const double before[3] = {g_nc_state.control_point[0], g_nc_state.control_point[1],
                                g_nc_state.control_point[2]};
      view_key_from_palette('J');
      return !std::equal(before, before + 3, g_nc_state.control_point);
    };
    QCOMPARE(g_cut_result.contact.tool_pocket, -1);
    run(program, kCmdRunReal);
    QCOMPARE(g_cut_result.contact.tool_pocket, -1);
    QVERIFY(!jump_moves());
    run_into_the_load_limit();
    QCOMPARE(g_run.end_code, 7);
    QCOMPARE(g_cut_result.contact.tool_pocket, g_current_tool.pocket);
    const ContactRecord contact = g_cut_result.contact;
    QVERIFY(jump_moves());
    QVERIFY(std::equal(contact.position, contact.position + 3, g_nc_state.control_point));
    // A new tool file forgets the contact.
    ttl_read_file((test_support::source_dir() / "examples" / "atc.ttl").string(), TtlReadOptions{});
    QCOMPARE(g_cut_result.contact.tool_pocket, -1);
  }

  void cleanup() {
    g_run_ui = RunUi{};
    g_main_window_hooks = MainWindowHooks{};
    run_reset();
    cut_reset();
    work_grid_reset();
  }
};

QTEST_MAIN(RunViewTest)
#include "run_view_test.moc"
