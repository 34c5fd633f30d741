/*
 * Drives the workpiece editing dialogs through FakeDialog: cutting, discoloration, thinning, pen
 * removal, emphasis and moving, plus the text for a volume. Each dialog logic object gets a
 * pointer to its parameters, the test types and clicks, and the checks compare item states, the
 * dialog result and the stored values. Input that OK refuses leaves the result at -1, so the same
 * dialog can be corrected and accepted. Messages go through g_ui_notify into a vector owned by the
 * fixture.
 */
#include "shell/dialogs/models/work_edit_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/colors.h"
#include "common/language.h"
#include "shell/dialogs/dialog_fake.h"
#include "shell/dialogs/dialog_template.h"
#include "shell/window/ui_notify.h"
#include "shell/actions/work_edit_commands.h"

namespace {

// Collects the messages the dialogs show.
class WorkEditDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected titles and messages are the English ones, so the language is fixed before a
    // dialog is built.
    g_english = 1;
    g_ui_notify.message = [this](const std::string& text, const std::string&) { messages.push_back(text); };
  }
  void TearDown() override {
    // The message hook captured the fixture, so it is dropped before the vector it writes to goes
    // away.
    g_ui_notify = UiNotify{};
    g_english = 0;
  }
  std::vector<std::string> messages;
};

// A grid from (0, 0) to (100, 50) at pitch 1, so limits snap to whole numbers.
XyzCutGrid grid_0_100() {
  return XyzCutGrid{{0, 0}, {100, 50}, 1.0};
}

}  // namespace

TEST_F(WorkEditDialogTest, XyzCutSnapsTypedLimitsOntoTheGrid) {
  XyzCutParams p;
  p.clip = {30.0f, 0.0f, 0, 0};
  p.x_max = 100;
  p.y_max = 50;
  XyzCutDialog logic(&p, grid_0_100());
  FakeDialog d(*dialog_template(kXyzCutTemplate), logic, true);
  d.start();
  EXPECT_EQ(d.title(), "XYZ-Cut");
  EXPECT_FALSE(d.item(kXyzField).enabled) << "a limit field waits for its check box";
  d.click(kXyzCheck);  // XMAX
  ASSERT_TRUE(d.item(kXyzField).enabled);
  struct Case {
    const char* typed;
    double stored;
  };
  // 57.3 and 57.5 go to the nearest grid line, 57 and 58. 120 is held at the grid's end, 100, and
  // -4 stops at 1, one pitch above the lower edge, so the remaining piece never has zero width.
  for (const Case c : {Case{"57.3", 57.0}, Case{"57.5", 58.0}, Case{"120", 100.0}, Case{"-4", 1.0}}) {
    d.type(kXyzField, c.typed);
    logic.correct_limits(d);
    EXPECT_DOUBLE_EQ(p.x_max, c.stored) << c.typed;
  }
  // Each spin moves the limit by one pitch, here from 1 to 2 and then to 3.
  d.spin(kXyzSpin, true);
  d.spin(kXyzSpin, true);
  EXPECT_DOUBLE_EQ(p.x_max, 3.0);
  d.type(kXyzField, "100");
  // The limit is already at the workpiece's edge, so spinning up gives a message and leaves the
  // value alone.
  d.spin(kXyzSpin, true);
  EXPECT_EQ(messages, std::vector<std::string>{"It cannot enlarge."});
  EXPECT_DOUBLE_EQ(p.x_max, 100.0);
  d.click(kXyzCheck);
  EXPECT_DOUBLE_EQ(p.x_max, 100.0) << "clearing the check box puts the workpiece's limit back";
}

TEST_F(WorkEditDialogTest, XyzCutRefusesAMinimumAtOrAboveTheCutLevel) {
  XyzCutParams p;
  p.clip = {30.0f, 0.0f, 0, 0};
  XyzCutDialog logic(&p, grid_0_100());
  FakeDialog d(*dialog_template(kXyzCutTemplate), logic, true);
  d.start();
  // 30 equals the cut level given in the clip, which shows that equality is refused as well as a
  // higher minimum.
  d.type(kXyzZMin, "30");
  d.click(kDialogOk);
  EXPECT_EQ(d.result(), -1) << "the dialog stays open";
  EXPECT_EQ(messages.size(), 1u);
  d.type(kXyzZMin, "5");
  d.click(kDialogOk);
  EXPECT_EQ(d.result(), 1);
  EXPECT_FLOAT_EQ(p.clip.z_min, 5.0f);
}

