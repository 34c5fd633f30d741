/*
 * Writes small settings files, runs the reader on them and compares the globals it fills:
 * g_settings, g_display_colors, g_tool_tables and g_ini_path. Later tests format values as text
 * and save settings back into the file. All of this state is process-wide, so the fixture gives a
 * test its own current and program folder and puts the globals back afterwards. Command line
 * values have to be in cmd_ before the read, since the reader merges them with the file.
 */
#include "common/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <functional>

#include "common/paths.h"
#include "common/tool_tables.h"
#include "platform/profile.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A current folder and a program folder of their own; the settings file is written into the current one.
class SettingsTest : public testing::Test {
 protected:
  // The old paths and working directory are stored before anything moves. Both new folder names
  // end in "/" because the tests build file names by plain concatenation, such as cur() +
  // "given.ttl". The real working directory moves together with current_dir, so both name the same
  // folder.
  void SetUp() override {
    old_paths_ = g_app_paths;
    old_cwd_ = fs::current_path();
    fs::create_directories(dir_.path() / "cur");
    fs::create_directories(dir_.path() / "prog");
    fs::current_path(dir_.path() / "cur");
    g_app_paths.current_dir = (dir_.path() / "cur").string() + "/";
    g_app_paths.program_dir = (dir_.path() / "prog").string() + "/";
    settings_reset();
    colors_reset();
  }
  // The working directory goes back while dir_ still exists, as members are destroyed only after
  // TearDown and some systems cannot remove a folder that a process is working in. The tool tables
  // are reset too, because reading MAX MAGAZINE resizes them.
  void TearDown() override {
    fs::current_path(old_cwd_);
    g_app_paths = old_paths_;
    settings_reset();
    colors_reset();
    tool_tables_reset();
  }
  std::string cur() const { return g_app_paths.current_dir; }
  std::string prog() const { return g_app_paths.program_dir; }
  void write_ini(const std::string& text) { dir_.write("cur/morvex.ini", text); }
  // Nothing is reset before the read, so a test that calls this twice also checks that values of
  // the first file do not leak into the second. The 8 processors are what thread settings of ON or
  // YES are worked out from.
  void read(const std::string& text, int processors = 8) {
    write_ini(text);
    ini_read_settings(cmd_, processors);
  }

  test_support::TempDir dir_;
  CmdlineOverrides cmd_;
  AppPaths old_paths_;
  fs::path old_cwd_;
};

TEST_F(SettingsTest, NoSettingsFileGivesEveryDefault) {
  ini_read_settings(cmd_, 8);
  const Settings& s = g_settings;
  EXPECT_EQ(g_ini_path, prog() + "morvex.ini");
  EXPECT_EQ(s.rapid_check, 1);
  EXPECT_EQ(s.arbor_check, 3);
  EXPECT_EQ(s.pause_check, 0);
  EXPECT_EQ(s.max_magazine, 200);
  // Pocket numbers index the table directly, so 200 pockets need 201 entries, with entry 0 in
  // front.
  EXPECT_EQ(g_tool_tables.tools.size(), 201u);
  EXPECT_EQ(g_display_colors.current.work_pens[0], 0xFF7F7Fu);
  EXPECT_EQ(g_display_colors.current.background, 0xFFFFFFu);
  EXPECT_EQ(s.ttl_path, prog() + "atc.ttl");
  EXPECT_EQ(s.ctl_path, prog() + "zidid.ctl");
  EXPECT_EQ(s.mtl_path, prog() + "vozev.mtl");
  EXPECT_EQ(s.ttl_dir, cur());
  EXPECT_EQ(s.dmf_dir, cur());
  EXPECT_EQ(s.dmf_dir_as_read, cur());
  EXPECT_EQ(s.nc_dir, cur());
  EXPECT_EQ(s.log_dir, "");
  EXPECT_EQ(s.ini_editor, "notepad");
  EXPECT_EQ(s.help_path, prog() + "HELP/index.htm");
  // The file's defaults give what the presets hold, apart from what the reader derives.
  Settings expected;
  // Copying this path and the three table paths below from the result hides nothing, since they
  // were compared with literal paths above.
  expected.help_path = s.help_path;
  expected.ttl_dir = expected.ctl_dir = expected.mtl_dir = cur();
  expected.dmf_dir = expected.dmf_dir_as_read = expected.nc_dir = cur();
  expected.tool_table = "atc.ttl", expected.controller_table = "zidid.ctl",
  expected.machine_table = "vozev.mtl";
  expected.ttl_path = s.ttl_path, expected.ctl_path = s.ctl_path, expected.mtl_path = s.mtl_path;
  for (std::string* e : {&expected.ttl_editor, &expected.ctl_editor, &expected.mtl_editor,
                         &expected.ini_editor, &expected.def_editor, &expected.mon_editor}) {
    *e = "notepad";
  }
  expected.offset_threads = 8, expected.offset_threads_minus_one = 7;  // "MULTI THREAD" "YES"
  expected.sound = 0;  // the one preset that differs from its default
  // A preset and a reader default that drift apart show up here, as long as operator== compares
  // the field.
  EXPECT_TRUE(s == expected);
}

