/*
 * Checks a key table that is filled by events and read by polling. A press is remembered until
 * someone looks, so a short tap is not lost, while the down query tells only the present state.
 * The table outlives a test, hence the reset on both sides.
 */
#include "platform/key_state.h"

#include <gtest/gtest.h>

class KeyState : public ::testing::Test {
 protected:
  void SetUp() override { key_state_reset(); }
  void TearDown() override { key_state_reset(); }
};

TEST_F(KeyState, ATapBetweenTwoLooksIsSeenOnce) {
  key_state_set(kVkEscape, true);
  key_state_set(kVkEscape, false);
  EXPECT_FALSE(key_state_down(kVkEscape));
  EXPECT_TRUE(key_state_pressed(kVkEscape));
  EXPECT_FALSE(key_state_pressed(kVkEscape));
}

TEST_F(KeyState, AHeldKeyAnswersEveryLook) {
  key_state_set(kVkCtrl, true);
  EXPECT_TRUE(key_state_pressed(kVkCtrl));
  EXPECT_TRUE(key_state_pressed(kVkCtrl));
  EXPECT_TRUE(key_state_down(kVkCtrl));
  key_state_set(kVkCtrl, false);
  // The earlier looks used up the press, so nothing is left over after the release.
  EXPECT_FALSE(key_state_pressed(kVkCtrl));
}

TEST_F(KeyState, ReleaseAllForgetsPresses) {
  key_state_set(kVkTab, true);
  key_state_set(kVkSpace, true);
  key_state_set(kVkSpace, false);
  // Tab is still held and Space is a tap nobody has looked at; both must go.
  key_state_release_all();
  EXPECT_FALSE(key_state_pressed(kVkTab));
  EXPECT_FALSE(key_state_pressed(kVkSpace));
}

TEST_F(KeyState, RaisedAbortAnswersTheAbortKeyOnce) {
  key_state_set_abort_key(kVkPause);
  key_state_raise_abort();
  EXPECT_FALSE(key_state_pressed(kVkEscape));
  EXPECT_TRUE(key_state_pressed(kVkPause));
  EXPECT_FALSE(key_state_pressed(kVkPause));
}

TEST_F(KeyState, CodesOutsideTheTableAreIgnored) {
  // Valid codes end at kKeyStateSize - 1, so these are the nearest misses on either side.
  key_state_set(-1, true);
  key_state_set(kKeyStateSize, true);
  EXPECT_FALSE(key_state_pressed(-1));
  EXPECT_FALSE(key_state_down(kKeyStateSize));
}
