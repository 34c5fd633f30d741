#include "nc/nc_state.h"

#include "common/controller_def.h"
#include "nc/block_parser.h"
#include "nc/line_input.h"
#include "nc/nc_hooks.h"
#include "nc/transforms.h"

NcState g_nc_state;
NcHooks g_nc_hooks;

void nc_warn(std::string text) {
  NcWarning w;
  w.line = g_nc_state.in.motion_line;
  w.text = std::move(text);
  g_nc_state.warnings.push_back(w);
}

namespace {

// After every controller read: the in-memory program is rebuilt on demand; the plane, the work origin and
// the stop mode ("STOP OPTION") follow the new definitions.
void on_controller_read() {
  nc_reset_program_buffers();
  g_nc_state.programmed_plane = g_controller.initial_plane;
  g_nc_state.in.stop_mode = g_controller.stop_option;
  // "OSP" K distances of G73/G83 hold until the controller file is read again.
  g_nc_state.osp_cycle_d_g73 = -1;
  g_nc_state.osp_cycle_d_g83 = -1;
  nc_select_plane();
  nc_update_work_origin();
}

const bool g_hook_installed = [] {
  g_ctl_read_hook = &on_controller_read;
  return true;
}();

}  // namespace