// The candidates are added from lowest to highest precedence: program folder, current folder,
// command line. Earlier files stay on disk, so 30, 40 and 50 tell which file was really read.
// Adding them in another order would prove nothing about precedence.
TEST_F(SettingsTest, SettingsFileLookup) {
  dir_.write("prog/morvex.ini", "[Define]\nMAX MAGAZINE=30\n");
  ini_read_settings(cmd_, 1);
  EXPECT_EQ(g_ini_path, prog() + "morvex.ini");
  EXPECT_EQ(g_settings.max_magazine, 30);

  read("[Define]\nMAX MAGAZINE=40\n");  // the current folder's file comes first
  EXPECT_EQ(g_ini_path, cur() + "morvex.ini");
  EXPECT_EQ(g_settings.max_magazine, 40);
  EXPECT_EQ(g_tool_tables.tools.size(), 41u);

  const fs::path other = dir_.write("elsewhere/shop.ini", "[Define]\nMAX MAGAZINE=50\n");
  cmd_.settings_file = other.string();
  ini_read_settings(cmd_, 1);
  EXPECT_EQ(g_ini_path, other.string());
  EXPECT_EQ(g_settings.max_magazine, 50);
}

// A case is a file text and a check of the settings it gives. Two small values are often packed
// into one number, such as rapid_check * 10 + arbor_check, so 11 means 1 and 1, and 4 means 0 and
// 4. The cases run one after another without a reset, so a key absent from a case has to return to
// its default.
TEST_F(SettingsTest, ValueRules) {
  struct Case {
    const char* file;
    std::function<void(const Settings&)> check;
  } cases[] = {
      {"[Define]\nINTERFERENCE=STOP\n",
       [](const Settings& s) {
         // STOP raises rapid_check from its default 1 to 2 and switches pause_check on, while
         // arbor_check keeps its default 3.
         EXPECT_EQ(s.rapid_check, 2);
         EXPECT_EQ(s.arbor_check, 3);
         EXPECT_EQ(s.pause_check, 1);
       }},
      {"[Define]\nINTERFERENCE=NO\n",
       [](const Settings& s) { EXPECT_EQ(s.rapid_check * 10 + s.arbor_check, 1); }},
      {"[Define]\nINTERFERENCE=TOOL\n",
       [](const Settings& s) { EXPECT_EQ(s.rapid_check * 10 + s.arbor_check, 11); }},
      {"[Define]\nINTERFERENCE=ARBOR\nARBOR CHECK=stop\n",
       [](const Settings& s) {
         // ARBOR leaves rapid_check at 0, and the separate ARBOR CHECK key then decides
         // arbor_check. The lower-case "stop" is accepted and also switches pause_check on.
         EXPECT_EQ(s.rapid_check * 10 + s.arbor_check, 4);
         EXPECT_EQ(s.pause_check, 1);
       }},
      {"[Define]\nINTERFERENCE=NO\nARBOR CHECK=WHATEVER\n",
       [](const Settings& s) { EXPECT_EQ(s.arbor_check, 1); }},
      {"[Define]\nPITCH(WORK)=AUTO\n",
       [](const Settings& s) {
         // AUTO without a number still leaves a usable pitch of 1.0 and takes 20000 cells.
         EXPECT_EQ(s.auto_pitch, 1);
         EXPECT_EQ(s.work_pitch_mm, 1.0);
         EXPECT_EQ(s.auto_pitch_cells, 20000);
       }},
      {"[Define]\nPITCH(WORK)=AUTO50000\nPITCH(MOVE)=AUTO2\n",
       [](const Settings& s) {
         // The number after AUTO means different things for the two keys. For PITCH(WORK) it is
         // the cell count, for PITCH(MOVE) a factor on the work pitch: 2 * 1.0 = 2.0.
         EXPECT_EQ(s.auto_pitch_cells, 50000);
         EXPECT_EQ(s.auto_move_pitch, 1);
         EXPECT_EQ(s.move_pitch_mm, 2.0);
       }},
      {"[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=AUTO0\n",
       [](const Settings& s) {
         // A factor of 0 would give a pitch of 0, so it falls back to 1.0 and the move pitch
         // equals the work pitch of 0.5.
         EXPECT_EQ(s.auto_pitch, 0);
         EXPECT_EQ(s.work_pitch_mm, 0.5);
         EXPECT_EQ(s.move_pitch_mm, 0.5);
         EXPECT_EQ(s.auto_move_factor, 1.0);
       }},
      {"[Define]\nPITCH(WORK)=0\nPITCH(MOVE)=-3\n",
       [](const Settings& s) {
         // A pitch must be positive: zero and negative values are replaced by 1.0, and so is the
         // tiny 1e-9 of the next case.
         EXPECT_EQ(s.work_pitch_mm, 1.0);
         EXPECT_EQ(s.move_pitch_mm, 1.0);
       }},
      {"[Define]\nPITCH(MOVE)=1e-9\n", [](const Settings& s) { EXPECT_EQ(s.move_pitch_mm, 1.0); }},
      {"[Define]\nthreadnc=ON\n",
       [](const Settings& s) { EXPECT_EQ(s.cut_bands * 100 + s.cut_workers, 807); }},
      {"[Define]\nthreadnc=3\n",
       [](const Settings& s) { EXPECT_EQ(s.cut_bands * 100 + s.cut_workers, 302); }},
      {"[Define]\nthreadnc=-4\nMULTI THREAD=0\n",
       [](const Settings& s) {
         // A negative count becomes 0, and the worker count, normally one less than the bands (8
         // and 7, or 3 and 2 above), stops at 0 and does not become -1. The offset thread pair
         // follows the same rule.
         EXPECT_EQ(s.cut_bands * 100 + s.cut_workers, 0);
         EXPECT_EQ(s.offset_threads * 100 + s.offset_threads_minus_one, 0);
       }},
      {"[Define]\nthreadnc=100000\nMULTI THREAD=OFF\n",
       [](const Settings& s) {
         // Very large counts are cut to kSettingsMaxThreads, whatever the number of processors.
         EXPECT_EQ(s.cut_bands, kSettingsMaxThreads);
         EXPECT_EQ(s.offset_threads, 0);
       }},
      {"[DMFdata]\nSYNC DISPLAY=10\n", [](const Settings& s) { EXPECT_EQ(s.sync_display_blocks, 0); }},
      {"[DMFdata]\nSHARE MODE=YES\nSYNC DISPLAY=10\n",
       [](const Settings& s) { EXPECT_EQ(s.sync_display_blocks, 10); }},
      {"[Define]\nDIFFERENCE COLOR=PEN9\n",
       [](const Settings& s) { EXPECT_EQ(s.difference.pen_mode * 10 + s.difference.pen, 11); }},
      {"[Define]\nDIFFERENCE COLOR=pen3\n",
       [](const Settings& s) { EXPECT_EQ(s.difference.pen_mode * 10 + s.difference.pen, 13); }},
      {"[Define]\nDIFFERENCE COLOR=PENKI\nDIFFERENCE KEEP SAME COLOR=YES\nDIFFERENCE AREA=MINUS\n",
       [](const Settings& s) {
         // "PEN" counts only with a pen number behind it, so PENKI leaves the pen mode off; PEN9
         // above keeps the mode but falls back to pen 1. KEEP SAME COLOR is stored inverted: YES
         // gives within_margin_unmarked 0.
         EXPECT_EQ(s.difference.pen_mode, 0);
         EXPECT_EQ(s.difference.within_margin_unmarked, 0);
         EXPECT_EQ(s.difference.side, -1);
       }},
      {"[Define]\nSOUND=YES\n", [](const Settings& s) { EXPECT_EQ(s.sound, 1); }},
      {"[Sync]\nSYNC NO=1\n", [](const Settings& s) { EXPECT_EQ(s.sync_slot, 0); }},
      {"[Sync]\nSYNC MODE=SYNC\nSYNC TOTAL=300\nSYNC NO=20\n",
       [](const Settings& s) {
         // SYNC NO counts from 1 in the file and sync_slot from 0. The slot is also held below the
         // total, so the next case, number 3 of 2, gives slot 1.
         EXPECT_EQ(s.sync_mode, 1);
         EXPECT_EQ(s.sync_total, kSyncMaxSlots);
         EXPECT_EQ(s.sync_slot, kSyncMaxSlots - 1);
       }},
      {"[Sync]\nSYNC TOTAL=2\nSYNC NO=3\n", [](const Settings& s) { EXPECT_EQ(s.sync_slot, 1); }},
      {"[Define]\nLIGHT VECTOR=(0,-1,1)\n",
       [](const Settings& s) {
         // The azimuth is kept in 0 to 360 degrees, so the direction (0,-1) gives 270 and not -90.
         // The polar angle is measured from the z axis. The vector is stored with length 1: 1 /
         // sqrt(2) equals sqrt(0.5).
         EXPECT_NEAR(s.light_azimuth_deg, 270.0, 1e-9);
         EXPECT_NEAR(s.light_polar_deg, 45.0, 1e-9);
         EXPECT_NEAR(s.light_vector[2], std::sqrt(0.5), 1e-12);
       }},
      {"[Define]\nLIGHT VECTOR=(0,0,0)\n",
       [](const Settings& s) {
         // A zero vector has no direction and cannot be scaled to length 1, so the light comes
         // straight along z.
         EXPECT_EQ(s.light_vector[2], 1.0);
         EXPECT_EQ(s.light_azimuth_deg, 0.0);
       }},
      {"[Define]\nSTOP KEY=ALT\nESCAPE KEY=BREAK\n",
       [](const Settings& s) {
         // ALT is not taken as a stop key and ends as kRunKeyCtrl.
         EXPECT_EQ(s.stop_key, kRunKeyCtrl);
         EXPECT_EQ(s.escape_key, kRunKeyBreak);
       }},
      {"[Define]\nSTOP KEY=SPACE\n", [](const Settings& s) { EXPECT_EQ(s.stop_key, kRunKeySpace); }},
      {"[Define]\nMAX MAGAZINE=0\n",
       [](const Settings& s) {
         // At least one pocket is kept, which with entry 0 makes two table entries.
         EXPECT_EQ(s.max_magazine, 1);
         EXPECT_EQ(g_tool_tables.tools.size(), 2u);
       }},
      {"[Define]\nMAX MAGAZINE=2000000000\n",
       [](const Settings& s) { EXPECT_EQ(s.max_magazine, kSettingsMaxMagazine); }},
      {"[Define]\nTOOL-TOP COLOR MODE=PEN COLOR\nCOLOR MODE=CUT\n",
       [](const Settings& s) {
         EXPECT_EQ(s.tool_top_color_mode, 0);
         EXPECT_EQ(s.color_mode, 1);
       }},
      {"[Define]\nSPINDLE CHECK=STOP 100,5000\nHEIGHT CHECK=YES\n",
       [](const Settings& s) {
         // One value carries both the word and the two speed limits, so the numbers are read from
         // behind the word.
         EXPECT_EQ(s.spindle_check, 2);
         EXPECT_EQ(s.spindle_min_rpm, 100.0);
         EXPECT_EQ(s.spindle_max_rpm, 5000.0);
         EXPECT_EQ(s.height_check, 2);
         EXPECT_EQ(s.pause_check, 1);
       }},
      {"[Define]\nRAPID FEEDRATE=NO\nTOOL CLEARANCE=2.5\nARBOR CLEARANCE=YES\n",
       [](const Settings& s) {
         // NO is stored as a huge feed rate and not as 0. For a clearance, a plain number selects
         // mode 2 and is kept in millimetres, while YES selects mode 1: packed, 21.
         EXPECT_EQ(s.rapid_feedrate_mm_min, 1.0e9);
         EXPECT_EQ(s.tool_clearance * 10 + s.arbor_clearance, 21);
         EXPECT_EQ(s.tool_clearance_mm, 2.5);
       }},
      {"[Define]\nOPTIMIZE DOTS=0.2\nOPTIMIZE DRAWING=NO_OLD\nTARGET AREA=(1,2,3,4,5,6)\n",
       [](const Settings& s) {
         // The dot size has a lower limit of one pixel, so 0.2 is raised to 1.
         EXPECT_EQ(s.optimize_dots_px, 1.0f);
         EXPECT_EQ(s.optimize_drawing * 10 + s.optimize_drawing_return, 11);
         EXPECT_EQ(s.target_area, 1);
         EXPECT_EQ(s.target_area_box[5], 6.0);
       }},
      {"[DMFdata]\nSAVE_LEVEL=3\nDATA_LEVEL=4x\nBOTTOM FILTER=YES\n[Define]\nIME VERSION=OLD\nBASIC "
       "AXIS=OFF\n",
       [](const Settings& s) {
         // Text behind the digits is ignored, so "4x" reads as 4.
         EXPECT_EQ(s.save_level, 3);
         EXPECT_EQ(s.data_level, 4);
         EXPECT_EQ(s.bottom_filter, 2);
         EXPECT_EQ(s.pump_dispatch, 0);
         EXPECT_EQ(s.basic_axis, 0);
       }},
      {"[Define]\nWORK COLOR=(300,-5,128)\nPEN1 COLOR=white\nPEN2 COLOR=Black\n",
       [](const Settings&) {
         // Colours go to g_display_colors, which is why the settings argument is unused.
         // Components are limited to 0..255, so 300 becomes 255 and -5 becomes 0. Colour names are
         // matched without regard to case.
         EXPECT_EQ(g_display_colors.current.work_pens[0], color_rgb(255, 0, 128));
         EXPECT_EQ(g_display_colors.current.work_pens[1], color_rgb(255, 255, 255));
         EXPECT_EQ(g_display_colors.current.work_pens[2], color_rgb(0, 0, 0));
       }},
      {"[DMFdata]\nINITIAL SIZE=(-10,-20,-5,10.5,20,0)\nINITIAL SIZE2=(RIGHT,1,2,3,CENTER,4,5,6,TOP,7,8,9)\n",
       [](const Settings& s) {
         // The first three numbers are the minimum corner and the last three the maximum. In
         // INITIAL SIZE2 an axis takes a reference word and three values: RIGHT, CENTER, TOP give
         // 1, 0, 1, and value[1][2] is the third number after CENTER, 6.
         EXPECT_EQ(s.initial_box_min[1], -20.0);
         EXPECT_EQ(s.initial_box_max[0], 10.5);
         EXPECT_EQ(
             s.initial_placement.ref[0] * 100 + s.initial_placement.ref[1] * 10 + s.initial_placement.ref[2],
             101);
         EXPECT_EQ(s.initial_placement.value[1][2], 6.0);
         EXPECT_EQ(s.initial_placement.value[2][0], 7.0);
       }},
      {"[Save]\nDISPLAY=1\nX=-20\nSHOW=3\n[ExecEditor]\nEXEC_PROGRAM=gedit\nEXEC_CTL_EDITOR=kate\n",
       [](const Settings& s) {
         EXPECT_EQ(s.save_display, 1);
         EXPECT_EQ(s.window_x, -20);
         EXPECT_EQ(s.window_show, 3);
         // EXEC_PROGRAM is the general editor; EXEC_CTL_EDITOR takes precedence over it for the
         // controller table alone.
         EXPECT_EQ(s.ttl_editor, "gedit");
         EXPECT_EQ(s.ctl_editor, "kate");
       }},
      {"[DMFdata]\nSHARE NAME=a/very/long/name/that/does/not/fit/in/thirty-six\n",
       [](const Settings& s) { EXPECT_EQ(s.share_name, "a/very/long/name/that/does/not/fit/"); }},
  };
  // The trace prints the file text of a failing case, as the checks themselves do not name it. The
  // last case keeps 35 characters of the share name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    read(c.file);
    c.check(g_settings);
  }
}

