/*
 * Runs the load, save and merge commands on real files in a temporary folder and checks what they
 * leave in the grid, the log, the batch status and the user's messages. A test writes a sample
 * file, names it through g_work_file or through the fake file dialog, then calls the command. Host
 * callbacks are replaced by ones that store what they are told in a Recorder and take their
 * answers from it. The commands work on global state, so the fixture resets it before and after
 * each test.
 */
#include "shell/actions/work_file_commands.h"

#include <cstring>
#include <filesystem>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/log.h"
#include "common/paths.h"
#include "common/settings.h"
#include "shell/batch/batch_status.h"
#include "shell/batch/cmdline.h"
#include "shell/dialogs/file_dialog_qt.h"
#include "shell/dialogs/file_dialogs.h"
#include "support/test_support.h"
#include "workpiece/dmf.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"
#include "shell/app/view_hooks.h"

namespace {

// Works in both directions: the callbacks append messages, sounds and menu_enabled, while a test
// sets answer, dialog_ok and choice beforehand to steer them.
struct Recorder {
  std::vector<std::string> messages;  // "text|caption"
  std::vector<std::string> sounds;
  // Counts the calls that switch the menu items on. A call that switches them off leaves it alone,
  // so it is not the current state of the menu.
  int menu_enabled = 0;
  bool answer = false;
  // Shared by the file dialog and the default swing dialog: false cancels both.
  bool dialog_ok = true;
  FileDialogResult choice;
};
// The callbacks capture nothing, so they reach the running test's Recorder through this pointer.
// It is null between tests, when none of them may run.
Recorder* rec = nullptr;

// On a cancel the result is left unwritten, so a caller can rely only on the return value.
bool fake_dialog(const FileDialogSpec&, FileDialogResult* r) {
  if (!rec->dialog_ok) return false;
  *r = rec->choice;
  return true;
}

class WorkFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before any callback is installed, since each one that records or answers dereferences it
    // unchecked.
    rec = &r;
    work_grid_reset();
    work_setup_reset();
    dmf_reset();
    file_dialogs_reset();
    cmdline_reset();
    g_settings = Settings{};
    // These folders keep the files and the log inside the temporary folder. Tests that save under
    // a bare name, and log_entries(), look for the results there.
    g_settings.dmf_dir = dir.path().string();
    g_settings.dmf_dir_as_read = dir.path().string();
    g_settings.log_dir = dir.path().string();
    batch_status_reset();
    shell_install_view_hooks();  // the desktop's services, which hand the dialog to the runner
    g_file_dialog_runner = fake_dialog;
    g_work_file_host = WorkFileHost{};
    g_work_file_host.english = [] { return true; };
    g_work_file_host.message = [](const std::string& t, const std::string& c) {
      rec->messages.push_back(t + "|" + c);
    };
    g_work_file_host.ask_yes_no = [](const std::string&, const std::string&) { return rec->answer; };
    g_work_file_host.work_menu_items = [](bool on) { rec->menu_enabled += on ? 1 : 0; };
    g_work_file_host.play_sound = [](const char* s, bool) { rec->sounds.push_back(s); };
    // The model is filled in even when the answer is a cancel, so a command must go by the return
    // value and not by the model.
    g_work_file_host.swing_dialog = [](SwingDialogModel* m) {
      m->axis = 1;
      m->angle_deg = -90;
      return rec->dialog_ok;
    };
    g_work_file_host.reverse_dialog = [](ReverseDialogModel* m) {
      m->copy.direction = 1;
      return true;
    };
    g_work_file_host.merge_dialog = [](MergeDialogModel* m) {
      m->mode = 1;
      return true;
    };
    work_file_reset();
    g_no_display = 0;  // the dialogs go through the desktop services to the fake runner
  }
  void TearDown() override {
    work_grid_reset();
    file_dialogs_reset();
    // The real runner and an empty host go back before rec is cleared, so no fake that needs the
    // Recorder stays installed.
    g_file_dialog_runner = file_dialog_run_qt;
    g_work_file_host = WorkFileHost{};
    work_file_reset();
    g_no_display = 0;
    batch_status_reset();
    rec = nullptr;
  }

  // The log's entries without their time stamps.
  std::vector<std::string> log_entries() const {
    std::vector<std::string> out;
    const std::string text = test_support::read_file(dir.path() / "morvex.log");
    std::size_t start = 0;
    // Stops once start reaches the end, so a final line break adds no empty entry.
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // The stamp ends with a full-width colon, three bytes in UTF-8, hence the + 3 below. Only
      // the first one is searched for, and ordinary colons in the message stay in the entry.
      const std::size_t colon = line.find("\xEF\xBC\x9A");
      out.push_back(colon == std::string::npos ? line : line.substr(colon + 3));
      // A last line without a line break is kept. Going on would set start to npos + 1, which
      // wraps to 0, and the loop would never end.
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }

  // A 6 x 4 workpiece with a cut, saved as name (compressed when asked).
  std::string save_sample(const std::string& name, bool compressed) {
    // Covers X 1..3.5 and Y 2..3.5 at pitch 0.5. The grid is emptied again at the end, so call
    // this before loading the workpiece under test and before setting grid options such as
    // share_mode.
    WorkGrid& g = g_work_grid;
    g.work_min[0] = 1;
    g.work_min[1] = 2;
    g.work_min[2] = 0;
    EXPECT_TRUE(work_grid_set_size(6, 4, 0.5));
    EXPECT_EQ(work_grid_alloc(1), 1);
    // X runs fastest: z[0] is 5.0, z[5] at the end of the first row is 4.5, and z[23] is 2.7. The
    // tests' expected heights come from these.
    for (int k = 0; k < g.cells; ++k) g.z[k] = 5.0f - 0.1f * k;
    g.work_state = 2;
    const std::string path = (dir.path() / name).string();
    // Compression follows the flag and not the extension, which lets tests write files whose name
    // and content disagree.
    EXPECT_EQ(dmf_write(path, 1, compressed), 1);
    work_grid_reset();
    return path;
  }

  Recorder r;
  test_support::TempDir dir;
};

}  // namespace

