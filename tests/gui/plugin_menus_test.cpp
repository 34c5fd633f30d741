#include <filesystem>
#include <vector>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "common/language.h"
#include "common/settings.h"
#include "common/tool_tables.h"
#include "display/display_setup.h"
#include "display/render.h"
#include "nc/nc_state.h"
#include "shell/actions/nc_selection.h"
#include "shell/actions/work_define.h"
#include "shell/actions/work_file_commands.h"
#include "shell/app/program_state.h"
#include "shell/app/shell_wiring.h"
#include "shell/app/view_hooks.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "shell/plugins/plugin_host.h"
#include "shell/plugins/plugin_nc.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_ui_hooks.h"
#include "shell/window/main_window.h"
#include "shell/window/menus.h"
#include "shell/window/view_overlays.h"
#include "support/test_support.h"
#include "workpiece/work_grid.h"

namespace fs = std::filesystem;

namespace {

// Pixels of the colour in the window's client picture.
int pixels_of(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
  return n;
}

// The ids of a drop-down menu in order, 0 for a separator, -1 for a sub-menu.
std::vector<int> ids_of(QMenu* menu) {
  std::vector<int> out;
  for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? 0 : a->menu() ? -1 : a->data().toInt());
  return out;
}

}  // namespace

// The plug-in items in the real menu bar: simulators in the run menu, modifiers in the workpiece menu, the
// NC-comment toggle in the definition-file menu, each at its position.
class PluginMenusTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    shell_install_view_hooks();
    cmdline_reset();
    command_dispatch_reset();
    lang_reset();
    g_settings = Settings{};
    plugin_host_reset();
  }
  void cleanup() { plugin_host_reset(); }

  void itemsGoToTheirPositionsAndARefusedModifierGetsNone() {
    test_support::TempDir dir;
    const fs::path plugins = dir.path() / "plugins";
    fs::create_directory(plugins);
    auto install = [&](const char* built, const char* library) {
      fs::copy_file(fs::path(MORVEX_TEST_PLUGIN_DIR) / (std::string(built) + ".so"),
                    plugins / (std::string(library) + ".so"));
    };
    install("tp_simulator", "mvsim");
    install("tp_simulator", "mvsim1");
    install("tp_modifier_refuse", "mvmod");
    install("tp_modifier", "mvmod1");
    install("tp_nccom", "mvnccom");
    plugin_load_from(plugins.string());
    g_english = 1;
    QMainWindow w;
    menu_build(w.menuBar());
    const std::vector<int> run_before = ids_of(menu_top(2));
    plugin_init_menus();

    const std::vector<int> run = ids_of(menu_top(2));
    QCOMPARE(run.size(), run_before.size() + 2);
    QCOMPARE(run[6], 32941);
    QCOMPARE(run[7], 32942);
    QVERIFY(menu_action(32941)->text().startsWith("Test simulator or F8"));
    QVERIFY(menu_action(32942)->text().startsWith("Test simulator or F9"));
    QVERIFY(!menu_enabled(32941));

    const std::vector<int> work = ids_of(menu_top(1));
    // The accepted modifier's slot 1 goes to position 13 + 1; the refused slot 0 has no item.
    QCOMPARE(work[12], 32817);
    QCOMPARE(work[13], 32896);
    QCOMPARE(work[14], 32912);
    QVERIFY(!menu_action(32911));
    QCOMPARE(menu_action(32912)->text(), QString("Raise painted cells"));

    QCOMPARE(ids_of(menu_top(3))[0], 32931);
    menu_update_checks();
    QVERIFY(!menu_checked(32931));
    g_plugins.nccom_enabled = 0;
    menu_update_checks();
    QVERIFY(menu_checked(32931));
  }

  // The path reader's colours are the path pens of its programs: the test reader gives colour 0 red and
  // colour 1 green and puts every element in style 1, so its tool-tip path is green; a G-code program's
  // tool-tip path keeps the tool-tip pens.
  void aPathReadersProgramIsDrawnInTheColourOfItsPathStyle() {
    test_support::TempDir dir;
    const fs::path plugins = dir.path() / "plugins";
    fs::create_directory(plugins);
    fs::copy_file(fs::path(MORVEX_TEST_PLUGIN_DIR) / "tp_reader.so", plugins / "mvread.so");
    reset_program_state();
    plugin_host_reset();
    plugin_load_from(plugins.string());
    plugin_nc_install();
    g_english = 1;
    g_no_display = 0;
    display_apply_settings();
    ttl_read_file((test_support::source_dir() / "examples" / "atc.ttl").string(), TtlReadOptions{});
    MainWindow w(false, 0);
    w.resize(640, 480);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    shell_wire(&w);
    run_ui_install(&w);
    view_overlays_install(&w);
    plugin_init(true);
    g_settings.progress_bar = 0;
    g_settings.sound = 0;
    const double min[3] = {0, 0, -10}, max[3] = {40, 30, 0};
    QVERIFY(work_define_two_points(min, max));
    g_work_file_host.view_after_load();
    // The axis icon is red (the tool-tip path's default colour too): counts are taken against the view as it
    // stands before the run.
    const QRgb green = qRgb(0, 255, 0), red = qRgb(255, 0, 0);
    g_run_ui.draw_full();
    const int red_before = pixels_of(w.surface(), red), green_before = pixels_of(w.surface(), green);

    const std::string pth =
        dir.write("part.pth", "G0 5 5 5\nG1 5 5 -1 300\nG1 35 5 -1 300\nG1 35 25 -1 300\n").string();
    g_nc_state.in.nc_path = pth;
    plugin_program_selected(pth);
    QCOMPARE(g_nc_selection.reader, 0);
    run_command(kCmdRunTipPath);
    QCOMPARE(g_run.end_code, 0);
    QVERIFY(pixels_of(w.surface(), green) > green_before + 100);
    QCOMPARE(pixels_of(w.surface(), red), red_before);

    g_run_ui.draw_full();  // the full render removes the drawn path
    QCOMPARE(pixels_of(w.surface(), green), green_before);
    const std::string nc = dir.write("part.nc", "G90G00X5.Y5.Z5.\nG01Z-1.F300\nX35.\nY25.\nM30\n").string();
    g_nc_state.in.nc_path = nc;
    plugin_program_selected(nc);
    run_command(kCmdRunTipPath);
    QCOMPARE(g_run.end_code, 0);
    QCOMPARE(pixels_of(w.surface(), green), green_before);
    QVERIFY(pixels_of(w.surface(), red) > red_before + 100);
    g_run_ui = RunUi{};
    g_main_window_hooks = MainWindowHooks{};
    run_reset();
    work_grid_reset();
  }
};

QTEST_MAIN(PluginMenusTest)
#include "plugin_menus_test.moc"