TEST_F(SettingsTest, WindowsLineEndsReadTheSameAsLinuxLineEnds) {
  const std::string lf =
      "; shop settings\n[Table]\nTOOL_TABLE=shop.ttl\n[DMFdata]\nINITIAL SIZE=(0,0,-20,150,80,0)\n"
      "[Define]\nPITCH(WORK)=AUTO50000\nWORK COLOR=(10,20,30)\nINTERFERENCE=STOP\nPROGRESS NAME=job 1\n"
      "LIGHT VECTOR=(1,1,1)\n[Save]\nX=12\n[Sync]\nSYNC NO=2\n";
  // The text with plain line ends is read first and two of its values are pinned to literals, so
  // the comparison below cannot pass just because both reads failed alike.
  read(lf);
  const Settings from_lf = g_settings;
  const ColorValues colors_lf = g_display_colors.current;
  EXPECT_EQ(from_lf.progress_name, "job 1");
  EXPECT_EQ(from_lf.tool_table, "shop.ttl");

  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Without this reset, work_pens[0] could still hold the colour of the first read and the
  // comparison would prove nothing.
  colors_reset();
  read(crlf);
  EXPECT_TRUE(g_settings == from_lf);
  EXPECT_EQ(g_display_colors.current.work_pens[0], colors_lf.work_pens[0]);
}

