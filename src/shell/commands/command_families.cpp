#include "shell/commands/command_families.h"

#include "shell/commands/commands_work_files.h"

void command_families_register() {
  commands_run_register();
  commands_files_register();
  commands_options_register();
  commands_work_files_register();
  commands_nc_register();
  commands_work_define_register();
  commands_work_edits_register();
}
