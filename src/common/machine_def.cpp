#include "common/machine_def.h"

MachineDef g_machine;
void (*g_mtl_name_hook)(const std::string& name) = nullptr;

void machine_reset() {
  g_machine = MachineDef{};
}
