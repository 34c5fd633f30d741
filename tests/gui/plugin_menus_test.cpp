#include <filesystem>
#include <vector>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "common/language.h"
#include "common/settings.h"
#include "shell/app/view_hooks.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "shell/plugins/plugin_host.h"
#include "shell/window/menus.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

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
};

QTEST_MAIN(PluginMenusTest)
#include "plugin_menus_test.moc"
