#pragma once

// How the mouse wheel arrives: 2, the window system's own wheel events (every platform Qt runs on has them).
extern int g_wheel_mode;

// The values start-up gives before anything is read: the in-memory program cache marked stale and the mouse
// wheel's mode. Called by start-up and by reset_program_state.
void app_initial_state();

// Resets the whole program state as start-up leaves it before the settings are read: every area's state at
// its defaults and the start-up values, the lower layers' hooks installed as start-up installs them, and the
// hooks that need the main window left empty (as in a run without one). For tests.
void reset_program_state();
