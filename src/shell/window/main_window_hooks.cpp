/*
 * Holds the one hook table, whose entries all start unset.
 */
#include "shell/window/main_window_hooks.h"

MainWindowHooks g_main_window_hooks;
