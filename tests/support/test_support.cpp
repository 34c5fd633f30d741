/*
 * Gives tests scratch folders, reads back what was written to files and FIFOs, and locates the
 * data and source folders. A TempDir owns its folder from constructor to destructor, so paths
 * returned by write() are good only while the object lives. The folder lookups ask the environment
 * at each call and otherwise use a path fixed at build time.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace test_support {

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    auto candidate = std::filesystem::temp_directory_path() / ("morvex-test-" + std::to_string(rd()));
    // The answer is false when the folder already exists, so two tests never share one: the loop
    // draws another number.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
  auto p = path_ / name;
  // Lets name contain subfolders, as in "sub/a.txt".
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

bool read_fifo(const std::filesystem::path& path, std::string& out, std::chrono::milliseconds bound) {
  out.clear();
  // Opened without waiting for a writer; until one has come, poll reports nothing, and once it has closed
  // the FIFO again, poll reports the hang-up after the last byte.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const auto until = std::chrono::steady_clock::now() + bound;
  bool ended = false;
  while (!ended) {
    // Recomputed each round, so bound limits the whole read and not each single wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (p.revents & POLLIN) {
      char buf[4096];
      const ssize_t got = ::read(fd, buf, sizeof buf);
      if (got > 0) {
        out.append(buf, static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    // A read that got bytes has already gone back to poll, so a hang-up reported together with
    // unread data ends the loop only once those bytes are taken.
    ended = (p.revents & (POLLHUP | POLLERR)) != 0;
    if (!ended && !(p.revents & POLLIN)) break;
  }
  ::close(fd);
  return ended;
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
