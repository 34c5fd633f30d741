/*
 * Drives the origin and pitch dialogs as real widgets built from their templates. Each test joins
 * a template and a logic object in a QtDialog, starts it, then clicks and types like a user.
 * Results are read from the settings structure after OK, or from another field while typing goes
 * on.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "common/language.h"
#include "common/settings.h"
#include "shell/batch/cmdline.h"
#include "shell/dialogs/dialog_qt.h"
#include "shell/dialogs/dialog_template.h"
#include "shell/dialogs/models/pitch_dialog.h"
#include "shell/dialogs/models/work_define_dialogs.h"

class WorkDefineDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function, so no test inherits settings from the one
  // before; English is needed for the window title compared below.
  void init() {
    cmdline_reset();
    settings_reset();
    g_english = 1;
  }

  void originDialogHasOneWidgetPerItemAndStoresOnOk() {
    const DialogTemplate* t = dialog_template(kOriginTemplate);
    QVERIFY(t);
    OriginDefinition def;
    WorkPitchSettings pitch;
    OriginDialog logic(&def, &pitch);
    QtDialog d(*t, logic);
    d.start(true);
    QCOMPARE(d.windowTitle(), QString("Define Work by Origin Point"));
    // The count catches surplus or doubled widgets, while the lookup by id further down catches
    // missing ones.
    int with_ids = 0;
    for (QWidget* w : d.findChildren<QWidget*>())
      if (w->property("item_id").isValid()) ++with_ids;
    QCOMPARE(with_ids, int(t->items.size()));
    for (const DialogItemTemplate& i : t->items) QVERIFY2(d.widget(i.id), qPrintable(QString::number(i.id)));

    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto* right = qobject_cast<QRadioButton*>(d.widget(origin_item(0, kOriginRadio + 2)));
    QVERIFY(right);
    right->click();
    QVERIFY(right->isChecked());
    QVERIFY(!qobject_cast<QRadioButton*>(d.widget(origin_item(0, kOriginRadio)))->isChecked());
    // The other axes' groups are not touched.
    QVERIFY(qobject_cast<QRadioButton*>(d.widget(origin_item(1, kOriginRadio)))->isChecked());
    // Selecting the old text first makes the typed digits replace it instead of being added to it.
    auto* width = qobject_cast<QLineEdit*>(d.widget(origin_item(0, kOriginSize)));
    width->selectAll();
    QTest::keyClicks(width, "100");
    qobject_cast<QPushButton*>(d.widget(kDialogOk))->click();
    QCOMPARE(d.result(), 1);
    // The stored mode is not the button's offset: the button at kOriginRadio + 2 gives mode 1.
    QCOMPARE(def.mode[0], 1);
    QCOMPARE(def.size[0], 100.0);
  }

  void pitchDialogFollowsTheTypedPitch() {
    WorkPitchSettings s;
    s.move_auto = true;
    s.move_factor = 2.0;
    PitchDialog logic(&s);
    QtDialog d(*dialog_template(kPitchTemplate), logic);
    d.start(true);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // With move_auto set the move pitch is derived, so its field is locked against typing.
    QVERIFY(!d.widget(kPitchMove)->isEnabled());
    auto* work = qobject_cast<QLineEdit*>(d.widget(kPitchWork));
    work->selectAll();
    QTest::keyClicks(work, "0.3");
    // 0.3 * 2.0 = 0.6, shown with three decimals; no OK is needed, since the field follows each
    // edit.
    QCOMPARE(qobject_cast<QLineEdit*>(d.widget(kPitchMove))->text(), QString("0.600"));
  }
};

QTEST_MAIN(WorkDefineDialogTest)
#include "work_define_dialog_test.moc"
