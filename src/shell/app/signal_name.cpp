/*
 * Translates the stored signal number into a constant string, or null for any other value.
 */
#include "shell/app/signal_name.h"

volatile std::sig_atomic_t g_last_signal = 0;

const char* app_signal_name() {
  switch (g_last_signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return nullptr;
  }
}
