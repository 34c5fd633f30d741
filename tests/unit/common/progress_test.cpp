#include "common/progress.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct TitleLog {
  std::vector<std::string> titles;
  long long now = 0;
  TitleLog() {
    g_progress_sink = ProgressSink{};
    g_progress_sink.set_title = [this](const std::string& t) { titles.push_back(t); };
    g_progress_clock = [this] { return now; };
  }
  ~TitleLog() { g_progress_sink = ProgressSink{}; }
};

}  // namespace

TEST(Progress, TitleOfANoDisplayRun) {
  TitleLog log;
  progress_open(1000, true, "", "Cutting");
  progress_update();
  progress_add(125);
  log.now = 1000;  // a long time later: the throttle lets the change through
  progress_update();
  ASSERT_EQ(log.titles.size(), 3u);
  EXPECT_EQ(log.titles[0], "Cutting");
  EXPECT_EQ(log.titles[1], "Cutting:  0.0%");
  EXPECT_EQ(log.titles[2], "Cutting: 12.5%");
  progress_close();
  EXPECT_EQ(log.titles.size(), 3u);  // closing leaves the title
}

TEST(Progress, ThrottledExceptForJumpsAndTheEnd) {
  TitleLog log;
  progress_open(1000, true, "Job", "Cutting");
  progress_update();  // 0 %
  progress_add(10);
  progress_update();  // first change always shown (interval 1); the clock says 0 ms passed
  const size_t shown = log.titles.size();
  progress_add(10);
  progress_update();  // within the interval: not shown
  EXPECT_EQ(log.titles.size(), shown);
  progress_add(300);  // a jump of more than 200 per mille
  progress_update();
  EXPECT_EQ(log.titles.back(), "Job: 32.0%");
  progress_add(680);
  progress_update();
  EXPECT_EQ(log.titles.back(), "Job:100.0%");
}

TEST(Progress, TotalOfZeroOrOneCountsAsOne) {
  TitleLog log;
  progress_open(0, true, "", "Check Data");
  progress_update();
  progress_increment();
  progress_update();
  EXPECT_EQ(log.titles.back(), "Check Data:100.0%");
}
