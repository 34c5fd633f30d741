/*
 * Tests how the open, save and NC file dialogs are described, run and remembered. The dlg_
 * functions build a FileDialogSpec with title, filters, folder and button label, and pass it to
 * g_file_dialog_runner. FakeRunner takes the place of the Qt runner: it keeps the spec for
 * inspection and returns a prepared answer. An accepted answer updates the caller's strings and
 * g_file_dialog_state, which is global and is reset around each test.
 */
#include "shell/dialogs/file_dialogs.h"

#include <gtest/gtest.h>

#include "shell/app/view_hooks.h"
#include "shell/dialogs/file_dialog_qt.h"

namespace {

// A runner that records what it was shown and answers with a scripted choice.
struct FakeRunner {
  // The members are static because the runner is installed as a plain function with no object
  // behind it. SetUp resets only accept, so a test that expects a choice sets its own answer.
  static inline FileDialogSpec shown;
  static inline bool accept = true;
  static inline FileDialogResult answer;
  static bool run(const FileDialogSpec& spec, FileDialogResult* r) {
    // The spec is recorded before the refusal, so a cancelled dialog can be inspected too.
    shown = spec;
    if (!accept) return false;
    *r = answer;
    return true;
  }
};

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    file_dialogs_reset();
    shell_install_view_hooks();  // the desktop's services, which hand the dialog to the runner
    g_file_dialog_runner = FakeRunner::run;
    FakeRunner::accept = true;
  }
  void TearDown() override {
    file_dialogs_reset();
    // Puts the Qt runner back, since the hook is global.
    g_file_dialog_runner = file_dialog_run_qt;
  }
};

}  // namespace

TEST_F(FileDialogs, PluginPatterns) {
  EXPECT_EQ(dlg_plugin_pattern(".PTH;.PT2"), "*.PTH;*.PT2");
  EXPECT_EQ(dlg_plugin_pattern(".ABC"), "*.ABC");
}

TEST_F(FileDialogs, FiltersAreTheBaseListsWithoutPlugins) {
  EXPECT_EQ(dlg_open_spec(kFileDialogWork, true, "").filters.size(), 3u);
  EXPECT_EQ(dlg_save_spec(kSaveDialogWork, true, "", "").filters.size(), 6u);
  EXPECT_EQ(dlg_nc_spec(true, "", "*.NC").filters.size(), 3u);
  // Plugin filters follow the three built-in ones, so the new entry is at index 3.
  g_file_dialog_state.loader_plugins = {{"Point cloud", ".PTH;.PT2"}};
  const auto spec = dlg_open_spec(kFileDialogBasicModel, true, "");
  ASSERT_EQ(spec.filters.size(), 4u);
  EXPECT_EQ(spec.filters[3].label, "Point cloud");
  EXPECT_EQ(spec.filters[3].pattern, "*.PTH;*.PT2");
  EXPECT_EQ(spec.title, "Basis Model");
  EXPECT_EQ(dlg_open_spec(kFileDialogWork, false, "").filters[0].label, "DMFﾌｧｲﾙ(*.DMF)");
}

TEST_F(FileDialogs, OpenRemembersFolderAndFilterAndCancelChangesNothing) {
  std::string folder = "/data/in", name;
  FakeRunner::answer = {"/data/parts/a.stl", 2};
  ASSERT_EQ(dlg_open_definition_file(kFileDialogWork, true, &folder, &name), 1);
  // Filter numbers count from 1, so 3 is the last of the three open filters and the default after
  // a reset.
  EXPECT_EQ(FakeRunner::shown.filter_index, 3);
  EXPECT_EQ(FakeRunner::shown.folder, "/data/in");
  EXPECT_TRUE(FakeRunner::shown.file_name.empty());
  EXPECT_FALSE(FakeRunner::shown.save);
  EXPECT_EQ(name, "/data/parts/a.stl");
  // The folder is taken from the chosen path, not from the folder the dialog opened in.
  EXPECT_EQ(folder, "/data/parts");
  EXPECT_EQ(g_file_dialog_state.work_filter, 2);

  FakeRunner::accept = false;
  EXPECT_EQ(dlg_open_definition_file(kFileDialogWork, true, &folder, &name), 0);
  // The filter chosen in the first call is offered again, and cancelling leaves it remembered.
  EXPECT_EQ(FakeRunner::shown.filter_index, 2);
  EXPECT_EQ(name, "/data/parts/a.stl");
  EXPECT_EQ(folder, "/data/parts");
  EXPECT_EQ(g_file_dialog_state.work_filter, 2);
}