// The file sets a different value for nearly everything given on the command line, so a key that
// is not replaced shows up as the file's value.
TEST_F(SettingsTest, CommandLineValuesReplaceTheirKeys) {
  // The file has to exist in the current folder; the relative name is then resolved there and not
  // in the program folder, where the default table is looked for.
  dir_.write("cur/given.ttl", "");
  cmd_.work_pitch_mm = 0.5;
  cmd_.box_given = true;
  cmd_.box_max[0] = 40;
  cmd_.tool_file = "given.ttl";
  cmd_.placement_given = true;
  cmd_.x = 5, cmd_.y = 6, cmd_.width = 700, cmd_.height = 500;
  cmd_.difference_given = true;
  cmd_.difference.pen = 4;
  cmd_.no_display = true;
  read(
      "[Table]\nTOOL_TABLE=file.ttl\n[DMFdata]\nINITIAL SIZE=(1,1,1,9,9,9)\nINITIAL "
      "SIZE2=(RIGHT,1,1,1,BACK,1,1,1,"
      "TOP,1,1,1)\n[Define]\nPITCH(WORK)=3\nPITCH(MOVE)=AUTO2\nDIFFERENCE COLOR=PEN2\nTOOL DISPLAY=ON\n"
      "PROGRESS BAR=NO\n[Save]\nX=100\nVIEW_T=1\n");
  const Settings& s = g_settings;
  EXPECT_EQ(s.work_pitch_mm, 0.5);
  EXPECT_EQ(s.move_pitch_mm, 1.0);  // AUTO2 of the command line's pitch
  EXPECT_EQ(s.initial_box_max[0], 40.0);
  // The given box replaces the whole box of the file, not just the one coordinate set here: the
  // minimum goes from the file's 1 back to 0. It also cancels INITIAL SIZE2, which would otherwise
  // place the box differently.
  EXPECT_EQ(s.initial_box_min[0], 0.0);
  EXPECT_TRUE(s.initial_placement == InitialPlacement{});
  EXPECT_EQ(s.tool_table, "given.ttl");
  EXPECT_EQ(s.ttl_path, cur() + "given.ttl");
  // Packed x and width: 5 * 1000 + 700. The file's X=100 is gone.
  EXPECT_EQ(s.window_x * 1000 + s.window_width, 5700);
  EXPECT_EQ(s.difference.pen, 4);
  // no-display overrides
  EXPECT_EQ(s.tool_display, 0);
  EXPECT_EQ(s.view_tool_display, 0);
  EXPECT_EQ(s.path_result, 0);
  EXPECT_EQ(s.progress_bar, 1);
}

