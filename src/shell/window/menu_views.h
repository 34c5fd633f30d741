#pragma once

class MainWindow;

// Connects the menu commands of the display, output and help menus to the window: repaint, progress
// display, command palette, print and image save, the version dialog's window count.
void menu_views_install(MainWindow* window);
