#pragma once

#include <cstdio>
#include <string>

// An output written over a whole run or report: the text goes to a unique temporary file in the target's
// folder, which replaces the target only when commit succeeds. A failed or abandoned output leaves the
// target as it was (never a half-written file).
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() { discard(); }

  // Starts the output for path; with append the target's present content is copied in first. False (and
  // nothing made) when the temporary file cannot be created.
  bool open(const std::string& path, bool append);
  // The open temporary file, or null.
  std::FILE* file() const { return file_; }
  bool is_open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  // Flushes, syncs and renames the temporary file over the target; false on any write error (the target
  // then stays as it was).
  bool commit();
  // Removes the temporary file; the target stays as it was.
  void discard();

 private:
  std::FILE* file_ = nullptr;
  std::string path_, temp_;
};

// True when a and b name the same file: the same existing file (device and inode), or, when either does
// not exist yet, the same normalised absolute path.
bool same_output_file(const std::string& a, const std::string& b);
