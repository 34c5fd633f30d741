/*
 * Collects output in a temporary file and puts it in the target's place on commit. A non-null
 * file_ marks an output as pending; commit and discard both reset it, so the destructor's discard
 * does nothing after a commit.
 */
#include "workpiece/staged_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "workpiece/file_replace.h"

bool StagedFile::open(const std::string& path, bool append) {
  discard();
  std::string temp;
  std::FILE* f = file_open_temp_beside(path, &temp);
  if (!f) return false;
  file_ = f;
  path_ = path;
  temp_ = temp;
  if (append) {
    std::FILE* old = std::fopen(path.c_str(), "rb");
    // A target that is there but cannot be read would be replaced by the new text alone.
    if (!old && errno != ENOENT) {
      discard();
      return false;
    }
    if (old) {
      char buf[65536];
      std::size_t n;
      bool ok = true;
      while (ok && (n = std::fread(buf, 1, sizeof buf, old)) > 0) ok = std::fwrite(buf, 1, n, f) == n;
      // fread returns 0 at the end and on an error alike; only the stream's flag tells them apart,
      // and it must be read before fclose.
      const bool read_error = std::ferror(old) != 0;
      std::fclose(old);
      if (!ok || read_error) {
        discard();
        return false;
      }
    }
  }
  return true;
}

bool StagedFile::commit() {
  if (!file_) return false;
  std::FILE* f = file_;
  file_ = nullptr;
  const bool ok = file_commit_temp(f, temp_, path_, std::ferror(f) == 0 ? 1 : 0) == 1;
  temp_.clear();
  return ok;
}

void StagedFile::discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  unlink(temp_.c_str());
  temp_.clear();
}

bool same_output_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ea, eb, ec;
  const bool a_exists = fs::exists(a, ea), b_exists = fs::exists(b, eb);
  if (a_exists && b_exists) return fs::equivalent(a, b, ec) && !ec;
  // weakly_canonical resolves links in the part of the path that exists, so two spellings of a
  // file still to be created compare equal.
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return pa.lexically_normal() == pb.lexically_normal();
}
