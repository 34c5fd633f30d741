#pragma once

class QMenuBar;

// Renames the main menu from the English message file, in menu order: each top-level menu, then each item
// of its drop-down menu (a sub-menu: its own caption, then each of its items; separators take no line);
// then the view command labels and the tool parameter labels are set and the file is closed. Nothing in
// Japanese mode. Items keep their grey state and the shortcut shown beside them.
void lang_apply_to_menu_bar(QMenuBar* bar);

// The same for the main menu (menu_bar()).
void lang_apply_to_menus();
