/*
 * Compares ui_frame_metrics with a table of code and border pairs; both outputs start at 99, a
 * value no row expects, so one left unwritten fails the check.
 */
#include "shell/window/frame_metrics.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameMetrics, FollowTheSystemCodeAndBorder) {
  struct Case {
    int code, border, a, b;
  };
  const Case cases[] = {
      {70, 8, 2, 7},    {199, 1, 2, 7},    {299, 3, 2, 7}, {60, 8, -5, -15}, {165, 4, 0, 0},
      {269, 5, -2, -6}, {100, 8, -4, -12}, {50, 1, 3, 9},  {300, 4, 0, 0},
  };
  for (const Case& c : cases) {
    int a = 99, b = 99;
    ui_frame_metrics(c.code, c.border, &a, &b);
    EXPECT_EQ(a, c.a) << c.code << "," << c.border;
    EXPECT_EQ(b, c.b) << c.code << "," << c.border;
  }
}

}  // namespace
