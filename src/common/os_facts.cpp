/*
 * Stores system facts in g_os_info and worker counts in g_thread_buffers, while memory figures go
 * straight to the caller. env_processor_count has to run before env_set_ideal_processor, which
 * hands the stored count to the platform call.
 */
#include "common/os_facts.h"

#include <algorithm>

#include "platform/os_info.h"

OsInfo g_os_info;
ThreadBuffers g_thread_buffers;

void env_get_system_name() {
  g_os_info.own_bitness = os_own_bitness();
  g_os_info.name = os_name_text();
  g_os_info.composition = kOsFrameComposition ? 1 : 0;
}

int env_processor_count() {
  g_os_info.cpu_count = os_processor_count();
  return g_os_info.cpu_count;
}

void env_set_ideal_processor(int p) {
  // The stored processor changes only when the binding succeeded.
  if (os_set_ideal_processor(p, g_os_info.cpu_count)) g_os_info.ideal_processor = p;
}

void env_memory_status(double& total_physical, double& free_physical, double& total_page_file,
                       double& free_page_file, double& total_virtual, double& free_virtual) {
  const OsMemoryStatus s = os_memory_status();
  total_physical = s.total_physical_kb;
  free_physical = s.free_physical_kb;
  total_page_file = s.total_page_file_kb;
  free_page_file = s.free_page_file_kb;
  total_virtual = s.total_virtual_kb;
  free_virtual = s.free_virtual_kb;
}

void sim_thread_buffers_alloc(int threadnc, int threadno) {
  sim_thread_buffers_free();
  ThreadBuffers& b = g_thread_buffers;
  // Out-of-range requests are clamped, not refused: 100 becomes 64 and -3 becomes 0.
  b.band_count = std::clamp(threadnc, 0, kMaxWorkerThreads);
  b.slice_count = std::clamp(threadno, 0, kMaxWorkerThreads);
  // 4 bands and 6 slices need 6 slots, not 10, because a slot is shared by both kinds of work.
  b.slot_count = std::max(b.band_count, b.slice_count);
  if (b.slot_count > 0) b.exit_codes.assign(static_cast<size_t>(b.slot_count), 0);
  b.allocated = true;
}

void sim_thread_buffers_free() {
  g_thread_buffers = ThreadBuffers{};
}

void os_facts_reset() {
  g_os_info = OsInfo{};
  sim_thread_buffers_free();
}
