#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace test_support {

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    auto candidate = std::filesystem::temp_directory_path() / ("morvex-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
  auto p = path_ / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
  return p;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::filesystem::path shared_data_dir() {
  const char* env = std::getenv("MORVEX_SHARED_DATA");
  return env ? std::filesystem::path(env) : std::filesystem::path(MORVEX_DEFAULT_SHARED_DATA);
}

bool shared_data_present() {
  std::error_code ec;
  return std::filesystem::is_directory(shared_data_dir(), ec);
}

std::filesystem::path source_dir() {
  const char* env = std::getenv("MORVEX_SOURCE_DIR");
  return env ? std::filesystem::path(env) : std::filesystem::path(MORVEX_DEFAULT_SOURCE_DIR);
}

}  // namespace test_support
