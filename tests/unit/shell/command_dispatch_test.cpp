/*
 * Checks where a command id ends up: at its handler, at the fast-run continuation, refused, or
 * held back until a run has ended. The fixture points g_command_env at its own flags, and handlers
 * and aborts append numbers to calls_. A test sets the flags, sends ids and compares the resulting
 * sequence. The dispatcher is global, so it is reset before and after each test.
 */
#include "shell/commands/command_dispatch.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The dispatcher with a scripted run state and recording handlers.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    command_dispatch_reset();
    CommandEnvironment& e = g_command_env;
    e.run_active = [this] { return active_; };
    e.run_paused = [this] { return paused_; };
    e.run_fast = [this] { return fast_; };
    // Negative numbers mark the aborts among the command ids. This one ends the run at once by
    // clearing both flags, while abort_running below leaves active_ set, so an exit then has to
    // wait.
    e.abort_paused = [this] {
      calls_.push_back(-1);
      active_ = paused_ = false;
    };
    e.abort_running = [this] { calls_.push_back(-2); };
    e.after_command = [this] { ++tails_; };
    // The callback is stored and not called, which lets a test choose the moment the run ends.
    e.when_run_ended = [this](std::function<void()> done) { pending_ = std::move(done); };
    for (int id : {kCmdRunReal, kCmdRunSkip, kCmdHolderCheckCut, kCmdRunFastResult, kCmdWorkDefineFromOrigin,
                   kCmdWorkThinning, kCmdToolFile, kCmdSound, kCmdExit})
      command_register(id, [this](int cmd, std::intptr_t param) {
        calls_.push_back(cmd);
        params_.push_back(param);
      });
    // Adding 100000 tells a continued command from the same id sent to its normal handler.
    command_set_fast_continuation([this](int cmd, std::intptr_t) { calls_.push_back(100000 + cmd); });
  }
  // The registered lambdas hold this, so they must be gone before the fixture is destroyed.
  void TearDown() override { command_dispatch_reset(); }

  bool active_ = false, paused_ = false, fast_ = false;
  std::vector<int> calls_;
  std::vector<std::intptr_t> params_;
  int tails_ = 0;
  std::function<void()> pending_;
};

TEST_F(DispatchTest, SentCommandsRunAtOnceWithTheirParameterAndUnknownIdsAreIgnored) {
  main_command(kCmdSound, 7);
  // No handler is registered for this id, so after_command is not called either and tails_ stays
  // at 1.
  main_command(12345);
  ASSERT_EQ(calls_, std::vector<int>{kCmdSound});
  EXPECT_EQ(params_[0], 7);
  EXPECT_EQ(tails_, 1);
}

TEST_F(DispatchTest, PostedCommandWithoutEventLoopRunsDirectly) {
  main_command_post(kCmdSound);
  EXPECT_EQ(calls_, std::vector<int>{kCmdSound});
}

TEST_F(DispatchTest, GridAndDefinitionCommandsAreRefusedDuringARun) {
  // A paused run blocks the same commands as a moving one; only the sound command gets through.
  for (bool paused : {false, true}) {
    calls_.clear();
    active_ = true;
    paused_ = paused;
    main_command(kCmdWorkDefineFromOrigin);
    main_command(kCmdWorkThinning);
    main_command(kCmdToolFile);
    main_command(kCmdSound);
    EXPECT_EQ(calls_, std::vector<int>{kCmdSound}) << paused;
  }
  active_ = paused_ = false;
  calls_.clear();
  main_command(kCmdWorkThinning);
  EXPECT_EQ(calls_, std::vector<int>{kCmdWorkThinning});
}

TEST_F(DispatchTest, ContinuationIdsAreToldApartByTheRunState) {
  // No run: 32880 is the holder check item, 32882 the fast run.
  main_command(kCmdHolderCheckCut);
  main_command(kCmdRunFastResult);
  // A paused fast run: 32879 + mode continues it.
  active_ = paused_ = fast_ = true;
  main_command(kCmdHolderCheckCut);
  main_command(kCmdRunFastResult);
  // A paused normal run: 32773 + mode goes to the run handler, the fast range is itself again.
  fast_ = false;
  main_command(kCmdRunSkip);
  main_command(kCmdHolderCheckCut);
  const std::vector<int> expected = {
      kCmdHolderCheckCut,         kCmdRunFastResult, 100000 + kCmdHolderCheckCut,
      100000 + kCmdRunFastResult, kCmdRunSkip,       kCmdHolderCheckCut};
  EXPECT_EQ(calls_, expected);
}

TEST_F(DispatchTest, ExitDuringARunAbortsFirstAndExitsOnceTheRunHasUnwound) {
  active_ = true;
  main_command(kCmdExit);
  EXPECT_EQ(calls_, std::vector<int>{-2});
  ASSERT_TRUE(pending_);
  main_command(kCmdExit);  // a second request while waiting changes nothing
  EXPECT_EQ(calls_, std::vector<int>{-2});
  // The flag has to drop before the callback runs, as it would once the run is over; only then
  // does the exit reach its handler.
  active_ = false;
  pending_();
  EXPECT_EQ(calls_, (std::vector<int>{-2, kCmdExit}));
}

TEST_F(DispatchTest, ExitWhilePausedAbortsThePausedRunThenExits) {
  active_ = paused_ = true;
  main_command(kCmdExit);
  // No callback is needed here: the paused abort clears the flags inside the call, so the exit
  // follows directly.
  EXPECT_EQ(calls_, (std::vector<int>{-1, kCmdExit}));
}

}  // namespace
