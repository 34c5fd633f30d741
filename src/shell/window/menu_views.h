#pragma once

#include <functional>

class MainWindow;

// Connects the menu commands of the display, output and help menus to the window: repaint, progress
// display, command palette, print and image save, the version dialog's window count.
void menu_views_install(MainWindow* window);

// The control basis note over the main window (modeless, topmost): where the work origin lies in machine
// coordinates. Shown while the mouse handling asks for it, at the screen point (x, y); closed by the next
// command or click. A left or right button pressed or released over the note, or its close button, ends it
// too, and then ended is called.
void control_basis_note_show(const double origin[3], int x, int y, std::function<void()> ended = {});
void control_basis_note_close();
