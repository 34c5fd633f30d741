/*
 * Turns fuzzer bytes held in memory into a file on disk, for readers that take only a path. One
 * static object holds the name for the whole process and removes the file at exit.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace fuzz_support {

namespace {

// The input file of this process, removed when the process ends.
struct InputFile {
  std::string path;
  ~InputFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

}  // namespace

const std::string& input_file(const std::uint8_t* data, std::size_t size, const char* extension) {
  // Built on the first call only, so that call's extension stays in the name; later calls
  // overwrite the same file.
  static InputFile file{
      (std::filesystem::temp_directory_path() / ("morvex-fuzz-" + std::to_string(getpid()) + extension))
          .string()};
  const std::string& path = file.path;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

std::string examples_dir() {
  return std::string(MORVEX_FUZZ_SOURCE_DIR) + "/examples/";
}

}  // namespace fuzz_support
