/*
 * Exercises the real plug-in host with test libraries, from finding and loading them to the runs,
 * menus, files and offset exchange they take part in. A test copies a library into the plugins
 * folder under a name the host looks for, loads the folder, usually calls plugin_init, then
 * selects a program and runs it; that order matters, because selecting a program also picks its
 * reader. Results are read from global state such as the work grid, the current tool, the run
 * record and the captured messages. As that state is shared, the fixture rebuilds it for each
 * test, and a test that loads a second set of libraries resets the host first. A few tests call
 * plain decision functions without a library.
 */
#include "shell/plugins/plugin_host.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/log.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/nc_hooks.h"
#include "nc/nc_state.h"
#include "platform/dynamic_library.h"
#include "platform/key_state.h"
#include "shell/actions/editor_link.h"
#include "shell/actions/nc_selection.h"
#include "shell/app/program_state.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_ids.h"
#include "shell/plugins/plugin_commands.h"
#include "shell/plugins/plugin_nc.h"
#include "shell/plugins/plugin_sim_run.h"
#include "shell/run/run_controller.h"
#include "shell/window/panel_exchange.h"
#include "shell/window/ui_notify.h"
#include "display/panels.h"
#include "support/test_support.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/cut_step.h"
#include "workpiece/dmf.h"
#include "workpiece/load_rotation.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace fs = std::filesystem;
using test_support::TempDir;

namespace {

// The real host on test plug-ins copied into a plugins/ folder of a fresh current folder, a block from
// (0, 0) to (20, 20) at pitch 0.5 with its top at Z 0, the example tools, and every message captured.
class PluginHostTest : public ::testing::Test {
 protected:
  // The tool table is read before make_block, because that ends by selecting pocket 1. Both
  // message hooks feed the same list, so a count of messages covers the runs as well as the other
  // commands.
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
    reset_program_state();
    plugin_host_reset();
    g_english = 1;
    g_no_display = 0;
    g_settings.progress_bar = 0;
    g_settings.sound = 0;
    g_ui_notify.message = [this](const std::string& text, const std::string&) { messages_.push_back(text); };
    g_run_ui.message = g_ui_notify.message;
    g_run_ui.draw_full = [this] { ++redraws_; };
    ttl_read_file((test_support::source_dir() / "examples" / "atc.ttl").string(), TtlReadOptions{});
    make_block();
    fs::create_directory(plugins());
  }
  void TearDown() override {
    plugin_host_reset();
    run_reset();
    work_grid_reset();
    g_no_display = 0;
    // The old current folder comes back while the temporary one still exists; dir_ is destroyed
    // only after TearDown.
    fs::current_path(previous_);
  }

  fs::path plugins() const { return dir_.path() / "plugins"; }

  // Copies the test plug-in built as `built` into plugins/ (or another folder) as `library`.so.
  void install(const std::string& built, const std::string& library, const fs::path& folder = {}) const {
    // Overwriting lets a later install put another build behind the same library name, as the
    // simulator failure cases do with mvsim.
    const fs::path to = (folder.empty() ? plugins() : folder) / (library + ".so");
    fs::copy_file(fs::path(MORVEX_TEST_PLUGIN_DIR) / (built + ".so"), to,
                  fs::copy_options::overwrite_existing);
  }

  void load() { plugin_load_from(plugins().string()); }

  // Also called in the middle of a test to get an uncut block again for a second run.
  static void make_block() {
    work_grid_reset();
    work_setup_reset();
    WorkGrid& g = g_work_grid;
    g.work_min[0] = g.box_min[0] = 0;
    g.work_min[1] = g.box_min[1] = 0;
    g.work_min[2] = g.box_min[2] = -10;
    g.box_max[0] = g.box_max[1] = 20;
    g.work_max[2] = g.box_max[2] = 0;
    // 41 grid points at pitch 0.5 span 40 * 0.5 = 20, the size of the block. Point (i, j)
    // therefore lies at (i * 0.5, j * 0.5), which the checks below use to find a cell.
    ASSERT_TRUE(work_grid_set_size(41, 41, 0.5));
    ASSERT_EQ(work_grid_alloc(1), 1);
    g.allocated = 1;
    work_after_load();
    work_clear_line_numbers();
    work_clear_attributes();
    g.work_state = 1;
    tool_select(1, 0, 0.5);
  }

  // Returns a copy of every cell, so heights taken before a run can be compared with those after
  // it.
  static std::vector<float> heights() { return {g_work_grid.z, g_work_grid.z + g_work_grid.cells}; }

  // Selects the program (written to name) as the selection command does: its reader and comment entries.
  std::string select(const std::string& name, const std::string& text) const {
    // The full path is returned because the line search takes it as an argument and the log entry
    // is compared with it.
    const std::string path = dir_.write(name, text).string();
    g_nc_state.in.nc_path = path;
    plugin_program_selected(path);
    return path;
  }

  TempDir dir_;
  fs::path previous_;
  std::vector<std::string> messages_;
  int redraws_ = 0;
};

