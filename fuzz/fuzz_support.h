#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_support {

// Writes the input to one file per process in the system's temporary folder and returns its path (readers
// that take a path read the fuzzer's bytes from it).
const std::string& input_file(const std::uint8_t* data, std::size_t size, const char* extension);

// The project's examples/ folder (definition files for the readers that need a machine set up).
std::string examples_dir();

}  // namespace fuzz_support
