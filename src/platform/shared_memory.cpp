#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

SharedMemory::~SharedMemory() {
  close();
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      fd_(std::exchange(other.fd_, -1)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  if (this != &other) {
    close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

std::string shared_memory_system_name(std::string_view name) {
  std::string out = "/";
  for (char c : name.substr(0, 200)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    out += plain ? c : '_';
  }
  if (out == "/" || out == "/." || out == "/..") out += "_";
  return out;
}

bool SharedMemory::open(std::string_view name, std::size_t size) {
  close();
  if (size == 0) return false;
  const std::string sys_name = shared_memory_system_name(name);
  const int fd = shm_open(sys_name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_size < 0) {
    ::close(fd);
    return false;
  }
  std::size_t have = static_cast<std::size_t>(st.st_size);
  if (have < size) {
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      ::close(fd);
      return false;
    }
    have = size;
  }
  void* p = mmap(nullptr, have, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  data_ = p;
  size_ = have;
  fd_ = fd;
  return true;
}

void SharedMemory::close() {
  if (data_) munmap(data_, size_);
  if (fd_ >= 0) ::close(fd_);
  data_ = nullptr;
  size_ = 0;
  fd_ = -1;
}

bool shared_memory_remove(std::string_view name) {
  return shm_unlink(shared_memory_system_name(name).c_str()) == 0;
}
