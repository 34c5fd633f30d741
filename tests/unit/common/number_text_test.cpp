/*
 * Table tests for small text helpers: evaluating a number with at most one operator, grouping
 * digits, matching suffix lists and formatting text of any length.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

TEST(EvalSimpleExpr, OneOperator) {
  // A minus can be a sign, an exponent sign or the operator: "-10-3" is -10 minus 3, while "1e-3"
  // contains no operator. Division by zero keeps the left operand, yet counts as applied.
  struct Case {
    const char* text;
    double value;
    int applied;
  } cases[] = {
      {"10-3", 7, 1},     {"-10-3", -13, 1},     {"2*-3", -6, 1},   {"8/0", 8, 1},     {"-5", -5, 0},
      {"1e-3", 0.001, 0}, {"1e-3-2", -1.999, 1}, {"2.5+1", 3.5, 1}, {" 12 / 4", 3, 1}, {"abc", 0, 0},
      {"", 0, 0},         {"3e", 3, 0},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that the result is written even for text without a number, which
    // gives 0.
    double v = -1;
    EXPECT_EQ(eval_simple_expr(c.text, &v), c.applied) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
}

TEST(FormatThousands, GroupsFromTheRight) {
  // The sign does not count as a digit: "-123456" must not become "-,123,456".
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"1234567", "1,234,567"}, {"123", "123"}, {"1234", "1,234"}, {"", ""}, {"-123456", "-123,456"}};
  for (const auto& c : cases) EXPECT_EQ(format_thousands(c.in), c.out) << c.in;
}

TEST(SuffixList, MatchesItemsCaseInsensitively) {
  // Items are separated by semicolons. Empty items match nothing, and an item longer than the name
  // must be refused without looking before the name's start.
  struct Case {
    bool enabled;
    const char* name;
    const char* list;
    int want;
  } cases[] = {
      {true, "A.pt2", ".PTH;.PT2", 1}, {true, "b.PTH", ".PTH;.PT2", 1}, {true, "c.PTX", ".PTH;.PT2", 0},
      {false, "b.PTH", ".PTH", 0},     {true, "c.PTX", ".PTH;", 0},     {true, "c.PTX", ";;", 0},
      {true, "c.PTX", "", 0},          {true, "x", ".LONGER", 0},       {true, "a.abc", ".x;.ABC", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(name_ends_with_suffix_list(c.enabled, c.name, c.list), c.want) << c.name << " " << c.list;
}

TEST(TextPrintf, KeepsTheWholeText) {
  EXPECT_EQ(text_printf("X%.3f", 12.5), "X12.500");
  // The width 9 is only a minimum for printf, so the text grows far beyond it.
  const std::string huge = text_printf("%9.3f", 1e300);
  EXPECT_EQ(huge.size(), 305u) << "301 digits, the point and three decimals";
  EXPECT_EQ(huge.substr(huge.size() - 4), ".000");
}
