#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

// Saving a file so that a failure never damages the old one: the content goes to a unique temporary file in
// the target's folder, which is renamed over the target only when everything was written. The target's
// permissions are kept when it exists.

// Creates and opens a unique temporary file in the folder of path with the permissions path has (or the
// default ones of a new file) and gives its name; null with errno set (and nothing left behind) when it
// cannot be made.
std::FILE* file_open_temp_beside(const std::string& path, std::string* temp_name);

// Ends a save into the temporary file f (named temp) with result, write's result so far: when it is 1, f is
// flushed, synced, closed and renamed over path, and the result of the first of those steps that fails
// replaces it (0, -9 or kFileWriteAborted); else f is only closed. On any result but 1 the temporary file is
// removed. Returns the result.
int file_commit_temp(std::FILE* f, const std::string& temp, const std::string& path, int result);

// What a save returns when it gave up because the abort was raised (the temporary file is gone).
inline constexpr int kFileWriteAborted = -2;

// write gets the open temporary file and returns 1 on success, else 0 (write error), -9 (out of memory or
// resources) or kFileWriteAborted. Returns write's result, or 0 / -9 when the temporary file cannot be made,
// flushed or renamed. On any result but 1 the temporary file is removed and the target left as it was.
int file_replace_with(const std::string& path, const std::function<int(std::FILE*)>& write);

// The same for bytes held in memory.
int file_replace_atomically(const std::string& path, const void* data, std::size_t size);

// 0, -9 or kFileWriteAborted for an errno value of a failed write (-9 for ENOMEM, kFileWriteAborted for
// ECANCELED, the mark of a write that saw the abort).
int file_write_error_code(int err);

// Writes size bytes completely (continuing after short writes); false on a write of nothing.
bool file_write_all(std::FILE* f, const void* data, std::size_t size);
