/*
 * Connects the workpiece file commands to the work_cmd functions, turning the sender's parameter
 * and the pending-drop flag into the arguments they take. The three load commands share one
 * handler, which passes the command id on with the source of the name.
 */
#include "shell/commands/commands_work_files.h"

#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "shell/actions/work_difference_command.h"
#include "shell/actions/work_file_commands.h"
#include "shell/actions/work_offset_command.h"

void commands_work_files_register() {
  // param 1: the batch driver's load of the /D name; a drop stored its name and set drop_pending.
  auto load = [](int id, std::intptr_t param) {
    // The order matters: parameter 1 wins even while a drop is pending, and the dialog is used
    // only when neither applies.
    const WorkNameSource source = param == 1                 ? WorkNameSource::command_line
                                  : g_work_file.drop_pending ? WorkNameSource::drop
                                                             : WorkNameSource::dialog;
    work_cmd_load(id, source);
  };
  command_register(kCmdWorkLoad, load);
  command_register(kCmdWorkLoadSwing, load);
  command_register(kCmdWorkLoadPress, load);
  // The output name is read from g_batch when the command runs, not at registration, so a name set
  // later still counts.
  command_register(kCmdWorkSave, [](int, std::intptr_t kind) {
    work_cmd_save(static_cast<int>(kind), g_batch.output_file);
  });
  command_register(kCmdBasicModel,
                   [](int, std::intptr_t) { work_cmd_basic_model(g_work_file.drop_pending); });
  command_register(kCmdMerge, [](int, std::intptr_t mode) { work_cmd_merge(static_cast<int>(mode)); });
  command_register(kCmdWorkOffset, [](int, std::intptr_t code) { work_cmd_offset(static_cast<int>(code)); });
  command_register(kCmdDifferencePaint, [](int, std::intptr_t) { work_cmd_difference(false); });
}
