/*
 * Runs the rotary method dialog and Qt's file dialog on screen. The first is driven directly, by a
 * mouse click whose effect on other fields is checked. The second blocks its caller until it
 * closes, so a timer started beforehand finds the dialog from inside its event loop, fills it in
 * and accepts it. What the timer saw is kept in local variables and compared after the call
 * returns.
 */
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "shell/dialogs/dialog_qt.h"
#include "shell/dialogs/dialog_template.h"
#include "shell/dialogs/file_dialog_qt.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/models/work_load_dialog_logic.h"
#include "support/test_support.h"

class WorkFileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void swingDialogOnScreen() {
    SwingDialogModel m;
    m.init(LoadRotation{}, 1);
    SwingDialog logic(&m);
    QtDialog d(*dialog_template(kSwingTemplate), logic);
    d.start(true);
    QCOMPARE(d.windowTitle(), QString("Rotary Method"));
    QVERIFY(!d.visible(kSwingAxisX + 2));
    // The centre field of the selected axis is locked and the other one open; clicking the second
    // axis below swaps the two.
    QVERIFY(!d.widget(kSwingCentreX)->isEnabled());
    QVERIFY(d.widget(kSwingCentreX + 1)->isEnabled());
    // The angle is padded with blanks to eight characters, so the two leading spaces count in the
    // comparison.
    QCOMPARE(qobject_cast<QLineEdit*>(d.widget(kSwingAngle))->text(), QString("  90.000"));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(d.widget(kSwingAxisX + 1), Qt::LeftButton);
    QVERIFY(qobject_cast<QRadioButton*>(d.widget(kSwingAxisX + 1))->isChecked());
    QVERIFY(d.widget(kSwingCentreX)->isEnabled());
    QVERIFY(!d.widget(kSwingCentreX + 1)->isEnabled());
  }

  // Qt's own file dialog shows the spec and hands back the file and the filter chosen.
  void fileDialogChoosesFileAndFilter() {
    test_support::TempDir dir;
    const auto file = dir.write("part.stl", "solid x\n");
    FileDialogSpec spec = dlg_open_spec(kFileDialogWork, true, dir.path().string());
    spec.ok_label = "&GO";
    // Copied out while the dialog is open, as the checks run only after it has closed.
    QString seen_title, seen_ok;
    // Polls for the dialog once its loop runs; gives up (rejecting it) after a few seconds.
    int tries = 0;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QFileDialog* dlg = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible()) dlg = f;
      if (!dlg) return;
      if (++tries > 100) {
        static_cast<QDialog*>(dlg)->reject();
        return;
      }
      // Ticks are counted from the first sight of the dialog, so at 50 ms each it is filled in on
      // the third, about 100 ms later.
      if (tries < 3) return;  // let it settle
      // Stopped before accepting, so that no further tick can act on the dialog.
      poll.stop();
      seen_title = dlg->windowTitle();
      seen_ok = dlg->labelText(QFileDialog::Accept);
      const QStringList filters = dlg->nameFilters();
      dlg->selectNameFilter(filters.value(1));
      // The user types the name into the file-name box and presses OK.
      if (auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit")) edit->setText("part.stl");
      // QFileDialog makes accept() protected; through the QDialog base it is public, and the
      // virtual call still reaches the file dialog's own version.
      static_cast<QDialog*>(dlg)->accept();
    });
    poll.start();
    FileDialogResult r;
    QVERIFY(file_dialog_run_qt(spec, &r));
    QCOMPARE(seen_title, QString("DMF"));
    QCOMPARE(seen_ok, QString("&GO"));
    // Only the bare name was typed, so the full path shows that it was resolved against the
    // starting folder.
    QCOMPARE(QString::fromStdString(r.path), QString::fromStdString(file.string()));
    // The index counts from 1: entry 1 of the zero-based filter list comes back as 2.
    QCOMPARE(r.filter_index, 2);
  }
};

QTEST_MAIN(WorkFileDialogsTest)
#include "work_file_dialogs_test.moc"
