/*
 * Fills the dispatcher's handler table family by family; order matters, since a later registration
 * of an id replaces the earlier one.
 */
#include "shell/commands/command_families.h"

#include "shell/commands/commands_work_files.h"
#include "shell/plugins/plugin_commands.h"

void (*g_view_command_families)() = nullptr;

void command_families_register() {
  commands_run_register();
  commands_files_register();
  if (g_view_command_families) g_view_command_families();
  commands_work_files_register();
  commands_nc_register();
  commands_work_define_register();
  commands_work_edits_register();
  commands_plugins_register();
}