// Slots are filled without gaps: mvread2 is passed over, so mvread3 lands in slot 1 and the count
// is 2.
TEST_F(PluginHostTest, ReadersTakeSlotsInNameOrderPlainOrUnderscoredAndNeedTheirPathEntry) {
  // No "mvread": "mvread1" takes slot 0; a reader without MVREADPATH is passed over; a library exporting
  // only "_"-prefixed names is used with those names.
  install("tp_reader", "mvread1");
  install("tp_reader_no_path", "mvread2");
  install("tp_reader_underscore", "mvread3");
  load();
  EXPECT_EQ(g_plugins.count[kPluginReader], 2);
  EXPECT_EQ(g_plugins.family[kPluginReader][0].library, "mvread1");
  EXPECT_EQ(g_plugins.family[kPluginReader][1].library, "mvread3");
  EXPECT_NE(g_plugins.family[kPluginReader][1].entry<void*>(kReadPath), nullptr);
  EXPECT_NE(g_plugins.family[kPluginReader][1].entry<void*>(kReadOpen), nullptr);
  EXPECT_EQ(g_plugins.family[kPluginReader][0].suffix, ".pth");
  EXPECT_EQ(g_plugins.family[kPluginReader][0].color_count, 2);
  // The suffix is compared without regard to case: PART.PTH matches the reader's ".pth", while
  // ".nc" belongs to no reader and gives -1.
  EXPECT_EQ(plugin_slot_for_name(kPluginReader, "/x/PART.PTH"), 0);
  EXPECT_EQ(plugin_slot_for_name(kPluginReader, "/x/part.nc"), -1);

  // Only a reader that has MVREADPATH is ever accepted.
  plugin_host_reset();
  fs::remove_all(plugins());
  fs::create_directory(plugins());
  install("tp_reader_no_path", "mvread");
  load();
  EXPECT_EQ(g_plugins.count[kPluginReader], 0);
  // A refused library leaves no handle behind in the slot it was tried for.
  EXPECT_EQ(g_plugins.family[kPluginReader][0].handle, nullptr);
}

// Goes through the start-up order: libraries are loaded, the command line is parsed against them,
// and only then does plugin_init build the menu items.
TEST_F(PluginHostTest, MenuItemsAtTheirPositionsWithTheKeySuffixesAndNoneForARefusedModifier) {
  install("tp_simulator", "mvsim");
  install("tp_simulator", "mvsim1");
  install("tp_simulator", "mvsim2");
  install("tp_modifier_refuse", "mvmod");
  install("tp_modifier", "mvmod1");
  install("tp_saver", "mvsave");
  install("tp_nccom", "mvnccom");
  load();
  // The entries count from 1 and 0 means no such modifier, so library 0 holds 1 and library 1
  // holds 2. At this point mvmod still has its number; after plugin_init its slot is empty.
  EXPECT_EQ(g_plugins.modifier_slot_of_library[0], 1);
  EXPECT_EQ(g_plugins.modifier_slot_of_library[1], 2);
  // The command line takes /XMVMOD for an accepted library before the window exists.
  g_cmdline_plugins.modifier_slot = [](int library) { return g_plugins.modifier_slot_of_library[library]; };
  EXPECT_EQ(cmdline_parse(std::vector<std::string>{"-D", "w.dmf", "-XMVMOD", "-O", "o.dmf"}).modifier_item,
            1);
  EXPECT_EQ(cmdline_parse(std::vector<std::string>{"-D", "w.dmf", "-XMVMOD3", "-O", "o.dmf"}).modifier_item,
            0);
  // A library that was not accepted is still an option: it is read to its end and the parse goes on.
  const BatchRequest not_taken =
      cmdline_parse(std::vector<std::string>{"-D", "w.dmf", "-XMVMOD3/V", "-O", "o.dmf"});
  EXPECT_EQ(not_taken.modifier_item, 0);
  // The /V packed behind the modifier in the same element still takes effect. The next test shows
  // the opposite when no modifier is loaded at all.
  EXPECT_EQ(not_taken.report_mode, 1);

  const std::vector<PluginMenuItem> items = plugin_init(true);
  struct Expected {
    int top, position, id;
    const char* text;
    bool enabled;
  };
  // The first two simulators get F8 and F9 in their text and the third gets no key. The modifier's
  // id follows its slot, so mvmod1 keeps kCmdModifierFirst + 1 although mvmod before it was
  // refused. The saver adds no item, and only the comment switch starts enabled.
  const Expected expected[] = {
      {2, 6, kCmdSimulatorFirst, "Test simulator or F8", false},
      {2, 7, kCmdSimulatorFirst + 1, "Test simulator or F9", false},
      {2, 8, kCmdSimulatorFirst + 2, "Test simulator", false},
      {1, 14, kCmdModifierFirst + 1, "Raise painted cells", false},
      {3, 0, kCmdNcCommentToggle, "Disable mvnccom.dll(&N)", true},
  };
  // The sizes must agree before the loop, which indexes both lists with the same counter.
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(items[i].top, expected[i].top);
    EXPECT_EQ(items[i].position, expected[i].position);
    EXPECT_EQ(items[i].id, expected[i].id);
    EXPECT_EQ(items[i].text, expected[i].text);
    EXPECT_EQ(items[i].enabled, expected[i].enabled);
  }
  // The refused modifier's slot is empty: its command changes nothing.
  EXPECT_FALSE(plugin_slot_loaded(kPluginModifier, 0));
  const std::vector<float> before = heights();
  EXPECT_EQ(plugin_modifier_command(0), 0);
  EXPECT_EQ(heights(), before);
  EXPECT_EQ(g_plugins.family[kPluginSaver][0].kind, "Heights(*.hts)");
}

