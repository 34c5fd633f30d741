/*
 * Builds the menu bar from a text table and keeps its grey states and check marks in line with the
 * settings, the workpiece and the run. Items are found by command id in one shared state, which
 * menu_build resets and fills, so it must run before the other functions have an effect. A click
 * goes to main_command and leaves the mark alone; menu_update_checks sets the marks from the
 * settings afterwards. An item's own enabled state is stored apart from the run lock, and
 * apply_enabled combines the two, so changes made during a run show correctly when it ends.
 */
#include "shell/window/menus.h"

#include <algorithm>
#include <unordered_map>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "common/settings.h"
#include "nc/nc_state.h"
#include "shell/commands/command_dispatch.h"
#include "shell/run/run_controller.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/work_grid.h"

MenuSources g_menu_sources;

namespace {

// The actions are owned by their menus and held here as plain pointers. The guarded bar pointer
// turns null when the bar is destroyed, and menu_action then stops handing them out.
struct MenuState {
  QPointer<QMenuBar> bar;
  std::unordered_map<int, QAction*> actions;
  // An id without an entry counts as enabled.
  std::unordered_map<int, bool> own_enabled;  // the state an id has apart from a run's lock
  bool run_locked = false;
};
MenuState g_menu;

// Items that show a check mark.
constexpr int kCheckable[] = {kCmdSound,
                              kCmdPathWhileCutting,
                              kCmdPathOnResult,
                              kCmdPathPoints,
                              kCmdBoundingBox,
                              kCmdStopNone,
                              kCmdStopM00,
                              kCmdStopM01,
                              kCmdStopSingleBlock,
                              kCmdStopDefined,
                              kCmdRapidCheckOff,
                              kCmdRapidCheckStop,
                              kCmdRapidCheckPause,
                              kCmdHolderCheckIgnore,
                              kCmdHolderCheckRequired,
                              kCmdHolderCheckCut,
                              kCmdHolderCheckStop,
                              kCmdHolderCheckPause,
                              kCmdFluteCheckOff,
                              kCmdFluteCheckRequired,
                              kCmdFluteCheckStop,
                              kCmdFluteCheckPause,
                              kCmdChipCheckOff,
                              kCmdChipCheckRequired,
                              kCmdChipCheckStop,
                              kCmdChipCheckPause,
                              kCmdDisplayPrecision,
                              kCmdMeshDisplay,
                              kCmdColourByPen,
                              kCmdColourByDirection,
                              kCmdNcCommentToggle,
                              kCmdAxes,
                              kCmdCommandPalette,
                              kCmdToolDisplay,
                              kCmdToolDialog,
                              kCmdProgressBar,
                              kCmdSaveLevel1,
                              kCmdSaveLevel2,
                              kCmdSaveLevel3,
                              kCmdDataLevelAll,
                              kCmdDataLevelNoLines,
                              kCmdDataLevelNoUndo,
                              kCmdDataLevelNeither,
                              kCmdDifferenceTemporary,
                              kCmdDifferenceConstant};

// Items that need a workpiece: grey until one exists.
constexpr int kWorkItems[] = {
    kCmdWorkSaveFile, kCmdWorkMerge,        kCmdWorkRotateMirror, kCmdWorkMove,
    kCmdWorkOffset,   kCmdWorkXyzCut,       kCmdWorkThinning,     kCmdPaintAll,
    kCmdPaintRemove,  kCmdPenPaintEmphasis, kCmdBasicModelFile,   kCmdPrint,
    kCmdSaveImage,    kCmdPenColourRemove,  kCmdRemovedVolume,    kCmdDifferencePainting};

template <size_t N>
bool in(const int (&list)[N], int id) {
  return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// Shows the combined state of an item: its own state must allow it and no run may lock it. For
// example, a lockable item set to enabled during a run stays grey, and the stored true takes
// effect when menu_enable_after_run calls this again. Ids without an item are ignored.
void apply_enabled(int id) {
  QAction* a = menu_action(id);
  if (!a) return;
  auto it = g_menu.own_enabled.find(id);
  const bool own = it == g_menu.own_enabled.end() || it->second;
  a->setEnabled(own && !(g_menu.run_locked && command_locked_during_run(id)));
}

// The tab makes Qt show the shortcut in its own column; it is text only and binds no key.
QString item_text(const std::string& caption, const std::string& shortcut) {
  QString text = QString::fromStdString(caption);
  if (!shortcut.empty()) text += '\t' + QString::fromStdString(shortcut);
  return text;
}

// Inserts ahead of the given action, or at the end when before is null. The menu becomes the
// action's parent, which menu_submenu_of relies on. A repeated id replaces the map entry, so later
// lookups find the newest item.
QAction* add_item(QMenu* menu, QAction* before, const MenuEntry& e) {
  auto* a = new QAction(item_text(e.caption, e.shortcut), menu);
  a->setData(e.id);
  a->setProperty("shortcut_text", QString::fromStdString(e.shortcut));
  if (in(kCheckable, e.id)) a->setCheckable(true);
  const int id = e.id;
  // The action is also the connection's context, so the connection ends with it. Setting the mark
  // back emits toggled, not triggered, so the command is sent once per click.
  QObject::connect(a, &QAction::triggered, a, [a, id] {
    // A click toggles a checkable item by itself; the marks follow the settings alone (menu_update_checks).
    if (a->isCheckable()) a->setChecked(!a->isChecked());
    main_command(id);
  });
  menu->insertAction(before, a);
  g_menu.actions[id] = a;
  return a;
}

// Stores the state even when no item has the id yet; menu_insert_item applies it when the item
// arrives.
void set_own_enabled(int id, bool enabled) {
  g_menu.own_enabled[id] = enabled;
  apply_enabled(id);
}

// The modifier slots are not in kWorkItems, so they are handled by their own id range.
void set_work_items(bool enabled) {
  for (int id : kWorkItems) set_own_enabled(id, enabled);
  for (int id = kCmdModifierFirst; id <= kCmdModifierLast; ++id) set_own_enabled(id, enabled);
}

// With line_numbers_kept this splits the data level into two facts: 1 keeps both, 2 only the undo
// buffers, 3 only the line numbers, and any other value neither.
bool undo_buffers_kept() {
  return g_settings.data_level == 1 || g_settings.data_level == 2;
}

bool line_numbers_kept() {
  return g_settings.data_level == 1 || g_settings.data_level == 3;
}

}  // namespace

// Reads one entry per line, with fields divided by bars. An indented "I|120|Open|Ctrl+O" gives an
// item of depth 1 with id 120, caption "Open" and shortcut "Ctrl+O". Blank lines, lines starting
// with # and lines of an unknown kind or with too few fields are skipped.
std::vector<MenuEntry> menu_table_parse(std::string_view text) {
  std::vector<MenuEntry> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only spaces count as indentation, and any number of them means depth 1.
    size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    line.remove_prefix(indent);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    size_t start = 0;
    // Runs at least once, so f[0] exists; a bar at the end of the line adds an empty last field.
    while (true) {
      const size_t bar = line.find('|', start);
      f.emplace_back(
          line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    MenuEntry e;
    e.depth = indent > 0 ? 1 : 0;
    if (f[0] == "M" && f.size() >= 2) {
      e.kind = MenuEntry::kTopLevel;
      e.depth = 0;
      e.caption = f[1];
    } else if (f[0] == "U" && f.size() >= 2) {
      e.kind = MenuEntry::kSubMenu;
      e.depth = 0;
      e.caption = f[1];
    } else if (f[0] == "S") {
      e.kind = MenuEntry::kSeparator;
    } else if (f[0] == "I" && f.size() >= 3) {
      e.kind = MenuEntry::kItem;
      // atoi gives 0 for text that is not a number, so such a line is dropped by the next test.
      e.id = std::atoi(f[1].c_str());
      if (e.id <= 0) continue;
      e.caption = f[2];
      if (f.size() >= 4) e.shortcut = f[3];
    } else {
      continue;
    }
    out.push_back(std::move(e));
  }
  return out;
}

// The table is a Qt resource built into the program; if it cannot be opened, the text is empty and
// the menu has no entries.
std::string menu_table_text() {
  QFile file(":/menu.txt");
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// Fills the bar from the table, greys the workpiece items and connects the menu to the run and the
// work file code. A null bar leaves everything as it was.
void menu_build(QMenuBar* bar) {
  if (!bar) return;
  bar->clear();
  // Drops the old action pointers, stored states and run lock, so nothing from an earlier build is
  // carried over.
  g_menu = MenuState{};
  g_menu.bar = bar;
  QMenu* top = nullptr;
  QMenu* sub = nullptr;
  // The entries own their strings, so they stay valid after the temporary table text is gone.
  for (const MenuEntry& e : menu_table_parse(menu_table_text())) {
    if (e.kind == MenuEntry::kTopLevel) {
      top = bar->addMenu(QString::fromStdString(e.caption));
      sub = nullptr;
      continue;
    }
    // Entries ahead of the first top-level menu have no place to go.
    if (!top) continue;
    if (e.kind == MenuEntry::kSubMenu) {
      sub = top->addMenu(QString::fromStdString(e.caption));
      continue;
    }
    // An entry without indentation ends the open sub-menu: after a U line, indented items go into
    // the sub-menu and the next unindented one goes back to the top-level menu.
    if (e.depth == 0) sub = nullptr;
    QMenu* target = sub ? sub : top;
    if (e.kind == MenuEntry::kSeparator)
      target->addSeparator();
    else
      add_item(target, nullptr, e);
  }
  // No workpiece is assumed at build time; this must follow the loop, since it greys the actions
  // just made.
  set_work_items(false);

  // These callbacks let the run and the work file code switch items without touching the actions.
  // Enabling goes through menu_enable_work_items because some items have further conditions, while
  // disabling is unconditional.
  g_run_ui.menus = [](bool running) {
    if (running)
      menu_disable_during_run();
    else
      menu_enable_after_run();
  };
  g_work_file_host.work_menu_items = [](bool enabled) {
    if (enabled)
      menu_enable_work_items();
    else
      set_work_items(false);
  };
  g_work_file_host.difference_paint = [](bool enabled) { menu_set_enabled(kCmdDifferencePainting, enabled); };
}

QMenuBar* menu_bar() {
  return g_menu.bar.data();
}

QAction* menu_action(int id) {
  if (!g_menu.bar) return nullptr;
  auto it = g_menu.actions.find(id);
  return it == g_menu.actions.end() ? nullptr : it->second;
}

// Positions count from 0; one outside the bar gives null.
QMenu* menu_top(int position) {
  if (!g_menu.bar) return nullptr;
  const QList<QAction*> tops = g_menu.bar->actions();
  if (position < 0 || position >= tops.size()) return nullptr;
  return tops[position]->menu();
}

// Climbs from the item to its menu and looks at that menu's parent: another menu means a sub-menu,
// whose own action is returned. For an item directly in a top-level menu the parent is the bar, so
// the result is null.
QAction* menu_submenu_of(int id) {
  QAction* a = menu_action(id);
  if (!a) return nullptr;
  for (QObject* p = a->parent(); p; p = p->parent()) {
    auto* m = qobject_cast<QMenu*>(p);
    if (!m) break;
    QMenu* owner = qobject_cast<QMenu*>(m->parent());
    if (owner) return m->menuAction();
    break;
  }
  return nullptr;
}

QAction* menu_insert_item(int top_position, int position, int id, const QString& text) {
  QMenu* menu = menu_top(top_position);
  if (!menu) return nullptr;
  const QList<QAction*> items = menu->actions();
  // A negative position or one past the last item appends.
  QAction* before = position >= 0 && position < items.size() ? items[position] : nullptr;
  MenuEntry e;
  e.id = id;
  e.caption = text.toStdString();
  QAction* a = add_item(menu, before, e);
  // The id may already have a stored state or be locked by a run, and add_item applies neither.
  apply_enabled(id);
  return a;
}

void menu_set_enabled(int id, bool enabled) {
  set_own_enabled(id, enabled);
}

void menu_set_checked(int id, bool checked) {
  if (QAction* a = menu_action(id)) a->setChecked(checked);
}

bool menu_checked(int id) {
  QAction* a = menu_action(id);
  return a && a->isChecked();
}

// Reports the combined state, so an item locked by a run reads as disabled; an unknown id does
// too.
bool menu_enabled(int id) {
  QAction* a = menu_action(id);
  return a && a->isEnabled();
}

// Sets the marks from the current settings, so it has to be called after a change to them. It also
// rewrites pause_check and the grey state of the colour and data level entries.
void menu_update_checks() {
  Settings& s = g_settings;
  menu_set_checked(kCmdSound, s.sound != 0);
  menu_set_checked(kCmdPathWhileCutting, s.path_start != 0);
  menu_set_checked(kCmdPathOnResult, s.path_result != 0);
  menu_set_checked(kCmdPathPoints, s.construction_point != 0);
  menu_set_checked(kCmdBoundingBox, s.boundary_box != 0);

  for (int id = kCmdStopNone; id <= kCmdStopDefined; ++id) menu_set_checked(id, false);
  // The stop mode is used as an offset, so the ids from kCmdStopNone on must be consecutive and in
  // the order of the mode's values.
  menu_set_checked(kCmdStopNone + g_nc_state.in.stop_mode, true);

  const int rapid_ids[] = {kCmdRapidCheckOff, kCmdRapidCheckStop, kCmdRapidCheckPause};
  // A value outside 0 to 2 leaves the three marks as they are.
  if (s.rapid_check >= 0 && s.rapid_check <= 2)
    for (int i = 0; i < 3; ++i) menu_set_checked(rapid_ids[i], i == s.rapid_check);
  const int arbor_ids[] = {kCmdHolderCheckIgnore, kCmdHolderCheckRequired, kCmdHolderCheckCut,
                           kCmdHolderCheckStop, kCmdHolderCheckPause};
  // Values outside 0 to 3 are shown as pause, so 7 marks the fifth entry; the flute and chip
  // checks below do the same with their last entry.
  const int arbor = s.arbor_check >= 0 && s.arbor_check <= 3 ? s.arbor_check : 4;
  for (int i = 0; i < 5; ++i) menu_set_checked(arbor_ids[i], i == arbor);
  const int flute_ids[] = {kCmdFluteCheckOff, kCmdFluteCheckRequired, kCmdFluteCheckStop,
                           kCmdFluteCheckPause};
  const int flute = s.height_check >= 0 && s.height_check <= 2 ? s.height_check : 3;
  for (int i = 0; i < 4; ++i) menu_set_checked(flute_ids[i], i == flute);
  const int chip_ids[] = {kCmdChipCheckOff, kCmdChipCheckRequired, kCmdChipCheckStop, kCmdChipCheckPause};
  const int chip = s.chip_check >= 0 && s.chip_check <= 2 ? s.chip_check : 3;
  for (int i = 0; i < 4; ++i) menu_set_checked(chip_ids[i], i == chip);

  // Derived from the check modes on each call: one mode set to pause is enough. The spindle check
  // counts too, though it has no mark here.
  s.pause_check = (s.rapid_check == 2 || s.arbor_check == 4 || s.height_check == 3 || s.chip_check == 3 ||
                   s.spindle_check == 2)
                      ? 1
                      : 0;

  menu_set_checked(kCmdDisplayPrecision, s.optimize_drawing == 2);
  menu_set_checked(kCmdMeshDisplay, s.mesh_mode != 0);
  menu_set_checked(kCmdColourByPen, s.color_mode == 0);
  menu_set_checked(kCmdColourByDirection, s.color_mode != 0);
  // Goes through the stored state, so leaving the mesh display during a run does not lift the
  // run's lock.
  set_own_enabled(kCmdColourByPen, s.mesh_mode == 0);
  set_own_enabled(kCmdColourByDirection, s.mesh_mode == 0);

  // The mark is inverted: it is on while the comments are not enabled. With nothing loaded it
  // stays unchanged.
  if (g_menu_sources.nccom_loaded && g_menu_sources.nccom_loaded())
    menu_set_checked(kCmdNcCommentToggle, !(g_menu_sources.nccom_enabled && g_menu_sources.nccom_enabled()));

  menu_set_checked(kCmdAxes, s.basic_axis != 0);
  // The window's real state wins; the saved setting is used only until a source is installed, and
  // likewise for the tool dialog.
  menu_set_checked(kCmdCommandPalette,
                   g_menu_sources.palette_shown ? g_menu_sources.palette_shown() : s.view_palette != 0);
  menu_set_checked(kCmdToolDisplay, s.tool_display != 0);
  menu_set_checked(kCmdToolDialog, g_menu_sources.tool_dialog_shown ? g_menu_sources.tool_dialog_shown()
                                                                    : s.view_tool_display != 0);
  menu_set_checked(kCmdProgressBar, s.progress_bar != 0);

  for (int level = 1; level <= 3; ++level)
    menu_set_checked(kCmdSaveLevel1 - 1 + level, level == s.save_level);
  // Exactly one of the four marks is set; level 2, for example, gives undo without lines and marks
  // kCmdDataLevelNoLines.
  const bool undo = undo_buffers_kept(), lines = line_numbers_kept();
  menu_set_checked(kCmdDataLevelAll, undo && lines);
  menu_set_checked(kCmdDataLevelNoLines, undo && !lines);
  menu_set_checked(kCmdDataLevelNoUndo, !undo && lines);
  menu_set_checked(kCmdDataLevelNeither, !undo && !lines);
  // The data level cannot change while a workpiece exists.
  if (QAction* level_menu = menu_submenu_of(kCmdDataLevelAll))
    level_menu->setEnabled(g_work_grid.work_state == 0);

  menu_set_checked(kCmdDifferenceConstant, s.difference_always == 1);
  menu_set_checked(kCmdDifferenceTemporary, s.difference_always != 1);
}

void menu_disable_during_run() {
  g_menu.run_locked = true;
  // The id list ends with 0.
  for (const int* id = command_run_locked_ids(); *id; ++id) apply_enabled(*id);
}

void menu_enable_after_run() {
  g_menu.run_locked = false;
  for (const int* id = command_run_locked_ids(); *id; ++id) apply_enabled(*id);
}

bool menu_needs_workpiece(int id) {
  return in(kWorkItems, id);
}

// Enables all workpiece items first and then narrows those with a further condition; in the
// reverse order the loop would overwrite the conditions.
void menu_enable_work_items() {
  for (int id : kWorkItems) set_own_enabled(id, true);
  const int loaded = g_menu_sources.modifier_slots_loaded ? g_menu_sources.modifier_slots_loaded() : 0;
  // Bit k stands for slot k, so a mask of 5 enables slots 0 and 2. Slots without their bit keep
  // their present state.
  for (int k = 0; k <= kCmdModifierLast - kCmdModifierFirst; ++k)
    if (loaded & (1 << k)) set_own_enabled(kCmdModifierFirst + k, true);
  set_own_enabled(kCmdPenColourRemove, g_settings.color_mode == 0);
  set_own_enabled(kCmdRemovedVolume, undo_buffers_kept());
  const bool basic_named = !g_work_file.basic_model_path.empty() || !g_settings.basic_model_path.empty();
  set_own_enabled(kCmdDifferencePainting, basic_named);
}
