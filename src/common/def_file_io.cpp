/*
 * Turns names written in definition files into paths to open, keeping the unmatched path when
 * nothing exists so that the open itself fails.
 */
#include "common/def_file_io.h"

#include "common/paths.h"
#include "platform/regular_file.h"

void def_skip_bom(std::string_view& line) {
  if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
}

std::string def_existing_or_self(const std::string& path) {
  if (path.empty()) return path;
  std::string found = path_find_existing(path);
  return found.empty() ? path : found;
}

std::string def_resolve_relative(std::string_view name, std::string_view folder) {
  const std::string native = path_to_native(name);
  if (native.empty()) return {};
  // A leading slash marks an absolute name and bypasses folder; with folder "/a", "b" gives
  // "/a/b".
  const std::string joined = native[0] == '/' || folder.empty() ? native : path_join(folder, native);
  return def_existing_or_self(joined);
}

std::FILE* def_open_read(const std::string& path) {
  return file_open_regular(path);
}
