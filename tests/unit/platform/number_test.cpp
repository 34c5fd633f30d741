/*
 * Feeds short texts to the number readers and checks that they take the longest numeric start,
 * give 0 when there is none, and stay within range whatever the process locale.
 */
#include "platform/number.h"

#include <clocale>
#include <cmath>

#include <gtest/gtest.h>

TEST(Number, ReadsDecimalTextLikeAtof) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"1.5", 1.5},  {"  -1.5xyz", -1.5}, {"-.5", -0.5}, {"+2", 2.0},    {"1e3", 1000.0},
               {"1e", 1.0},   {"1.e-2", 0.01},     {"abc", 0.0},  {"-", 0.0},     {".", 0.0},
               {"0x10", 0.0}, {"inf", 0.0},        {"nan", 0.0},  {"12,5", 12.0}, {"", 0.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(num_atof(c.text), c.value) << c.text;
}

TEST(Number, IgnoresTheProcessLocale) {
  // A locale whose decimal separator is "," must not change what "1.5" reads.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale on this machine";
  EXPECT_DOUBLE_EQ(num_atof("1.5"), 1.5);
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(Number, IntegersStopAtThePointAndClamp) {
  EXPECT_EQ(num_atoi("42.9"), 42);
  EXPECT_EQ(num_atoi(" -7"), -7);
  EXPECT_EQ(num_atoi("x"), 0);
  EXPECT_EQ(num_atoi("99999999999"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(num_atoi("-99999999999"), -2147483647 - 1);
}

TEST(Number, OverflowStaysFinite) {
  EXPECT_FALSE(std::isinf(num_atof("1e999")));
}
