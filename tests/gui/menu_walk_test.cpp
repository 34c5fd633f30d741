/*
 * Walks the real menus of a main window and fails when an enabled item has no visible effect or a
 * greyed one gives no reason. set_up resets the global program state, builds and wires the window,
 * then swaps boxes, questions, choosers and dialogs for recorders that answer at once. The walk
 * takes a Probe before and after triggering an item, and outcome puts the difference into words.
 * Two smaller tests drive single commands through the same fixture. The recorders and the globals
 * are shared, so a test calls set_up first and tear_down last.
 */
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/machine_def.h"
#include "common/settings.h"
#include "common/tool_tables.h"
#include "display/display_setup.h"
#include "shell/actions/menu_command_hooks.h"
#include "shell/actions/work_define.h"
#include "shell/actions/work_file_commands.h"
#include "shell/app/program_state.h"
#include "shell/app/shell_wiring.h"
#include "shell/app/view_hooks.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "shell/dialogs/dialog_items.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_ui_hooks.h"
#include "shell/window/command_palette.h"
#include "shell/window/main_window.h"
#include "shell/window/menu_reasons.h"
#include "shell/window/menus.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"
#include "shell/window/view_input.h"
#include "shell/window/view_overlays.h"
#include "support/test_support.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

// Items whose service is built on other branches: they say "not available" until it is connected. Remove an
// entry when its branch lands; the test fails for an entry that has started to work.
const std::map<int, const char*> kExpectedPending = {};

// Flattens a menu depth first, in the order shown. The action that opens a sub-menu is replaced by
// that sub-menu's items, so its own enabled state is lost here and the walk has to look it up
// again with menu_submenu_of.
std::vector<QAction*> items_of(QMenu* menu) {
  std::vector<QAction*> out;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu()) {
      for (QAction* sub : items_of(a->menu())) out.push_back(sub);
      continue;
    }
    out.push_back(a);
  }
  return out;
}

// What can be seen of the program's state from outside a command.
struct Probe {
  // A list and not a count, so that outcome can name the new ones: with 2 entries before and 3
  // after, it reports the entry at index 2.
  std::vector<int> dialogs;  // templates opened
  size_t messages = 0, file_dialogs = 0, opened = 0, started = 0;
  int colours = 0, prints = 0, runs = 0;
  // marks holds one '1' or '0' per walked action, by position, so two probes compare only when
  // both were taken over the same action list.
  std::string marks, title, last_message;
  std::uint64_t grid = 0;
  bool palette = false, window_visible = false, checked = false;
  std::string values;  // settings without a check mark
};

// Folds the workpiece into one number, so a probe needs no copy of the grid. Bytes are xored in
// and the result multiplied, with unsigned wrap-around, which makes the hash depend on the order
// of the bytes as well as on their values.
std::uint64_t grid_hash() {
  const WorkGrid& g = g_work_grid;
  std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint64_t>(g.work_state);
  // Without z there are no cells to read, and the hash carries work_state alone.
  if (!g.z) return h;
  const auto* bytes = reinterpret_cast<const unsigned char*>(g.z);
  // The cell count is widened before it is multiplied by the four bytes per cell, so the product
  // is formed in 64 bits.
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(g.cells) * 4; ++i)
    h = (h ^ bytes[i]) * 1099511628211ull;
  for (std::int64_t i = 0; i < g.cells; ++i) h = (h ^ g.attr[i]) * 1099511628211ull;
  return h;
}

}  // namespace

class MenuWalkTest : public QObject {
  Q_OBJECT

  test_support::TempDir dir_;
  FakeUiServices ui_;
  // dialogs_, messages_ and runs_ only grow, also from one slot to the next, because QtTest runs
  // the slots on one object. That is why outcome works with differences and not with absolute
  // counts.
  std::vector<int> dialogs_;
  std::vector<std::string> messages_;
  int runs_ = 0;

