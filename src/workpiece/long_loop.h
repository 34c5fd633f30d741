#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Long loads and exports look between pieces of their work whether an abort was raised (SIGINT, SIGTERM, a
// close of the main window; platform/key_state.h) and give up when it was, so that the program answers
// within a moment. Looking does not take the request: the run or the close that follows still finds it.
bool work_abort_requested();

// Called at every look before the request is read (tests raise the abort from it part way through a loop).
extern std::function<void()> g_work_abort_probe;

enum class WholeFileRead { ok, cannot_open, no_memory, aborted };

// Reads the regular file at path whole into out, once the memory check admits its size, in pieces with a
// look at the abort request between them. out is empty on failure.
WholeFileRead work_read_whole_file(const std::string& path, std::vector<std::uint8_t>& out);

// The same result in a loader's own status enum (one with the members ok, cannot_open, no_memory, aborted).
template <class Status>
Status work_read_status(WholeFileRead r) {
  switch (r) {
    case WholeFileRead::ok:
      return Status::ok;
    case WholeFileRead::no_memory:
      return Status::no_memory;
    case WholeFileRead::aborted:
      return Status::aborted;
    default:
      return Status::cannot_open;
  }
}
