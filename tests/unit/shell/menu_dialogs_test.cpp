/*
 * Runs the dialog models in FakeDialog, which supplies the template's items and the user's typing
 * and clicks without a window. A test builds a model over the values it edits, starts the dialog,
 * changes items, presses OK or Cancel and looks at what was stored. Edits stay inside the dialog
 * until OK is accepted, and a refused OK leaves the result at -1. The remaining tests cover the
 * palette keys, report alarms and a report on a program that cannot be read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/colors.h"
#include "common/language.h"
#include "common/settings.h"
#include "shell/actions/cutting_report.h"
#include "shell/actions/menu_command_hooks.h"
#include "shell/actions/nc_selection.h"
#include "shell/app/program_state.h"
#include "shell/dialogs/dialog_fake.h"
#include "shell/dialogs/dialog_template.h"
#include "shell/dialogs/models/colour_dialog.h"
#include "shell/dialogs/models/display_settings_dialogs.h"
#include "shell/dialogs/models/version_dialog.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"

namespace {

class MenuDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    g_english = 1;
    // Messages are collected instead of shown. The handler holds this, so TearDown has to remove
    // it.
    g_ui_notify.message = [this](const std::string& text, const std::string&) { messages_.push_back(text); };
  }
  void TearDown() override {
    g_ui_notify.message = nullptr;
    ui_services_set(nullptr);
    g_menu_command_hooks = {};
  }
  const DialogTemplate& tmpl(int id) {
    const DialogTemplate* t = dialog_template(id);
    EXPECT_NE(t, nullptr) << id;
    return *t;
  }
  std::vector<std::string> messages_;
};

TEST_F(MenuDialogs, VersionDialogShowsFiguresGroupedAndRefreshesTheFreeOnes) {
  // The order is physical total and free, then swap total and free. The lambdas below capture
  // these variables by reference, so a later change is seen at the next tick.
  MemoryFigures m{16777216, 2048, 999, 1000};
  int windows = 3;
  VersionSources s;
  s.wheel_mode = 2;
  s.os_name = "Linux 6.1";
  s.memory = [&m] { return m; };
  s.window_count = [&windows] { return windows; };
  // A grid of zero bytes is shown as undefined, not as 0.
  s.grid_bytes = [] { return std::uint64_t{0}; };
  VersionDialog logic(s);
  FakeDialog d(tmpl(kVersionTemplate), logic, true);
  d.start();
  EXPECT_EQ(d.title(), "Version/Environment");
  EXPECT_EQ(d.item(kVersionProduct).text, "MORVEX2000 Professional");
  EXPECT_EQ(d.item(kVersionWheel).text, "(Wheel Type/NT)");
  EXPECT_EQ(d.item(kVersionOs).text, "OS: Linux 6.1");
  EXPECT_EQ(d.item(kVersionWorkSize).text, "undefined ");
  EXPECT_EQ(d.item(kVersionPhysicalTotal).text, "16,777,216");
  EXPECT_EQ(d.item(kVersionPhysicalFree).text, "2,048");
  EXPECT_EQ(d.item(kVersionSwapTotal).text, "999");
  EXPECT_EQ(d.item(kVersionWindows).text, "3");
  EXPECT_TRUE(d.timer_armed(kVersionTimer));

  // All four figures change, but the tick takes over only the free ones and the window count.
  m = {1, 5000000, 2, 7};
  windows = 4;
  d.tick(kVersionTimer);
  EXPECT_EQ(d.item(kVersionPhysicalFree).text, "5,000,000");
  EXPECT_EQ(d.item(kVersionSwapFree).text, "7");
  EXPECT_EQ(d.item(kVersionWindows).text, "4");
  EXPECT_EQ(d.item(kVersionPhysicalTotal).text, "16,777,216") << "totals are not refreshed";
  d.click(kDialogOk);
  EXPECT_EQ(d.result(), 1);
  EXPECT_FALSE(d.timer_armed(kVersionTimer)) << "the timer belongs to the dialog and ends with it";
}

TEST_F(MenuDialogs, VersionDialogWorkSizeAndWheelText) {
  struct Case {
    std::uint64_t bytes;
    const char* shown;
  };
  // Bytes are shown in whole units of 1024, rounded down, so 1023 extra bytes still give 1,500.
  // The last case is 6 x 2^30 units, which does not fit in 32 bits.
  for (const Case& c : {Case{1500 * 1024, "1,500"}, Case{1500 * 1024 + 1023, "1,500"},
                        Case{std::uint64_t{6} << 40, "6,442,450,944"}}) {
    VersionSources s;
    s.grid_bytes = [&c] { return c.bytes; };
    VersionDialog logic(s);
    FakeDialog d(tmpl(kVersionTemplate), logic, true);
    d.start();
    EXPECT_EQ(d.item(kVersionWorkSize).text, c.shown);
    EXPECT_EQ(d.item(kVersionWheel).text, "（No Wheel）") << "wheel mode 0 keeps the template's text";
  }
}

TEST_F(MenuDialogs, VersionDialogReadsTheSystemMemory) {
  const VersionSources s = version_sources();
  const MemoryFigures m = s.memory();
  // The figures come from the machine the test runs on, so only their relation can be checked.
  EXPECT_GT(m.total_physical_kb, 0u);
  EXPECT_LE(m.free_physical_kb, m.total_physical_kb);
}

TEST_F(MenuDialogs, HandToolDialogStoresOnlyEditedFields) {
  Settings& s = g_settings;
  // This shows as 0.00, so storing each field's text on OK would turn it into zero. Only the field
  // typed into may be written back.
  s.welding_height_mm = 0.004f;
  s.hera_width_mm = 1.0f;
  HandToolDialog logic(&s);
  FakeDialog d(tmpl(kHandToolTemplate), logic, true);
  d.start();
  EXPECT_EQ(d.item(kHandToolFirstField).text, "0.00");
  EXPECT_EQ(d.item(kHandToolFirstField + 11).text, "Welding Width(&U):");
  d.type(kHandToolFirstField + 7, "2.5");
  d.click(kDialogOk);
  EXPECT_EQ(d.result(), 1);
  EXPECT_FLOAT_EQ(s.welding_height_mm, 0.004f) << "a value only shown is not rounded";
  EXPECT_FLOAT_EQ(s.hera_width_mm, 2.5f);
}

TEST_F(MenuDialogs, HandToolDialogRefusesNegativeWidthsAndText) {
  Settings& s = g_settings;
  const float width = s.grinder_width_mm;
  // One text is a number below zero and the other no number at all. Each refusal raises one
  // message, which makes two after the loop.
  for (const char* text : {"-1", "x"}) {
    HandToolDialog logic(&s);
    FakeDialog d(tmpl(kHandToolTemplate), logic, true);
    d.start();
    d.type(kHandToolFirstField + 3, text);
    d.click(kDialogOk);
    EXPECT_EQ(d.result(), -1) << text;
    EXPECT_FLOAT_EQ(s.grinder_width_mm, width);
  }
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(MenuDialogs, ExpandRateMustBeAboveZero) {
  double rate = 5.0;
  for (const char* text : {"0", "-2", "abc"}) {
    ExpandRateDialog logic(&rate);
    FakeDialog d(tmpl(kExpandRateTemplate), logic, true);
    d.start();
    // Still 5.00 in each round, because the refused values never reached rate.
    EXPECT_EQ(d.item(kExpandRateField).text, "5.00");
    d.type(kExpandRateField, text);
    d.click(kDialogOk);
    EXPECT_EQ(d.result(), -1) << text;
  }
  ExpandRateDialog logic(&rate);
  FakeDialog d(tmpl(kExpandRateTemplate), logic, true);
  d.start();
  d.type(kExpandRateField, "7.5");
  d.click(kDialogOk);
  EXPECT_DOUBLE_EQ(rate, 7.5);
}

TEST_F(MenuDialogs, AutoResizeAndStartupStateStoreOnOkOnly) {
  int fit = 0;
  {
    AutoResizeDialog logic(&fit);
    FakeDialog d(tmpl(kAutoResizeTemplate), logic, true);
    d.start();
    EXPECT_TRUE(d.item(kAutoResizeNo).checked);
    d.click(kAutoResizeYes);
    // Yes and No exclude each other, and the stored value follows only with OK.
    EXPECT_FALSE(d.item(kAutoResizeNo).checked);
    EXPECT_EQ(fit, 0);
    d.click(kDialogOk);
    EXPECT_EQ(fit, 1);
  }
  Settings& s = g_settings;
  s.save_display = 1;
  s.save_background = 0;
  StartupStateDialog cancelled(&s);
  FakeDialog c(tmpl(kStartupTemplate), cancelled, true);
  c.start();
  c.click(kStartupFirstBox);
  // Cancel drops the cleared box, so the second dialog starts with it checked again.
  c.click(kDialogCancel);
  EXPECT_EQ(s.save_display, 1);
  StartupStateDialog logic(&s);
  FakeDialog d(tmpl(kStartupTemplate), logic, true);
  d.start();
  EXPECT_TRUE(d.item(kStartupFirstBox).checked);
  d.click(kStartupFirstBox);
  // Seven boxes follow one another by id; the seventh belongs to save_background.
  d.click(kStartupFirstBox + 6);
  d.click(kDialogOk);
  EXPECT_EQ(s.save_display, 0);
  EXPECT_EQ(s.save_background, 1);
}

TEST_F(MenuDialogs, PaletteButtonsSendTheirKeysAndUndoAndBackupSkipTheNoPickFlag) {
  std::vector<std::pair<int, bool>> sent;
  g_menu_command_hooks.send_key = [&sent](int key, bool no_pick) { sent.emplace_back(key, no_pick); };
  // Pressed in index order, so the characters sent form one string with a position for each
  // button.
  for (int i = 0; i < kPaletteButtons; ++i) palette_press(i);
  ASSERT_EQ(sent.size(), 20u);
  std::string keys;
  for (auto& k : sent) keys += static_cast<char>(k.first);
  EXPECT_EQ(keys, "RFZWS1234567890UDPCB");
  // Index 17 is the P key, the last to pass true; C and B at 18 and 19 pass false.
  EXPECT_TRUE(sent[17].second);
  EXPECT_FALSE(sent[18].second);
  EXPECT_FALSE(sent[19].second);
}

TEST_F(MenuDialogs, ColourDialogEditsCopiesAndCancelChangesNothing) {
  FakeUiServices ui;
  ui_services_set(&ui);
  colors_reset();
  const ColorRef work = g_display_colors.current.work_pens[0];
  int mode = 1;
  std::uint32_t custom[16] = {};
  {
    // The answer the fake colour chooser will give; it is set again in the second block for the
    // next request.
    ui.chosen_colours = {0x102030};
    ColourDialog logic(&g_display_colors, &mode, custom);
    FakeDialog d(tmpl(kColourTemplate), logic, true);
    d.start();
    d.click(1027);  // the work swatch
    EXPECT_EQ(d.item(1027).color, 0x102030u);
    d.click(kDialogCancel);
  }
  EXPECT_EQ(g_display_colors.current.work_pens[0], work);
  {
    ui.chosen_colours = {0x102030};
    ColourDialog logic(&g_display_colors, &mode, custom);
    FakeDialog d(tmpl(kColourTemplate), logic, true);
    d.start();
    EXPECT_TRUE(d.item(1049).enabled);
    d.click(kColourToolTopPen);
    EXPECT_FALSE(d.item(1049).enabled) << "the tool-top colour follows the pen";
    // This item also opens the chooser and sets the same work colour as swatch 1027, which is why
    // two requests are counted at the end.
    d.click(1023);
    d.click(kDialogOk);
  }
  // The chooser's 0x102030 has red in its highest byte. Comparing through color_rgb keeps the
  // check independent of how ColorRef orders its bytes.
  EXPECT_EQ(g_display_colors.current.work_pens[0], color_rgb(0x10, 0x20, 0x30));
  // Choosing the pen for the tool top turned the mode from 1 to 0, stored with the same OK.
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(ui.colour_requests, 2);
}

TEST_F(MenuDialogs, AReportCheckAlarmIsLoggedOnlyInTheLoggingModes) {
  struct Case {
    int run_mode, report_mode;
    bool to_log;
  };
  // Run modes 5 and 7 log whatever the report mode. With run mode -1 or 0, report modes 5 and 6
  // log, but under modes 2 and 4 a report mode of 5 does not.
  for (const Case& c : {Case{4, 0, false}, Case{4, 5, false}, Case{5, 0, true}, Case{7, 0, true},
                        Case{-1, 5, true}, Case{0, 6, true}, Case{-1, 1, false}, Case{2, 5, false}})
    EXPECT_EQ(report_alarm_to_log(c.run_mode, c.report_mode), c.to_log) << c.run_mode << " " << c.report_mode;
}

TEST_F(MenuDialogs, AReportRequestOnAProgramThatRaisesAnAlarmWritesNoReport) {
  g_nc_selection.path = "/nonexistent/missing.nc";
  report_command(false);
  // One alarm gives exactly one message, with no second one about the report, and the program's
  // folder is not created.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists("/nonexistent"));
}

}  // namespace