TEST_F(PluginHostTest, WithoutAModifierXmvmodIsNoOptionButAnUnknownXmForm) {
  install("tp_saver", "mvsave");
  load();
  g_cmdline_plugins.modifier_slot = [](int library) { return g_plugins.modifier_slot_of_library[library]; };
  // Skipped to the end of its element as any unknown /XM form: what is packed behind it goes with it.
  const BatchRequest b = cmdline_parse(std::vector<std::string>{"-D", "w.dmf", "-XMVMOD/V", "-O", "o.dmf"});
  EXPECT_EQ(b.modifier_item, 0);
  EXPECT_EQ(b.report_mode, 0);
  // Skipping stops at the end of the element: -O is an element of its own, so the output file is
  // still taken.
  EXPECT_EQ(b.output_file, "o.dmf");
  EXPECT_EQ(cmdline_parse(std::vector<std::string>{"-D", "w.dmf", "-XMQ/V", "-O", "o.dmf"}).report_mode, 0);
}

// Copies lie in the current folder and in the program's folder, under a name the host would accept
// in plugins/. Neither loading the plug-ins nor selecting the program beside one of them may run
// the library.
TEST_F(PluginHostTest, ALibraryPlantedOutsideThePluginFolderIsNeverLoaded) {
  const fs::path marker = dir_.path() / "loaded.marker";
  // The test library creates the file named by this variable when it is loaded, so the variable
  // must be set before the first load.
  setenv("MORVEX_TEST_MARKER", marker.c_str(), 1);
  const fs::path nc_folder = dir_.path() / "nc";
  fs::create_directory(nc_folder);
  install("tp_marker", "mvread", dir_.path());
  install("tp_marker", "mvread", nc_folder);
  select("nc/part.pth", "G1 1 1 -1 100\n");
  load();
  EXPECT_EQ(g_plugins.count[kPluginReader], 0);
  EXPECT_FALSE(fs::exists(marker));
  // A bare or relative name is never handed to the loader.
  EXPECT_EQ(dynlib_open("mvread.so"), nullptr);
  EXPECT_EQ(dynlib_open("./mvread.so"), nullptr);
  EXPECT_FALSE(fs::exists(marker));
  // The same library in plugins/ is loaded (the marker proves the test can see a load).
  plugin_host_reset();
  install("tp_marker", "mvread");
  load();
  EXPECT_EQ(g_plugins.count[kPluginReader], 1);
  EXPECT_TRUE(fs::exists(marker));
  unsetenv("MORVEX_TEST_MARKER");
}

// Cuts the same shape twice, once from G-code and once from path elements, and compares all cells
// exactly. The G-code run comes first and serves as the reference.
TEST_F(PluginHostTest, AProgramReadThroughThePathReaderCutsTheSameGridAsItsGCode) {
  install("tp_reader", "mvread");
  load();
  plugin_init(true);
  select("part.nc", "G90G00X2.Y2.Z5.\nG01Z-1.F500\nX15.\nG03X15.Y8.I0.J3.\nG02X9.Y8.I-3.J0.\nG00Z5.\nM30\n");
  // No reader claims the .nc suffix, so this program goes through the G-code interpreter.
  ASSERT_EQ(g_nc_selection.reader, -1);
  run_command(kCmdRunResult);
  ASSERT_EQ(g_nc_state.alarm, 0);
  const std::vector<float> by_gcode = heights();
  // Guards the comparison further down: two runs that cut nothing would also give equal grids.
  ASSERT_NE(by_gcode, std::vector<float>(by_gcode.size(), 0.0f));

  make_block();
  // The arcs here name their centre in absolute coordinates. G03 starts at (15, 2) with I0 J3,
  // which puts the centre at (15, 5); G02 starts at (15, 8) with I-3 J0, which gives (12, 8).
  select("part.pth",
         "G0 2 2 5\nG1 2 2 -1 500\nG1 15 2 -1 500\nG3 15 8 -1 15 5 500\nG2 9 8 -1 12 8 500\nG0 9 8 5\n");
  ASSERT_EQ(g_nc_selection.reader, 0);
  // SetUp switches the progress bar off; this run needs it on for the counts checked after it.
  g_settings.progress_bar = 1;
  run_command(kCmdRunResult);
  EXPECT_EQ(g_nc_state.alarm, 0);
  EXPECT_EQ(heights(), by_gcode);
  // The reader counts its six elements for the progress display, and each one read counts.
  EXPECT_EQ(g_progress.total, 6u);
  EXPECT_EQ(progress_get(), 6u);
}

