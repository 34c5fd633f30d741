/*
 * Detects edited definition files by comparing stat time and size, without reading contents.
 */
#include "common/def_stamp.h"

#include <sys/stat.h>

DefFileStamps g_def_file_stamps;

bool def_stamp_take(const std::string& path, DefFileStamp& stamp) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    stamp.mtime_ns = 0;
    stamp.size = -1;
    return false;
  }
  stamp.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.size = int64_t(st.st_size);
  return true;
}

bool def_stamp_changed(const std::string& path, const DefFileStamp& stamp) {
  DefFileStamp now;
  // A missing file counts as changed even against a stamp already holding 0 and -1, so this
  // repeats until it exists.
  if (!def_stamp_take(path, now)) return true;
  return now.mtime_ns != stamp.mtime_ns || now.size != stamp.size;
}

void def_stamps_reset() {
  g_def_file_stamps = DefFileStamps{};
}
