/*
 * Maps a named POSIX shared-memory object into this process and tracks whether this instance
 * created it. Opening first drops any earlier mapping, then creates the object or falls back to
 * the existing one, checks type and owner, settles the size and maps it. Closing and removing the
 * name are separate steps, so a peer can still open the object after this side has closed.
 */
#include "platform/shared_memory.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

SharedMemory::~SharedMemory() {
  close();
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      fd_(std::exchange(other.fd_, -1)),
      refused_(std::exchange(other.refused_, false)),
      created_(std::exchange(other.created_, {})) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  if (this != &other) {
    close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    fd_ = std::exchange(other.fd_, -1);
    refused_ = std::exchange(other.refused_, false);
    created_ = std::exchange(other.created_, {});
  }
  return *this;
}

std::string shared_memory_system_name(std::string_view name) {
  std::string out = "/";
  // Works byte by byte, so different names can meet: "a b" and "a_b" both give "/a_b".
  for (char c : name.substr(0, 200)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    out += plain ? c : '_';
  }
  // A bare slash or a dot entry is no usable object name, so "." becomes "/._".
  if (out == "/" || out == "/." || out == "/..") out += "_";
  return out;
}

bool SharedMemory::open(std::string_view name, std::size_t size, std::size_t min_size) {
  close();
  refused_ = false;
  if (size == 0) return false;
  const std::string sys_name = shared_memory_system_name(name);
  // Reopening the same name keeps the object and the record that it was created here; another name
  // removes the old object first.
  if (created_ != sys_name) remove_created();
  // Created here, or opened as it stands; the system never follows a symbolic link for either.
  int fd = shm_open(sys_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const bool created = fd >= 0;
  // Only an existing name leads to the second attempt; other errors keep their errno for the test
  // below.
  if (!created && errno == EEXIST) fd = shm_open(sys_name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) {
    refused_ = errno == ELOOP || errno == EACCES || errno == EPERM;
    return false;
  }
  if (created) created_ = sys_name;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_size < 0) {
    refused_ = true;
    ::close(fd);
    return false;
  }
  std::size_t have = static_cast<std::size_t>(st.st_size);
  if (min_size > 0 && !created) {
    // An object that was there is taken as it stands, or not at all.
    if (have < min_size) {
      refused_ = true;
      ::close(fd);
      return false;
    }
    // With size 4096 and min_size 100, an object of 1000 bytes is mapped at 1000 and one of 8192
    // at 4096.
    have = std::min(have, size);
  } else if (have < size) {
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

void SharedMemory::remove_created() {
  if (!created_.empty()) shm_unlink(created_.c_str());
  created_.clear();
}

bool shared_memory_remove(std::string_view name) {
  return shm_unlink(shared_memory_system_name(name).c_str()) == 0;
}