// An empty BASIC MODEL counts as not given, so BASIC DMF is used and its name is looked up in
// Target_DMFdir. The second read must clear both the request and the path left by the first.
TEST_F(SettingsTest, BasicModelFallsBackToTheOlderKey) {
  dir_.write("cur/models/base.dmf", "");
  read("[DMFdata]\nTarget_DMFdir=" + cur() + "models\nBASIC MODEL=\nBASIC DMF=base.dmf\n");
  EXPECT_EQ(g_settings.basic_model_request, 1);
  EXPECT_EQ(g_settings.basic_model_path, cur() + "models/base.dmf");
  read("[DMFdata]\nBASIC DMF=\n");
  EXPECT_EQ(g_settings.basic_model_request, 0);
  EXPECT_EQ(g_settings.basic_model_path, "");
}

// The colour file changes only the colours it lists, so PEN1 COLOR of the settings file stays.
TEST_F(SettingsTest, ColourFileOfTheCommandLineIsApplied) {
  dir_.write("cur/night.ctc", "BACKGROUND COLOR (0,0,0)\n");
  cmd_.colour_file = "night.ctc";
  read("[Define]\nPEN1 COLOR=(1,2,3)\n");
  EXPECT_EQ(g_display_colors.current.background, color_rgb(0, 0, 0));
  EXPECT_EQ(g_display_colors.current.work_pens[1], color_rgb(1, 2, 3));
}

