/*
 * Checks that a definition file saved outside the program is read again once the window is
 * activated. A request only queues a check; def_watch_run_queued later compares the file with its
 * stored stamp and then reads it, reports it missing, queues another look or does nothing. The
 * fixture replaces the event loop with a list and the clock with now_, so a test decides when a
 * check runs and how old a file seems. Settings, stamps and tables are global, which is why SetUp
 * and TearDown reset them.
 */
#include "shell/actions/def_watch.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/def_stamp.h"
#include "common/language.h"
#include "common/message_pump.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/tool_tables.h"
#include "nc/nc_state.h"
#include "shell/run/run_controller.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Going through def_stamp_take gives the time in the watch's own units and epoch, so it can be
// assigned to now_ directly.
std::int64_t mtime_ns(const fs::path& p) {
  DefFileStamp s;
  def_stamp_take(p.string(), s);
  return s.mtime_ns;
}

// The watch over a tool file of the examples and a controller file that is missing; the window's event loop
// is a list of queued checks that the test lets run.
class DefWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    saved_dir_ = g_app_paths.current_dir;
    // The watch does nothing unless this matches the working folder, as the last test shows, so
    // the two are made equal here.
    g_app_paths.current_dir = std::string(buf) + "/";
    g_english = 1;
    def_stamps_reset();
    def_watch_reset();
    tool_ = dir_.path() / "atc.ttl";
    fs::copy_file(test_support::source_dir() / "examples" / "atc.ttl", tool_);
    // An old write time makes sure that a later save gets a different one.
    set_written(-10);
    g_settings.ttl_path = tool_.string();
    g_settings.ctl_path = (dir_.path() / "missing.ctl").string();
    g_settings.mtl_path.clear();
    // Both reads need the paths set above. They also leave the stamps that later checks compare
    // against: 1 for a file that was read, -1 for one not found.
    def_read_tool_file();
    def_read_controller_file();
    ASSERT_EQ(g_def_file_stamps.ttl.status, 1);
    ASSERT_EQ(g_def_file_stamps.ctl.status, -1);
    DefWatchHost& h = g_def_watch_host;
    // The delay is recorded but nobody waits for it; a test takes the entry off the list and runs
    // the check itself.
    h.queue = [this](int ms) { queued_.push_back(ms); };
    h.message = [this](const std::string& text, const std::string& caption) {
      EXPECT_EQ(caption, "MORVEX2000");
      messages_.push_back(text);
    };
    h.title = [this] { ++titles_; };
    h.now_ns = [this] { return now_; };
    // A minute after the write, files dated a few seconds back count as settled. The clock stands
    // still until a test moves it.
    now_ = mtime_ns(tool_) + 60'000'000'000LL;
  }
  void TearDown() override {
    def_watch_reset();
    run_reset();
    g_nc_state.in.run_paused = 0;
    g_app_paths.current_dir = saved_dir_;
    tool_tables_free();
  }
  // The file's last write, seconds from now (on the watch's clock).
  void set_written(int seconds) {
    fs::last_write_time(tool_, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }
  // Appending changes the size and also sets the write time to now, so set_written has to come
  // after this call, not before.
  void save_tool(const std::string& extra) {
    std::FILE* f = std::fopen(tool_.c_str(), "a");
    std::fputs(extra.c_str(), f);
    std::fclose(f);
  }
  // An activation: the request, then whatever the event loop has queued.
  std::vector<std::string> activate() {
    // Cleared first, so the returned list holds only the messages of this activation.
    messages_.clear();
    def_watch_request();
    run_queue();
    return messages_;
  }
  void run_queue() {
    while (!queued_.empty()) {
      // The entry goes before the check runs because the check may queue a new one. While
      // something blocks reading, each look queues the next and this loop would not end.
      queued_.erase(queued_.begin());
      def_watch_run_queued();
    }
  }

  test_support::TempDir dir_;
  fs::path tool_;
  std::string saved_dir_;
  std::vector<int> queued_;
  std::vector<std::string> messages_;
  std::int64_t now_ = 0;
  int titles_ = 0;
};

const char* kToolChanged = "Because the TTL-file has been update, it reads.";
const char* kToolMissing = "The TTL-file is not found.";
const char* kCtlMissing = "The CTL-file is not found.";

