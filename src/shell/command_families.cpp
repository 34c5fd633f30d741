/*
 * Registers the run commands first, then the options commands after them.
 */
#include "shell/command_families.h"

void command_families_register() {
  commands_run_register();
  commands_options_register();
}