// Numbers are written with six decimals and trailing zeros are then dropped, but a point can
// remain: 0.0000001 becomes "0.", while an exact 0 is written as "0".
TEST(SettingsFormat, Numbers) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{100.0, "100"}, {2.5, "2.5"}, {-0.125, "-0.125"}, {0.0000001, "0."}, {-30, "-30"}, {0, "0"}};
  for (const Case& c : cases) EXPECT_EQ(ini_format_number(c.value), c.text) << c.value;
  // A size of 6 leaves room for five characters. The text is cut, not rounded, so too small a size
  // can change the magnitude of a number.
  EXPECT_EQ(ini_format_number(123456.5, 6), "12345");  // never beyond the size
}

TEST(SettingsFormat, DefaultsAreWrittenInTheirDefaultFormAndPlacementReadsBack) {
  settings_reset();
  EXPECT_EQ(ini_format_box(), "(0,0,0,100,100,30)");
  EXPECT_EQ(ini_format_placement(), "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)");

  InitialPlacement p;
  p.ref[0] = 1, p.ref[1] = 0, p.ref[2] = 1;
  // Entries not set here keep the defaults of InitialPlacement, which is where the 200 after
  // CENTER comes from.
  p.value[0][0] = -12.25, p.value[1][1] = 0.5, p.value[2][2] = 1e-7, p.value[2][0] = 75;
  g_settings.initial_placement = p;
  const std::string text = ini_format_placement();
  EXPECT_EQ(text, "(RIGHT,-12.25,0,0,CENTER,200,0.5,0,TOP,75,0,0.)");
  // The reset makes sure the placement compared below comes from the text and not from the
  // assignment above.
  settings_reset();
  ini_parse_initial_size2(text);
  p.value[2][2] = 0;  // six decimals
  EXPECT_TRUE(g_settings.initial_placement == p);
  settings_reset();
}

