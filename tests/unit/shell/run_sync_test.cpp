#include "shell/run/run_sync.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Two (or three) instances on one block, each poll one step of its barrier.
struct Cell {
  std::array<std::uint8_t, kSyncBlockCreated> bytes{};
  unsigned gone = 0;
  SyncView view(int total) {
    return SyncView{bytes.data(), total, [this](int k) { return ((gone >> k) & 1u) != 0; }};
  }
  std::string states(int total) const {
    std::string s;
    for (int k = 0; k <= total; ++k) s += static_cast<char>('0' + bytes[k]);
    return s;
  }
};

// A poll by slot and what it answers, then the block's states and control byte.
struct Step {
  int slot;
  int answer;
  const char* after;
};

void run_steps(Cell& c, int total, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    EXPECT_EQ(sync_barrier_poll(c.view(total), s.slot), s.answer) << "step " << i;
    EXPECT_EQ(c.states(total), s.after) << "step " << i;
  }
}

TEST(SyncBarrier, BothArriveThenTheLeaderReleasesEach) {
  Cell c;
  run_steps(c, 2,
            {
                {1, kSyncPollAgain, "020"},  // slot 1 arrives first
                {1, kSyncPollAgain, "020"},  // and waits for slot 0
                {0, kSyncPollAgain, "220"},  // slot 0 arrives
                {1, kSyncPollAgain, "220"},  // not the leader
                {0, kSyncContinue, "010"},   // the leader releases slot 1 and goes on
                {1, kSyncContinue, "000"},   // slot 1 takes its release
            });
}

TEST(SyncBarrier, ControlByteStopsBothAndTheLiftGoesOn) {
  Cell c;
  c.bytes = {2, 2, kSyncControlStop};
  run_steps(c, 2,
            {
                {0, kSyncPollAgain, "321"},
                {1, kSyncPollAgain, "331"},
                {0, kSyncPause, "331"},
                {1, kSyncPause, "331"},
            });
  c.bytes[2] = kSyncControlNone;  // key G in one of them
  run_steps(c, 2, {{1, kSyncPollAgain, "330"}, {0, kSyncContinue, "010"}, {1, kSyncContinue, "000"}});
}

TEST(SyncBarrier, StopLiftedBeforeEveryoneSawItDoesNotDeadlock) {
  Cell c;
  c.bytes = {kSyncStopped, kSyncWaiting, kSyncControlNone};
  run_steps(c, 2, {{1, kSyncPollAgain, "320"}, {0, kSyncContinue, "010"}});
}

TEST(SyncBarrier, AbortEndsEveryoneWaiting) {
  for (const std::uint8_t own : {kSyncWaiting, kSyncStopped}) {
    Cell c;
    c.bytes = {own, kSyncWaiting, kSyncControlAbort};
    EXPECT_EQ(sync_barrier_poll(c.view(2), 0), kSyncAbort);
    EXPECT_EQ(sync_barrier_poll(c.view(2), 1), kSyncAbort);
  }
}

TEST(SyncBarrier, AbsentOrGoneSlotsAreNotWaitedFor) {
  struct Case {
    std::uint8_t slot1;
    unsigned gone;
  };
  for (const Case k : {Case{kSyncAbsent, 0}, Case{kSyncIdle, 2u}}) {
    Cell c;
    c.bytes = {kSyncWaiting, k.slot1, kSyncIdle, kSyncControlNone};
    c.gone = k.gone;
    EXPECT_EQ(sync_barrier_poll(c.view(3), 0), kSyncPollAgain) << "slot 2 still runs";
    c.bytes[2] = kSyncWaiting;
    EXPECT_EQ(sync_barrier_poll(c.view(3), 2), kSyncPollAgain);
    EXPECT_EQ(sync_barrier_poll(c.view(3), 0), kSyncContinue);
    EXPECT_EQ(c.bytes[1], k.slot1) << "an absent or gone slot is not released";
    EXPECT_EQ(c.bytes[2], kSyncReleased);
  }
  // With slot 0 absent slot 1 leads; an instance whose own slot is marked absent runs on its own.
  Cell c;
  c.bytes = {kSyncAbsent, kSyncWaiting, kSyncControlNone};
  EXPECT_EQ(sync_first_active_slot(c.view(2)), 1);
  EXPECT_EQ(sync_barrier_poll(c.view(2), 1), kSyncContinue);
  EXPECT_EQ(sync_barrier_poll(c.view(2), 0), kSyncContinue);
}

TEST(SyncBlock, FieldsAreLittleEndianAtTheirOffsets) {
  std::array<std::uint8_t, kMapBlockBytes> b{};
  sync_i32_store(b.data(), kMapLineOffset, 0x01020304);
  EXPECT_EQ(b[4], 0x04);
  EXPECT_EQ(b[7], 0x01);
  EXPECT_EQ(sync_i32_load(b.data(), kMapLineOffset), 0x01020304);
  sync_f64_store(b.data(), kMapPointOffset + 8, 1.0);
  EXPECT_EQ(b[16 + 7], 0x3f);
  EXPECT_EQ(b[16 + 6], 0xf0);
  EXPECT_EQ(sync_f64_load(b.data(), kMapPointOffset + 8), 1.0);
}

}  // namespace