TEST_F(FileDialogs, BasicModelShowsAPendingDrop) {
  std::string folder = "/w", name = "/w/dropped.dmf";
  FakeRunner::answer = {"/w/dropped.dmf", 1};
  // The last argument marks the name as a pending drop, so it is shown in the dialog; the ordinary
  // open above started with an empty name.
  ASSERT_EQ(dlg_open_definition_file(kFileDialogBasicModel, true, &folder, &name, true), 1);
  EXPECT_EQ(FakeRunner::shown.file_name, "/w/dropped.dmf");
  EXPECT_EQ(g_file_dialog_state.basic_filter, 1);
}

TEST_F(FileDialogs, SaveRemembersTheFormat) {
  std::string folder = "/out", name = "part1";
  FakeRunner::answer = {"/out/part1.wrl", 6};
  ASSERT_EQ(dlg_save_file(kSaveDialogWork, true, &folder, &name), 1);
  EXPECT_TRUE(FakeRunner::shown.save);
  EXPECT_EQ(FakeRunner::shown.file_name, "part1");
  EXPECT_EQ(FakeRunner::shown.title, "Save Work");
  EXPECT_EQ(g_file_dialog_state.save_format, 6);
  EXPECT_EQ(g_file_dialog_state.save_filter[kSaveDialogWork], 6);
  EXPECT_EQ(name, "/out/part1.wrl");
  name = "x";
  FakeRunner::answer = {"/out/x.png", 1};
  ASSERT_EQ(dlg_save_file(kSaveDialogImage, true, &folder, &name), 1);
  // The filter is remembered for each kind of save dialog, so saving an image leaves the work
  // filter at 6, while the single save_format follows the latest save.
  EXPECT_EQ(g_file_dialog_state.save_filter[kSaveDialogWork], 6);
  EXPECT_EQ(g_file_dialog_state.save_format, 1);
}

TEST_F(FileDialogs, OkButtonFollowsTheFirstFlag) {
  FileDialogState s;
  EXPECT_EQ(dlg_ok_label(s, true), "");
  // The flags are switched on from the weakest to the strongest and none is cleared, so each new
  // label shows that its flag wins over those already set: swing, press, basic, merge.
  s.ok_merge = true;
  EXPECT_EQ(dlg_ok_label(s, true), "&Merge");
  s.ok_basic = true;
  EXPECT_EQ(dlg_ok_label(s, false), "これを基準に");
  s.ok_press = true;
  EXPECT_EQ(dlg_ok_label(s, true), "&Reverse");
  s.ok_swing = true;
  EXPECT_EQ(dlg_ok_label(s, true), "&GO");
  // The spec takes its label from the global state, not from the local one used above.
  g_file_dialog_state.ok_swing = true;
  EXPECT_EQ(dlg_open_spec(kFileDialogWork, false, "").ok_label, "これを振る");
}

TEST_F(FileDialogs, NcDialogPutsTheUserPatternFirst) {
  std::string folder = "/nc", pattern = "*.NC;*.TAP";
  FakeRunner::answer = {"/nc/O1234", 3};
  ASSERT_EQ(dlg_open_nc_file(true, &folder, &pattern), 1);
  ASSERT_EQ(FakeRunner::shown.filters.size(), 3u);
  EXPECT_EQ(FakeRunner::shown.filters[0].label, "user specified files(*.NC;*.TAP)");
  EXPECT_EQ(FakeRunner::shown.filters[0].pattern, "*.NC;*.TAP");
  EXPECT_EQ(FakeRunner::shown.title, "NC DATA FILE");
  // The pattern string serves both ways: it goes in as the user's filter and comes back as the
  // chosen path.
  EXPECT_EQ(pattern, "/nc/O1234");
  EXPECT_EQ(g_file_dialog_state.nc_filter, 3);
}

TEST_F(FileDialogs, QtFiltersListEveryPattern) {
  const auto spec = dlg_nc_spec(true, "", "*.NC;*.TAP");
  const QStringList f = file_dialog_qt_filters(spec);
  ASSERT_EQ(f.size(), 3);
  // Qt separates the patterns in a filter with spaces, so the semicolons are replaced and the list
  // in the label is written anew.
  EXPECT_EQ(f[0].toStdString(), "user specified files(*.NC *.TAP)");
  EXPECT_EQ(f[2].toStdString(), "All(*)");
  EXPECT_EQ(file_dialog_qt_filters(dlg_open_spec(kFileDialogWork, true, ""))[2].toStdString(),
            "MODEL(*.DMF *.STL)");
}
