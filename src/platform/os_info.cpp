/*
 * Answers questions about the Linux system below the program: clock, processors, memory,
 * executable folder, kernel name. Each function asks the kernel afresh and keeps no state between
 * calls, so they can be called in any order. A failing source leads to a second source where there
 * is one, and otherwise to a plain default such as 1, zeros, false or an empty string. Memory
 * status is split in two: one function reads the text of /proc/meminfo, another parses it without
 * touching the system.
 */
#include "platform/os_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

long long clock_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int os_processor_count() {
  // Large machines can have more processors than the default set holds: grow the set until it fits.
  for (int bits = 1024; bits <= (1 << 16); bits *= 2) {
    cpu_set_t* set = CPU_ALLOC(bits);
    if (!set) break;
    const size_t size = CPU_ALLOC_SIZE(bits);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      const int n = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      return n > 0 ? n : 1;
    }
    CPU_FREE(set);
    // EINVAL is the kernel's answer to a set smaller than its own mask, so only then is a doubled
    // set tried; other errors go on to sysconf.
    if (errno != EINVAL) break;
  }
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

OsMemoryStatus os_memory_status_from_meminfo(const std::string& text) {
  // -1 marks a field that was not seen, which keeps it apart from a field the kernel reports as 0.
  double total = -1, free = -1, available = -1, swap_total = -1, swap_free = -1, commit_limit = -1,
         committed = -1;
  struct Field {
    const char* name;
    double* value;
  } fields[] = {{"MemTotal:", &total},        {"MemFree:", &free},       {"MemAvailable:", &available},
                {"SwapTotal:", &swap_total},  {"SwapFree:", &swap_free}, {"CommitLimit:", &commit_limit},
                {"Committed_AS:", &committed}};
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    for (auto& f : fields) {
      const size_t n = std::strlen(f.name);
      if (line.size() > n && line.compare(0, n, f.name) == 0) {
        double v = 0;
        bool digits = false;
        // Blanks before the number are passed over and the first non-digit after it ends the scan:
        // "MemTotal:   16384 kB" gives 16384.
        for (size_t i = n; i < line.size(); ++i) {
          const char c = line[i];
          if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            digits = true;
          } else if (digits) {
            break;
          }
        }
        if (digits) *f.value = v;  // the kernel gives kB
      }
    }
  }
  OsMemoryStatus s;
  if (total < 0) return s;
  s.total_physical_kb = total;
  s.free_physical_kb = available >= 0 ? available : (free >= 0 ? free : 0);
  s.total_page_file_kb = swap_total > 0 ? swap_total : 0;
  s.free_page_file_kb = swap_free > 0 ? swap_free : 0;
  s.total_virtual_kb = s.total_physical_kb + s.total_page_file_kb;
  s.free_virtual_kb = s.free_physical_kb + s.free_page_file_kb;
  // The kernel's commit figures replace the sums above only when both were found. Processes may
  // have committed more than the limit, so a limit of 1000 with 1200 committed gives 0 free, not
  // -200.
  if (commit_limit > 0 && committed >= 0) {
    s.total_virtual_kb = commit_limit;
    s.free_virtual_kb = commit_limit > committed ? commit_limit - committed : 0;
  }
  return s;
}

OsMemoryStatus os_memory_status() {
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    const OsMemoryStatus s = os_memory_status_from_meminfo(text);
    if (s.total_physical_kb > 0) return s;
  }
  OsMemoryStatus s;
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return s;
  // sysinfo counts in blocks of mem_unit bytes: 1000 blocks of 4096 bytes become 4000 KB. A unit
  // of 0 is taken as single bytes.
  const double unit = info.mem_unit ? info.mem_unit : 1;
  s.total_physical_kb = info.totalram * unit / 1024.0;
  s.free_physical_kb = (info.freeram + info.bufferram) * unit / 1024.0;
  s.total_page_file_kb = info.totalswap * unit / 1024.0;
  s.free_page_file_kb = info.freeswap * unit / 1024.0;
  s.total_virtual_kb = s.total_physical_kb + s.total_page_file_kb;
  s.free_virtual_kb = s.free_physical_kb + s.free_page_file_kb;
  return s;
}

std::string os_program_dir() {
  char buf[4096];
  // readlink does not terminate the text, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

std::string os_name_text() {
  utsname u{};
  if (uname(&u) != 0 || u.release[0] == '\0') return "Linux";
  return std::string("Linux ") + u.release;
}

int os_own_bitness() {
  return static_cast<int>(sizeof(void*) * 8);
}

bool os_set_ideal_processor(int p, int count) {
  if (p < 0 || count <= 1 || p >= count) return false;
  // p counts the processors this process may use, in the order of the affinity mask.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  int seen = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    // With an affinity mask of processors 2, 3 and 6, p = 1 selects processor 3.
    if (seen++ == p) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      return sched_setaffinity(0, sizeof one, &one) == 0;
    }
  }
  return false;
}
