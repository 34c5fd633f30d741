/*
 * Tests the dialogs that set how a file is loaded: rotating, reversing and merging. Each has a
 * model that init fills from the remembered options, a logic object that moves values between
 * model and dialog items, and an apply that writes the model back to the options. The order is
 * therefore init, start, clicks and typing, OK, then apply. The last test covers the helpers that
 * write and read numbers in dialog fields.
 */
#include "shell/dialogs/models/work_load_dialog_logic.h"

#include <gtest/gtest.h>

#include "shell/dialogs/dialog_fake.h"
#include "shell/dialogs/dialog_numbers.h"
#include "shell/dialogs/dialog_template.h"

TEST(WorkLoadDialogs, TemplatesExist) {
  for (int id : {kSwingTemplate, kReverseTemplate, kMergeTemplate})
    EXPECT_NE(dialog_template(id), nullptr) << id;
}

TEST(WorkLoadDialogs, SwingEnablesTheCentreAcrossTheAxisAndStoresOnOk) {
  SwingDialogModel m;
  LoadRotation r;
  r.axis = 2;
  m.init(r, 1);  // a DMF: no Z button, the remembered Z becomes X
  EXPECT_EQ(m.axis, 0);
  SwingDialog logic(&m);
  FakeDialog d(*dialog_template(kSwingTemplate), logic, true);
  d.start();
  EXPECT_EQ(d.title(), "Rotary Method");
  EXPECT_FALSE(d.item(kSwingAxisX + 2).visible);
  EXPECT_FALSE(d.item(kSwingCentreX).enabled);
  EXPECT_EQ(d.item(kSwingAngle).text, "  90.000");
  d.click(kSwingAxisX + 1);
  // A rotation about Y needs a centre in X and Z only, so the field for the axis itself is
  // disabled; at the start the same rule disabled X.
  EXPECT_TRUE(d.item(kSwingCentreX).enabled);
  EXPECT_FALSE(d.item(kSwingCentreX + 1).enabled);
  d.type(kSwingCentreX, "12.5");
  d.type(kSwingCentreX + 2, "3");
  d.type(kSwingAngle, "-45");
  d.click(kDialogOk);
  ASSERT_EQ(d.result(), 1);
  LoadRotation out;
  m.apply(&out);
  EXPECT_EQ(out.on, 1);
  EXPECT_EQ(out.axis, 1);
  EXPECT_EQ(out.centre[0], 12.5);
  EXPECT_EQ(out.centre[2], 3.0);
  // apply turns the angle into sine and cosine; -45 degrees gives -0.7071 and 0.7071, so the sign
  // of the angle is kept.
  EXPECT_NEAR(out.sine, -0.70710678, 1e-8);
  EXPECT_NEAR(out.cosine, 0.70710678, 1e-8);
}

TEST(WorkLoadDialogs, SwingCancelStoresNothing) {
  SwingDialogModel m;
  m.init(LoadRotation{}, 2);
  SwingDialog logic(&m);
  FakeDialog d(*dialog_template(kSwingTemplate), logic, false);
  d.start();
  EXPECT_TRUE(d.item(kSwingAxisX + 2).visible);
  d.click(kSwingAxisX + 2);
  d.type(kSwingAngle, "30");
  d.click(kDialogCancel);
  EXPECT_EQ(d.result(), 0);
  // The model still holds its starting axis and angle, although the items on screen were changed.
  EXPECT_EQ(m.axis, 0);
  EXPECT_EQ(m.angle_deg, 90.0);
}

TEST(WorkLoadDialogs, ReverseKeepsTheFlagsAndDisablesThemForStl) {
  {
    ReverseDialogModel m;
    // A second argument of 2 stands for an STL, where the paint, pen and cut flags cannot be
    // chosen; the 1 used further down enables them.
    m.init(PressLoad{}, 2);
    ReverseDialog logic(&m);
    FakeDialog d(*dialog_template(kReverseTemplate), logic, true);
    d.start();
    EXPECT_EQ(d.title(), "Reverse Setting");
    for (int box : {kReverseKeepPaint, kReverseKeepPen, kReverseKeepCut}) EXPECT_FALSE(d.item(box).enabled);
  }
  ReverseDialogModel m;
  m.init(PressLoad{}, 1);
  ReverseDialog logic(&m);
  FakeDialog d(*dialog_template(kReverseTemplate), logic, true);
  d.start();
  EXPECT_TRUE(d.item(kReverseKeepPaint).enabled);
  EXPECT_TRUE(d.item(kReverseX).checked);
  d.click(kReverseX + 1);
  d.click(kReverseKeepPen);
  d.click(kDialogOk);
  ASSERT_EQ(d.result(), 1);
  PressLoad out;
  // This is set beforehand to show that apply leaves the switch as it was.
  out.on = 1;
  m.apply(&out);
  // The direction counts from 1, so the second button gives 2.
  EXPECT_EQ(out.direction, 2);
  EXPECT_EQ(out.keep_pen, 1);
  EXPECT_EQ(out.keep_paint, 0);
  EXPECT_EQ(out.on, 1);
}

TEST(WorkLoadDialogs, MergeStartsAtTheRememberedMode) {
  MergeDialogModel m;
  // The value -1 selects the lower mode, and choosing the higher one is written back as 1.
  m.init(-1);
  MergeDialog logic(&m);
  FakeDialog d(*dialog_template(kMergeTemplate), logic, true);
  d.start();
  EXPECT_TRUE(d.item(kMergeLower).checked);
  d.click(kMergeHigher);
  d.click(kDialogOk);
  int remembered = -1;
  m.apply(&remembered);
  EXPECT_EQ(remembered, 1);
}

TEST(WorkLoadDialogs, DialogNumbers) {
  SwingDialogModel m;
  SwingDialog logic(&m);
  FakeDialog d(*dialog_template(kSwingTemplate), logic, true);
  d.start();
  dlg_set_real(d, kSwingAngle, "%8.3f", 1.5);
  EXPECT_EQ(d.item(kSwingAngle).text, "   1.500");
  d.type(kSwingAngle, "10-3");
  // The plain reader stops at the minus sign and gives 10, while the expression reader works out
  // 10 - 3 = 7.
  EXPECT_EQ(dlg_get_real(d, kSwingAngle), 10.0);
  EXPECT_EQ(dlg_get_real_expr(d, kSwingAngle), 7.0);
  d.type(kSwingAngle, "1e-3");
  // The minus belongs to the exponent here, so the expression reader must not subtract.
  EXPECT_EQ(dlg_get_real_expr(d, kSwingAngle), 0.001);
}
