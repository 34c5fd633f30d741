// Settings file reader: every key of the settings file, as a run without display reads them.
#include "common/paths.h"
#include "common/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool paths_done = (paths_init("morvex"), true);
  (void)paths_done;
  CmdlineOverrides cmd;
  cmd.settings_file = fuzz_support::input_file(data, size, ".ini");
  cmd.no_display = true;
  ini_read_settings(cmd, 4);
  return 0;
}