// The bad element stands between a rapid move above the block and a plunge into it. The plunge
// must not happen once the alarm is raised.
TEST_F(PluginHostTest, PathElementsOutOfRangeEndTheRunWithAnAlarm) {
  install("tp_reader", "mvread");
  load();
  plugin_init(true);
  for (const char* bad : {"RAW 7\n", "RAW -5\n", "T 100000\n"}) {
    SCOPED_TRACE(bad);
    make_block();
    messages_.clear();
    select("bad.pth", std::string("G0 2 2 5\n") + bad + "G1 2 2 -1 100\n");
    run_command(kCmdRunResult);
    // An alarm ends the run with 100 plus its number, which keeps it apart from small end codes
    // such as the 3 of a failed simulator cut.
    EXPECT_EQ(g_run.end_code, 100 + kNcAlarmPathElement);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Invalid Path Element!");
    // Index (4, 4) at pitch 0.5 is the point (2, 2), where the element after the bad one would
    // have cut to -1.
    EXPECT_EQ(g_work_grid.z[g_work_grid.index(4, 4)], 0.0f);
  }
}

TEST_F(PluginHostTest, TheReadersFirstToolBecomesPocketZeroUnlessItCannotCut) {
  install("tp_reader", "mvread");
  load();
  plugin_init(true);
  select("tool.pth", "TOOL 1 6 0 20\nG0 2 2 5\n");
  run_command(kCmdRunResult);
  EXPECT_EQ(g_current_tool.pocket, 0);
  EXPECT_EQ(g_current_tool.temp_tool, 1);
  EXPECT_EQ(g_current_tool.tool.type, kToolBall);
  // The path gives diameter 6 for a ball tool, so the corner radius is half of it, 3.
  EXPECT_FLOAT_EQ(g_current_tool.tool.corner_r, 3.0f);
  EXPECT_EQ(g_current_tool.tool.name, "path tool");

  // A radius tool whose E comes out negative is refused: the tool stays as it was.
  tool_select(1, 0, 0.5);
  messages_.clear();
  select("tool.pth", "TOOL 9 6 4 20\nG0 2 2 5\n");
  run_command(kCmdRunResult);
  EXPECT_EQ(g_current_tool.pocket, 1);
  ASSERT_FALSE(messages_.empty());
}

TEST_F(PluginHostTest, TheLineSearchReadsThePathAgainUpToTheLinesElement) {
  install("tp_reader", "mvread");
  load();
  plugin_init(true);
  const std::string path = select("find.pth", "TOOL 1 6 0 20\nG0 2 2 5\nG1 4 2 -1 100\nG1 6 2 -1 100\n");
  tool_select(1, 0, 0.5);
  PathReaderElement e;
  ASSERT_TRUE(plugin_read_find(path, 3, &e));
  EXPECT_EQ(e.line, 3);
  EXPECT_EQ(e.type, 1);
  EXPECT_DOUBLE_EQ(e.end[0], 4.0);
  // Searching never takes the reader's first tool.
  EXPECT_EQ(g_current_tool.pocket, 1);
  // A line past the path's end shows the last element read.
  ASSERT_TRUE(plugin_read_find(path, 40, &e));
  EXPECT_EQ(e.line, 4);
  // A run holding the program open keeps its place: no search.
  g_nc_state.in.path_reader_open = true;
  EXPECT_FALSE(plugin_read_find(path, 3, &e));
  g_nc_state.in.path_reader_open = false;
}

// The first comment brings a ball tool of diameter 8 into pocket 0. STOP is the second call and
// ends the questions, so the third comment, with its diameter 4 tool, reaches nobody and the first
// tool stays.
TEST_F(PluginHostTest, CommentPluginAdoptsToolsUntilItAsksNotToBeAskedAgain) {
  install("tp_nccom", "mvnccom");
  load();
  plugin_init(true);
  select("c.nc", "(TOOL 1 8 0 20)\nG00X2.Y2.Z5.\n(STOP)\n(TOOL 2 4 0 20)\nM30\n");
  run_command(kCmdRunResult);
  EXPECT_EQ(g_current_tool.pocket, 0);
  EXPECT_EQ(g_current_tool.tool.type, kToolBall);
  EXPECT_FLOAT_EQ(g_current_tool.tool.diameter, 8.0f);
  // The counter lives inside the loaded library, so it is read through a function looked up by
  // name on the host's own handle.
  const auto calls = reinterpret_cast<int (*)()>(dynlib_symbol(g_plugins.nccom.handle, "tp_nccom_calls"));
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(calls(), 2);  // the comment after "STOP" was not handed over
  // Disabled, the plug-in is not asked.
  plugin_nccom_toggle();
  EXPECT_FALSE(plugin_nccom_enabled());
  run_command(kCmdRunResult);
  EXPECT_EQ(calls(), 2);
}