TEST_F(WorkFileCommands, InteractiveLoadOfACompressedFileNamedDmf) {
  const std::string path = save_sample("packed.DMF", true);
  std::filesystem::create_directory(dir.path() / "elsewhere");
  // Points away from the file's folder, so the later check proves that the load itself moved
  // dmf_dir to where the file was found.
  g_settings.dmf_dir = (dir.path() / "elsewhere").string();
  r.choice = {path, 1};
  ASSERT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::dialog), 1);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(g_work_grid.nx, 6);
  // Cell 3 is 5.0 - 0.3, so the heights survived compression and reading.
  EXPECT_FLOAT_EQ(g_work_grid.z[3], 4.7f);
  EXPECT_EQ(g_work_file.work_format, 1);
  EXPECT_EQ(path_to_native(g_settings.dmf_dir), dir.path().string() + "/");
  EXPECT_EQ(r.menu_enabled, 1);
  EXPECT_EQ(g_work_file.basic_model_path, path);
  EXPECT_EQ(g_work_file.image_name, "packed");
  EXPECT_EQ(g_pitch_settings.pitch_setting, 0.5);
}

// A name ending in DMFZ with uncompressed content is refused, unlike the compressed file named DMF
// above.
TEST_F(WorkFileCommands, FailedLoadsReportAndLeaveTheMenuAndDropFlag) {
  const std::string plain = save_sample("plain.DMFZ", false);
  const auto cut = test_support::read_file(save_sample("cut.dmf", false));
  const auto lying = dir.write("lying.dmf", cut.substr(0, cut.size() - 30));
  // A binary STL header of 80 bytes and a count of 5, followed by 60 bytes. Five triangles of 50
  // bytes need 250, so the data ends inside the second.
  const auto stl_short =
      dir.write("short.stl", std::string(80, ' ') + std::string("\x05\0\0\0", 4) + std::string(60, 'x'));
  const auto empty = test_support::shared_data_dir() / "stl" / "empty.stl";
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {plain, "Broken Data?|Warning"},
      {lying.string(), "Broken Data?|Warning"},
      {stl_short.string(), "Data Destroyed!|Data error"},
      {empty.string(), "Data Destroyed!|Data error"},
  };
  for (const auto& c : cases) {
    r.messages.clear();
    g_work_file.work_file = c.path;
    g_work_file.drop_pending = true;
    EXPECT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::drop), 0) << c.path;
    ASSERT_EQ(r.messages.size(), 1u) << c.path;
    EXPECT_EQ(r.messages[0], c.message);
    // The counter is not cleared between cases, so this also covers the earlier ones.
    EXPECT_EQ(r.menu_enabled, 0);
    EXPECT_TRUE(g_work_file.drop_pending);
  }
}

