// Tool definition file reader (with the holder files its lines name, looked up beside it).
#include "common/tool_tables.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tool_tables_reset();
  ttl_read_file(fuzz_support::input_file(data, size, ".ttl"), TtlReadOptions{});
  return 0;
}
