#pragma once

#include <string>
#include <vector>

// What the program knows about the system under it, gathered once on the main thread at start-up before any
// other thread exists, and the per-thread buffer sizes of the cutting and offset workers.

struct OsInfo {
  std::string name;          // "Linux <kernel release>", shown by the version dialog
  int own_bitness = 64;      // the program's word size (the settings reader reads "MULTI THREAD" at 64)
  int cpu_count = 1;         // processors this process may use
  int ideal_processor = -1;  // the processor the main thread was bound to, -1 none
  // Frame offsets of a composited desktop are not needed here (the window system places frames): both 0.
  int composition = 0;
};
extern OsInfo g_os_info;

// Start-up, before the command line: the name text and the word size.
void env_get_system_name();

// Start-up, after the command line: the processor count.
int env_processor_count();

// Binds the main thread to processor p when 0 <= p < cpu_count and cpu_count > 1 (the command line's
// processor, -1 when none); otherwise nothing happens.
void env_set_ideal_processor(int p);

// The six memory figures in KB: total and free physical memory, page file (swap), virtual memory.
void env_memory_status(double& total_physical, double& free_physical, double& total_page_file,
                       double& free_page_file, double& total_virtual, double& free_virtual);

// Worker threads never exceed this count, whatever the settings say.
constexpr int kMaxWorkerThreads = 64;

// The per-thread bookkeeping of the cutting bands and the offset slices. The records themselves (bands,
// slices) belong to the workpiece layer, which sizes them from these counts.
struct ThreadBuffers {
  int band_count = 0;           // "threadnc": band records of the cutting step
  int slice_count = 0;          // "threadno": slice records of the offset threads
  int slot_count = 0;           // max(band_count, slice_count): one worker slot each
  std::vector<int> exit_codes;  // one exit status per worker slot
  bool allocated = false;
};
extern ThreadBuffers g_thread_buffers;

// Sizes the buffers for threadnc bands and threadno offset threads (each clamped to 0..kMaxWorkerThreads);
// a count of 0 allocates nothing of its kind. Frees earlier buffers first.
void sim_thread_buffers_alloc(int threadnc, int threadno);

// Frees the buffers (the counts become 0).
void sim_thread_buffers_free();

// Back to the initial state (tests).
void os_facts_reset();
