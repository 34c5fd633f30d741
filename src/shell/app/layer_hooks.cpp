#include "shell/app/layer_hooks.h"

#include <cstdint>

#include "common/progress.h"
#include "common/tool_tables.h"
#include "display/display_setup.h"
#include "nc/nc_extensions.h"
#include "nc/nc_hooks.h"
#include "nc/nc_state.h"
#include "shell/plugins/plugin_nc.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_setup.h"

void shell_install_layer_hooks() {
  display_install_hooks();
  g_nc_hooks.progress_add = [](std::int64_t bytes) { progress_add(static_cast<unsigned>(bytes)); };
  nc_install_extensions();
  plugin_nc_install();
  g_work_hooks.control_point = g_nc_state.control_point;
  g_work_hooks.work_origin = g_nc_state.work_origin;
  // The contact of a run on the tools read before is no contact of the tools read now.
  g_ttl_clear_hook = [] { g_cut_result.contact.tool_pocket = -1; };
}