  Probe probe(MainWindow& w, const std::vector<QAction*>& all, QAction* item) {
    Probe p;
    p.runs = runs_;
    p.checked = item->isChecked();
    p.dialogs = dialogs_;
    // Text reaches the test by two routes, the notify hooks and the fake services, so both are
    // added up.
    p.messages = messages_.size() + ui_.messages.size();
    if (!messages_.empty()) p.last_message = messages_.back();
    p.file_dialogs = ui_.file_dialogs.size();
    p.opened = ui_.opened.size();
    p.started = ui_.started.size();
    p.colours = ui_.colour_requests;
    p.prints = ui_.print_requests;
    for (QAction* a : all) p.marks += a->isChecked() ? '1' : '0';
    p.title = w.windowTitle().toStdString();
    p.grid = grid_hash();
    p.palette = command_palette_shown();
    p.window_visible = w.isVisible();
    const Settings& s = g_settings;
    p.values = std::to_string(s.data_level) + "/" + std::to_string(s.mesh_mode) + "/" +
               std::to_string(s.optimize_drawing) + "/" + std::to_string(s.difference_always);
    return p;
  }

  // What the command did, "" when nothing could be seen.
  static std::string outcome(const Probe& a, const Probe& b) {
    std::string did;
    // Puts the separator before an entry only when another one precedes it, as in "dialog 105,
    // title changed".
    auto add = [&did](const std::string& s) { did += (did.empty() ? "" : ", ") + s; };
    for (size_t i = a.dialogs.size(); i < b.dialogs.size(); ++i)
      add("dialog " + std::to_string(b.dialogs[i]));
    if (b.file_dialogs > a.file_dialogs) add("file dialog");
    if (b.colours > a.colours) add("colour chooser");
    if (b.prints > a.prints) add("print");
    if (b.opened > a.opened) add("opened in the desktop");
    if (b.started > a.started) add("started a program");
    if (b.messages > a.messages) add("message \"" + b.last_message + "\"");
    // Compares the marks of the whole menu, so an item that moves the mark of some other item also
    // counts as having done something.
    if (b.marks != a.marks) add("check marks changed");
    if (b.values != a.values) add("setting changed");
    if (b.title != a.title) add("title changed");
    if (b.grid != a.grid) add("workpiece changed");
    if (b.palette != a.palette) add(b.palette ? "palette shown" : "palette hidden");
    if (b.window_visible != a.window_visible) add("window closed");
    if (b.runs > a.runs) add("ran the program");
    // A choice of a group that is already the chosen one keeps its mark and changes nothing.
    if (did.empty() && a.checked && b.checked) add("already the chosen one");
    return did;
  }

