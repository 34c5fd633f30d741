/*
 * Checks that log entries reach the file whole and that one entry cannot pose as two. Text without
 * a line end stays pending until a newline is appended or the log is closed, so entries appear in
 * the order in which they are completed. The tests read the file back after log_close and compare
 * it without the time stamps, which differ from run to run.
 */
#include "common/log.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

// UTF-8 form of the full-width colon that separates the time stamp from the text.
const char kColon[] = "\xEF\xBC\x9A";

// The log's lines with the time stamps cut off.
std::vector<std::string> lines(const std::filesystem::path& file) {
  std::vector<std::string> out;
  const std::string text = test_support::read_file(file);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t colon = line.find(kColon);
    // The separator is three bytes long. Only the first one is cut at, so a later colon inside the
    // text stays visible.
    out.push_back(colon == std::string::npos ? line : line.substr(colon + 3));
    if (end == std::string::npos) {
      // Marks a last line without a newline, which would otherwise compare equal to a complete
      // one.
      out.back() += "<no line end>";
      break;
    }
    start = end + 1;
  }
  return out;
}

class LogTest : public ::testing::Test {
 protected:
  void TearDown() override { log_close(); }
  test_support::TempDir dir;
};

}  // namespace

TEST_F(LogTest, AnEntryReachesTheFileWholeWhileAnotherRunWrites) {
  ASSERT_TRUE(log_open(dir.path().string()));
  // Without a newline this entry stays pending. The two later entries are complete first, so it
  // comes last in the file, joined with the text from log_append.
  log_write("/data/line.nc");
  // Another run appends its whole entry to the same file meanwhile.
  std::FILE* other = std::fopen((dir.path() / "morvex.log").c_str(), "a");
  ASSERT_NE(other, nullptr);
  std::fputs("2024/03/02 09:05:03\xEF\xBC\x9A/data/other.nc\n", other);
  std::fclose(other);
  log_write("dialog not shown\n");
  log_append(" - Aborted (SIGTERM).");
  log_append("\n");
  log_close();
  EXPECT_EQ(
      lines(dir.path() / "morvex.log"),
      (std::vector<std::string>{"/data/other.nc", "dialog not shown", "/data/line.nc - Aborted (SIGTERM)."}));
}

TEST_F(LogTest, ControlCharactersCannotBeginAnotherEntry) {
  ASSERT_TRUE(log_open(dir.path().string()));
  // The inner newline must come out as a backslash and an "n"; only the final newline ends the
  // entry.
  log_write(
      "a\n2024/01/01 00:00:00\xEF\xBC\x9A"
      "forged\tb\r\x01.nc - The NC data does not exist.\n");
  // log_close has to write this pending entry and supply its line end.
  log_write("unfinished.nc");
  log_close();
  EXPECT_EQ(lines(dir.path() / "morvex.log"),
            (std::vector<std::string>{"a\\n2024/01/01 00:00:00\xEF\xBC\x9A"
                                      "forged\\tb\\r\\x01.nc - The NC data does not exist.",
                                      "unfinished.nc"}));
}
