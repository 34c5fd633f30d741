#include "shell/commands/command_dispatch.h"
#include "shell/commands/command_families.h"
#include "shell/actions/nc_selection.h"

void commands_files_register() {
  // A drop stored the name before it sent the command: no dialog then.
  command_register_range(kCmdNcSelect, kCmdNcSelectOptimumWork, [](int id, std::intptr_t) {
    nc_select_command(id, g_nc_selection.drop_pending ? NcNameSource::drop : NcNameSource::dialog);
  });
}
