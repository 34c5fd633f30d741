#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Small helpers shared by the definition-file readers.

// Drops a UTF-8 byte-order mark from the start of the first line of a file.
void def_skip_bom(std::string_view& line);

// The path of a file named in a definition file: "\" and "/" both separate; an absolute name is taken as it
// is, any other name relative to folder (the current folder when folder is empty). The exact path when it
// exists, else the one case-insensitive match, else the joined path as it is. Empty for an empty name.
std::string def_resolve_relative(std::string_view name, std::string_view folder);

// Opens a file for reading; null when it is missing or not a regular file (a folder, a device, a pipe), so
// that a reader never blocks on a pipe or reads a device without end.
std::FILE* def_open_read(const std::string& path);

// The existing file that path names (exact, else the one case-insensitive match), else path itself.
std::string def_existing_or_self(const std::string& path);