// Runs a whole program through the plug-in: a rapid move, a plunge to -2, a cut along X and a
// retraction. That makes four motions and so four drawn paths, each in the result mode.
TEST_F(PluginHostTest, TheSimulatorRunCutsTheGridAndTheViewIsRedrawn) {
  install("tp_simulator", "mvsim");
  load();
  plugin_init(true);
  select("sim.nc", "G90G00X5.Y5.Z5.\nG01Z-2.F300\nX15.\nG00Z5.\nM30\n");
  // Every motion's path is drawn as the run mode asks: the result run's (PATH(RESULT)).
  std::vector<RunMode> paths;
  g_run_ui.draw_path = [&paths] { paths.push_back(g_run.mode); };
  // Planted so that clearing can be seen; -1 afterwards stands for no contact.
  g_cut_result.contact.tool_pocket = 3;  // a contact of an earlier run
  plugin_sim_run(0);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(g_run.mode, RunMode::idle);
  EXPECT_EQ(g_work_grid.work_state, 2);
  EXPECT_FLOAT_EQ(g_work_grid.z[g_work_grid.index(20, 10)], -2.0f);  // (10, 5) on the line
  // Index (2, 30) is the point (1, 15), far from the cut at Y 5, and must keep the height of the
  // uncut block.
  EXPECT_FLOAT_EQ(g_work_grid.z[g_work_grid.index(2, 30)], 0.0f);
  EXPECT_GT(redraws_, 0);
  EXPECT_EQ(paths, std::vector<RunMode>(4, RunMode::result));
  EXPECT_EQ(g_cut_result.contact.tool_pocket, -1);     // a run that ends well clears it
  EXPECT_DOUBLE_EQ(g_nc_state.control_point[2], 5.0);  // the tool stays where the program left it
}

TEST_F(PluginHostTest, ASimulatorRunThatFailsRecordsTheContactAndLogsLikeTheRun) {
  // The simulator answers -3 to the first cut: the rapid move to (5, 5, 5) of line 1.
  install("tp_simulator_fail", "mvsim");
  load();
  plugin_init(true);
  const std::string nc = select("sim.nc", "G90G00X5.Y5.Z5.\nG01Z-2.F300\nM30\n");
  // A start point different from the target (5, 5, 5), so that the return to it after the failure
  // is visible in X and Z.
  g_nc_state.control_point[0] = 1, g_nc_state.control_point[1] = 2, g_nc_state.control_point[2] = 30;
  g_settings.log_dir = dir_.path().string();
  RunRequest logged;
  logged.log = true;
  // The call returns true although the run ends with code 3: the answer -3 becomes the end code
  // with its sign turned. As the run is logged, the end message goes to the log and not to the
  // message hook.
  EXPECT_TRUE(plugin_sim_run(0, logged));
  // The log is closed before it is read back, so that the whole entry is in the file.
  log_close();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(g_run.end_code, 3);
  const ContactRecord& c = g_cut_result.contact;
  EXPECT_EQ(c.tool_pocket, g_current_tool.pocket);
  EXPECT_DOUBLE_EQ(c.position[0], 5.0);
  EXPECT_DOUBLE_EQ(c.position[2], 5.0);
  // The contact has the position where the motion was to end, but no radii, which stay at 0.
  EXPECT_DOUBLE_EQ(c.max_radius, 0.0);
  EXPECT_DOUBLE_EQ(c.min_radius, 0.0);
  // The control point returns to where the run started.
  EXPECT_DOUBLE_EQ(g_nc_state.control_point[0], 1.0);
  EXPECT_DOUBLE_EQ(g_nc_state.control_point[2], 30.0);
  // The run's log entry: the program, then the end message with the line.
  const std::string log = test_support::read_file(dir_.path() / "morvex.log");
  EXPECT_NE(log.find(nc), std::string::npos) << log;
  EXPECT_NE(log.find(nc + "(1) - Cut in an invalid part of tool length."), std::string::npos) << log;
}

// Without logging, the end message reaches the user through the message hook, exactly one for each
// run. A code the host does not know gets the general text, and in both cases the run goes back to
// idle.
TEST_F(PluginHostTest, ANegativeSimulatorAnswerShowsItsEndMessageAndAnUnknownOneAGenericFailure) {
  struct Case {
    const char* built;
    const char* message;
  } cases[] = {{"tp_simulator_fail", "Cut in an invalid part of tool length."},
               {"tp_simulator_bad_code", "The simulator plug-in ended the run with an error."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.built);
    // The previous library is dropped before its file is replaced, so that the next load opens the
    // newly copied build under the same name.
    plugin_host_reset();
    install(c.built, "mvsim");
    load();
    plugin_init(true);
    messages_.clear();
    select("sim.nc", "G90G00X5.Y5.Z5.\nG01Z-2.F300\nM30\n");
    plugin_sim_run(0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(c.message), std::string::npos) << messages_[0];
    EXPECT_EQ(g_run.mode, RunMode::idle);
  }
}

