#pragma once

class MainWindow;

// Installs the hooks of the lower layers that need no window: the display's view hooks, the interpreter's
// extensions and progress, and the workpiece's live control point and work origin. Part of shell_wire.
void shell_install_layer_hooks();

// Connects the commands, the run and the lower layers' hooks to the main window: messages and questions,
// drawing, timers, the key state, the progress display and the end of the program. Called once after the
// main window exists.
void shell_wire(MainWindow* window);
