/*
 * Checks that file_open_regular hands out a readable stream for an ordinary file and a null
 * pointer for everything else tried here.
 */
#include "platform/regular_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

TEST(RegularFile, OpensOnlyRegularFilesAndNeverWaitsOnAPipe) {
  test_support::TempDir dir;
  const auto file = dir.write("a.txt", "abc");
  const auto pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::FILE* f = file_open_regular(file.string());
  ASSERT_NE(f, nullptr);
  // Zero-filled and one byte longer than the read, so the text is terminated.
  char buf[4] = {};
  EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
  EXPECT_STREQ(buf, "abc");
  std::fclose(f);
  for (const std::string& refused : {pipe.string(), dir.path().string(), std::string("/dev/zero"),
                                     (dir.path() / "missing").string(), std::string()}) {
    // The pipe has no writer, so a plain blocking open for reading would hang here instead of
    // failing.
    EXPECT_EQ(file_open_regular(refused), nullptr) << refused;
  }
}
