#pragma once

class MainWindow;

// Connects the run controller to the main window: the run keys from the key-state table (the window must be
// in front; SIGINT and SIGTERM count as the abort key), the message pump, timer 5, the title and the partial
// and full redraws.
void run_ui_install(MainWindow* window);
