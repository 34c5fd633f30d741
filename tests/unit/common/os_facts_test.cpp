/*
 * Checks the sizing of the per-thread buffers and the processor facts kept in g_os_info. Both live
 * in globals, which the fixture resets after each test.
 */
#include "common/os_facts.h"

#include <gtest/gtest.h>

#include "platform/os_info.h"

class OsFacts : public ::testing::Test {
 protected:
  void TearDown() override { os_facts_reset(); }
};

TEST_F(OsFacts, ThreadBufferSizes) {
  // The slot count is the larger of the two thread counts: 2 and 6 give 6. Negative counts become
  // 0, and 100000 is limited to kMaxWorkerThreads.
  struct Case {
    int threadnc, threadno;
    int bands, slices, slots;
  } cases[] = {
      {4, 0, 4, 0, 4}, {0, 3, 0, 3, 3},   {2, 6, 2, 6, 6},
      {0, 0, 0, 0, 0}, {-5, -1, 0, 0, 0}, {100000, 1, kMaxWorkerThreads, 1, kMaxWorkerThreads},
  };
  for (const auto& c : cases) {
    // Nothing is freed between the cases, so each call must replace the previous sizes, also when
    // they shrink.
    sim_thread_buffers_alloc(c.threadnc, c.threadno);
    const ThreadBuffers& b = g_thread_buffers;
    EXPECT_EQ(b.band_count, c.bands) << c.threadnc << "," << c.threadno;
    EXPECT_EQ(b.slice_count, c.slices);
    EXPECT_EQ(b.slot_count, c.slots);
    EXPECT_EQ(static_cast<int>(b.exit_codes.size()), c.slots);
  }
  sim_thread_buffers_free();
  EXPECT_EQ(g_thread_buffers.slot_count, 0);
  EXPECT_TRUE(g_thread_buffers.exit_codes.empty());
}

TEST_F(OsFacts, IdealProcessorOnlyOnRequest) {
  env_get_system_name();
  EXPECT_EQ(g_os_info.own_bitness, 64);
  EXPECT_EQ(g_os_info.name.rfind("Linux", 0), 0u);
  env_processor_count();
  EXPECT_EQ(g_os_info.cpu_count, os_processor_count());
  // -1 and cpu_count lie just outside the processor numbers 0 to cpu_count - 1; both must leave
  // the setting at -1.
  env_set_ideal_processor(-1);
  EXPECT_EQ(g_os_info.ideal_processor, -1);
  env_set_ideal_processor(g_os_info.cpu_count);
  EXPECT_EQ(g_os_info.ideal_processor, -1);
}
