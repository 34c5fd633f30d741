#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A named block of memory that other processes of the same user can open by the same name (POSIX shared
// memory, "/" + the sanitised name, mode 0600). The mapping lives until close() or destruction; the name
// itself stays in the system so that a peer can still open it, until remove_created() takes away an object
// this instance created.
class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;

  // Creates or opens the object and maps it. A new object gets size bytes. With min_size 0 an existing
  // object is grown to size when smaller and never shrunk; with min_size above 0 an existing object is
  // never resized: one of at least min_size bytes is mapped as it stands (at most size bytes of it), a
  // smaller one is refused. One owned by another user, a symbolic link or anything else that is not a plain
  // memory object of ours is refused (refused() tells). Returns false (nothing mapped) on any failure.
  bool open(std::string_view name, std::size_t size, std::size_t min_size = 0);
  // Unmaps and closes; the object's name stays.
  void close();
  // Removes from the system the object this instance created (also after close); nothing when it opened
  // an object that was there before.
  void remove_created();
  // The last open failed because the object there is not one the program may use (another user's, a
  // symbolic link, not a memory object), rather than for want of memory.
  bool refused() const { return refused_; }

  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool is_open() const { return data_ != nullptr; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;
  bool refused_ = false;
  std::string created_;  // system name of the object this instance created; empty when none
};

// The system name of a shared-memory object: "/" followed by the name with every character other than
// letters, digits, '_', '-' and '.' replaced by '_' (at most 200 characters of it).
std::string shared_memory_system_name(std::string_view name);

// Removes the named object from the system (mappings that exist stay valid). Returns true when removed.
bool shared_memory_remove(std::string_view name);
