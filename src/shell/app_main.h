#pragma once

// The program's only entry: starts every subsystem in order, runs the message loop, shuts down.
// Returns the process exit status: 255 for an aborted logging batch run, else that of the first failed batch
// step (shell/batch_status.h), else 0.
int app_main(int argc, char** argv);

// How the mouse wheel arrives: 2, the window system's own wheel events (every platform Qt runs on has them).
extern int g_wheel_mode;
