/*
 * Registers the commands that select an NC file and that load, save or merge workpieces. The drop
 * flags are read when a command runs, so they must be set before it is sent.
 */
#include "shell/command_dispatch.h"
#include "shell/command_families.h"
#include "shell/nc_selection.h"
#include "shell/work_file_commands.h"

void commands_files_register() {
  // A drop stored the name before it sent the command: no dialog then.
  command_register_range(kCmdNcSelect, kCmdNcSelectOptimumWork, [](int id, std::intptr_t) {
    nc_select_command(id, g_nc_selection.drop_pending ? NcNameSource::drop : NcNameSource::dialog);
  });
  // The handler receives its id as cmd, so one lambda without captures serves all three load
  // commands.
  for (int id : {kCmdWorkLoadPlain, kCmdWorkLoadRotated, kCmdWorkLoadPressed})
    command_register(id, [](int cmd, std::intptr_t) {
      work_cmd_load(cmd, g_work_file.drop_pending ? WorkNameSource::drop : WorkNameSource::dialog);
    });
  command_register(kCmdWorkSaveFile, [](int, std::intptr_t) { work_cmd_save(0); });
  command_register(kCmdBasicModelFile,
                   [](int, std::intptr_t) { work_cmd_basic_model(g_work_file.drop_pending); });
  command_register(kCmdWorkMerge, [](int, std::intptr_t) { work_cmd_merge(0); });
}
