/*
 * Turns names from files and the command line into usable paths and opens output files. Lookups
 * first convert the name with path_to_native, then path_find_existing tries the exact path and
 * after it the case-insensitive walk; path_resolve_def_file applies that to one folder after
 * another. paths_init has to run before a lookup can reach the program's folder, since g_app_paths
 * is empty until then.
 */
#include "common/paths.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

AppPaths g_app_paths;
void (*g_report_write_protect)(const std::string& path) = nullptr;

namespace fs = std::filesystem;

namespace {

std::string with_slash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

bool exists(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link whose target is gone counts as missing; folders count
  // as existing.
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The unique entry of folder whose name equals name ignoring ASCII case; empty when none or several.
std::string find_in_folder_nocase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  std::string found;
  fs::directory_iterator it(folder.empty() ? "." : folder, ec);
  if (ec) return {};
  for (const auto& entry : it) {
    const std::string candidate = entry.path().filename().string();
    if (::strcasecmp(candidate.c_str(), name.c_str()) == 0) {
      // A second match, such as "A.NC" beside "a.nc", makes the choice ambiguous, so the search
      // gives up.
      if (!found.empty()) return {};
      found = candidate;
    }
  }
  return found;
}

}  // namespace

void paths_init(const char* argv0) {
  std::error_code ec;
  g_app_paths.current_dir = with_slash(fs::current_path(ec).string());
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // The call resets ec, so the test below judges whichever lookup ran last.
  if (ec && argv0 && *argv0) exe = fs::absolute(argv0, ec);
  if (!ec && exe.has_parent_path()) {
    g_app_paths.program_dir = with_slash(exe.parent_path().string());
  } else {
    g_app_paths.program_dir = g_app_paths.current_dir;
  }
}

std::string path_to_native(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  const bool drive = out.size() >= 2 && out[1] == ':' &&
                     ((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z'));
  if (drive) out = path_file_name(out, true);
  return out;
}

bool path_has_separator(std::string_view name) {
  return name.find_first_of("/\\") != std::string_view::npos;
}

std::string path_join(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '/' && out.back() != '\\') out.push_back('/');
  out.append(name);
  return out;
}

std::string path_find_existing(std::string_view path_in) {
  const std::string path = path_to_native(path_in);
  if (exists(path)) return path;
  if (path.empty()) return {};
  // Walk the components: each exact when it exists, else the unique case-insensitive match.
  std::string built = path.front() == '/' ? "/" : "";
  size_t start = path.front() == '/' ? 1 : 0;
  // The walk ends when start has passed the end of the path. A trailing "/" or a double one yields
  // an empty part, which is skipped.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (!part.empty()) {
      std::string next = built + part;
      if (!exists(next)) {
        const std::string match = find_in_folder_nocase(built, part);
        if (match.empty()) return {};
        // The name as stored on disk replaces the requested one, so deeper parts are looked up in
        // the real folder: "/Data/A.nc" can become "/data/" and then "/data/a.nc".
        next = built + match;
      }
      built = next;
      if (end < path.size()) built.push_back('/');
    }
    start = end + 1;
  }
  return exists(built) ? built : std::string();
}

std::string path_absolute(std::string_view name) {
  const std::string native = path_to_native(name);
  if (!native.empty() && native.front() == '/') return native;
  std::error_code ec;
  // Uses the working folder of this moment, not the one saved at start, and leaves ".." parts as
  // they are.
  return with_slash(fs::current_path(ec).string()) + native;
}

std::string path_resolve_def_file(std::string_view folder, std::string_view name) {
  const std::string native = path_to_native(name);
  if (path_has_separator(native)) {
    const std::string abs = path_absolute(native);
    const std::string found = path_find_existing(abs);
    // A path that does not exist comes back in absolute form rather than empty, so the caller must
    // test for existence itself.
    return found.empty() ? abs : found;
  }
  if (!folder.empty()) {
    const std::string found = path_find_existing(path_join(path_to_native(folder), native));
    // The configured folder may be relative, so the match still has to be made absolute.
    if (!found.empty()) return path_absolute(found);
  }
  const std::string in_current = path_find_existing(path_absolute(native));
  if (!in_current.empty()) return in_current;
  const std::string in_program = path_find_existing(g_app_paths.program_dir + native);
  return in_program.empty() ? g_app_paths.program_dir + native : in_program;
}

std::string path_long_name(std::string_view path) {
  std::error_code ec;
  const std::string found = path_find_existing(path);
  if (found.empty()) return {};
  // Resolves symbolic links and "." and ".." parts, so different spellings of one file give the
  // same text.
  fs::path canonical = fs::canonical(found, ec);
  return ec ? std::string() : canonical.string();
}

std::string path_file_name(std::string_view path, bool with_extension) {
  const auto slash = path.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (!with_extension) {
    const auto dot = name.rfind('.');
    // A leading dot is part of the name: ".profile" stays whole, while "a.tar.gz" becomes "a.tar".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
  }
  return name;
}

std::string path_dir_part(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash + 1));
}

std::FILE* file_open_write(bool append, const std::string& path, std::string_view folder, bool report) {
  const char* mode = append ? "a" : "w";
  std::FILE* file = std::fopen(path.c_str(), mode);
  // Only a missing folder is worth a second try; errors such as a denied permission go straight to
  // the report.
  if (!file && errno == ENOENT && !folder.empty()) {
    std::string dir(folder);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // EEXIST is accepted because the folder may have appeared since the first attempt. mkdir
    // creates one level, so a missing parent still fails.
    if (::mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) file = std::fopen(path.c_str(), mode);
  }
  if (!file && report && g_report_write_protect) g_report_write_protect(path);
  return file;
}
