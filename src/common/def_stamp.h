#pragma once

#include <cstdint>
#include <string>

// The state of one definition file at its last read, compared by the definition watch to read a changed
// file again.
struct DefFileStamp {
  int status = 0;        // 1 read, -1 not found, 0 not found and already reported (or never read)
  int64_t mtime_ns = 0;  // last-write time in nanoseconds since the epoch; 0 when unknown
  int64_t size = -1;     // file size in bytes; -1 when unknown
};

// The watched definition files, in the order the watch visits them.
struct DefFileStamps {
  DefFileStamp ttl;  // tool definition file
  DefFileStamp atl;  // default holder file named by the tool file
  DefFileStamp ctl;  // controller definition file
  DefFileStamp mtl;  // machine definition file
};
extern DefFileStamps g_def_file_stamps;

// Takes the file's last-write time and size into the stamp (the status is left to the caller). Returns false
// and clears the time and size when the file does not exist.
bool def_stamp_take(const std::string& path, DefFileStamp& stamp);

// True when the file's current time or size differs from the stamp (a file that vanished counts as changed).
bool def_stamp_changed(const std::string& path, const DefFileStamp& stamp);

// Back to the initial state (all stamps 0 / unknown); for tests.
void def_stamps_reset();
