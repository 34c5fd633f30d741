/*
 * Checks how report lines with $ tokens are expanded, and how times, file names and the fixed
 * report are formatted. The fixture fills a statistics record and a table of work offsets and
 * passes both by pointer in a ReportContext. A test can therefore change the statistics after
 * SetUp and the next report_expand call sees it.
 */
#include "shell/actions/cutting_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReportFixture : ::testing::Test {
  NcCheckStats stats;
  // Index 200 is the highest offset a token may name, hence 201 rows.
  double coords[201][3] = {};
  ReportContext c;
  void SetUp() override {
    stats.noncutting_time = 12.4;
    stats.motion_time = 100.6;
    stats.extra_time = 10.2;
    stats.path_max[0] = 5;
    coords[0][0] = 1;      // external offset
    coords[1][0] = 54.5;   // G54
    coords[7][2] = -7.25;  // the first extended offset
    coords[200][1] = 200;
    c.stats = &stats;
    c.work_coords = coords;
  }
};

TEST_F(ReportFixture, TokensExpandAndTheTextAroundThemIsCopiedAsData) {
  // Numbers are padded to a fixed width: $TIME gives 100.6 + 10.2 = 110.8, shown as 111 in seven
  // places. $MAXXE is the path maximum less the external offset, 5 - 1 = 4. Percent signs pass
  // through as plain text, and a lone $ at the end is dropped.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a$TIMERb\n", "a     12b\n"},
      {"$TIMEx\n", "    111x\n"},  // motion + extra time, then the letter
      {"$G54,Y\n", "(   54.500,    0.000,    0.000)Y\n"},
      {"$G54\n", "(   54.500,    0.000,    0.000)\n"},
      {"$WK7\n", "(    0.000,    0.000,   -7.250)\n"},
      {"$WK200 z\n", "(    0.000,  200.000,    0.000)z\n"},
      {"$WK2001 z\n", "z\n"},  // above 200: nothing, the whole number consumed
      {"$MAXXE|$MAXX\n", "    4.000|    5.000\n"},
      {"$maxx\n", "    5.000\n"},
      {"100%s%n\n", "100%s%n\n"},
      {"no token\n", "no token\n"},
      {"end$", "end\n"},
      {"$EXOFS..rest\n", "(    1.000,    0.000,    0.000)rest\n"},
  };
  for (const Case& k : cases) EXPECT_EQ(report_expand(k.in, c), k.out) << k.in;
}

TEST_F(ReportFixture, GCodeListsAndTheFanucWorkOffsetList) {
  stats.g_used[1] = 1;
  stats.g_used[54] = 1;
  stats.g_used[55] = 1;
  EXPECT_EQ(report_expand("$GCODEW $GCODE\n", c), "54,55 01\n");
  c.fanuc = false;
  // Without the Fanuc setting $GCODEW is no token of its own: $GCODE expands to the full list and
  // the W stays behind as text.
  EXPECT_EQ(report_expand("$GCODEW\n", c), "01,54,55W\n");
  EXPECT_EQ(report_expand("$DCODE\n", c), "None\n");
}

TEST_F(ReportFixture, ToolListStaysInsideTheUsedTable) {
  stats.tool_used.assign(4, 0);
  stats.tool_used[3] = 1;
  // The list has to stop at the table's four entries, not at the magazine size; only index 3 is
  // set.
  c.max_magazine = 200;  // larger than the table
  EXPECT_EQ(report_expand("$TCODE\n", c), "03\n");
}

TEST(Report, HoursMinutesSeconds) {
  EXPECT_EQ(report_hms(0), " 00:00:00");
  EXPECT_EQ(report_hms(3661.4), " 01:01:01");
  // Hours have at least two digits and grow when they need more; they do not wrap into days.
  EXPECT_EQ(report_hms(100 * 3600.0), " 100:00:00");
}

TEST(Report, LongLinesAreReadWhole) {
  NcCheckStats stats;
  ReportContext c;
  c.stats = &stats;
  // The token sits behind 3000 characters, so a line cut at a fixed buffer size would lose it.
  const std::string line = std::string(3000, 'x') + "$LINES\n";
  EXPECT_EQ(report_expand(line, c), std::string(3000, 'x') + "       0\n");
}

TEST(Report, FileNames) {
  EXPECT_EQ(report_file_name(1, "/nc/p.nc", "txt", ""), "verify.txt");
  EXPECT_EQ(report_file_name(1, "/nc/p.nc", "txt", "/out"), "/out/verify.txt");
  // Kind 2 puts the report beside the program, with the extension replaced by the suffix.
  EXPECT_EQ(report_file_name(2, "/nc/p.nc", "txt", ""), "/nc/p_verify.txt");
  // A dot in a folder name is no extension.
  EXPECT_EQ(report_file_name(2, "/nc.v2/prog", "txt", ""), "/nc.v2/prog_verify.txt");
}

TEST(Report, FixedTextWithoutTemplate) {
  NcCheckStats stats;
  stats.rapid_length = 10.5;
  ReportContext c;
  c.stats = &stats;
  c.nc_path = "/a.nc";
  const std::string t = report_fixed_text(c);
  EXPECT_EQ(t.substr(0, t.find('\n') + 1), "<<< \"/a.nc\" Cutting Information >>>\n");
  // 10.5 is shown as 11; plain printf rounding to even would give 10.
  EXPECT_NE(t.find("Length of Rapid Path:     11\n"), std::string::npos);
}

}  // namespace
