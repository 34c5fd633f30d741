/*
 * Covers the link to an external text editor, first through plain functions that recognise it by
 * name and build its arguments and macros, then by opening NC files with a fixture. Opening tries
 * to start the configured program and hands the file to the desktop when that program is not
 * there. With a plug-in present, the NC hooks then pass line changes on to the editor until it is
 * closed at exit. Settings, link, plug-in and NC state are global and are set afresh for each
 * test.
 */
#include "shell/actions/editor_link.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/settings.h"
#include "nc/nc_hooks.h"
#include "nc/nc_state.h"
#include "platform/launch.h"
#include "shell/window/ui_services.h"
#include "support/test_support.h"

namespace {

using Args = std::vector<std::string>;

TEST(EditorLink, RecognisesTheEditorFromTheEndOfItsName) {
  // Case, the folder with either kind of slash and a trailing .exe make no difference to the
  // match.
  EXPECT_EQ(editor_recognise("C:\\Tools\\Hidemaru.exe").kind, kEditorHidemaru);
  EXPECT_TRUE(editor_recognise("/opt/maruo").maruo);
  EXPECT_EQ(editor_recognise("TERAPAD").kind, kEditorTeraPad);
  EXPECT_EQ(editor_recognise("k2editor.EXE").kind, kEditorK2);
  EXPECT_TRUE(editor_recognise("miw.exe").miw);
  EXPECT_TRUE(editor_recognise("notepad").known);
  EXPECT_FALSE(editor_recognise("gedit").known);
  EXPECT_FALSE(editor_recognise("K2editor").release_plugin);
  EXPECT_TRUE(editor_recognise("terapad").release_plugin);
}

TEST(EditorLink, DefaultOptionsProgramNameAndArguments) {
  // %1 is the file and %2 the line. An option that is only %1 gets the editor's own jump switch in
  // front of it, while one that already names %2, as in the TeraPad case below, is kept.
  EXPECT_EQ(editor_default_option(kEditorHidemaru, "%1"), "/j%2 %1");
  EXPECT_EQ(editor_default_option(kEditorK2, "%1"), "/j%2 %1");
  EXPECT_EQ(editor_default_option(kEditorTeraPad, "%1"), "/j=%2 %1");
  EXPECT_EQ(editor_default_option(kEditorPlain, "%1"), "%1");
  EXPECT_EQ(editor_default_option(kEditorTeraPad, "+%2 %1"), "+%2 %1");
  const EditorRecognition tera = editor_recognise("terapad");
  EXPECT_EQ(editor_program_name(tera, "terapad"), "terapad.exe");
  // The option is split into arguments before the path goes in, so the blank in the file name does
  // not divide it.
  EXPECT_EQ(editor_arguments("terapad.exe", "/j=%2 %1", "/nc/a b.nc", 12),
            (Args{"terapad.exe", "/j=12", "/nc/a b.nc"}));
  // A "%2" inside the path is the path's own text.
  EXPECT_EQ(editor_arguments("ed", "+%2 %1", "/nc/%2.nc", 3), (Args{"ed", "+3", "/nc/%2.nc"}));
  EXPECT_EQ(editor_jump_target(0, 0), 1);
  EXPECT_EQ(editor_jump_target(-40, 7), 40);
  EXPECT_EQ(editor_jump_target(0, 7), 7);
}

TEST(EditorLink, MacroCommandIdAndText) {
  // The ids do not follow one offset: from 15 to 20 the id rises by 49. For 81 the result is the
  // second argument itself.
  EXPECT_EQ(editor_macro_command_id(-1, 0), 283);
  EXPECT_EQ(editor_macro_command_id(15, 0), 160);
  EXPECT_EQ(editor_macro_command_id(20, 0), 209);
  EXPECT_EQ(editor_macro_command_id(31, 0), 234);
  EXPECT_EQ(editor_macro_command_id(81, 77), 77);
  EXPECT_EQ(editor_macro_text(0), "moveto 0,0;\n");
  EXPECT_EQ(editor_macro_text(1), "moveto 0,0;\n");
  EXPECT_EQ(editor_macro_text(25), "moveto 0,24;\n");
  // A bare macro name is placed in the editor's folder.
  EXPECT_EQ(editor_macro_path("ZODUDIDADU.MAC", "/opt/hm/Hidemaru.exe"), "/opt/hm/ZODUDIDADU.MAC");
  EXPECT_EQ(editor_macro_path("C:\\m\\x.mac", "/opt/hm/hidemaru"), "x.mac");
}

// Starts programs for real; everything else as the fake.
struct StartingServices : FakeUiServices {
  bool start_program(const std::vector<std::string>& argv, std::string* error) override {
    // Noted before the launch, so even a failed start shows up in started.
    started.push_back(argv);
    return launch_start(argv, error);
  }
};

struct EditorFixture : ::testing::Test {
  StartingServices services;
  void SetUp() override {
    g_settings = Settings{};
    g_editor_link = EditorLink{};
    g_editor_plugin = EditorPlugin{};
    g_nc_state = NcState{};
    ui_services_set(&services);
  }
  void TearDown() override {
    ui_services_set(nullptr);
    // The plug-in lambdas refer to locals of the test. It is emptied before the hooks are
    // installed again, so that no hook calls into a test that has ended.
    g_editor_plugin = EditorPlugin{};
    editor_install_hooks();
    g_settings = Settings{};
  }
};

TEST_F(EditorFixture, OpensTheProgramWithTheArgumentVectorAndABlankPathStaysOneArgument) {
  test_support::TempDir dir;
  // Reading the FIFO waits for the started program to write and close it, so the test needs no
  // fixed delay.
  const auto fifo = dir.path() / "args";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The recorder editor writes its arguments one per line into the FIFO.
  const auto recorder = dir.write(
      "recorder", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + fifo.string() + "\"\n");
  ::chmod(recorder.c_str(), 0700);
  g_settings.exec_program = recorder.string();
  g_settings.exec_option = "-n%2 %1";
  g_nc_state.in.nc_line = 17;
  // A shell would split this name at the blank and run the $(id) part. Getting it back unchanged
  // shows that the argument reached the program directly.
  const std::string nc = (dir.path() / "my prog $(id).nc").string();
  ASSERT_TRUE(editor_open_nc(nc));
  std::string got;
  ASSERT_TRUE(test_support::read_fifo(fifo, got))
      << "the started program did not write and close the FIFO: " << got;
  // Two arguments give two lines, and %2 has become 17 from nc_line.
  EXPECT_EQ(got, "-n17\n" + nc + "\n");
  EXPECT_TRUE(services.opened.empty());
  EXPECT_EQ(g_editor_link.linked, 0);  // a plain editor is not linked
}

TEST_F(EditorFixture, AnEditorThatIsNotInstalledLetsTheDesktopOpenTheFile) {
  g_settings.exec_program = "notepad-that-is-not-here";
  EXPECT_TRUE(editor_open_nc("/nc/a.nc"));
  EXPECT_EQ(services.opened, (std::vector<std::string>{"/nc/a.nc"}));
  // The missing program is noticed before any start is tried, and the call still returns true
  // because the desktop took the file.
  EXPECT_TRUE(services.started.empty());
}

TEST_F(EditorFixture, APluginFollowsJumpsAndCloses) {
  std::vector<std::string> calls;
  // Setting linked to 1 is how the plug-in claims the editor; the kind then becomes kEditorPlugin.
  g_editor_plugin.find_window = [](const std::string&, int* linked) { *linked = 1; };
  g_editor_plugin.top = [&] { calls.push_back("top"); };
  g_editor_plugin.down = [&](int line) { calls.push_back("down" + std::to_string(line)); };
  g_editor_plugin.jump = [&](int line) { calls.push_back("jump" + std::to_string(line)); };
  g_editor_plugin.exit = [&](int kind) { calls.push_back("exit" + std::to_string(kind)); };
  g_settings.exec_program = "not-here-either";
  editor_open_nc("/nc/a.nc");
  ASSERT_EQ(g_editor_link.kind, kEditorPlugin);
  ASSERT_TRUE(g_nc_hooks.editor_follow_line);
  g_nc_hooks.editor_follow_line(1, -1);
  g_nc_hooks.editor_follow_line(5, -1);
  g_nc_hooks.editor_jump_line(9, -1);
  g_settings.close_end = 1;
  // With close_end set, the plug-in is told to exit and the follow hook is removed, so later line
  // changes reach nobody.
  editor_close_at_exit();
  EXPECT_EQ(calls, (std::vector<std::string>{"top", "down5", "jump9", "exit99"}));
  EXPECT_FALSE(g_nc_hooks.editor_follow_line);
}

TEST_F(EditorFixture, CloseAtExitLeavesABuiltInEditorAlone) {
  g_settings.exec_program = "terapad-not-here";
  editor_open_nc("/nc/a.nc");
  g_settings.close_end = 1;
  editor_close_at_exit();  // nothing to close without a plug-in: the editor may hold unsaved edits
  EXPECT_EQ(g_editor_link.linked, 0);
  EXPECT_TRUE(services.started.empty());
}

}  // namespace
