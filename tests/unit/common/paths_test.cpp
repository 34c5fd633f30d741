/*
 * Checks path joining and splitting, the search for files whose names differ in case, the creation
 * of output folders and the log's entry format. The searches run on real files in temporary
 * folders and need a file system that distinguishes case.
 */
#include "common/log.h"
#include "common/paths.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

using test_support::TempDir;

TEST(Paths, JoinAndParts) {
  EXPECT_EQ(path_join("/out", "a.txt"), "/out/a.txt");
  EXPECT_EQ(path_join("/out/", "a.txt"), "/out/a.txt");
  EXPECT_EQ(path_join("", "a.txt"), "a.txt");
  EXPECT_EQ(path_file_name("/a/B.NC", false), "B");
  EXPECT_EQ(path_file_name("/a/B.NC", true), "B.NC");
  EXPECT_EQ(path_dir_part("/a/B.NC"), "/a/");
  EXPECT_EQ(path_to_native("sub\\o1234"), "sub/o1234");
  // A path with a drive letter has no counterpart here, so only its file name remains.
  EXPECT_EQ(path_to_native("C:\\NC\\A.NC"), "A.NC");
}

TEST(Paths, CaseInsensitiveFallbackFindsTheOneMatch) {
  TempDir dir;
  dir.write("sub/o1234", "%\n");
  const std::string base = dir.path().string();
  EXPECT_EQ(path_find_existing(base + "/sub/O1234"), base + "/sub/o1234");
  // Backslashes and a folder name in the wrong case must be resolved as well, not just the last
  // part.
  EXPECT_EQ(path_find_existing(base + "\\SUB\\O1234"), base + "/sub/o1234");
  EXPECT_EQ(path_find_existing(base + "/sub/O9999"), "");
  // Two names that differ only in case: no single match.
  dir.write("sub/x1", "");
  dir.write("sub/X1", "");
  // An exact match wins, although X1 differs from it only in case.
  EXPECT_EQ(path_find_existing(base + "/sub/x1"), base + "/sub/x1");
  dir.write("sub/Yy", "");
  dir.write("sub/yY", "");
  // YY has no exact match and two candidates, so the result is empty rather than an arbitrary
  // pick.
  EXPECT_EQ(path_find_existing(base + "/sub/YY"), "");
}

TEST(Paths, ResolveDefinitionFileOrder) {
  TempDir dir;
  g_app_paths.program_dir = dir.path().string() + "/prog/";
  dir.write("conf/atc.ttl", "");
  // The result carries the spelling found on disk, not the one asked for.
  EXPECT_EQ(path_resolve_def_file(dir.path().string() + "/conf", "ATC.TTL"),
            dir.path().string() + "/conf/atc.ttl");
  // Not in the folder, not in the current folder: the program folder's path, existing or not.
  EXPECT_EQ(path_resolve_def_file(dir.path().string() + "/none", "nothere-4711.ttl"),
            dir.path().string() + "/prog/nothere-4711.ttl");
}

TEST(Paths, OutputFileCreatesOneMissingFolderLevel) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/new";
  std::FILE* f = file_open_write(false, folder + "/a.txt", folder, false);
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  // Being static, this can be used by a lambda without a capture.
  static std::string reported;
  g_report_write_protect = [](const std::string& p) { reported = p; };
  // Both x and y are missing. Only one level is created, so opening fails and the full file path
  // is reported.
  const std::string deep = dir.path().string() + "/x/y";
  EXPECT_EQ(file_open_write(false, deep + "/a.txt", deep, true), nullptr);
  EXPECT_EQ(reported, deep + "/a.txt");
  g_report_write_protect = nullptr;
}

TEST(Log, EntryFormatWithFullWidthColon) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so month 2 is March and prints as 03.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 2;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  EXPECT_EQ(log_format_entry(t, "End\n"),
            "2024/03/02 09:05:03\xEF\xBC\x9A"
            "End\n");
}

TEST(Log, WritesTextAsDataIntoTheLogFolder) {
  TempDir dir;
  // This folder does not exist yet, so log_open has to create it.
  const std::string folder = dir.path().string() + "/logs";
  ASSERT_TRUE(log_open(folder));
  // Used as a format string, "%s" would read an argument that was never passed.
  log_write("100% done %s\n");
  log_close();
  const std::string text = test_support::read_file(folder + "/morvex.log");
  EXPECT_NE(text.find("\xEF\xBC\x9A"
                      "100% done %s\n"),
            std::string::npos);
}
