#pragma once

// The program's only entry: starts every subsystem in order, runs the message loop, shuts down.
// Returns the process exit status: 255 for an aborted logging batch run, else that of the first failed batch
// step (shell/batch_status.h), else 0.
int app_main(int argc, char** argv);

class MainWindow;

// Arms timer 7, which starts the batch driver, when the command line asked for a batch: after 10 ms, or
// 100 ms in a run without display.
void app_arm_batch(MainWindow& window, bool batch);

#include "shell/app/program_state.h"
