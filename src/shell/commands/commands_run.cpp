#include "shell/commands/command_dispatch.h"
#include "shell/commands/command_families.h"
#include "shell/run/run_controller.h"

void commands_run_register() {
  // 32774..32778 also continue a paused run (32773 + RunMode): run_command tells them apart itself.
  command_register_range(kCmdRunReal, kCmdRunPointPath, [](int id, std::intptr_t) { run_command(id); });
  command_register(kCmdRunOptimize, [](int id, std::intptr_t) { run_command(id); });
}
