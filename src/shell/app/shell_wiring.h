#pragma once

class MainWindow;

#include "shell/app/layer_hooks.h"

// Connects the commands, the run and the lower layers' hooks to the main window: messages and questions,
// drawing, timers, the key state, the progress display and the end of the program. Called once after the
// main window exists.
void shell_wire(MainWindow* window);
