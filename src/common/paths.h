#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// File and path services: where files are looked up, how output files are opened.
//
// Names from files and the command line may use "\" or "/"; both separate folders. A name that holds a
// separator is a path; a plain name is looked up in the configured folder, the current folder, then the
// program's folder. Linux names are case-sensitive, files made on Windows are not: a lookup that finds no
// exact name takes the one case-insensitive match in that folder.

// The program's folders, each ending in "/": the working folder at start and the executable's folder.
struct AppPaths {
  std::string current_dir;
  std::string program_dir;
};
extern AppPaths g_app_paths;

// Fills g_app_paths from the working folder and /proc/self/exe (argv0's folder, then the working folder, as
// fallbacks).
void paths_init(const char* argv0);

// The name with every "\" turned into "/"; a Windows drive path ("C:\NC\A.NC") cannot be resolved here and
// falls back to its bare file name.
std::string path_to_native(std::string_view name);

// True when the name holds "/" or "\".
bool path_has_separator(std::string_view name);

// folder + name, with a "/" inserted when the folder does not end with one; the name alone when the folder is
// empty.
std::string path_join(std::string_view folder, std::string_view name);

// The existing file or folder the path names: the exact path when it exists, else the path whose components
// each match case-insensitively (only when the match in its folder is unique). Empty when none.
std::string path_find_existing(std::string_view path);

// The absolute form of a name relative to the current folder.
std::string path_absolute(std::string_view name);

// Absolute path of a definition or model file: a name with a separator is taken as a path; otherwise
// folder/name when it exists, else the current folder's file, else the program folder + name (whether or not
// it exists).
std::string path_resolve_def_file(std::string_view folder, std::string_view name);

// The canonical form of an existing path; empty when it does not exist.
std::string path_long_name(std::string_view path);

// The file name of the path, with its extension when with_extension is set.
std::string path_file_name(std::string_view path, bool with_extension);

// The folder part of the path, ending in "/" when there is one; empty for a plain name.
std::string path_dir_part(std::string_view path);

// Opens an output file for writing ("w") or appending ("a"). When the folder does not exist and folder is
// given, creates that one folder level and tries again. On failure, and when report is set, calls
// g_report_write_protect with the path. Returns null on failure.
std::FILE* file_open_write(bool append, const std::string& path, std::string_view folder, bool report);

// Installed by the shell: shows the "Write protect" message captioned with the path (or logs it).
extern void (*g_report_write_protect)(const std::string& path);