TEST_F(WorkFileCommands, StlFromTheSharedDataLoads) {
  MORVEX_SKIP_WITHOUT_SHARED_DATA();
  g_work_file.work_file = (test_support::shared_data_dir() / "stl" / "20mm-xyz-cube.stl").string();
  ASSERT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::drop), 1);
  EXPECT_EQ(g_work_file.work_format, 3);
  // A 20 mm span gives 20 / 1 + 1 = 21 points at pitch 1.
  EXPECT_EQ(g_work_grid.nx, 21);
  EXPECT_NEAR(g_work_grid.work_max[2] - g_work_grid.work_min[2], 20.0, 1e-4);
  EXPECT_EQ(g_work_grid.work_state, 2);
}

TEST_F(WorkFileCommands, CommandLineNameThatDoesNotExist) {
  g_work_file.work_file = "nothing.dmf";
  EXPECT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::command_line), 0);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "The Work data does not exist.|nothing.dmf");
  EXPECT_TRUE(g_work_file.open_failed);
  // The same load again in a logging mode: the failure must reach the log and the batch status,
  // but no message may appear.
  g_batch.run_mode = BatchRunMode::logged_hidden;
  r.messages.clear();
  EXPECT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::command_line), 0);
  EXPECT_TRUE(r.messages.empty());
  // Both loads fail the batch with an entry; the logging one shows no message.
  EXPECT_EQ(log_entries(), std::vector<std::string>(2, "nothing.dmf - The Work data does not exist."));
  EXPECT_EQ(batch_exit_status(), static_cast<int>(BatchFailure::load));
}

TEST_F(WorkFileCommands, BatchLoadAndSaveFailuresNameTheFileInTheLog) {
  const std::string plain = save_sample("plain.DMFZ", false);
  g_no_display = 1;
  g_work_file.work_file = plain;
  EXPECT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::command_line), 0);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(batch_exit_status(), static_cast<int>(BatchFailure::load));

  // Clears the load failure, so the status checked after the save can come only from the save.
  batch_status_reset();
  g_work_file.work_file = save_sample("w.dmf", false);
  ASSERT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::command_line), 1);
  // A folder that cannot exist: a path under a regular file fails for every user.
  const std::string out = (dir.path() / "w.dmf" / "out.dmf").string();
  EXPECT_EQ(work_cmd_save(kOutputWorkFile, out), 0);
  EXPECT_EQ(batch_exit_status(), static_cast<int>(BatchFailure::output));
  // The log is not cleared by batch_status_reset(), so it holds both failures in order. An entry
  // puts the caption before the text, the reverse of the Recorder's order.
  EXPECT_EQ(log_entries(), (std::vector<std::string>{plain + " - Warning: Broken Data?",
                                                     out + " - Disk Over?: Write Error"}));
  // A load chosen in a dialog fails nothing.
  batch_status_reset();
  g_no_display = 0;
  g_work_file.work_file = plain;
  EXPECT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::drop), 0);
  EXPECT_EQ(batch_exit_status(), 0);
}

