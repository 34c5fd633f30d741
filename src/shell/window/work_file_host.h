#pragma once

class MainWindow;

// Connects the commands to the window's cursor, menus, sounds, view background, STL check and dialogs (the
// messages, the view after a load and the pump are wired with the rest of the shell).
void work_file_host_install(MainWindow* window);