TEST_F(DefWatchTest, SavedToolFileIsReadOnceAndMissingControllerReportedOnce) {
  // The controller file was already missing at SetUp, yet the first activation still reports it;
  // the second one stays silent.
  EXPECT_EQ(activate(), (std::vector<std::string>{kCtlMissing}));
  EXPECT_TRUE(activate().empty()) << "nothing changed, the missing file was reported";
  save_tool("; a comment\n");
  set_written(-5);
  // Taken after the save, so an equal size in the stamp shows that the new contents were the ones
  // read.
  const std::int64_t size = static_cast<std::int64_t>(fs::file_size(tool_));
  EXPECT_EQ(activate(), (std::vector<std::string>{kToolChanged}));
  EXPECT_EQ(g_def_file_stamps.ttl.size, size) << "the file was read again";
  EXPECT_EQ(titles_, 1);
  EXPECT_TRUE(activate().empty());
}

TEST_F(DefWatchTest, RequestsDuringOneEventAreOneCheck) {
  def_watch_request();
  def_watch_request();
  def_watch_request();
  // Further requests add nothing while a check is already queued.
  EXPECT_EQ(queued_.size(), 1u);
  EXPECT_TRUE(messages_.empty()) << "nothing is checked inside the event";
}

TEST_F(DefWatchTest, FileStillBeingWrittenIsReadOnceSettled) {
  activate();
  messages_.clear();
  save_tool("; part of a save\n");
  // With the clock at the write time the file is zero seconds old, so the check puts the read off.
  now_ = mtime_ns(tool_);  // written just now
  def_watch_request();
  queued_.erase(queued_.begin());
  def_watch_run_queued();
  EXPECT_TRUE(messages_.empty());
  ASSERT_EQ(queued_.size(), 1u) << "a later look is queued";
  save_tool("; the rest\n");  // still growing at the second look
  now_ = mtime_ns(tool_);
  queued_.erase(queued_.begin());
  def_watch_run_queued();
  EXPECT_TRUE(messages_.empty());
  ASSERT_EQ(queued_.size(), 1u);
  // The clock still equals the write time, so age alone would put it off again. The file matching
  // what the last look saw is what lets it be read.
  queued_.erase(queued_.begin());
  def_watch_run_queued();  // unchanged since the last look
  EXPECT_EQ(messages_, (std::vector<std::string>{kToolChanged}));
  EXPECT_EQ(g_def_file_stamps.ttl.size, static_cast<std::int64_t>(fs::file_size(tool_)));
}

TEST_F(DefWatchTest, NoReadWhileARunALongLoopOrAModalDialogIsActiveButAfterIt) {
  activate();
  bool modal = false;
  g_def_watch_host.modal_active = [&modal] { return modal; };
  for (const char* blocker : {"run", "long loop", "modal dialog"}) {
    SCOPED_TRACE(blocker);
    messages_.clear();
    save_tool("; saved during a " + std::string(blocker) + "\n");
    set_written(-5);
    {
      // The loop counts as active as long as this object lives. It ends at the closing brace,
      // before the queue is run to its end.
      std::optional<UiLongLoop> loop;
      if (std::string(blocker) == "run") {
        g_run.mode = RunMode::real;
        g_nc_state.in.run_paused = 1;
      } else if (std::string(blocker) == "long loop") {
        loop.emplace();
      } else {
        modal = true;
      }
      def_watch_request();
      // Each blocked look must leave exactly one new entry: none would lose the change, and more
      // would pile up.
      for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(queued_.size(), 1u) << "looked at again later";
        queued_.erase(queued_.begin());
        def_watch_run_queued();
      }
      EXPECT_TRUE(messages_.empty());
      // All blockers are lifted before run_queue, which would otherwise keep looking for ever.
      run_reset();
      g_nc_state.in.run_paused = 0;
      modal = false;
    }
    run_queue();
    EXPECT_EQ(messages_, (std::vector<std::string>{kToolChanged}));
  }
}

TEST_F(DefWatchTest, VanishedFileIsReportedOnceAndItsTablesStay) {
  activate();
  // The pocket count stands for the loaded tables; it has to survive the loss of the file.
  const int pockets = g_tool_tables.max_pocket;
  const std::string saved = test_support::read_file(tool_);
  fs::remove(tool_);
  EXPECT_EQ(activate(), (std::vector<std::string>{kToolMissing}));
  EXPECT_TRUE(activate().empty());
  EXPECT_EQ(g_tool_tables.max_pocket, pockets);
  // The contents are the same as before, but a file that returns after being reported missing is
  // read anyway.
  dir_.write("atc.ttl", saved);
  set_written(-5);
  EXPECT_EQ(activate(), (std::vector<std::string>{kToolChanged})) << "back again: read";
}

TEST_F(DefWatchTest, NothingOutsideTheStartFolder) {
  g_app_paths.current_dir = dir_.path().string() + "/elsewhere/";
  EXPECT_TRUE(activate().empty());
  // The report is not used up here: the status stays at -1 and does not change to a reported
  // state.
  EXPECT_EQ(g_def_file_stamps.ctl.status, -1) << "reported later, in the start folder";
}

}  // namespace
