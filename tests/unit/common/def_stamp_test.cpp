/*
 * Checks that a file stamp notices a new size, a new time alone and a removed file. The stamp is
 * retaken after each rewrite, so the next check meets a single fresh change.
 */
#include "common/def_stamp.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/test_support.h"

TEST(DefStamp, ChangeOfTimeSizeOrPresence) {
  test_support::TempDir dir;
  const std::string path = dir.write("a.ctl", "UNIT=1/1000\n").string();
  DefFileStamp s;
  ASSERT_TRUE(def_stamp_take(path, s));
  // Eleven characters and the newline.
  EXPECT_EQ(s.size, 12);
  EXPECT_FALSE(def_stamp_changed(path, s));

  dir.write("a.ctl", "UNIT=1/10000\n");
  EXPECT_TRUE(def_stamp_changed(path, s));
  ASSERT_TRUE(def_stamp_take(path, s));

  // same size, other time (nanoseconds count)
  const auto t = std::filesystem::last_write_time(path);
  std::filesystem::last_write_time(path, t + std::chrono::nanoseconds(1500));
  EXPECT_TRUE(def_stamp_changed(path, s));
  ASSERT_TRUE(def_stamp_take(path, s));

  std::filesystem::remove(path);
  EXPECT_TRUE(def_stamp_changed(path, s));
  EXPECT_FALSE(def_stamp_take(path, s));
  // A failed take overwrites the old stamp with -1 and 0.
  EXPECT_EQ(s.size, -1);
  EXPECT_EQ(s.mtime_ns, 0);
}
