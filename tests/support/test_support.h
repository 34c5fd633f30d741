#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace test_support {

// A fresh, empty folder under the system's temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes text (bytes as given) to a file in the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file, or an empty string when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// What writers put into the FIFO at path until the last of them closes it. False when none has opened and
// closed it within `bound`: a watchdog, so that a writer that never comes fails the test instead of hanging
// it.
bool read_fifo(const std::filesystem::path& path, std::string& out,
               std::chrono::milliseconds bound = std::chrono::seconds(60));

// The shared sample data folder (STL parts, NC programs); set by the build.
std::filesystem::path shared_data_dir();

// True when the shared sample data folder exists (a checkout without it skips the tests that read it).
bool shared_data_present();

// The project's source folder (for examples/ and fixtures).
std::filesystem::path source_dir();

}  // namespace test_support

// Skips the current test, with the folder named, when the shared sample data is not beside the checkout.
#define MORVEX_SKIP_WITHOUT_SHARED_DATA()                                                            \
  do {                                                                                               \
    if (!test_support::shared_data_present())                                                        \
      GTEST_SKIP() << "shared sample data not found at " << test_support::shared_data_dir().string() \
                   << " (set MORVEX_SHARED_DATA)";                                                   \
  } while (0)
