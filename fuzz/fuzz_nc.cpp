// NC line input and block parser: a program (with the example machine, controller and tools) is traced
// motion by motion up to a bounded number of motions, and every other one also goes through the check run.
#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/paths.h"
#include "common/tool_tables.h"
#include "fuzz_support.h"
#include "nc/check_run.h"
#include "nc/line_input.h"
#include "nc/motion_generator.h"
#include "nc/nc_extensions.h"
#include "nc/nc_state.h"
#include "nc/nc_trace.h"

namespace {

void set_up_once() {
  static bool done = false;
  if (done) return;
  done = true;
  paths_init("morvex");
  controller_reset();
  machine_reset();
  tool_tables_reset();
  const std::string dir = fuzz_support::examples_dir();
  ttl_read_file(dir + "atc.ttl", TtlReadOptions{});
  ctl_read_file(dir + "zidid.ctl");
  mtl_read_file(dir + "vozev.mtl");
  nc_install_extensions();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_up_once();
  const std::string& path = fuzz_support::input_file(data, size, ".nc");
  const double start[3] = {0, 0, 100};
  if (size % 2) {
    for (int a = 0; a < 3; ++a) g_nc_state.control_point[a] = start[a];
    nc_run_check(path, kCheckData);
  }
  if (!nc_open_program(path)) return 0;
  for (int a = 0; a < 3; ++a) g_nc_state.control_point[a] = start[a];
  nc_reset_state();
  nc_trace_run([](const std::string&) {}, 20000);
  nc_close_program();
  return 0;
}
