/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target as the
 * last step. file_replace_with opens the temporary file, lets the callback fill it and hands the
 * callback's result to file_commit_temp, which either completes the rename or removes the
 * temporary file. Failures travel as errno values until file_write_error_code turns them into
 * result codes.
 */
#include "workpiece/file_replace.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

int file_write_error_code(int err) {
  if (err == ECANCELED) return kFileWriteAborted;
  return err == ENOMEM ? -9 : 0;
}

bool file_write_all(std::FILE* f, const void* data, std::size_t size) {
  const auto* b = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const std::size_t n = std::fwrite(b, 1, size, f);
    if (n == 0) return false;
    b += n;
    size -= n;
  }
  return true;
}

namespace {

// The temporary file's descriptor, or -1 with errno set.
int create_temp_beside(const std::string& path, std::string* temp_name) {
  const auto slash = path.rfind('/');
  // Staying in the target's folder keeps both names on one file system, which rename needs:
  // "a/b.dmf" gives "a/.morvex-XXXXXX".
  const std::string tmpl =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".morvex-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return -1;
  mode_t mode;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  (void)fchmod(fd, mode);
  *temp_name = name.data();
  return fd;
}

}  // namespace

std::FILE* file_open_temp_beside(const std::string& path, std::string* temp_name) {
  const int fd = create_temp_beside(path, temp_name);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    // close and unlink may change errno, and the caller needs the reason fdopen failed.
    const int err = errno;
    close(fd);
    unlink(temp_name->c_str());
    errno = err;
  }
  return f;
}

int file_commit_temp(std::FILE* f, const std::string& temp, const std::string& path, int result) {
  // fsync covers only what has reached the kernel, so the stdio buffer is emptied first. An EINVAL
  // from fsync is tolerated, as it means the file does not support syncing.
  if (std::fflush(f) != 0 && result == 1) result = file_write_error_code(errno);
  if (result == 1 && fsync(fileno(f)) != 0 && errno != EINVAL) result = file_write_error_code(errno);
  if (std::fclose(f) != 0 && result == 1) result = file_write_error_code(errno);
  if (result == 1 && std::rename(temp.c_str(), path.c_str()) != 0) result = file_write_error_code(errno);
  if (result != 1) unlink(temp.c_str());
  return result;
}

int file_replace_with(const std::string& path, const std::function<int(std::FILE*)>& write) {
  std::string temp;
  std::FILE* f = file_open_temp_beside(path, &temp);
  if (!f) return file_write_error_code(errno);
  errno = 0;
  return file_commit_temp(f, temp, path, write(f));
}

int file_replace_atomically(const std::string& path, const void* data, std::size_t size) {
  return file_replace_with(
      path, [&](std::FILE* f) { return file_write_all(f, data, size) ? 1 : file_write_error_code(errno); });
}
