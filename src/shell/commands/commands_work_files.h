#pragma once

class MainWindow;

// Registers the workpiece file commands (32784, 32850, 32785 load; 32786 save; 32851 basic model; 32895
// merge) with the dispatcher. A load sent with parameter 1 is the batch driver's load of the /D name; a
// save's parameter is the command-line kind (0 interactive); a merge's is the command-line mode (0
// interactive).
void commands_work_files_register();

// Connects the commands to the window's cursor, menus, sounds, view background, STL check and dialogs (the
// messages, the view after a load and the pump are wired with the rest of the shell).
void work_file_host_install(MainWindow* window);
