#pragma once

#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QString;

// The main menu: eight top-level menus built from the menu table (resources/menu.txt), one QAction per
// command id with the id in the action's data; choosing an item sends its id to main_command. The check
// marks and grey states follow the settings, the run and the workpiece.

// One entry of the menu table.
struct MenuEntry {
  enum Kind { kTopLevel, kItem, kSeparator, kSubMenu } kind = kItem;
  int depth = 0;  // 0 in a top-level menu, 1 inside a sub-menu
  int id = 0;     // items only
  std::string caption;
  std::string shortcut;  // the key shown beside the caption ("F5"), empty when none
};

// Parses the menu table; malformed lines are skipped.
std::vector<MenuEntry> menu_table_parse(std::string_view text);

// The table embedded in the program.
std::string menu_table_text();

// Builds the main menu into the bar (emptied first) and makes it the menu the functions below work on.
void menu_build(QMenuBar* bar);

// The menu bar the functions below work on (null before menu_build).
QMenuBar* menu_bar();

// The action of a command id in the main menu (its sub-menus included); null when there is none.
QAction* menu_action(int id);

// The action that opens the sub-menu holding the item id; null when id is not in a sub-menu.
QAction* menu_submenu_of(int id);

// The drop-down menu of a top-level position (0..7); null outside.
QMenu* menu_top(int position);

// Inserts an item (plug-in items) at a position of a top-level menu (past the end: appended), with the id in
// its data and wired to main_command. Returns the action.
QAction* menu_insert_item(int top_position, int position, int id, const QString& text);

// Enables or greys one id. While a run holds the menu, an id the run locks stays grey until the run ends.
void menu_set_enabled(int id, bool enabled);
void menu_set_checked(int id, bool checked);
bool menu_checked(int id);
bool menu_enabled(int id);

// The check marks and the dependent grey states from the settings; also sets the pause-check flag.
void menu_update_checks();

// Greys the ids that a run must not meet (command_locked_during_run) when a run starts or pauses; the
// after-run call gives them back their own state.
void menu_disable_during_run();
void menu_enable_after_run();

// Enables the items that need a workpiece, once one exists.
void menu_enable_work_items();
// True for the items that stay grey until a workpiece exists.
bool menu_needs_workpiece(int id);

// What the menus read that the settings do not hold; installed by the parts that own it (unset: the
// settings' start-up value, or 0).
struct MenuSources {
  bool (*nccom_loaded)() = nullptr;
  bool (*nccom_enabled)() = nullptr;
  bool (*palette_shown)() = nullptr;
  bool (*tool_dialog_shown)() = nullptr;
  int (*modifier_slots_loaded)() = nullptr;  // bit k: modifier slot k is loaded
};
extern MenuSources g_menu_sources;
