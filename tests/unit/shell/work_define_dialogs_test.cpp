/*
 * The tests operate the work definition, pitch and control point dialogs without a screen, and
 * check both what the fields show and what reaches the global settings and work grid. Some build a
 * dialog's logic directly and drive it through a FakeDialog. Others send a main command, or press
 * a button that opens a further dialog; those dialogs arrive at scripted_runner, which plays the
 * steps stored in g_script for that template. Steps must therefore be stored before the command or
 * click that opens the dialog. Messages to the user are collected in g_messages rather than shown.
 */
#include "shell/dialogs/models/work_define_dialogs.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/settings.h"
#include "nc/nc_state.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "shell/dialogs/models/control_point_dialog.h"
#include "shell/dialogs/dialog_fake.h"
#include "shell/dialogs/dialog_template.h"
#include "shell/dialogs/models/pitch_dialog.h"
#include "shell/window/ui_notify.h"
#include "shell/actions/work_file_commands.h"
#include "support/test_support.h"
#include "workpiece/work_grid.h"

namespace {

// What the user does in each dialog shown through dialog_run, by template; a dialog left open is cancelled.
std::map<int, std::function<void(FakeDialog&)>> g_script;
std::vector<std::string> g_messages;  // "text|caption"

// Stands in for the real dialog loop. The result is negative while a dialog is open, 0 after
// Cancel and 1 after OK, so a script that never closes its dialog, or a template without a script,
// ends as a cancel instead of leaving the caller with an open dialog.
int scripted_runner(const DialogTemplate& t, DialogLogic& logic) {
  FakeDialog d(t, logic, true);
  d.start();
  auto it = g_script.find(t.id);
  if (it != g_script.end()) it->second(d);
  if (d.result() < 0) d.click(kDialogCancel);
  return d.result();
}

class WorkDefineDialogs : public ::testing::Test {
 protected:
  // Commands and dialogs work on globals, so each one used here returns to its defaults first.
  // Several tests rely on those defaults, such as a pitch of 1, an X width of 200 and a height of
  // 50.
  void SetUp() override {
    cmdline_reset();
    settings_reset();
    work_grid_reset();
    work_setup_reset();
    controller_reset();
    command_dispatch_reset();
    g_work_coords = WorkCoordTable{};
    g_nc_state.work_offset_index = 0;
    g_origin_definition = OriginDefinition{};
    g_work_file_host = WorkFileHost{};
    g_english = 1;
    g_script.clear();
    g_messages.clear();
    g_dialog_runner = scripted_runner;
    g_ui_notify.message = [](const std::string& t, const std::string& c) {
      g_messages.push_back(t + "|" + c);
    };
  }
  void TearDown() override {
    // The runner and the message hook are global and would otherwise stay in place for tests
    // outside this fixture.
    g_dialog_runner = nullptr;
    g_ui_notify = UiNotify{};
    work_grid_reset();
  }
};

TEST_F(WorkDefineDialogs, EnglishTexts) {
  struct Case {
    int tmpl, item;
    const char* text;
  };
  // Item 0 stands for the dialog's title. In origin_item the first argument is the axis (0 to 2
  // for X, Y, Z) and the second the control within that axis's group, so the same offset reads
  // Right for X and Top for Z.
  const Case cases[] = {
      {kTwoPointTemplate, 0, "Define Work by 2-Points"},
      {kTwoPointTemplate, 1101, "XMIN :"},
      {kTwoPointTemplate, 1106, "ZMAX :"},
      {kTwoPointTemplate, 1170, "Pitch :"},
      {kTwoPointTemplate, kDefineDetail, "Detail"},
      {kTwoPointTemplate, 1180, "Initial Control Point(Saved)"},
      {kTwoPointTemplate, kDefineCpFirst, "XY-min,Z-max"},
      {kTwoPointTemplate, kDefineCpFirst + 1, "Current Position"},
      {kTwoPointTemplate, kDefineCpFirst + 2, "Specify"},
      {kTwoPointTemplate, kDefineSetPoint, "Control Point"},
      {kOriginTemplate, 0, "Define Work by Origin Point"},
      {kOriginTemplate, origin_item(0, 0), "X Position and Width"},
      {kOriginTemplate, origin_item(0, kOriginRadio + 2), "Right"},
      {kOriginTemplate, origin_item(1, kOriginRadio), "Front"},
      {kOriginTemplate, origin_item(1, 6), "Back Margin:"},
      {kOriginTemplate, origin_item(2, 0), "Z Position and Height"},
      {kOriginTemplate, origin_item(2, 4), "Height:"},
      {kOriginTemplate, origin_item(2, kOriginRadio + 2), "Top"},
      {kControlPointTemplate, 0, "Control Point"},
      {kPitchTemplate, 0, "Setting of Pitch"},
      {kPitchTemplate, 1410, "Work Pitch(&D) :"},
      {kPitchTemplate, kPitchAuto, "Auto Setting(&W)"},
      {kPitchTemplate, 1411, "( Maximum(&N) :"},
      {kPitchTemplate, 1412, "Under ,"},
      {kPitchTemplate, 1420, "Moving Pitch(&T) :"},
      {kPitchTemplate, kPitchMoveAuto, "Auto Setting(&M)"},
      {kPitchTemplate, 1421, "( Rate per Work Pitch(&R) :"},
  };
  for (const Case& c : cases) {
    const DialogTemplate* t = dialog_template(c.tmpl);
    // The asserts stop the test before a missing template or item is dereferenced.
    ASSERT_NE(t, nullptr) << c.tmpl;
    if (c.item == 0) {
      EXPECT_EQ(t->title(true), c.text);
    } else {
      ASSERT_NE(t->item(c.item), nullptr) << c.tmpl << " " << c.item;
      EXPECT_EQ(t->item(c.item)->text(true), c.text) << c.tmpl << " " << c.item;
    }
  }
}

// The move pitch is the work pitch times the factor while it is automatic, and has to follow edits
// to either field at once.
TEST_F(WorkDefineDialogs, PitchDialogStatesAndMovePitchFollowingThePitch) {
  WorkPitchSettings s;
  s.pitch_setting = 0.5;
  s.auto_cells = 30000;
  s.move_auto = true;
  s.move_factor = 2.0;
  s.move_pitch = 1.0;
  PitchDialog logic(&s);
  FakeDialog d(*dialog_template(kPitchTemplate), logic, true);
  d.start();
  EXPECT_EQ(d.text(kPitchWork), "0.500");
  // Field texts are compared with their padding; the budget is right-aligned in ten characters.
  EXPECT_EQ(d.text(kPitchBudget), "     30000");
  EXPECT_TRUE(d.enabled(kPitchWork));
  // The budget and the minimum only matter for an automatic pitch, so they are disabled while the
  // pitch is typed by hand. The move pitch field is disabled for the opposite reason: it is
  // calculated.
  EXPECT_FALSE(d.enabled(kPitchBudget));
  EXPECT_FALSE(d.enabled(kPitchMin));
  EXPECT_FALSE(d.enabled(kPitchMove));
  EXPECT_TRUE(d.enabled(kPitchFactor));
  EXPECT_FALSE(d.visible(kPitchWorkProvisional));  // Japanese mode only
  d.type(kPitchWork, "0.25");
  // 0.25 * 2 = 0.5 with the original factor; with the factor 3 typed below it becomes 0.75.
  EXPECT_EQ(d.text(kPitchMove), "0.500");
  d.type(kPitchFactor, "3");
  EXPECT_EQ(d.text(kPitchMove), "0.750");

  // The automatic flags change at once; the values only on OK.
  d.click(kPitchAuto);
  EXPECT_TRUE(s.pitch_auto);
  EXPECT_FALSE(d.enabled(kPitchWork));
  EXPECT_TRUE(d.enabled(kPitchBudget));
  d.click(kPitchMoveAuto);
  EXPECT_FALSE(s.move_auto);
  EXPECT_TRUE(d.enabled(kPitchMove));
  d.click(kDialogCancel);
  EXPECT_EQ(d.result(), 0);
  // The typed 0.25 and 3, and the 0.75 calculated from them, are all dropped by Cancel.
  EXPECT_EQ(s.pitch_setting, 0.5);
  EXPECT_EQ(s.move_factor, 2.0);
  EXPECT_EQ(s.move_pitch, 1.0);
}

TEST_F(WorkDefineDialogs, PitchDialogMarksAnAutomaticPitchProvisionalInJapanese) {
  g_english = 0;
  WorkPitchSettings s;
  s.pitch_auto = true;
  PitchDialog logic(&s);
  FakeDialog d(*dialog_template(kPitchTemplate), logic, false);
  d.start();
  EXPECT_TRUE(d.visible(kPitchWorkProvisional));
  // The move pitch gets its mark only when it is automatic and the work pitch is too. Switching
  // the work pitch back to manual therefore removes both marks, even though the move pitch stays
  // automatic.
  EXPECT_FALSE(d.visible(kPitchMoveProvisional));
  d.click(kPitchMoveAuto);
  EXPECT_TRUE(d.visible(kPitchMoveProvisional));
  d.click(kPitchAuto);
  EXPECT_FALSE(d.visible(kPitchWorkProvisional));
  EXPECT_FALSE(d.visible(kPitchMoveProvisional));
}

TEST_F(WorkDefineDialogs, PitchDialogRefusesANonPositivePitchAndStaysOpen) {
  WorkPitchSettings s;
  PitchDialog logic(&s);
  FakeDialog d(*dialog_template(kPitchTemplate), logic, true);
  d.start();
  // Text that is not a number is refused just like zero or a negative value.
  for (const char* bad : {"0.0", "-1", "abc"}) {
    d.type(kPitchWork, bad);
    d.type(kPitchMove, "0.3");
    d.click(kDialogOk);
    EXPECT_EQ(d.result(), -1) << bad;
    EXPECT_EQ(s.pitch_setting, 1.0) << bad;
    // The valid 0.3 is not stored either: OK checks the fields before it writes any of them, so a
    // refusal leaves the settings as they were.
    EXPECT_EQ(s.move_pitch, 1.0) << bad;
  }
  // One message for each refused OK.
  ASSERT_EQ(g_messages.size(), 3u);
  EXPECT_EQ(g_messages[0], "The pitch is 0.0 or less.|Warning");
  d.type(kPitchWork, "0.2");
  d.type(kPitchMove, "-0.1");
  d.click(kDialogOk);
  // The work pitch is good now, but a negative move pitch is enough to keep the dialog open.
  EXPECT_EQ(d.result(), -1);
  d.type(kPitchMove, "0.1");
  d.click(kPitchAuto);  // the budget and the minimum take input now; the pitch field keeps its text
  d.type(kPitchMin, "0.01");
  d.type(kPitchBudget, "99999999999");
  d.click(kDialogOk);
  ASSERT_EQ(d.result(), 1);
  // The hand-typed pitch is stored although the automatic pitch is switched on, so it is there
  // when the user switches back.
  EXPECT_EQ(s.pitch_setting, 0.2);
  EXPECT_EQ(s.move_pitch, 0.1);
  EXPECT_EQ(s.min_pitch, 0.01);
  // A number too large for an int is limited to the largest 32-bit value, 2147483647, instead of
  // wrapping round.
  EXPECT_EQ(s.auto_cells, 2147483647);
}

TEST_F(WorkDefineDialogs, ControlPointDialogUsesTheAxisLettersAndStoresOnOk) {
  g_controller.axis_letter[1] = 'V';
  double p[3] = {1.5, -2, 100};
  // The cancelled pass has to come first: it must leave 100 in place, which could not be told
  // apart after the OK pass has stored 25.25.
  for (bool ok : {false, true}) {
    ControlPointDialog logic(p);
    FakeDialog d(*dialog_template(kControlPointTemplate), logic, true);
    d.start();
    // The label comes from the controller's letter for the second axis, set to V above, and not
    // from the template.
    EXPECT_EQ(d.text(kControlPointLabel + 1), "V :");
    EXPECT_EQ(d.text(kControlPointField), "    1.500");
    d.type(kControlPointField + 2, "25.25");
    d.click(ok ? kDialogOk : kDialogCancel);
    EXPECT_EQ(p[2], ok ? 25.25 : 100.0);
  }
}

TEST_F(WorkDefineDialogs, ControlPointCommandMovesTheControlPoint) {
  g_nc_state.control_point[0] = 1;
  g_script[kControlPointTemplate] = [](FakeDialog& d) {
    d.type(kControlPointField + 1, "-7.5");
    d.click(kDialogOk);
  };
  main_command(kCmdControlPoint);
  // The field that was not typed in keeps its value through OK.
  EXPECT_EQ(g_nc_state.control_point[0], 1.0);
  EXPECT_EQ(g_nc_state.control_point[1], -7.5);
}

TEST_F(WorkDefineDialogs, TwoPointDialogCopiesBackOnOkOnly) {
  double mn[3] = {0, 0, 0}, mx[3] = {100, 100, 30};
  WorkPitchSettings s;
  // Both passes expect the same starting texts, so the pitch check in the second one would fail if
  // the cancelled pass had stored its 0.5.
  for (bool ok : {false, true}) {
    TwoPointDialog logic(mn, mx, &s);
    FakeDialog d(*dialog_template(kTwoPointTemplate), logic, true);
    d.start();
    EXPECT_EQ(d.text(kTwoPointMax), " 100.000");
    EXPECT_EQ(d.text(kDefinePitch), "1.000");
    EXPECT_TRUE(d.enabled(kDefinePitch));
    EXPECT_EQ(d.text(kDefineSpecifiedText), "( 0.000, 0.000, 100.000 )");
    EXPECT_TRUE(d.checked(kDefineCpFirst));
    d.type(kTwoPointMin + 1, "-10");
    d.type(kTwoPointMax + 2, "40");
    d.type(kDefinePitch, "0.5");
    d.click(ok ? kDialogOk : kDialogCancel);
  }
  EXPECT_EQ(mn[1], -10.0);
  EXPECT_EQ(mx[2], 40.0);
  EXPECT_EQ(s.pitch_setting, 0.5);

  s.pitch_auto = true;
  TwoPointDialog logic(mn, mx, &s);
  FakeDialog d(*dialog_template(kTwoPointTemplate), logic, true);
  d.start();
  // An automatic pitch cannot be edited here either.
  EXPECT_FALSE(d.enabled(kDefinePitch));
}

TEST_F(WorkDefineDialogs, ControlPointChoiceIsKeptEvenWhenCancelled) {
  double mn[3] = {0, 0, 0}, mx[3] = {10, 10, 10};
  WorkPitchSettings s;
  TwoPointDialog logic(mn, mx, &s);
  FakeDialog d(*dialog_template(kTwoPointTemplate), logic, true);
  d.start();
  d.click(kDefineCpFirst + 2);
  EXPECT_TRUE(d.checked(kDefineCpFirst + 2));
  EXPECT_FALSE(d.checked(kDefineCpFirst));
  d.click(kDialogCancel);
  // The choice goes into the settings on the click itself, not on OK, so Cancel has nothing to
  // take back.
  EXPECT_EQ(g_settings.new_control_point_define, 2);
}

TEST_F(WorkDefineDialogs, SetAndSaveWritesTheSpecifiedPoint) {
  test_support::TempDir dir;
  // The settings file is redirected into the temporary folder, because the button writes to disk
  // immediately.
  g_ini_path = (dir.path() / "morvex.ini").string();
  g_script[kControlPointTemplate] = [](FakeDialog& d) {
    d.type(kControlPointField, "5");
    d.type(kControlPointField + 2, "80.5");
    d.click(kDialogOk);
  };
  OriginDialog logic(&g_origin_definition, &g_pitch_settings);
  FakeDialog d(*dialog_template(kOriginTemplate), logic, true);
  d.start();
  // Opens the control point dialog inside the origin dialog; the script above fills it in and
  // confirms it before this call returns.
  d.click(kDefineSetPoint);
  EXPECT_EQ(d.text(kDefineSpecifiedText), "(5.000,0.000,80.500)");
  EXPECT_EQ(g_settings.specified_point_define[2], 80.5);
  // Cancelling the outer dialog does not undo the saved point. The file is read afterwards to
  // prove it.
  d.click(kDialogCancel);
  std::ifstream in(g_ini_path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("SPECIFIED POINT"), std::string::npos);
  EXPECT_NE(text.str().find("(5.000,0.000,80.500)"), std::string::npos);
}

TEST_F(WorkDefineDialogs, DetailRefreshesThePitchField) {
  g_script[kPitchTemplate] = [](FakeDialog& d) {
    d.type(kPitchWork, "0.25");
    d.click(kDialogOk);
  };
  OriginDialog logic(&g_origin_definition, &g_pitch_settings);
  FakeDialog d(*dialog_template(kOriginTemplate), logic, true);
  d.start();
  d.click(kDefineDetail);
  // The outer dialog is still open and has to reread the pitch that the inner one stored.
  EXPECT_EQ(d.text(kDefinePitch), "0.250");
  EXPECT_EQ(g_work_grid.pitch, 0.25);  // no workpiece yet: taken at once
  // pitch2 holds the square of the pitch, 0.25 * 0.25, and must change together with it.
  EXPECT_EQ(g_work_grid.pitch2, 0.0625);
}

TEST_F(WorkDefineDialogs, OriginDialogRadiosChangeTheWorkingCopyUntilOk) {
  // The cancelled pass runs first and must leave the global definition alone, otherwise the second
  // pass would not find the first radio button checked.
  for (bool ok : {false, true}) {
    OriginDialog logic(&g_origin_definition, &g_pitch_settings);
    FakeDialog d(*dialog_template(kOriginTemplate), logic, true);
    d.start();
    EXPECT_TRUE(d.checked(origin_item(1, kOriginRadio)));
    EXPECT_EQ(d.text(origin_item(0, kOriginSize)), " 200.000");
    d.click(origin_item(1, kOriginRadio + 1));
    // The stored mode is one less than the radio's position here: the first radio stands for -1
    // and the second for 0. The click reaches the working copy at once.
    EXPECT_EQ(logic.working_modes()[1], 0);
    EXPECT_FALSE(d.checked(origin_item(1, kOriginRadio)));
    d.type(origin_item(2, kOriginMarginLow), "3");
    d.click(ok ? kDialogOk : kDialogCancel);
    EXPECT_EQ(g_origin_definition.mode[1], ok ? 0 : -1);
    EXPECT_EQ(g_origin_definition.margin_low[2], ok ? 3.0 : 0.0);
  }
}

// Runs the whole path from the command through the dialog to an allocated grid, with the origin
// left at 0.
TEST_F(WorkDefineDialogs, OriginCommandRightAlignedBlockWithMargins) {
  g_script[kOriginTemplate] = [](FakeDialog& d) {
    d.click(origin_item(0, kOriginRadio + 2));  // Right
    d.type(origin_item(0, kOriginSize), "100");
    d.type(origin_item(0, kOriginMarginLow), "5");
    d.type(origin_item(0, kOriginMarginHigh), "5");
    d.click(origin_item(2, kOriginRadio + 2));  // Top
    d.type(origin_item(2, kOriginMarginLow), "3");
    d.type(kDefinePitch, "1");
    d.click(kDialogOk);
  };
  main_command(kCmdWorkDefineFromOrigin);
  const WorkGrid& g = g_work_grid;
  ASSERT_TRUE(g.allocated);
  // Right puts the block's right edge on the origin, so X runs from -100 to 0, and the margins
  // widen it to -105 and 5.
  EXPECT_DOUBLE_EQ(g.work_min[0], -105.0);
  // The grid has points at both ends: 110 / 1 + 1 = 111.
  EXPECT_EQ(g.nx, 111);
  EXPECT_DOUBLE_EQ(g.work_max[0], 5.0);
  // In Z the margin of 3 moves the block down instead of enlarging it: the default height of 50
  // stays, from -53 to -3.
  EXPECT_DOUBLE_EQ(g.work_min[2], -53.0);
  EXPECT_DOUBLE_EQ(g.work_max[2], -3.0);
  EXPECT_TRUE(g_messages.empty());
}

// Equal corners would give a block without width, so they are refused with the same message as
// reversed ones and no grid is made.
TEST_F(WorkDefineDialogs, TwoPointCommandRefusesEqualCorners) {
  g_script[kTwoPointTemplate] = [](FakeDialog& d) {
    d.type(kTwoPointMin, "20");
    d.type(kTwoPointMax, "20");
    d.click(kDialogOk);
  };
  main_command(kCmdWorkDefineTwoPoints);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "The maximum and the minimum of X value are reversed.|MORVEX2000");
  EXPECT_FALSE(g_work_grid.allocated);
}