  // The program as start-up leaves it, with the example definitions, in window w; every box, question,
  // chooser and dialog answered by the fakes and recorded.
  void set_up(MainWindow& w) {
    // The resets come first because the settings made below would otherwise be at their mercy, and
    // a slot must not inherit the state of the one before it.
    reset_program_state();
    cmdline_reset();
    command_dispatch_reset();
    shell_install_view_hooks();
    g_english = 1;
    g_no_display = 0;
    const auto examples = test_support::source_dir() / "examples";
    Settings& s = g_settings;
    s.ttl_path = (examples / "atc.ttl").string();
    s.ctl_path = (examples / "zidid.ctl").string();
    s.mtl_path = (examples / "vozev.mtl").string();
    s.sound = 0;
    s.progress_bar = 0;
    ttl_read_file(s.ttl_path, TtlReadOptions{});
    ctl_read_file(s.ctl_path);
    mtl_read_file(s.mtl_path);
    menu_build(w.main_menu_bar());
    w.resize(800, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    shell_wire(&w);
    run_ui_install(&w);
    view_overlays_install(&w);
    display_apply_settings();
    // Every box, question and chooser is answered by the fakes and recorded.
    ui_services_set(&ui_);
    // Messages are recorded instead of shown, since a modal box would stop the walk until somebody
    // closed it.
    g_ui_notify.message = [this](const std::string& text, const std::string&) { messages_.push_back(text); };
    // A question is recorded as a message and answered with no, so asking is itself a visible
    // effect and the command goes on along its "no" branch.
    g_ui_notify.ask_yes_no = [this](const std::string& text, const std::string&) {
      messages_.push_back(text);
      return false;
    };
    // Copies the recorder, so this has to follow its assignment above.
    g_run_ui.message = g_ui_notify.message;
    // Wraps the handler in place at this moment, captured by value, so it must come after
    // run_ui_install. Only the call with running true is counted: a run that starts and ends adds
    // one, while the earlier handler still gets both calls.
    g_run_ui.menus = [this, menus = g_run_ui.menus](bool running) {
      if (running) ++runs_;
      if (menus) menus(running);
    };
    // Captures nothing and reaches the test through s_walk, which must therefore be set before the
    // first dialog is asked for. The dialog is not opened; its template id is noted and 0
    // returned.
    g_dialog_runner = [](const DialogTemplate& t, DialogLogic&) {
      s_walk->dialogs_.push_back(t.id);
      return 0;
    };
    s_walk = this;
  }

  // Takes out hooks that point to this object or to locals of a slot, such as the counter captured
  // by reference in the tool file test. It has to run while those locals still exist.
  void tear_down() {
    g_dialog_runner = nullptr;
    ui_services_set(nullptr);
    g_ui_notify = {};
    g_menu_command_hooks = {};
  }

 private slots:
  void anotherToolFileIsReadAndShownInTheTitleAndTheToolWindow() {
    MainWindow w(false, 0);
    set_up(w);
    int refreshed = 0;
    g_menu_command_hooks.refresh_tool_dialog = [&refreshed] { ++refreshed; };
    // The copy has the same content under another name, so only the path and the title can tell
    // that the second file was taken.
    const auto other = dir_.path() / "mill6.ttl";
    std::filesystem::copy_file(test_support::source_dir() / "examples" / "atc.ttl", other,
                               std::filesystem::copy_options::overwrite_existing);
    main_command(kCmdToolFile);  // cancelled: nothing read
    QCOMPARE(g_settings.ttl_path, (test_support::source_dir() / "examples" / "atc.ttl").string());
    QCOMPARE(refreshed, 0);
    // One queued answer for the file chooser; with none queued the chooser counts as cancelled.
    ui_.chosen_files = {other.string()};
    main_command(kCmdToolFile);
    QCOMPARE(g_settings.ttl_path, other.string());
    QCOMPARE(g_settings.ttl_dir, dir_.path().string());
    QVERIFY2(w.windowTitle().contains("(mill6,zidid,vozev)"), qPrintable(w.windowTitle()));
    // One refresh over both commands: the cancelled one must not touch the tool window.
    QCOMPARE(refreshed, 1);
    tear_down();
  }

  void dataLevelsAndDisplayPrecisionFollowTheirItems() {
    MainWindow w(false, 0);
    set_up(w);
    QCOMPARE(g_work_grid.work_state, 0);
    // The line search mode needs line numbers. A level that drops them has to fall back to
    // rotating, or the mode would go on without its data.
    g_mouse_input.mode = kModeLineSearch;
    main_command(kCmdDataLevelNeither);
    QCOMPARE(g_settings.data_level, 4);
    QVERIFY(!g_work_grid.keep_backup && !g_work_grid.keep_line_numbers);
    QCOMPARE(g_mouse_input.mode, int(kModeRotate));
    QVERIFY(menu_checked(kCmdDataLevelNeither));
    g_mouse_input.mode = kModeLineSearch;
    main_command(kCmdDataLevelNoUndo);
    QCOMPARE(g_mouse_input.mode, int(kModeLineSearch));  // line numbers kept: the mode stays
    QVERIFY(!g_work_grid.keep_backup && g_work_grid.keep_line_numbers);

    struct Case {
      int configured, off;
    };
    // The item switches between 2 and the configured value. A configured 1 gives 2, 1, 2 and a
    // configured 0 gives 2, 0, 2. A configured 2 would leave the item without an off state, so 0
    // is used: 2, 0, 2.
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{2, 0}}) {
      g_settings.optimize_drawing = 2;
      g_settings.optimize_drawing_return = c.configured;
      main_command(kCmdDisplayPrecision);
      QCOMPARE(g_settings.optimize_drawing, c.off);
      QVERIFY(!menu_checked(kCmdDisplayPrecision));
      main_command(kCmdDisplayPrecision);
      QCOMPARE(g_settings.optimize_drawing, 2);
    }
    tear_down();
  }

  // Last: the tool window it opens belongs to its main window, which ends with the slot.
  void everyItemOfEveryMenuDoesSomethingOrSaysWhy() {
    MainWindow w(false, 0);
    set_up(w);
    // A block of 40 x 30 x 10 with its top at Z0. It is defined before the walk because items that
    // need a workpiece would otherwise be greyed and never triggered.
    const double min[3] = {0, 0, -10}, max[3] = {40, 30, 0};
    g_pitch_settings.pitch_setting = 0.5;
    g_pitch_settings.move_pitch = 0.5;
    QVERIFY(work_define_two_points(min, max));
    g_work_file_host.work_menu_items(true);
    g_work_file_host.view_after_load();
    // A short program that stays inside the block: down to Z-1 at X5, along to X35 and up again.
    // It gives the run items something to execute.
    ui_.chosen_files = {dir_.write("walk.nc", "G90G00X5.Y5.Z5.\nG01Z-1.F300\nX35.\nG00Z5.\nM30\n").string()};
    main_command(kCmdNcSelect);
    // The select command must have used up the queued file. Left in the queue, it would answer a
    // later chooser of the walk, which is meant to be cancelled.
    QVERIFY(ui_.chosen_files.empty());
    // Brings the marks in line with the settings first, so that a mark lagging behind is not
    // credited to the first item triggered.
    menu_update_checks();

    std::vector<QAction*> all;
    for (QAction* top : w.main_menu_bar()->actions())
      for (QAction* a : items_of(top->menu())) all.push_back(a);
    // Exit last: it closes the window the walk needs.
    std::stable_partition(all.begin(), all.end(), [](QAction* a) { return a->data().toInt() != kCmdExit; });

    std::vector<std::string> inert, unexplained, pending_working;
    std::set<int> pending_seen;
    for (QAction* a : all) {
      const int id = a->data().toInt();
      const QString caption = a->text().split('\t').first();
      const QAction* parent_menu = menu_submenu_of(id);
      // Judged when the item's turn comes, since earlier items may have changed what is enabled. A
      // greyed sub-menu makes its items unreachable even if their own actions are enabled; the
      // pointer is null for an item outside a sub-menu.
      const bool enabled = a->isEnabled() && (!parent_menu || parent_menu->isEnabled());
      std::string did;
      if (!enabled) {
        const std::string why = menu_disabled_reason(id);
        did = "disabled: " + (why.empty() ? std::string("(no reason)") : why);
        if (why.empty()) unexplained.push_back(std::to_string(id));
      } else {
        const Probe before = probe(w, all, a);
        a->trigger();
        // A run may go on after trigger returns. The second probe has to wait for its end, and the
        // next item must not start while it is active.
        QTRY_VERIFY_WITH_TIMEOUT(!run_active(), 20000);
        // Delivers posted commands and window events, so that their effects are credited to this
        // item and not to the next.
        QCoreApplication::processEvents();
        did = outcome(before, probe(w, all, a));
        // A "not available" message marks an item as pending whether it is listed or not; silence
        // does so only for a listed one. An unlisted pending item is then reported as inert, and a
        // listed one that shows any other effect as working.
        const bool pending =
            did.find("not available") != std::string::npos || (kExpectedPending.count(id) && did.empty());
        if (pending) pending_seen.insert(id);
        if (kExpectedPending.count(id) && !pending) pending_working.push_back(std::to_string(id));
        if (pending && !kExpectedPending.count(id)) inert.push_back(std::to_string(id) + " (not available)");
        if (did.empty() && !pending) inert.push_back(std::to_string(id));
        if (did.empty() && pending) did = "(pending)";
      }
      std::printf("%6d  %-40s %s\n", id, caption.toStdString().c_str(), did.c_str());
    }
    for (const auto& [id, what] : kExpectedPending) {
      std::printf("pending on another branch: %d, %s\n", id, what);
      QVERIFY2(pending_seen.count(id) || std::find(pending_working.begin(), pending_working.end(),
                                                   std::to_string(id)) != pending_working.end(),
               "a pending entry is not in the menu");
    }
    auto joined = [](const std::vector<std::string>& v) {
      std::string out;
      for (const std::string& s : v) out += s + " ";
      return out;
    };
    // The lists are checked after the walk, so one run names the offending items together instead
    // of stopping at the first.
    QVERIFY2(inert.empty(), ("items that do nothing: " + joined(inert)).c_str());
    QVERIFY2(unexplained.empty(), ("greyed without a reason: " + joined(unexplained)).c_str());
    QVERIFY2(
        pending_working.empty(),
        ("pending entries that work now (remove them from the table): " + joined(pending_working)).c_str());

    tear_down();
  }

 public:
  static MenuWalkTest* s_walk;
};

MenuWalkTest* MenuWalkTest::s_walk = nullptr;

// The slots run in the order of their declaration, on which the placing of the last test relies.
// The moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MenuWalkTest)
#include "menu_walk_test.moc"
