/*
 * Feeds short lines to the text scanning helpers and compares what they return. Those that take a
 * position by reference move it as they read, so a test checks where it ends as well as the value,
 * because a following call on the same line goes on from there.
 */
#include "common/scan.h"

#include <gtest/gtest.h>

TEST(Scan, ValueAfterKeywordEqualsAndBlanks) {
  std::string line = "SHIFT=  -1.5\n";
  int pos = 5;
  float v = 9;
  parse_float(pos, line, v);
  EXPECT_FLOAT_EQ(v, -1.5f);
  EXPECT_EQ(pos, 8);

  line = "SHIFT 2,3\n";
  pos = 5;
  parse_float(pos, line, v);
  EXPECT_FLOAT_EQ(v, 2.0f);
}

// An empty field gives no value of its own: in "1,,3" the second call already returns 3 and the
// third finds nothing and gives 0. Blanks do not lead to a next value, so "1 2 3" yields 1, 0, 0.
TEST(Scan, PositionalValues) {
  struct Case {
    const char* line;
    float a, b, c;
  } cases[] = {{"1,,3\n", 1, 3, 0}, {"1 2 3\n", 1, 0, 0}, {"-.5,+2,1e3\n", -0.5f, 2, 1000}};
  for (const auto& c : cases) {
    int pos = 0;
    float a, b, d;
    parse_float(pos, c.line, a);
    parse_next_float(pos, c.line, b);
    parse_next_float(pos, c.line, d);
    EXPECT_FLOAT_EQ(a, c.a) << c.line;
    EXPECT_FLOAT_EQ(b, c.b) << c.line;
    EXPECT_FLOAT_EQ(d, c.c) << c.line;
  }
}

TEST(Scan, NoNumberLeavesPositionAndNewlineReadsZero) {
  std::string line = "NAME\n";
  int pos = 0;
  double v = 7;
  parse_double(pos, line, v);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(pos, 4);  // the newline counts as a number start that reads 0
  std::string no_newline = "NAME";
  pos = 1;
  parse_double(pos, no_newline, v);
  EXPECT_EQ(pos, 1);
}

// The semicolon must follow the first number directly. In "10,20;5" a comma comes first, so the
// value becomes 0 and the position stays at 0.
TEST(Scan, SemicolonValue) {
  int pos = 0;
  float v = 1;
  parse_semicolon_float(pos, "10;5", v);
  EXPECT_FLOAT_EQ(v, 5);
  pos = 0;
  parse_semicolon_float(pos, "10,20;5", v);
  EXPECT_FLOAT_EQ(v, 0);
  EXPECT_EQ(pos, 0);
}

TEST(Scan, QuotedName) {
  std::string line = "ATL 5 \"holder a.atl\" x\n";
  int pos = 4;
  std::string name;
  EXPECT_TRUE(parse_quoted_name(pos, line, name));
  EXPECT_EQ(name, "holder a.atl");
  EXPECT_EQ(line[pos], '"');
  EXPECT_EQ(pos, 19);

  // Without quotes the name is emptied, so "holder a.atl" from the call above does not survive.
  line = "ATL 5 plain\n";
  pos = 4;
  EXPECT_FALSE(parse_quoted_name(pos, line, name));
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(pos, 5);
}

TEST(Scan, PercentBeforeComma) {
  EXPECT_EQ(parse_has_percent("50%,60"), 1);
  EXPECT_EQ(parse_has_percent("50%"), 0);
  EXPECT_EQ(parse_has_percent("50,60%"), 0);
}

TEST(Scan, KeywordsArePrefixesIgnoringCase) {
  EXPECT_TRUE(parse_keyword_at("length2a 5", 0, "LENGTH2"));
  EXPECT_TRUE(parse_keyword_at("x Ball", 2, "BALL"));
  EXPECT_FALSE(parse_keyword_at("BAL", 0, "BALL"));
}

TEST(Scan, WideSkipAndMultibyteSearch) {
  std::string line = " \t=\x81\x40\xE3\x80\x80name";
  int pos = 0;
  parse_skip_blanks_wide(pos, line);
  EXPECT_EQ(line.substr(pos), "name");
  // The trail byte 0x5C of a Shift-JIS character is not a separator.
  EXPECT_EQ(text_rfind_char_mb("a\\b\x95\x5C", '\\'), 1);
}
