#pragma once

#include <string>

// Facts about the operating system under the program, read from the Linux kernel. No Qt.

// Milliseconds of a monotonic clock (CLOCK_MONOTONIC): wall time that never jumps back. The program uses it
// wherever elapsed time matters; the C library's clock() is never used, since it counts the CPU time of all
// threads together.
long long clock_ms();

// Number of processors this process may run on (its CPU affinity mask), at least 1.
int os_processor_count();

// Memory status in KB (bytes / 1024). The swap space stands for the page file; the virtual figures are the
// address space a process can reach (physical plus swap, as the kernel's commit accounting sees it).
struct OsMemoryStatus {
  double total_physical_kb = 0;
  double free_physical_kb = 0;
  double total_page_file_kb = 0;
  double free_page_file_kb = 0;
  double total_virtual_kb = 0;
  double free_virtual_kb = 0;
};
// Reads /proc/meminfo ("MemAvailable" counts as free when the kernel gives it), else sysinfo(); all zero
// when neither can be read.
OsMemoryStatus os_memory_status();

// Parses the text of /proc/meminfo into a memory status (all zero for text without the fields).
OsMemoryStatus os_memory_status_from_meminfo(const std::string& text);

// The folder of the running executable (from /proc/self/exe), ending in "/"; empty when it cannot be read.
std::string os_program_dir();

// The system's name for the version dialog: "Linux " + the kernel release (uname), "Linux" when unknown.
std::string os_name_text();

// The program's own word size in bits (64 on the systems we build for).
int os_own_bitness();

// Binds the calling thread to processor p (a hard affinity) when 0 <= p < count and count > 1; otherwise
// nothing happens. Returns true when the binding was made. A refusal by the kernel changes nothing.
bool os_set_ideal_processor(int p, int count);

// Decisions that key on the system version elsewhere, pinned to the behaviour of current systems. Each says
// what it stands for here.
//
// Long file names: every Linux file system keeps names as given, so no name is ever shortened.
constexpr bool kOsLongFileNames = true;
// Events taken off the queue inside a long loop may be delivered (the event loop of the toolkit is
// re-entrant on every Linux platform plug-in).
constexpr bool kOsPumpMayDispatch = true;
// Message pumping inside long loops is available on every system we run on.
constexpr bool kOsPumpAvailable = true;
// The right mouse button's default switch is the click ("RBUTTONCLICK"), the behaviour of current systems.
constexpr const char* kOsMoveSwitchDefault = "RBUTTONCLICK";
// Window frames: the window system places frames itself and Qt reports the frame geometry, so the frame
// offsets of a composited desktop are 0 and composition counts as off.
constexpr bool kOsFrameComposition = false;