// WORK COLOR exists twice: in [Define] it is the colour, in [Save] the flag that says whether this
// colour is saved. New keys go to the end of their own section, before the blank line that closes
// it, and the file's CR LF line ends are kept.
TEST_F(SettingsTest, SaveWritesOnlyItsKeysAndKeepsTheRestOfTheFile) {
  const std::string original =
      "; morvex settings\r\n[DMFdata]\r\nINITIAL SIZE=(0,0,0,100,100,30)\r\nSHARE MODE=NO\r\n\r\n"
      "[Define]\r\nWORK COLOR=(1,1,1)\r\nTOOL-TOP COLOR MODE=SPECIFIED\r\nMY OWN KEY=kept\r\n"
      "[Save]\r\nDISPLAY=1\r\nX=3\r\n";
  read(original);
  g_settings.initial_box_max[2] = 45.5;
  g_settings.save_tool_colors = 1;
  g_settings.tool_top_color_mode = 0;
  g_display_colors.current.work_pens[0] = color_rgb(9, 9, 9);  // "WORK COLOR" flag 0: not saved
  g_display_colors.current.tool_side = color_rgb(1, 2, 3);
  // The four numbers are left, top, right and bottom, but the file stores a size: 810 - 10 = 800
  // wide and 620 - 20 = 600 high.
  WindowPlacement maximised{10, 20, 810, 620, 3};
  ini_save_settings(maximised);

  // Every byte of the file stays, apart from the values written and the keys added to their sections.
  EXPECT_EQ(test_support::read_file(g_ini_path),
            "; morvex settings\r\n[DMFdata]\r\nINITIAL SIZE=(0,0,0,100,100,45.5)\r\nSHARE MODE=NO\r\n"
            "INITIAL SIZE2=(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)\r\n\r\n"
            "[Define]\r\nWORK COLOR=(1,1,1)\r\nTOOL-TOP COLOR MODE=PEN COLOR\r\nMY OWN KEY=kept\r\n"
            "TOOL-TOP COLOR=(255,0,128)\r\nTOOL-SIDE COLOR=(1,2,3)\r\nARBOR COLOR=(0,128,0)\r\n"
            "ATTACHMENT COLOR=(0,128,128)\r\n"
            "[Save]\r\nDISPLAY=1\r\nX=10\r\nSHOW=3\r\nY=20\r\nHEIGHT=600\r\nWIDE=800\r\nVIEW_P=0\r\n"
            "VIEW_T=0\r\nWORK COLOR=0\r\nTOOL COLOR=1\r\nLINE COLOR=0\r\nBACKGROUND=0\r\n");

  // What was written reads back; "PEN COLOR" is the pen mode.
  colors_reset();
  // The changed pen colour (9,9,9) was not written, so the old (1,1,1) of the file comes back,
  // while the tool side colour was saved and returns as set.
  ini_read_settings(cmd_, 1);
  EXPECT_EQ(g_settings.tool_top_color_mode, 0);
  EXPECT_EQ(g_settings.initial_box_max[2], 45.5);
  EXPECT_EQ(g_settings.window_height, 600);
  EXPECT_EQ(g_display_colors.current.work_pens[0], color_rgb(1, 1, 1));
  EXPECT_EQ(g_display_colors.current.tool_side, color_rgb(1, 2, 3));

  // A minimised window saves no placement.
  const std::string before = test_support::read_file(g_ini_path);
  // The other settings were just read from this file, so writing them again changes no byte and
  // the comparison isolates the placement.
  ini_save_settings(WindowPlacement{0, 0, 5, 5, 2});
  EXPECT_EQ(test_support::read_file(g_ini_path), before);
}

}  // namespace
