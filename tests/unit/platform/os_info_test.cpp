/*
 * Compares the processor, clock, memory and path queries with what the kernel reports or with
 * fixed text. Processor affinity belongs to a single thread on Linux, so the tests that may change
 * it do so in a short-lived thread and join it before they look at the result. The test thread
 * thereby keeps its full mask for the tests that follow.
 */
#include "platform/os_info.h"

#include <chrono>
#include <thread>

#include <sched.h>

#include <gtest/gtest.h>

namespace {

int affinity_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Process id 0 means the calling thread. On failure -1 is returned, which no real count can
  // equal.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  return CPU_COUNT(&set);
}

}  // namespace

TEST(OsInfo, ProcessorCountFollowsTheAffinityMask) {
  EXPECT_EQ(os_processor_count(), affinity_count());
  // A thread bound to one processor sees one.
  int seen = 0;
  std::thread t([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    // Picks the lowest processor the thread may already use. Processor 0 may be outside the
    // permitted set, and binding to it alone would then fail.
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) {
        CPU_SET(c, &one);
        break;
      }
    sched_setaffinity(0, sizeof one, &one);
    seen = os_processor_count();
  });
  // The join also makes the thread's write to seen visible here.
  t.join();
  EXPECT_EQ(seen, 1);
}

TEST(OsInfo, ClockIsMonotonicMilliseconds) {
  long long last = clock_ms();
  for (int i = 0; i < 1000; ++i) {
    const long long now = clock_ms();
    // Equal readings are fine, since many calls fit into one millisecond.
    ASSERT_GE(now, last);
    last = now;
  }
  const long long before = clock_ms();
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  // CPU time would hardly move while sleeping; the wall clock must.
  EXPECT_GE(clock_ms() - before, 25);
}

TEST(OsInfo, IdealProcessorOutOfRangeChangesNothing) {
  const int count = os_processor_count();
  struct Case {
    int p, count;
  } cases[] = {{-1, 4}, {4, 4}, {5, 4}, {0, 1}, {0, 0}, {count, count}};
  std::thread t([&] {
    for (const auto& c : cases) {
      EXPECT_FALSE(os_set_ideal_processor(c.p, c.count)) << c.p << " of " << c.count;
      EXPECT_EQ(affinity_count(), count);
    }
  });
  t.join();
}

TEST(OsInfo, IdealProcessorInRangeBindsTheThread) {
  const int count = os_processor_count();
  if (count < 2) GTEST_SKIP() << "one processor";
  std::thread t([&] {
    // The last valid index is count - 1, for instance 3 of 4 processors.
    EXPECT_TRUE(os_set_ideal_processor(count - 1, count));
    EXPECT_EQ(affinity_count(), 1);
  });
  t.join();
  EXPECT_EQ(affinity_count(), count);  // only that thread was bound
}

TEST(OsInfo, MemoryStatusFromMeminfo) {
  const OsMemoryStatus s = os_memory_status_from_meminfo(
      "MemTotal:       16000000 kB\nMemFree:         1000000 kB\nMemAvailable:    8000000 kB\n"
      "SwapTotal:       2000000 kB\nSwapFree:        1500000 kB\nCommitLimit:    10000000 kB\n"
      "Committed_AS:    4000000 kB\n");
  EXPECT_EQ(s.total_physical_kb, 16000000);
  // MemAvailable is preferred to MemFree, which would give 1000000.
  EXPECT_EQ(s.free_physical_kb, 8000000);
  EXPECT_EQ(s.total_page_file_kb, 2000000);
  EXPECT_EQ(s.free_page_file_kb, 1500000);
  EXPECT_EQ(s.total_virtual_kb, 10000000);
  // Free virtual memory is the commit limit less what is committed: 10000000 - 4000000 = 6000000.
  EXPECT_EQ(s.free_virtual_kb, 6000000);

  // An older kernel without MemAvailable and commit figures.
  const OsMemoryStatus old =
      os_memory_status_from_meminfo("MemTotal: 1000 kB\nMemFree: 400 kB\nSwapTotal: 0 kB\n");
  EXPECT_EQ(old.free_physical_kb, 400);
  // Without CommitLimit the total is 1000, which is MemTotal plus a swap total of 0.
  EXPECT_EQ(old.total_virtual_kb, 1000);

  // A label without a number counts as absent and leaves 0.
  const OsMemoryStatus none = os_memory_status_from_meminfo("garbage\nMemTotal:\n");
  EXPECT_EQ(none.total_physical_kb, 0);
  EXPECT_EQ(none.free_virtual_kb, 0);
}

TEST(OsInfo, LiveFactsAreSane) {
  const OsMemoryStatus s = os_memory_status();
  EXPECT_GT(s.total_physical_kb, 0);
  EXPECT_LE(s.free_physical_kb, s.total_physical_kb);
  const std::string dir = os_program_dir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  // The closing slash lets a file name be appended directly.
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(os_name_text().rfind("Linux", 0), 0u);
}
