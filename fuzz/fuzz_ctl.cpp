// Controller definition file reader, with the planes derived from what it read.
#include "common/controller_def.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  controller_reset();
  ctl_read_file(fuzz_support::input_file(data, size, ".ctl"));
  ctl_derive_planes();
  ctl_free_replace();
  return 0;
}
