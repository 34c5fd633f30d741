/*
 * Fills the global settings as a start-up would, wires a main window, and checks that the values
 * have reached the workpiece, origin and control point state. The resets come first so that no
 * earlier value can pass a check, and the settings have to be complete before shell_wire runs.
 */
#include <QtTest>

#include "common/settings.h"
#include "nc/nc_state.h"
#include "shell/batch/cmdline.h"
#include "shell/window/main_window.h"
#include "shell/app/shell_wiring.h"
#include "shell/actions/work_define.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/dmf.h"
#include "workpiece/work_grid.h"

// The start-up wiring hands the settings read before it to the commands that use them.
class StartupSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void wiringTakesTheSettingsOfTheWorkpieceCommandsAndTheRun() {
    cmdline_reset();
    settings_reset();
    dmf_reset();
    work_file_reset();
    Settings& s = g_settings;
    s.value_type_int = 1;
    s.basic_model_path = "/models/basic.dmf";
    ini_parse_initial_size("(-10,-20,-5,50,60,25)");
    // In a group of four the word gives the axis mode, followed by size, low margin and high
    // margin: TOP,20,3,4 is read back as mode[2] = 1 and margin_high[2] = 4.
    ini_parse_initial_size2("(CENTER,80,5,6,BACK,40,1,2,TOP,20,3,4)");
    const double start[3] = {1.5, -2, 40};
    std::copy(start, start + 3, s.control_point);

    MainWindow w(true, 0);
    shell_wire(&w);

    QCOMPARE(g_dmf_value_int, 1);
    QCOMPARE(g_work_file.basic_model_path, std::string("/models/basic.dmf"));
    QVERIFY(g_work_file.fixed_basic_model);
    const WorkGrid& g = g_work_grid;
    QCOMPARE(g.box_min[0], -10.0);
    QCOMPARE(g.box_min[2], -5.0);
    QCOMPARE(g.box_max[1], 60.0);
    const OriginDefinition& d = g_origin_definition;
    QCOMPARE(d.mode[0], 0);
    QCOMPARE(d.mode[1], 1);
    QCOMPARE(d.mode[2], 1);
    QCOMPARE(d.size[0], 80.0);
    QCOMPARE(d.margin_low[1], 1.0);
    QCOMPARE(d.margin_high[2], 4.0);
    for (int k = 0; k < 3; ++k) QCOMPARE(g_nc_state.control_point[k], start[k]);
  }
};

QTEST_MAIN(StartupSettingsTest)
#include "startup_settings_test.moc"