TEST_F(PluginHostTest, TheSimulatorRunEndsAtTheAbortBetweenMotions) {
  install("tp_simulator", "mvsim");
  load();
  plugin_init(true);
  select("sim.nc", "G90G00X5.Y5.Z5.\nG01Z-2.F300\nX15.\nM30\n");
  int looks = 0;
  // Other keys do not count. The first look at the escape key says no and the second says yes, so
  // the run gets going and is then ended before the plunge: the cell at (5, 5), index (10, 10),
  // stays at 0 as well.
  g_run_ui.key_down = [&looks](int key) { return key == g_settings.escape_key && ++looks >= 2; };
  plugin_sim_run(0);
  // The hook refers to the local counter, so it is taken out once the run is over.
  g_run_ui.key_down = nullptr;
  EXPECT_EQ(g_run.mode, RunMode::idle);
  EXPECT_FLOAT_EQ(g_work_grid.z[g_work_grid.index(20, 10)], 0.0f);  // the line was never handed over
  EXPECT_FLOAT_EQ(g_work_grid.z[g_work_grid.index(10, 10)], 0.0f);

  // SIGINT and SIGTERM raise the same abort.
  key_state_raise_abort();
  plugin_sim_run(0);
  key_state_reset();
  EXPECT_EQ(g_run.mode, RunMode::idle);
  EXPECT_FLOAT_EQ(g_work_grid.z[g_work_grid.index(10, 10)], 0.0f);
}

// Slot 0 gives a usable answer and the next three do not. After each of those the size, pitch,
// extent and heights must equal the raised grid, so what the plug-in did to its data has to be
// undone.
TEST_F(PluginHostTest, ModifierRaisesTheGridOrLeavesItAsItWasWhenItsAnswerCannotBeUsed) {
  install("tp_modifier", "mvmod");
  install("tp_modifier_shrink", "mvmod1");
  install("tp_modifier_nan", "mvmod2");
  install("tp_modifier_ok_zero", "mvmod3");
  load();
  plugin_init(true);
  // One cell is lowered so that the raise by 1 shows as a change to each cell's own height: -3
  // becomes -2 while its neighbour goes from 0 to 1, which also lifts the top of the workpiece to
  // 1.
  g_work_grid.z[5] = -3;
  const std::vector<float> before = heights();
  ASSERT_EQ(plugin_modifier_command(0), 1);
  EXPECT_FLOAT_EQ(g_work_grid.z[5], -2.0f);
  EXPECT_FLOAT_EQ(g_work_grid.z[6], 1.0f);
  EXPECT_DOUBLE_EQ(g_work_grid.work_max[2], 1.0);
  EXPECT_EQ(g_work_grid.work_state, 2);

  const std::vector<float> raised = heights();
  for (int slot : {1, 2, 3}) {
    SCOPED_TRACE(slot);
    messages_.clear();
    EXPECT_EQ(plugin_modifier_command(slot), 0);
    EXPECT_EQ(g_work_grid.nx, 41);
    EXPECT_DOUBLE_EQ(g_work_grid.pitch, 0.5);
    EXPECT_DOUBLE_EQ(g_work_grid.work_max[0], 20.0);
    EXPECT_EQ(heights(), raised);
    // Slot 3 changes nothing and is passed over in silence; the other two answers are reported to
    // the user.
    if (slot == 3)
      EXPECT_TRUE(messages_.empty());
    else
      EXPECT_EQ(messages_, std::vector<std::string>{"Data Destroyed!"});
  }
  EXPECT_NE(before, raised);
}

// An answer must span the same 40 * 0.5 = 20 and fit in the 41 by 41 arrays. 21 points at pitch
// 1.0 span 20 and fit; 40 at 0.5 span only 19.5; 81 at 0.25 span 20 but are too many for the
// arrays; a single point spans nothing. A pitch that is zero, negative, NaN or infinite is
// refused, and so is a count near the 32-bit limit.
TEST(PluginModifierAnswer, FitsTheArraysAndTheWorkpiece) {
  struct Case {
    std::int32_t nx, ny;
    double pitch;
    bool fits;
  } cases[] = {
      {41, 41, 0.5, true},       {21, 21, 1.0, true},         {40, 41, 0.5, false},  {41, 41, NAN, false},
      {41, 41, 0.0, false},      {41, 41, -0.5, false},       {81, 81, 0.25, false}, {1, 1, 20.0, false},
      {41, 41, INFINITY, false}, {2147483647, 2, 0.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nx << " " << c.ny << " " << c.pitch);
    EXPECT_EQ(plugin_modifier_answer_fits(41, 41, 0.5, 41, 41, c.nx, c.ny, c.pitch), c.fits);
  }
}

TEST_F(PluginHostTest, TheSaverWritesTheWorkpieceThroughItsSlot) {
  install("tp_saver", "mvsave");
  load();
  plugin_init(true);
  // One cell is cut to -4 so that the file shows the heights came from the live grid.
  g_work_grid.z[0] = -4;
  const fs::path out = dir_.path() / "w.hts";
  ASSERT_EQ(plugin_save_work(0, out.string()), 1);
  EXPECT_EQ(test_support::read_file(out), "41 41 0.500 -4.000 0.000\n");
}

