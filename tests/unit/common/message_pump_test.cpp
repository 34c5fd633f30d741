/*
 * Checks the throttled message pump, the nesting of long loops and the question about detailed
 * display. The clock and the toolkit are replaced by hooks into the fixture, so time moves only
 * when a test changes now, and each pump is recorded with its dispatch flag.
 */
#include "common/message_pump.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

class MessagePump : public ::testing::Test {
 protected:
  void SetUp() override {
    message_pump_reset();
    g_pump.enabled = 1;
    // This hook and the next capture the fixture, so neither may be called once the fixture is
    // gone.
    g_pump_clock = [this] { return now; };
    g_pump_hook = [this](bool dispatch) { pumps.push_back(dispatch); };
  }
  void TearDown() override {
    message_pump_reset();
    g_english = 0;
  }
  long long now = 0;
  std::vector<bool> pumps;
};

TEST_F(MessagePump, PumpsAtMostOncePerInterval) {
  now = 100000;
  ui_pump_messages();
  now += 10;
  ui_pump_messages();
  // This is 10 + (interval - 11), one millisecond short of a full interval. The refused call at
  // +10 must not restart the interval, or the call after the next step would be refused too.
  now += kPumpIntervalMs - 11;
  ui_pump_messages();
  EXPECT_EQ(pumps.size(), 1u);
  now += 1;  // a full interval after the first
  ui_pump_messages();
  EXPECT_EQ(pumps.size(), 2u);
}

TEST_F(MessagePump, AClockThatWentBackPumps) {
  now = 5000;
  ui_pump_messages();
  // The elapsed time is now -1000. A plain "less than the interval" test would hold back the pump
  // until the clock had caught up.
  now = 4000;
  ui_pump_messages();
  EXPECT_EQ(pumps.size(), 2u);
}

TEST_F(MessagePump, DisabledPumpDoesNothing) {
  g_pump.enabled = 0;
  now = 100000;
  ui_pump_messages();
  EXPECT_TRUE(pumps.empty());
}

TEST_F(MessagePump, DispatchFlagReachesTheToolkit) {
  g_pump.dispatch = 0;
  now = 100000;
  ui_pump_messages();
  g_pump.dispatch = 1;
  now += kPumpIntervalMs;
  ui_pump_messages();
  EXPECT_EQ(pumps, (std::vector<bool>{false, true}));
}

TEST_F(MessagePump, OutermostLongLoopCallsItsHooks) {
  int begins = 0, ends = 0;
  g_long_loop_begin_hook = [&] { ++begins; };
  g_long_loop_end_hook = [&] { ++ends; };
  {
    // The constructor and destructor mark the loop's extent. The inner object must fire neither
    // hook, so ends is still 0 after its scope closes.
    UiLongLoop outer;
    EXPECT_TRUE(ui_long_loop_active());
    { UiLongLoop inner; }
    EXPECT_EQ(ends, 0);
  }
  EXPECT_FALSE(ui_long_loop_active());
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
}

TEST_F(MessagePump, DetailDisplayQuestion) {
  std::vector<std::string> asked;
  bool answer = true;
  g_ask_yes_no_hook = [&](const std::string& text, const std::string& caption) {
    asked.push_back(text + "|" + caption);
    return answer;
  };
  // Guidance 2 means yes and 0 means no, both without asking; only 1 reaches the hook.
  g_pump.display_guidance = 2;
  EXPECT_EQ(ui_ask_detail_display(), 1);
  g_pump.display_guidance = 0;
  EXPECT_EQ(ui_ask_detail_display(), 0);
  EXPECT_TRUE(asked.empty());

  g_pump.display_guidance = 1;
  g_english = 1;
  EXPECT_EQ(ui_ask_detail_display(), 1);
  // The hook holds answer by reference, so this changes its next reply.
  answer = false;
  g_english = 0;
  EXPECT_EQ(ui_ask_detail_display(), 0);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Detail Display?|Skip Displaying");
  EXPECT_EQ(asked[1], "精度を上げても良いですか？|現在表示が間引かれています");

  g_ask_yes_no_hook = nullptr;  // nobody to ask: No
  EXPECT_EQ(ui_ask_detail_display(), 0);
}
