#include "shell/actions/nc_selection.h"

#include <gtest/gtest.h>

#include "common/paths.h"
#include "common/settings.h"
#include "nc/nc_state.h"
#include "shell/actions/editor_link.h"
#include "shell/batch/batch_status.h"
#include "shell/batch/cmdline.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"
#include "support/test_support.h"

namespace {

// A command-line program name looked up in an NC folder and a program folder of their own, with a window
// whose Yes/No questions are answered by the test. A workpiece is named too, so that a selected program
// defines nothing.
class NcSelectionCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    g_settings = Settings{};
    g_settings.nc_dir = nc_dir_.path().string();
    g_settings.log_dir = nc_dir_.path().string();
    saved_paths_ = g_app_paths;
    g_app_paths.program_dir = program_dir_.path().string() + "/";
    g_no_display = 0;
    g_ui_notify.ask_yes_no = [this](const std::string&, const std::string&) {
      ++questions_;
      return answer_;
    };
    g_ui_notify.message = [](const std::string&, const std::string&) {};
  }
  // A fresh selection of name from the command line of a cutting run (with or without a window).
  int select(const char* name, bool answer, int no_display = 0) {
    cmdline_reset();
    g_no_display = no_display;
    nc_selection_reset();
    batch_status_reset();
    g_nc_state = NcState{};
    g_batch.work_requested = 1;
    g_batch.run_mode = BatchRunMode::define_work;
    g_batch.nc_path = name;
    answer_ = answer;
    questions_ = 0;
    return nc_select_command(kCmdNcSelect, NcNameSource::command_line);
  }
  void TearDown() override {
    g_ui_notify = UiNotify{};
    g_app_paths = saved_paths_;
    g_no_display = 0;
    cmdline_reset();
    nc_selection_reset();
    batch_status_reset();
  }

  test_support::TempDir nc_dir_, program_dir_;
  AppPaths saved_paths_;
  bool answer_ = false;
  int questions_ = 0;
};

TEST_F(NcSelectionCommandLine, ProgramFolderCopyIsTakenOnlyWhenAcceptedAndARefusalIsNoMissingFile) {
  const std::string program = "G90G00X0.Y0.Z5.\nM30\n";
  const std::string in_nc_dir = nc_dir_.write("a.nc", program).string();
  const std::string in_program_dir = program_dir_.write("b.nc", program).string();
  struct Case {
    const char* name;
    bool answer;
    int selected;
    std::string path;  // the selected program, empty when none
    int questions;
    int alarm;        // 101: the missing-program report
    int exit_status;  // a missing program fails the batch
  } cases[] = {
      {"a.nc", false, 1, in_nc_dir, 0, 0, 0},
      {"b.nc", true, 1, in_program_dir, 1, 0, 0},
      {"b.nc", false, 0, "", 1, 0, 0},
      {"c.nc", true, 0, "", 0, 101, static_cast<int>(BatchFailure::load)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select(c.name, c.answer), c.selected) << c.name;
    EXPECT_EQ(g_nc_selection.path, c.path) << c.name;
    EXPECT_EQ(questions_, c.questions) << c.name;
    EXPECT_EQ(g_nc_state.alarm, c.alarm) << c.name;
    EXPECT_EQ(batch_exit_status(), c.exit_status) << c.name;
  }
}

TEST_F(NcSelectionCommandLine, SelectOpenHandsTheSelectedProgramToTheEditor) {
  const std::string in_nc_dir = nc_dir_.write("a.nc", "M30\n").string();
  program_dir_.write("b.nc", "M30\n");
  FakeUiServices services;
  ui_services_set(&services);
  g_settings.exec_program = "/bin/true";  // found, so started with the argument vector (recorded only)
  g_settings.exec_option = "%1";
  struct Case {
    const char* name;
    bool answer;
    int select_open;
    int no_display;
    bool opened;
  } cases[] = {
      {"a.nc", false, 1, 0, true},
      {"a.nc", false, 0, 0, false},
      {"a.nc", false, 1, 1, false},  // nothing is shown
      {"b.nc", false, 1, 0, false},  // the program folder's copy refused: nothing selected
  };
  for (const Case& c : cases) {
    services.started.clear();
    g_settings.select_open = c.select_open;
    select(c.name, c.answer, c.no_display);
    if (c.opened) {
      EXPECT_EQ(services.started, (std::vector<std::vector<std::string>>{{"/bin/true", in_nc_dir}}))
          << c.name;
    } else {
      EXPECT_TRUE(services.started.empty()) << c.name << " " << c.select_open << c.no_display;
    }
  }
  ui_services_set(nullptr);
  g_editor_link = EditorLink{};
  editor_install_hooks();
}

}  // namespace
