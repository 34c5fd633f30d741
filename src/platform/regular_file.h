#pragma once

#include <cstdio>
#include <string>

// Opens a file for reading in binary mode; null when it is missing, unreadable or not a regular file (a
// folder, a device, a pipe, a socket). Never blocks on a pipe, so that no reader waits for a writer or reads
// a device without end.
std::FILE* file_open_regular(const std::string& path);