TEST_F(WorkEditDialogTest, DiscolorationRefusesAnUpperLevelBelowTheLower) {
  DiscolorationParams p{0, 10.0f, 0.0f};
  DiscolorationDialog logic(&p, nullptr);
  FakeDialog d(*dialog_template(kDiscolorTemplate), logic, true);
  d.start();
  EXPECT_FALSE(d.item(kDiscolorUpper).enabled);
  d.click(kDiscolorMode);
  EXPECT_TRUE(d.item(kDiscolorUpper).enabled);
  // The lower level is 0, so -1 falls below it; the earlier upper level of 10 must survive the
  // refused OK.
  d.type(kDiscolorUpper, "-1");
  d.click(kDialogOk);
  EXPECT_EQ(d.result(), -1);
  EXPECT_FLOAT_EQ(p.upper, 10.0f);
  d.type(kDiscolorUpper, "2.5");
  d.click(kDialogOk);
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(p.mode, 1);
  EXPECT_FLOAT_EQ(p.upper, 2.5f);
}

TEST_F(WorkEditDialogTest, ThinShowsGroupedSizesAndRefusesACountBelowTwo) {
  WorkThinSettings s;
  s.factor = 3;
  // Thinning by 3 keeps indices 0, 3, ... 99 of the 101 columns, which is 34, and 0 to 49998 of
  // the 50001 rows, which is 16667.
  ThinDialog logic(&s, ThinGrid{101, 50001, 10.0, 3});
  FakeDialog d(*dialog_template(kThinTemplate), logic, true);
  d.start();
  ASSERT_TRUE(d.timer_armed(kThinTimer));
  // 34 x 16667 points at 9 bytes each plus the header.
  EXPECT_EQ(d.item(kThinDmfSize).text, "5,100,270");
  // Steps of 3 miss the last column, index 100, and this option adds it. The size becomes 35 x
  // 16667 x 9 = 5,250,105 bytes plus 168 for the header.
  d.click(kThinXAdd);
  // The tick stands in for the timer firing, after which the size text must match the new choice.
  d.tick(kThinTimer);
  EXPECT_EQ(d.item(kThinDmfSize).text, "5,250,273");  // 35 columns with the end added
  // The first spin takes the count from 3 to 2 and the second has no effect.
  d.spin(kThinSpin, false);
  d.spin(kThinSpin, false);
  EXPECT_EQ(d.item(kThinCount).text, "2") << "spin down stops at 2";
  // OK refuses the 1 and writes 2 back into the field, so the second OK passes without more
  // typing.
  d.type(kThinCount, "1");
  d.click(kDialogOk);
  EXPECT_EQ(d.result(), -1);
  EXPECT_EQ(d.item(kThinCount).text, "2");
  d.click(kDialogOk);
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(s.factor, 2);
  EXPECT_EQ(s.keep_last_x, 1);
  // Closing the dialog must also stop its timer.
  EXPECT_FALSE(d.timer_armed(kThinTimer));
}

TEST_F(WorkEditDialogTest, PenButtonsAndSwatchesChooseAndClose) {
  // A click closes the dialog, so each item gets a new one.
  for (const int item : {kPenButton + 4, kPenSwatch + 6, kPenClearAll}) {
    int pen = 0;
    PenRemoveDialog logic(&pen);
    FakeDialog d(*dialog_template(kPenRemoveTemplate), logic, true);
    d.start();
    EXPECT_EQ(d.title(), "Clear Penki");
    d.click(item);
    EXPECT_EQ(d.result(), 1);
    // The expected pen is the last decimal digit of the item's id; clearing all is reported as 8,
    // one above the highest pen.
    EXPECT_EQ(pen, item == kPenClearAll ? 8 : item % 10);
  }
}

