// Machine definition file reader.
#include "common/machine_def.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  machine_reset();
  mtl_read_file(fuzz_support::input_file(data, size, ".mtl"));
  // Runs on whatever definitions the read has left, even from a refused file; the result is
  // dropped.
  machine_selected_attachment();
  return 0;
}