TEST_F(WorkFileCommands, ProgramFolderCopyIsUsedOnlyWhenTheUserAgrees) {
  test_support::TempDir program;
  const std::string saved = save_sample("side.dmf", false);
  // Moved out of the work folder, so the program folder is the only place the bare name can be
  // found.
  std::filesystem::rename(saved, program.path() / "side.dmf");
  const std::string old_program = g_app_paths.program_dir;
  g_app_paths.program_dir = program.path().string() + "/";
  g_work_file.work_file = "side.dmf";
  r.answer = false;
  EXPECT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::command_line), 0);
  // Declining the copy still returns 0, but does not count as a failed open, unlike a name found
  // nowhere.
  EXPECT_FALSE(g_work_file.open_failed);
  r.answer = true;
  EXPECT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::command_line), 1);
  EXPECT_EQ(g_work_grid.nx, 6);
  // SetUp does not touch g_app_paths, so the folder is put back by hand. The checks above are
  // EXPECT and not ASSERT, so a failed one still gets here.
  g_app_paths.program_dir = old_program;
}

TEST_F(WorkFileCommands, CommandLineSavesByNameAndKind) {
  const std::string path = save_sample("w.dmf", false);
  g_work_file.work_file = path;
  ASSERT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::drop), 1);
  // Both work files use the same kind: the extension alone decides whether the result is
  // compressed. The upper-case names check that case does not matter.
  struct Case {
    const char* name;
    int kind;
    const char* starts;
  } cases[] = {
      {"faces.wrl", kOutputVrmlFaces,
       "#VRML V2.0 utf8\nShape {\n appearance Appearance {\n  material Material {\n"},
      {"grid.WRL", kOutputVrmlElevation, "#VRML V2.0 utf8\n"},
      {"packed.DMFZ", kOutputWorkFile, "\x0A\x51\xE5\xC0"},
      {"plain.dmf", kOutputWorkFile, "MORVEX"},
      {"text.stl", kOutputStlText, "solid\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(work_cmd_save(c.kind, c.name), 1) << c.name;
    const std::string got = test_support::read_file(dir.path() / c.name);
    EXPECT_EQ(got.substr(0, std::strlen(c.starts)), c.starts) << c.name;
  }
  // Both VRML kinds open with the same header line, so only the node name tells them apart.
  EXPECT_NE(test_support::read_file(dir.path() / "grid.WRL").find("ElevationGrid"), std::string::npos);
  EXPECT_NE(test_support::read_file(dir.path() / "faces.wrl").find("IndexedFaceSet"), std::string::npos);
  EXPECT_TRUE(r.messages.empty());
  // The missing folder is not created; the save fails and says so.
  EXPECT_EQ(work_cmd_save(kOutputWorkFile, (dir.path() / "missing" / "x.dmf").string()), 0);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "Write Error|Disk Over?");
}

TEST_F(WorkFileCommands, InteractiveSaveFollowsTheFilter) {
  g_work_file.work_file = save_sample("w.dmf", false);
  ASSERT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::drop), 1);
  const std::string out = (dir.path() / "typed.stl").string();
  // The filter outranks the typed extension: with filter 1 a name ending in .stl still receives a
  // work file.
  r.choice = {out, 1};
  ASSERT_EQ(work_cmd_save(0), 1);
  EXPECT_EQ(test_support::read_file(out).substr(0, 6), "MORVEX");
  // Filter 3 writes binary STL: 84 bytes of header and count, then 50 for each of 30 + 32 + 2 = 64
  // triangles, 3284 in all.
  r.choice = {out, 3};
  ASSERT_EQ(work_cmd_save(0), 1);
  // A sloped 6 x 4 grid: 15 cells of 2 triangles, sloped walls of 5 + 3 + 5 + 3 steps, the bottom.
  EXPECT_EQ(test_support::read_file(out).size(), 84u + 50u * (30 + 2 * 16 + 2));
}