// Loads the same box from two sources, the plug-in and a DMF file written from its result, with
// the same turn. The DMF load is the reference for size, position and every height.
TEST_F(PluginHostTest, ALoaderPluginsWorkpieceIsTurnedByTheSwingLoadAsItsDmfFileIs) {
  install("tp_loader", "mvload");
  load();
  plugin_init(true);
  // A box from (0, 0) to (9, 3) at pitch 1, its top at Z 5 and its first row at Z -10.
  const std::string box = dir_.write("part.box", "0 0 -10 9 3 5 1\n").string();
  auto load_work = [](int command, const std::string& name) {
    g_work_file.work_file = name;
    return work_cmd_load(command, WorkNameSource::command_line);
  };
  ASSERT_EQ(load_work(kCmdWorkLoad, box), 1);
  const std::vector<float> plain = heights();
  const std::string dmf = (dir_.path() / "part.dmf").string();
  ASSERT_EQ(dmf_write(dmf, 1), 1);

  // A quarter turn about X around (Y 1.5, Z -2.5).
  LoadRotation& turn = g_batch.load_rotation;
  // The centre is the middle of the box, which is 3 wide in Y and 15 high. A quarter turn
  // therefore exchanges the two, and the grid gets a new row count, Y start and top. Sine and
  // cosine are filled in beside the angle.
  turn.on = 1;
  turn.axis = 0;
  turn.centre[1] = 1.5;
  turn.centre[2] = -2.5;
  turn.angle_deg = 90;
  turn.sine = 1;
  turn.cosine = 0;
  ASSERT_EQ(load_work(kCmdWorkLoadSwing, dmf), 1);
  const std::vector<float> by_dmf = heights();
  const int ny = g_work_grid.ny;
  const double min_y = g_work_grid.work_min[1], top = g_work_grid.work_max[2];
  // If the turn had no effect, the comparison with the plug-in's load would prove nothing.
  ASSERT_NE(by_dmf, plain);

  // The request in g_batch is still filled in from the first swing, so the second load is turned
  // by the same values.
  ASSERT_EQ(load_work(kCmdWorkLoadSwing, box), 1);
  EXPECT_EQ(g_work_grid.ny, ny);
  EXPECT_DOUBLE_EQ(g_work_grid.work_min[1], min_y);
  EXPECT_DOUBLE_EQ(g_work_grid.work_max[2], top);
  EXPECT_EQ(heights(), by_dmf);
  EXPECT_EQ(g_load_rotation.on, 0);  // the swing lasts one load
}

// The buffer holds no terminator at first. With a size of 10 the text is cut at byte 9, which
// leaves 9 characters; the terminator put there stays in the buffer, so a later read with size 50
// ends at the same place.
TEST(PluginText, EndsAtThePromisedSize) {
  PluginTextBuffer b;
  std::fill(std::begin(b.bytes), std::end(b.bytes), 'x');
  EXPECT_EQ(plugin_text(b, 10), std::string(9, 'x'));
  EXPECT_EQ(plugin_text(b, 50).size(), 9u);  // the terminator written above stays
}

}  // namespace

namespace {

// Calls the hooks that loading the editor library filled in: one replaces the editor's name
// through its pointer, one reports a linked window and one passes on a line number.
TEST_F(PluginHostTest, TheEditorLinkCallsTheEditorPlugin) {
  install("tp_editor", "mveditor");
  load();
  ASSERT_TRUE(g_editor_plugin.loaded());
  std::string program = "notepad";
  g_editor_plugin.exec_program(&program);
  EXPECT_EQ(program, "test-editor");
  int linked = 0;
  g_editor_plugin.find_window("/x/a.nc", &linked);
  EXPECT_EQ(linked, 1);
  g_editor_plugin.jump(42);
  // This pointer leads into the library, so it is called before plugin_editor_unload and not
  // after.
  const auto last =
      reinterpret_cast<int (*)()>(dynlib_symbol(g_plugins.editor.handle, "tp_editor_last_line"));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last(), 42);
  EXPECT_FALSE(g_editor_plugin.down);
  plugin_editor_unload();
  EXPECT_FALSE(g_editor_plugin.loaded());
  EXPECT_EQ(g_plugins.editor.handle, nullptr);
}

}  // namespace

namespace {

// Tells which motions go to the simulator as a whole. A line, type 0 or 1, does when it moves more
// than 0.1 in X or Y: 0.2 passes, while 0.05 and a pure plunge do not, whatever the path kinds
// say. An arc, type 2 or 3, is judged by the path kinds alone, so one with a move of 0.2 is
// refused when no kind is set.
TEST(PluginSimMotionWhole, LinesByTheirMoveInXYAndArcsByThePathKinds) {
  const SimPathKinds all;  // a simulator without MVSIMPATHTYPE
  const SimPathKinds none{false, false, false};
  // The first flag alone covers flat arcs in the XY plane; helices and arcs in other planes need
  // the other two.
  const SimPathKinds xy_only{true, false, false};
  const double line_xy[3] = {0.2, 0, -1}, small[3] = {0.05, 0.05, -1}, plunge[3] = {0, 0, -5};
  struct Case {
    const char* name;
    int type;
    const double* delta;
    bool normal_z, helix;
    SimPathKinds kinds;
    bool whole;
  } cases[] = {
      {"line over 0.1 in X", 1, line_xy, true, false, none, true},
      {"line of 0.05 in X and Y with Z", 1, small, true, false, all, false},
      {"plunge", 0, plunge, true, false, all, false},
      {"planar arc, no path kinds", 2, small, true, false, all, true},
      {"helix, no path kinds", 3, small, true, true, all, true},
      {"arc outside XY, XY only", 2, small, false, false, xy_only, false},
      {"helix, XY only", 2, small, true, true, xy_only, false},
      {"planar arc, XY only", 3, small, true, false, xy_only, true},
      {"arc, none", 2, line_xy, true, false, none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plugin_sim_motion_whole(c.type, c.delta, c.normal_z, c.helix, c.kinds), c.whole);
  }
}

}  // namespace

