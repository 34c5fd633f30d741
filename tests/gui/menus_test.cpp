/*
 * Checks the menus piece by piece: their layout, how a click becomes a command, how marks and
 * greying follow settings, workpiece and run, and how the language and the window title come out.
 * Most tests build the menu into a plain QMainWindow, change global settings directly and then
 * call the update function under test, because the marks do not follow a setting by themselves.
 * init puts the shared globals back before each test, so the tests do not depend on their order.
 */
#include <filesystem>
#include <vector>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "common/language.h"
#include "common/machine_def.h"
#include "common/paths.h"
#include "common/settings.h"
#include "nc/nc_state.h"
#include "shell/batch/cmdline.h"
#include "shell/app/view_hooks.h"
#include "shell/commands/command_dispatch.h"
#include "shell/window/main_window.h"
#include "shell/window/menu_language.h"
#include "shell/window/menus.h"
#include "shell/window/window_title.h"
#include "support/test_support.h"
#include "workpiece/work_grid.h"

namespace {

// The ids of a drop-down menu in order, 0 for a separator, -1 for a sub-menu.
std::vector<int> ids_of(QMenu* menu) {
  std::vector<int> out;
  // The separator is tested first and the sub-menu next, so data is read only from real items. The
  // first menu thus reads as four ids, 0 for the line and 105.
  for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? 0 : a->menu() ? -1 : a->data().toInt());
  return out;
}

// Sets the four checks in the order of the title letters. The third value goes to height_check,
// the setting behind the flute letter.
void all_checks(int rapid, int arbor, int flute, int chip) {
  g_settings.rapid_check = rapid;
  g_settings.arbor_check = arbor;
  g_settings.height_check = flute;
  g_settings.chip_check = chip;
}

// Reads the shipped English message file, as the program does when it finds one in its folder.
void open_english_message_file() {
  test_support::TempDir dir;
  const auto saved = std::filesystem::current_path();
  // The message file is looked for in the current folder, so the process moves there for the call.
  // It moves back before dir goes out of scope, since the folder should not be the current one
  // when it is cleaned up.
  std::filesystem::current_path(dir.path());
  std::filesystem::copy_file(test_support::source_dir() / "resources" / "morvex.mes",
                             dir.path() / "morvex.mes");
  lang_open_message_file();
  std::filesystem::current_path(saved);
}

}  // namespace

class MenusTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this before each test slot, and cleanup after each one, also when the test
  // failed. Of the workpiece only work_state is reset, which is enough for the menu code exercised
  // here.
  void init() {
    shell_install_view_hooks();
    cmdline_reset();
    command_dispatch_reset();
    lang_reset();
    g_settings = Settings{};
    g_nc_state = NcState{};
    g_work_grid.work_state = 0;
  }
  void cleanup() {
    lang_reset();
    g_work_grid.work_state = 0;
  }

  void buildsEightMenusInOrderWithOneActionPerId() {
    QMainWindow w;
    menu_build(w.menuBar());
    QCOMPARE(w.menuBar()->actions().size(), 8);
    QCOMPARE(ids_of(menu_top(0)), (std::vector<int>{32771, 32772, 32773, 32813, 0, 105}));
    // Only the head of this menu is fixed. std::equal reads as many entries from work as work_head
    // has, so the menu must hold at least these 14; what follows them is not compared.
    const std::vector<int> work_head = {32784, 32850, 32785, 32787, 32901, 0,     32786,
                                        0,     32895, 32826, 32827, 32788, 32817, 32896};
    const std::vector<int> work = ids_of(menu_top(1));
    QVERIFY(std::equal(work_head.begin(), work_head.end(), work.begin()));
    QCOMPARE(ids_of(menu_top(3)), (std::vector<int>{32781, 0, 32782, 0, 32783}));
    QCOMPARE(ids_of(menu_top(6)), (std::vector<int>{32793}));
    QCOMPARE(ids_of(menu_top(7)), (std::vector<int>{801, 32821, 0, 104}));
    // The holder-check sub-menu in its order.
    QMenu* holder = menu_submenu_of(32898)->menu();
    // menu_submenu_of takes the id of an item and gives the action that opens the sub-menu around
    // it, so any of these five ids would lead here.
    QCOMPARE(ids_of(holder), (std::vector<int>{32838, 32880, 32874, 32839, 32898}));
    // Every command of the main menu has exactly one action carrying its id.
    const int menu_ids[] = {
        104,   105,   122,   128,   138,   154,   208,   213,   801,   32771, 32772, 32773, 32774, 32775,
        32776, 32777, 32778, 32779, 32781, 32782, 32783, 32784, 32785, 32786, 32787, 32788, 32789, 32790,
        32793, 32794, 32796, 32798, 32800, 32812, 32813, 32815, 32816, 32817, 32819, 32820, 32821, 32822,
        32826, 32827, 32828, 32829, 32831, 32833, 32837, 32838, 32839, 32840, 32841, 32842, 32843, 32844,
        32845, 32846, 32847, 32850, 32851, 32852, 32853, 32854, 32855, 32856, 32857, 32864, 32865, 32866,
        32867, 32868, 32869, 32870, 32872, 32874, 32875, 32876, 32877, 32879, 32880, 32881, 32882, 32883,
        32884, 32889, 32891, 32892, 32893, 32894, 32895, 32896, 32897, 32898, 32899, 32900, 32901};
    // Separators and sub-menu openers carry no positive id and are not counted. The count and the
    // lookup below work together: as many actions as ids, and an action for each id, leaves no
    // room for a duplicate or an unlisted item.
    int with_data = 0;
    for (QAction* a : w.menuBar()->findChildren<QAction*>())
      if (a->data().toInt() > 0) ++with_data;
    QCOMPARE(with_data, int(std::size(menu_ids)));
    for (int id : menu_ids) {
      QAction* a = menu_action(id);
      QVERIFY2(a, qPrintable(QString::number(id)));
      QCOMPARE(a->data().toInt(), id);
    }
    // Qt shows the part after the tab as the shortcut, so it belongs to the text and has to
    // survive a renaming.
    QVERIFY(menu_action(32776)->text().endsWith("\tF5"));
  }

  void choosingAnItemSendsItsCommand() {
    QMainWindow w;
    menu_build(w.menuBar());
    std::vector<int> seen;
    // The test's own handler takes the command, so the click is seen without the real command
    // running.
    command_register(32794, [&](int id, std::intptr_t) { seen.push_back(id); });
    menu_action(32794)->trigger();
    QCOMPARE(seen, std::vector<int>{32794});
  }

  void colourModeItemsAreExclusiveAndAClickChangesNoMarkByItself() {
    QMainWindow w;
    menu_build(w.menuBar());
    menu_update_checks();
    QVERIFY(menu_checked(32843) && !menu_checked(32844));
    menu_action(32844)->trigger();
    QCOMPARE(g_settings.color_mode, 1);
    QVERIFY(!menu_checked(32843) && menu_checked(32844));
    // A second click on the chosen item. Qt flips a checkable action before it reports the click,
    // so the mark has to be set again from color_mode, which is still 1.
    menu_action(32844)->trigger();
    QVERIFY(!menu_checked(32843) && menu_checked(32844));
    menu_action(32843)->trigger();
    QCOMPARE(g_settings.color_mode, 0);
    QVERIFY(menu_checked(32843) && !menu_checked(32844));
    // An item whose command changes nothing keeps its mark.
    command_register(32794, [](int, std::intptr_t) {});
    const bool sound_mark = menu_checked(32794);
    menu_action(32794)->trigger();
    // The handler left the setting alone, so the mark must be back where it was although the click
    // itself flips it.
    QCOMPARE(menu_checked(32794), sound_mark);
  }

  void titleShowsEveryField() {
    TitleFacts f;
    f.english = true;
    f.machine_name = "VM-3";
    f.tool_file = "/d/atc.ttl";
    f.controller_file = "zidid.ctl";
    f.machine_file = "vozev.mtl";
    // With nothing chosen the program part reads "Not Selected", and the definition files appear
    // without folder and extension: /d/atc.ttl becomes atc.
    QCOMPARE(title_text(f), std::string("VM-3 - Not Selected(atc,zidid,vozev) Check-NNNN"));
    f.nc_path = "/nc/o1234.nc";
    f.work_file = "/w/part.dmf";
    f.work_exists = true;
    f.display_step = 3;
    // The settings are all zero while the facts below are not. The letters SOYS can then come only
    // from the facts, which shows that title_text does not read the globals.
    all_checks(0, 0, 0, 0);
    f.rapid_check = 2;
    f.arbor_check = 1;
    f.flute_check = 2;
    f.chip_check = 3;
    // A display step of 3 is shown as Skip:2, one less than the step. With step 1 further down the
    // skip part disappears.
    QCOMPARE(title_text(f),
             std::string("VM-3 - o1234.nc/part.dmf(atc,zidid,vozev) Pen Color/Skip:2 Check-SOYS"));
    // The stop notice needs both flags: paused asks for it and blink_on is the phase in which it
    // is visible.
    f.paused = f.blink_on = true;
    f.color_mode = 1;
    f.display_step = 1;
    QCOMPARE(
        title_text(f),
        std::string("VM-3 - o1234.nc/part.dmf(atc,zidid,vozev) Cut Color --- STOP! (G or ESC) Check-SOYS"));
    f.pause_kind = 1;
    QVERIFY(title_text(f).find("--- INTERFERENCE! (G or ESC)") != std::string::npos);
    // Waiting takes precedence over the pause, which is still set, and replaces files, colour and
    // notice with the M code. The check letters stay.
    f.waiting = true;
    f.waited_m_code = 100;
    QCOMPARE(title_text(f), std::string("VM-3 - M100 Check-SOYS"));
    // In the dark phase the M code goes away and the rest stays, which makes it blink.
    f.blink_on = false;
    QCOMPARE(title_text(f), std::string("VM-3 Check-SOYS"));
    // english is left at its default, which gives the Japanese texts. Missing controller and
    // machine files leave their commas in place, so the three positions stay readable.
    TitleFacts ja;
    ja.machine_name = "VM-3";
    ja.tool_file = "atc.ttl";
    ja.work_exists = true;
    QCOMPARE(title_text(ja), std::string("VM-3 - NCデータ未選択(atc,,) ペン色 干渉チェック-NNNN"));
    // The same number means different letters by position: 1 is Y for the rapid check but O for
    // the holder and the flute, and 2 is C for the holder but Y for the chip check.
    QCOMPARE(title_check_letters(1, 2, 1, 0), std::string("YCON"));
    QCOMPARE(title_check_letters(0, 3, 3, 2), std::string("NYSY"));
  }

  void holderPauseItemChecksItSetsThePauseFlagAndTheTitleLetter() {
    g_english = 1;
    g_machine.name = "VM-3";
    all_checks(0, 0, 0, 0);
    g_settings.spindle_check = 0;
    g_settings.ttl_path = "examples/atc.ttl";
    g_settings.ctl_path = "zidid.ctl";
    g_settings.mtl_path = "vozev.mtl";
    MainWindow w(false, 0);
    // The title is composed from the settings as they stand at the call, so it is asked for after
    // they have been filled in.
    ui_update_title();
    QCOMPARE(w.windowTitle(), QString("VM-3 - Not Selected(atc,zidid,vozev) Check-NNNN"));
    QVERIFY(menu_checked(32838));
    QCOMPARE(g_settings.pause_check, 0);

    main_command(32898);
    QVERIFY(menu_checked(32898));
    for (int other : {32838, 32874, 32880, 32839}) QVERIFY(!menu_checked(other));
    // Pausing is a holder check value of its own, 4, shown as S in the second letter. It also
    // raises pause_check, which another choice of the group has to clear again, as the next
    // command shows.
    QCOMPARE(g_settings.arbor_check, 4);
    QCOMPARE(g_settings.pause_check, 1);
    QVERIFY(w.windowTitle().endsWith("Check-NSNN"));

    main_command(32839);
    QCOMPARE(g_settings.pause_check, 0);
    QVERIFY(w.windowTitle().endsWith("Check-NYNN"));
  }

  void checkMarksFollowTheSettings() {
    QMainWindow w;
    menu_build(w.menuBar());
    g_settings.rapid_check = 7;  // an unknown value leaves the rapid group as it is
    // Each setting picks the item of its group by value: stop mode 3 marks 32856, data level 3
    // marks 32869 and save level 2 marks 32865. mesh_mode 1 marks nothing here but greys both
    // colour mode items.
    g_nc_state.in.stop_mode = 3;
    g_settings.mesh_mode = 1;
    g_settings.data_level = 3;
    g_settings.save_level = 2;
    menu_update_checks();
    // The menu is freshly built and no known value has been applied to the rapid group, so none of
    // its items has a mark yet.
    QVERIFY(!menu_checked(32837) && !menu_checked(32833) && !menu_checked(32897));
    QVERIFY(menu_checked(32856) && !menu_checked(32853));
    QVERIFY(!menu_enabled(32843) && !menu_enabled(32844));
    QVERIFY(menu_checked(32869) && !menu_checked(32867));
    QVERIFY(menu_checked(32865));
    QVERIFY(menu_submenu_of(32867)->isEnabled());
    g_work_grid.work_state = 1;
    menu_update_checks();
    // A workpiece fixes the data level; the save level stays selectable.
    QVERIFY(!menu_submenu_of(32867)->isEnabled());
    QVERIFY(menu_submenu_of(32864)->isEnabled());
  }

  void runGreysByIdWhateverTheInsertedItems() {
    QMainWindow w;
    menu_build(w.menuBar());
    menu_insert_item(2, 6, 32941, "simulator");
    // Position 13 belongs to 32896 in the plain menu, so the insertion pushes that item to 14.
    // Greying by position would now hit the wrong items, which the checks by id below would
    // reveal.
    menu_insert_item(1, 13, 32911, "modifier");
    g_work_grid.work_state = 1;
    menu_enable_work_items();
    menu_set_enabled(32911, true);
    QVERIFY(menu_enabled(32896));
    QCOMPARE(menu_top(1)->actions().at(13)->data().toInt(), 32911);

    // Items that change the program, the workpiece or the definitions are greyed for the run.
    // Others stay usable, among them the inserted simulator 32941 and the holder pause 32898.
    menu_disable_during_run();
    for (int id : {32771, 32772, 32773, 32784, 32850, 32785, 32787, 32901, 32895, 32826, 32827, 32788, 32817,
                   32911, 32896, 32841, 32781, 32782, 32783})
      QVERIFY2(!menu_enabled(id), qPrintable(QString::number(id)));
    for (int id : {32774, 32775, 32776, 32941, 32786, 32794, 105, 32898}) QVERIFY(menu_enabled(id));
    // A command that greys an item during the run keeps it grey afterwards.
    menu_set_enabled(32817, false);
    // Restores what was wanted and does not simply enable everything. 32817 was already grey when
    // the request came, just like 32901, yet only 32901 comes back, so the request must be
    // remembered apart from the visible state.
    menu_enable_after_run();
    QVERIFY(menu_enabled(32901));
    QVERIFY(menu_enabled(32896));
    QVERIFY(!menu_enabled(32817));
  }

  void workItemsWaitForAWorkpiece() {
    QMainWindow w;
    menu_build(w.menuBar());
    // Straight after menu_build these are grey, while 32784, which needs no workpiece, is enabled.
    for (int id : {32786, 32896, 32822, 32889}) QVERIFY(!menu_enabled(id));
    QVERIFY(menu_enabled(32784));
    g_settings.data_level = 3;  // no undo buffers
    g_settings.color_mode = 1;
    // The settings above have to be made first, because this call takes them into account: 32822,
    // 32820 and 32893 stay grey under them. work_state is still 0 here, so it is the call and not
    // the grid that enables the rest.
    menu_enable_work_items();
    for (int id : {32786, 32896, 32889, 32851}) QVERIFY(menu_enabled(id));
    QVERIFY(!menu_enabled(32822));
    QVERIFY(!menu_enabled(32820));
    QVERIFY(!menu_enabled(32893));
  }

  void messageFileRenamesTheMenuInMenuOrder() {
    open_english_message_file();
    QCOMPARE(g_english, 1);

    QMainWindow w;
    menu_build(w.menuBar());
    g_settings.mesh_mode = 1;
    menu_update_checks();  // greys the colour-mode items
    // The texts are assigned in menu order, so an item added or left out in the menu would shift
    // the names after it. The checks below therefore sample top menus, items, a sub-menu title and
    // the last menu.
    lang_apply_to_menus();
    QStringList tops;
    for (QAction* a : w.menuBar()->actions()) tops << a->text();
    QCOMPARE(tops, (QStringList{"NC Data(&N)", "Work(&W)", "Run(&R)", "Definitions(&T)", "Display(&P)",
                                "Options(&O)", "Output(&A)", "Help(&H)"}));
    QCOMPARE(menu_action(32771)->text(), QString("Select(&S)"));
    QCOMPARE(menu_action(32776)->text(), QString("Cut and Show Result(&E)\tF5"));
    QCOMPARE(menu_submenu_of(32854)->text(), QString("Stop Position(&P)"));
    QCOMPARE(menu_action(32853)->text(), QString("Non-Stop(&N)"));
    QCOMPARE(menu_action(32898)->text(), QString("Pause(&P)"));
    QCOMPARE(menu_action(104)->text(), QString("Version(&A)"));
    // Renaming changes the text alone; the greying from mesh_mode has to remain.
    QVERIFY(!menu_enabled(32843));
    QCOMPARE(QString::fromStdString(lang_view_label(1)), QString("Init(&R)"));
    QCOMPARE(QString::fromStdString(g_tool_param_labels[0]), QString("Dia "));
    // Applying the texts also closes the message file, after the view and tool labels have been
    // read from it.
    QVERIFY(!lang_message_file_open());
  }

  // Alt+R and a letter reaches one item: the offsets and work coordinates keep their letters K, L and W, the
  // fast run and the check sub-menus take others.
  void everyRunMenuItemHasItsOwnMnemonicInBothLanguages() {
    // Takes the character after the first '&' in upper case, so "Select(&S)" gives S. Without an
    // '&' it returns a null QChar, which the loop below treats as a failure. The text must not end
    // with the '&'.
    auto mnemonic = [](const QAction* a) {
      const QString t = a->text();
      const int at = t.indexOf('&');
      return at < 0 ? QChar() : t.at(at + 1).toUpper();
    };
    // Japanese goes first, because opening the English file switches the language for what
    // follows. Each pass builds a new window, so no text of the other language is carried over.
    for (const bool english : {false, true}) {
      if (english) open_english_message_file();
      QMainWindow w;
      menu_build(w.menuBar());
      lang_apply_to_menus();
      QCOMPARE(mnemonic(menu_action(32841)), QChar('K'));
      QCOMPARE(mnemonic(menu_action(32842)), QChar('L'));
      QCOMPARE(mnemonic(menu_action(32884)), QChar('W'));
      QMap<QChar, QString> seen;
      // Only the entries of the run menu itself are compared, including the titles of its
      // sub-menus. Letters inside a sub-menu may repeat them, since they are looked up separately
      // once it is open.
      for (const QAction* a : menu_top(2)->actions()) {
        if (a->isSeparator()) continue;
        const QChar m = mnemonic(a);
        QVERIFY2(m != QChar(), qPrintable(a->text()));
        QVERIFY2(!seen.contains(m), qPrintable(seen.value(m) + " / " + a->text()));
        seen.insert(m, a->text());
      }
    }
  }

  void withoutMessageFileTheMenuStaysJapanese() {
    QMainWindow w;
    menu_build(w.menuBar());
    // No message file is open after init, so this call has nothing to apply and must leave the
    // built-in texts alone.
    lang_apply_to_menus();
    QCOMPARE(w.menuBar()->actions().at(0)->text(), QString("NCデータ(&N)"));
    QCOMPARE(menu_action(32852)->text(), QString("オプショナルブロックスキップ設定(&B)"));
  }

  void postedCommandWaitsForTheEventLoop() {
    std::vector<int> seen;
    command_register(32794, [&](int id, std::intptr_t) { seen.push_back(id); });
    main_command_post(32794);
    // Posting only queues the command. The handler must not have run before control returns to the
    // event loop, which QTRY_COMPARE keeps turning until the id arrives or its time runs out.
    QVERIFY(seen.empty());
    QTRY_COMPARE(seen.size(), size_t(1));
  }
};

QTEST_MAIN(MenusTest)
#include "menus_test.moc"