TEST_F(WorkFileCommands, PressLoadFlipsAndPlaysPress) {
  g_work_file.work_file = save_sample("p.dmf", false);
  g_no_display = 0;
  g_settings.sound = 1;
  r.choice = {g_work_file.work_file, 1};
  ASSERT_EQ(work_cmd_load(kCmdWorkLoadPress, WorkNameSource::dialog), 1);
  ASSERT_EQ(r.sounds.size(), 1u);
  EXPECT_EQ(r.sounds[0], "press");
  // Heights 5.0 .. 2.7 turned over: the highest point becomes T + b + 10 - min = 5 + 0 + 10 - 2.7.
  EXPECT_NEAR(g_work_grid.work_max[2], 12.3, 1e-5);
  // Cleared after use, or the plain load that follows would be turned over too and play the wrong
  // sound.
  EXPECT_FALSE(g_work_file.press);

  r.sounds.clear();
  ASSERT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::dialog), 1);
  ASSERT_EQ(r.sounds.size(), 1u);
  EXPECT_EQ(r.sounds[0], "workset");
}

TEST_F(WorkFileCommands, CommandLineLoadTakesTheCommandLineTurnAndPress) {
  const std::string path = save_sample("c.dmf", false);
  // /DX(2,0,90): about X through Y 2, Z 0. Y 2..3.5 becomes Z 0..1.5; Z 0..5 becomes Y -3..2.
  LoadRotation& turn = g_batch.load_rotation;
  // The sine and cosine are stored beside the angle and must agree with it. Exact 1 and 0 keep
  // rounding out of the expected extents.
  turn.on = 1;
  turn.axis = 0;
  turn.centre[1] = 2;
  turn.angle_deg = 90;
  turn.sine = 1;
  turn.cosine = 0;
  g_work_file.work_file = path;
  ASSERT_EQ(work_cmd_load(kCmdWorkLoadSwing, WorkNameSource::command_line), 1);
  EXPECT_EQ(g_work_grid.nx, 6);
  // The old height of 5 now lies along Y: 5 / 0.5 + 1 = 11 points. The fake swing dialog would
  // have given axis 1 and -90, so this also shows that the command line's turn was used.
  EXPECT_EQ(g_work_grid.ny, 11);
  EXPECT_NEAR(g_work_grid.work_min[1], -3.0, 1e-9);
  EXPECT_NEAR(g_work_grid.work_max[2], 1.5, 1e-6);

  // /DPX: turned over along X, so the first point takes the height of the last one of its row (4.5).
  g_batch.press.on = 1;
  g_batch.press.direction = 1;
  g_work_file.work_file = path;
  ASSERT_EQ(work_cmd_load(kCmdWorkLoadPress, WorkNameSource::command_line), 1);
  EXPECT_NEAR(g_work_grid.z[0], 5 + 0 + 10 - 4.5, 1e-5);
}

TEST_F(WorkFileCommands, CancelledSwingLoadsNothing) {
  g_work_file.work_file = save_sample("s.dmf", false);
  r.choice = {g_work_file.work_file, 1};
  r.dialog_ok = true;
  // Only the swing dialog cancels; the file dialog before it still accepts a file.
  g_work_file_host.swing_dialog = [](SwingDialogModel*) { return false; };
  EXPECT_EQ(work_cmd_load(kCmdWorkLoadSwing, WorkNameSource::dialog), 0);
  EXPECT_EQ(g_work_grid.work_state, 0);
  // A turn or swing flag left behind by the cancel could affect a later load.
  EXPECT_EQ(g_load_rotation.on, 0);
  EXPECT_FALSE(g_work_file.swing);
}