TEST_F(WorkDefineDialogs, DefinitionsKeepWhatOkStoredForTheSettingsFile) {
  g_script[kTwoPointTemplate] = [](FakeDialog& d) {
    const char* values[6] = {"-10", "-20", "-5", "50", "60", "25"};
    // The six fields have consecutive ids, the three minimum values first and then the three
    // maximum values.
    for (int k = 0; k < 6; ++k) d.type(kTwoPointMin + k, values[k]);
    d.click(kDialogOk);
  };
  g_script[kOriginTemplate] = [](FakeDialog& d) {
    d.click(origin_item(0, kOriginRadio + 1));  // Center
    d.type(origin_item(0, kOriginSize), "80");
    d.type(origin_item(0, kOriginMarginLow), "5");
    d.type(origin_item(0, kOriginMarginHigh), "6");
    d.click(origin_item(1, kOriginRadio + 2));  // Back
    d.click(kDialogOk);
  };
  main_command(kCmdWorkDefineTwoPoints);
  // The second definition replaces neither the stored box nor its text; each command keeps its own
  // last input.
  main_command(kCmdWorkDefineFromOrigin);
  EXPECT_EQ(ini_format_box(), "(-10,-20,-5,50,60,25)");
  // Each axis gives its alignment, size, low margin and high margin. Y has only its alignment
  // changed, and Z keeps all its defaults.
  EXPECT_EQ(ini_format_placement(), "(CENTER,80,5,6,BACK,100,0,0,BOTTOM,50,0,0)");
}

TEST_F(WorkDefineDialogs, PitchCommandWithAWorkpieceTellsWhenItApplies) {
  g_script[kTwoPointTemplate] = [](FakeDialog& d) { d.click(kDialogOk); };
  // Accepting the defaults is enough to get a workpiece, at pitch 1, which the pitch command below
  // depends on.
  main_command(kCmdWorkDefineTwoPoints);
  ASSERT_TRUE(g_work_grid.allocated);
  g_script[kPitchTemplate] = [](FakeDialog& d) {
    d.type(kPitchWork, "0.5");
    d.click(kDialogOk);
  };
  main_command(kCmdPitch);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Work pitch is reflected, When redefining work.|MORVEX2000");
  // The existing grid was built with the old spacing and keeps it; the new pitch waits in the
  // settings for the next definition. Without a workpiece the grid takes it at once.
  EXPECT_EQ(g_work_grid.pitch, 1.0);
  EXPECT_EQ(g_pitch_settings.pitch_setting, 0.5);
}

}  // namespace