namespace {

// The argument gives the direction: true takes offsets from the plug-in and returns 1, false hands
// them over and returns 0. An answer with a number that is not finite is refused as a whole with
// -1 and one message, and both tables stay at zero.
TEST_F(PluginHostTest, OffsetExchangeTakesOnlyFiniteOffsets) {
  install("tp_sync", "mvsync");
  load();
  plugin_init(true);
  // Cleared first, so that the 5.0 in D1 can only come from the plug-in.
  g_tool_offsets = ToolOffsetTables{};
  EXPECT_EQ(plugin_sync_exchange(true), 1);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[1], 5.0f);
  EXPECT_DOUBLE_EQ(g_work_coords.c[1][0], 100.0);
  EXPECT_EQ(plugin_sync_exchange(false), 0);
  // Asks the library which D1 it received, which proves that the handing over carried the value
  // just taken.
  const auto put_d1 = reinterpret_cast<float (*)()>(dynlib_symbol(g_plugins.sync.handle, "tp_sync_put_d1"));
  ASSERT_NE(put_d1, nullptr);
  EXPECT_FLOAT_EQ(put_d1(), 5.0f);

  plugin_host_reset();
  install("tp_sync_nan", "mvsync");
  load();
  plugin_init(true);
  g_tool_offsets = ToolOffsetTables{};
  g_work_coords = WorkCoordTable{};
  messages_.clear();
  EXPECT_EQ(plugin_sync_exchange(true), -1);
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[1], 0.0f);
  EXPECT_DOUBLE_EQ(g_work_coords.c[1][0], 0.0);
  EXPECT_EQ(messages_.size(), 1u);
}

// Goes through the conditions for the exchange one by one: no plug-in, switched off, paused run,
// and at last a press that works. The offers have to be worked out again by panel_exchange_offers
// after each change.
TEST_F(PluginHostTest, GetPaneTakesTheOffsetsAndWritesThemIntoTheControllerFile) {
  const std::string ctl = dir_.write("m.ctl", "# memories\nMEMORY D02= 1.5\n").string();
  // Reading the file also makes it the one that a successful press writes to.
  ctl_read_file(ctl);
  // Without the plug-in neither pane is offered and a press does nothing.
  panel_exchange_offers();
  EXPECT_EQ(g_panel_state.offset_get + g_panel_state.offset_put, 0);
  EXPECT_FALSE(panel_exchange_press(true));
  install("tp_sync", "mvsync");
  load();
  plugin_init(true);
  panel_exchange_offers();
  EXPECT_EQ(g_panel_state.offset_get, 1);
  EXPECT_EQ(g_panel_state.offset_put, 1);
  // Switched off by the plug-in at the machine file read: not offered.
  g_plugins.sync_enabled = 0;
  panel_exchange_offers();
  EXPECT_EQ(g_panel_state.offset_get, 0);
  EXPECT_FALSE(panel_exchange_press(true));
  g_plugins.sync_enabled = 1;
  // Under a paused run the offsets are in use: refused.
  g_nc_state.in.stop_mode = 1;
  select("p.nc", "G90G00X5.Y5.Z5.\nM00\nG00X6.\nM30\n");
  run_command(kCmdRunResult);
  ASSERT_TRUE(run_active());
  EXPECT_FALSE(panel_exchange_press(true));
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[1], 0.0f);
  // Ending the paused run releases the offsets, and the same press is then accepted.
  run_abort_paused();
  ASSERT_FALSE(run_active());
  EXPECT_TRUE(panel_exchange_press(true));
  EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[1], 5.0f);
  EXPECT_DOUBLE_EQ(g_work_coords.c[1][0], 100.0);
  const std::string text = test_support::read_file(ctl);
  // The write keeps the comment line and the D02 entry of the file and adds entries for D01 and
  // G54, which it did not have.
  EXPECT_NE(text.find("# memories"), std::string::npos);
  EXPECT_NE(text.find("MEMORY D01="), std::string::npos) << text;
  EXPECT_NE(text.find("MEMORY D02="), std::string::npos) << text;
  EXPECT_NE(text.find("MEMORY G54="), std::string::npos) << text;
  EXPECT_TRUE(messages_.empty());
  // PUT hands the offsets over and writes nothing.
  EXPECT_TRUE(panel_exchange_press(false));
  EXPECT_EQ(test_support::read_file(ctl), text);
}

}  // namespace
