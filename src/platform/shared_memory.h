#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A named block of memory that other processes of the same user can open by the same name (POSIX shared
// memory, "/" + the sanitised name, mode 0600). The mapping lives until close() or destruction; the name
// itself stays in the system so that a peer can still open it.
class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;

  // Creates or opens the object and maps at least size bytes of it. An existing object is grown to size
  // when smaller and never shrunk; one owned by another user or that is not a plain memory object is
  // refused. Returns false (nothing mapped) on any failure.
  bool open(std::string_view name, std::size_t size);
  // Unmaps and closes; the object's name stays.
  void close();

  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool is_open() const { return data_ != nullptr; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;
};

// The system name of a shared-memory object: "/" followed by the name with every character other than
// letters, digits, '_', '-' and '.' replaced by '_' (at most 200 characters of it).
std::string shared_memory_system_name(std::string_view name);

// Removes the named object from the system (mappings that exist stay valid). Returns true when removed.
bool shared_memory_remove(std::string_view name);
