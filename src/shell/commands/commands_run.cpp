#include "shell/commands/command_dispatch.h"
#include "shell/commands/command_families.h"
#include "shell/actions/nc_selection.h"
#include "shell/batch/cmdline.h"
#include "shell/dialogs/models/optimize_dialog.h"
#include "shell/run/run_controller.h"
#include "workpiece/work_grid.h"

void commands_run_register() {
  // 32774..32778 also continue a paused run (32773 + RunMode): run_command tells them apart itself.
  command_register_range(kCmdRunReal, kCmdRunPointPath, [](int id, std::intptr_t) { run_command(id); });
  // An interactive optimising run asks for its choices first; Cancel leaves the command.
  command_register(kCmdRunOptimize, [](int id, std::intptr_t) {
    const bool work = g_work_grid.allocated && g_work_grid.work_state != 0;
    if (work && !g_no_display && !run_active() && !optimize_dialog_run(g_nc_selection.path)) return;
    run_command(id);
  });
  // The fast run: 32881 skip cutting, 32882 cut and show the result (also the key F7). While a fast run is
  // paused the dispatcher hands 32879 + RunMode to the continuation, which run_command tells apart itself.
  command_register(kCmdRunFastSkip, [](int id, std::intptr_t) { run_command(id); });
  command_register(kCmdRunFastResult, [](int id, std::intptr_t) { run_command(id); });
  command_set_fast_continuation([](int id, std::intptr_t) { run_command(id); });
}
