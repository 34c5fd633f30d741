/*
 * Reads whole files in pieces of 16 MiB and looks for an abort between them, so that a long load
 * can stop early.
 */
#include "workpiece/long_loop.h"

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

#include "platform/key_state.h"
#include "workpiece/work_grid.h"

std::function<void()> g_work_abort_probe;

bool work_abort_requested() {
  if (g_work_abort_probe) g_work_abort_probe();
  return key_state_abort_raised();
}

WholeFileRead work_read_whole_file(const std::string& path, std::vector<std::uint8_t>& out) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return WholeFileRead::cannot_open;
  WholeFileRead result = WholeFileRead::ok;
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    result = WholeFileRead::cannot_open;
  } else if (!work_checked_resize(out, static_cast<std::uint64_t>(st.st_size))) {
    result = WholeFileRead::no_memory;
  } else {
    constexpr std::size_t kPiece = std::size_t(16) << 20;
    std::size_t done = 0;
    while (result == WholeFileRead::ok && done < out.size()) {
      // There is no look before the first piece, so a small file is read without asking.
      if (done > 0 && work_abort_requested()) {
        result = WholeFileRead::aborted;
        break;
      }
      const std::size_t n = std::fread(out.data() + done, 1, std::min(kPiece, out.size() - done), f);
      // A file that shrank after fstat ends before done reaches its size; without this the loop
      // would not end.
      if (n == 0) result = WholeFileRead::cannot_open;
      done += n;
    }
  }
  std::fclose(f);
  // The swap gives the memory back, which clear() need not do.
  if (result != WholeFileRead::ok) std::vector<std::uint8_t>().swap(out);
  return result;
}