TEST_F(WorkFileCommands, MergeFromTheCommandLine) {
  const std::string model = save_sample("model.dmf", false);
  g_work_file.work_file = save_sample("w.dmf", false);
  ASSERT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::drop), 1);
  WorkGrid& g = g_work_grid;
  // Flattened to 3.0, between the model's 5.0 and 2.7, so the merge has to take the model at one
  // end and keep the workpiece at the other.
  std::fill(g.z, g.z + g.cells, 3.0f);
  g_work_file.merge_file = model;
  ASSERT_EQ(work_cmd_merge(1), 1);
  EXPECT_FLOAT_EQ(g.z[0], 5.0f);   // the model is higher there
  EXPECT_FLOAT_EQ(g.z[23], 3.0f);  // 5 - 2.3 = 2.7: the workpiece stays
  // The model's heights are needed only during the merge and are gone afterwards.
  EXPECT_EQ(g.merge_z, nullptr);
  EXPECT_FALSE(g_file_dialog_state.ok_merge);

  g_work_file.merge_file = (dir.path() / "absent.dmf").string();
  EXPECT_EQ(work_cmd_merge(1), 0);
  EXPECT_EQ(batch_exit_status(), static_cast<int>(BatchFailure::load));
}

TEST_F(WorkFileCommands, PlantedSharedObjectIsNamedNotMemoryOver) {
  const std::string path = save_sample("w.dmf", false);
  // The process id keeps test runs at the same time from using one another's name.
  const std::string name = "morvex_test_plant" + std::to_string(getpid());
  const std::string link = "/dev/shm/" + name + "_TOP";
  if (symlink("/dev/null", link.c_str()) != 0) GTEST_SKIP() << "cannot plant a link in /dev/shm";
  // Set after save_sample(), which allocates and resets a grid of its own.
  g_work_grid.share_mode = true;
  g_work_grid.share_name = name;
  g_work_file.work_file = path;
  EXPECT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::drop), 0);
  // Removed before the first ASSERT, so a failing check leaves no link behind in /dev/shm.
  unlink(link.c_str());
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("\"/" + name + "_TOP\""), std::string::npos) << r.messages[0];
  EXPECT_EQ(r.messages[0].find("Memory over"), std::string::npos) << r.messages[0];
}

TEST_F(WorkFileCommands, CommandLineLoadBeyondTheMemoryIsLoggedWithTheFigures) {
  std::string b = test_support::read_file(save_sample("u.dmf", false));
  // 40000 x 40000 is 1.6e9 points, which still fits a 32-bit int, while the bytes needed do not.
  const std::int32_t uniform = 1, n = 40000;
  std::memcpy(&b[112], &n, 4);
  std::memcpy(&b[116], &n, 4);
  std::memcpy(&b[152], &uniform, 4);
  // Keeps 160 bytes of header, 4 of height and 8 of trailer. The 172-byte file is therefore
  // complete for a uniform workpiece, and the load fails on memory and not on broken data.
  b.erase(160, b.size() - 172);  // one height and the trailer
  const auto huge = dir.write("huge.dmf", b);
  // A budget of 64 MB makes the refusal independent of the machine's memory. The message counts in
  // units of 2^20 bytes, and its 33570.7 MB comes to about 22 bytes a point.
  g_work_grid.memory_budget = 64u << 20;
  g_batch.run_mode = BatchRunMode::logged_hidden;
  g_work_file.work_file = huge.string();
  EXPECT_EQ(work_cmd_load(kCmdWorkLoad, WorkNameSource::command_line), 0);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(log_entries(),
            (std::vector<std::string>{
                huge.string() +
                " - Work Size: Memory over! Try again! (33570.7 MB needed, at most 64.0 MB may be used)"}));
  EXPECT_EQ(batch_exit_status(), static_cast<int>(BatchFailure::load));
  // The file was found and read; only the allocation was refused, so this is not a failed open.
  EXPECT_FALSE(g_work_file.open_failed);
}