TEST_F(WorkEditDialogTest, EmphasisChoosesOnePenOrThePaintAndRefusesAWidthNotAboveZero) {
  EmphasisParams p;
  EmphasisDialog logic(&p);
  FakeDialog d(*dialog_template(kEmphasisTemplate), logic, true);
  d.start();
  EXPECT_EQ(d.title(), "Emphasis Pen or Penki Color");
  EXPECT_TRUE(d.item(kEmphasisPaint).checked) << "the paint is the first choice";
  EXPECT_EQ(d.item(kEmphasisWidth).text, "   3.000");
  const ColorValues& c = g_display_colors.current;
  // The swatch colour is packed as 0xRRGGBB: red 0x12, green 0x34 and blue 0x56 give 0x123456. The
  // channels are taken out one by one, so the byte order of the pen colour itself does not matter.
  EXPECT_EQ(d.item(kEmphasisSwatch + 3).color, (std::uint32_t(color_red(c.work_pens[3])) << 16) |
                                                   (std::uint32_t(color_green(c.work_pens[3])) << 8) |
                                                   std::uint32_t(color_blue(c.work_pens[3])));
  d.click(kEmphasisSwatch + 5);
  EXPECT_TRUE(d.item(kEmphasisPen + 5).checked) << "a swatch chooses its pen";
  EXPECT_FALSE(d.item(kEmphasisPaint).checked);
  d.click(kEmphasisPen + 2);
  EXPECT_FALSE(d.item(kEmphasisPen + 5).checked) << "the pens and the paint are one choice";
  // Text that is not a number is refused with the same message as zero and a negative width, so
  // three attempts give exactly three messages.
  for (const char* width : {"0", "-1.5", "width"}) {
    d.type(kEmphasisWidth, width);
    d.click(kDialogOk);
    EXPECT_EQ(d.result(), -1) << width << " keeps the dialog open";
  }
  EXPECT_EQ(messages, std::vector<std::string>(3, "The width must be above 0."));
  EXPECT_EQ(p.pen, 99) << "nothing is stored before a good OK";
  EXPECT_DOUBLE_EQ(p.width_mm, 3.0);
  d.type(kEmphasisWidth, "1.25");
  d.click(kDialogOk);
  ASSERT_EQ(d.result(), 1);
  EXPECT_EQ(p.pen, 2);
  EXPECT_DOUBLE_EQ(p.width_mm, 1.25);
}

TEST_F(WorkEditDialogTest, MoveStoresTheChosenModesValues) {
  MoveParams m;
  MoveDialog logic(&m);
  FakeDialog d(*dialog_template(kMoveTemplate), logic, true);
  d.start();
  EXPECT_FALSE(d.item(kMovePositionField).enabled);
  // This value is typed before the mode changes, and OK must then ignore it.
  d.type(kMoveShiftField, "7");
  d.click(kMovePosition);
  EXPECT_TRUE(d.item(kMovePositionField + 2).enabled);
  EXPECT_FALSE(d.item(kMoveShiftField).enabled);
  d.type(kMovePositionField + 2, "-12.5");
  d.click(kDialogOk);
  EXPECT_EQ(m.mode, 2);
  EXPECT_DOUBLE_EQ(m.position[2], -12.5);
  EXPECT_DOUBLE_EQ(m.shift[0], 0.0) << "only the chosen mode's fields are stored";
}

TEST(WorkVolumeText, UnitsAndLanguages) {
  EXPECT_EQ(work_volume_text(-2.0, false, true), "-2.000 (Cubic mm)");
  EXPECT_EQ(work_volume_text(-2.0, false, false), "-2.000 (立方mm)");
  // A cubic metre is 1e9 cubic mm, so 3e9 shows as 3, with six decimals in place of three.
  EXPECT_EQ(work_volume_text(3e9, true, true), "3.000000 (Cubic m)");
  // 1e300 has 301 digits before the point; with ".000" and the 11 characters of " (Cubic mm)" that
  // makes 316.
  EXPECT_EQ(work_volume_text(1e300, false, true).size(), 316u) << "no fixed buffer cuts the text";
}
