#pragma once

#include <csignal>

// The last of SIGINT, SIGTERM and SIGHUP that the program's handler received (0 when none came); written only
// by the handler.
extern volatile std::sig_atomic_t g_last_signal;

// The name of that signal ("SIGINT", "SIGTERM", "SIGHUP"); null when none came.
const char* app_signal_name();
