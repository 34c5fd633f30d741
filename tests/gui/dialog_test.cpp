/*
 * Checks the dialogs in two ways: the logic through a fake driven by item ids, and the same
 * templates and logic as real Qt widgets. The block-skip tests hand the logic a local switch array
 * and flag, work the items, and look at what OK or Cancel left in them. Other tests cover template
 * parsing, label widths in both languages, and the answers given when g_no_display is set. Tests
 * that change a global put it back at their end.
 */
#include <algorithm>
#include <string>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "common/controller_def.h"
#include "shell/dialogs/models/block_skip_dialog.h"
#include "shell/batch/cmdline.h"
#include "shell/dialogs/dialog_fake.h"
#include "shell/dialogs/dialog_qt.h"
#include "shell/dialogs/dialog_template.h"
#include "shell/window/ui_services.h"

namespace {

// Names are compared exactly with metaObject()->className(), so a widget class with its own
// meta-object would need its name here. The empty string after the switch matches no widget.
const char* qt_class_of(DialogItemKind kind) {
  switch (kind) {
    case DialogItemKind::label:
      return "QLabel";
    case DialogItemKind::edit:
      return "QLineEdit";
    case DialogItemKind::check:
      return "QCheckBox";
    case DialogItemKind::radio:
      return "QRadioButton";
    case DialogItemKind::button:
      return "QPushButton";
    case DialogItemKind::group:
      return "QGroupBox";
    case DialogItemKind::combo:
      return "QComboBox";
    case DialogItemKind::list:
      return "QListWidget";
    case DialogItemKind::progress:
      return "QProgressBar";
    case DialogItemKind::spin:
      return "QWidget";
    case DialogItemKind::swatch:
      return "QPushButton";
    case DialogItemKind::tabs:
      return "QTabBar";
  }
  return "";
}

// A dialog that only shows its template.
class TemplateOnly : public DialogLogic {
 public:
  explicit TemplateOnly(int id) : id_(id) {}
  int template_id() const override { return id_; }
  void init(DialogItems&) override {}

 private:
  int id_;
};

// The text a label shows: a mnemonic marker is drawn as an underline only when the label has a buddy.
QString shown_text(const QLabel* label) {
  QString t = label->text();
  // A single marker goes and a doubled one leaves one: "&Tool" becomes "Tool", "A&&B" becomes
  // "A&B". Without a buddy the text stays as it is.
  if (label->buddy()) t.remove(QRegularExpression("&(?!&)"));
  return t;
}

// Switches "/1" and "/5" on.
void preset_switches(std::uint8_t sw[10], int* any) {
  // Index k belongs to item 1000 + k, so the boxes 1001 and 1005 start checked.
  std::fill(sw, sw + 10, 0);
  sw[1] = sw[5] = 1;
  *any = 1;
}

}  // namespace

class DialogTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { cmdline_reset(); }

  void blockSkipThroughTheFake() {
    const DialogTemplate* t = dialog_template(kBlockSkipTemplate);
    QVERIFY(t);
    std::uint8_t sw[10];
    int any = 0;
    preset_switches(sw, &any);
    BlockSkipDialog logic(sw, &any);
    FakeDialog d(*t, logic, true);
    d.start();
    QCOMPARE(d.title(), std::string("Optional Block Skip"));
    QCOMPARE(d.text(1001), std::string("/ or /1"));
    QCOMPARE(d.text(1009), std::string("/9"));
    QCOMPARE(d.text(kDialogCancel), std::string("Cancel"));
    for (int k = 1; k <= 9; ++k) {
      QVERIFY(d.enabled(1000 + k));
      QCOMPARE(d.checked(1000 + k), k == 1 || k == 5);
    }
    QVERIFY(d.enabled(kDialogOk));

    // Clicks change only the working copy until OK.
    d.click(1001);
    d.click(1005);
    d.click(1003);
    QCOMPARE(sw[1], std::uint8_t(1));
    QVERIFY(d.checked(1003));
    d.click(kDialogOk);
    QCOMPARE(d.result(), 1);
    // 1 and 5 were switched off and 3 on, so OK writes a single switch and the flag stays 1.
    for (int k = 1; k <= 9; ++k) QCOMPARE(sw[k], std::uint8_t(k == 3 ? 1 : 0));
    QCOMPARE(any, 1);
  }

  void blockSkipCancelChangesNothingAndNoneLeftClearsAny() {
    const DialogTemplate* t = dialog_template(kBlockSkipTemplate);
    std::uint8_t sw[10];
    int any = 0;
    preset_switches(sw, &any);
    {
      BlockSkipDialog logic(sw, &any);
      FakeDialog d(*t, logic, false);
      d.start();
      QCOMPARE(d.title(), std::string("オプショナルブロックスキップ設定"));
      QCOMPARE(d.text(kDialogCancel), std::string("キャンセル"));
      d.click(1002);
      d.click(kDialogCancel);
      QCOMPARE(d.result(), 0);
      QCOMPARE(sw[2], std::uint8_t(0));
      QCOMPARE(sw[1], std::uint8_t(1));
      QCOMPARE(any, 1);
    }
    // Starts from the array the cancelled dialog left alone. Turning off 1 and 5 leaves no switch,
    // so OK must clear the flag.
    BlockSkipDialog logic(sw, &any);
    FakeDialog d(*t, logic, true);
    d.start();
    d.click(1001);
    d.click(1005);
    d.click(kDialogOk);
    QCOMPARE(any, 0);
  }

  void qtDialogHasOneWidgetOfTheRightKindPerItem() {
    const DialogTemplate* t = dialog_template(kBlockSkipTemplate);
    std::uint8_t sw[10];
    int any = 0;
    preset_switches(sw, &any);
    BlockSkipDialog logic(sw, &any);
    QtDialog d(*t, logic);
    d.start(true);
    QCOMPARE(d.windowTitle(), QString("Optional Block Skip"));
    // Counting the widgets that carry an item_id catches an item built twice, which the lookup by
    // id below could hide.
    int with_ids = 0;
    for (QWidget* w : d.findChildren<QWidget*>())
      if (w->property("item_id").isValid()) ++with_ids;
    QCOMPARE(with_ids, int(t->items.size()));
    for (const DialogItemTemplate& i : t->items) {
      QWidget* w = d.widget(i.id);
      QVERIFY(w);
      QCOMPARE(w->metaObject()->className(), qt_class_of(i.kind));
      QCOMPARE(w->geometry(), QRect(i.x, i.y, i.width, i.height));
    }
    auto* box5 = qobject_cast<QCheckBox*>(d.widget(1005));
    QVERIFY(box5->isChecked());
    QCOMPARE(box5->text(), QString("/5"));

    // A click on a box and on OK reach the logic as on the screen.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Aims near the left edge, at the box itself: a check box reacts to its indicator and label,
    // so the middle of a wide item could miss.
    QTest::mouseClick(d.widget(1007), Qt::LeftButton, {}, QPoint(8, d.widget(1007)->height() / 2));
    QVERIFY(qobject_cast<QCheckBox*>(d.widget(1007))->isChecked());
    qobject_cast<QPushButton*>(d.widget(kDialogOk))->click();
    QCOMPARE(d.result(), 1);
    QCOMPARE(sw[7], std::uint8_t(1));
    QCOMPARE(sw[5], std::uint8_t(1));
  }

  void everyLabelShowsItsWholeText() {
    const QStringList files = QDir(":/dialogs").entryList({"*.json"});
    QVERIFY(!files.isEmpty());
    QStringList bad;
    for (const QString& file : files) {
      // The file name up to the first dot is the template id; a name that is no number gives 0.
      const DialogTemplate* t = dialog_template(file.section('.', 0, 0).toInt());
      QVERIFY2(t, qPrintable(file));
      // Each language is measured on its own, since the texts differ in width but share the item's
      // rectangle.
      for (bool english : {false, true}) {
        TemplateOnly logic(t->id);
        QtDialog d(*t, logic);
        d.start(english);
        for (const DialogItemTemplate& i : t->items) {
          auto* label = qobject_cast<QLabel*>(d.widget(i.id));
          if (!label) continue;
          const QString shown = shown_text(label);
          // A marker still present would be drawn as a plain character; otherwise the text in the
          // label's own font must fit its width.
          if (shown.contains('&') || label->fontMetrics().horizontalAdvance(shown) > label->width())
            bad << QString("%1 item %2: \"%3\"").arg(file).arg(i.id).arg(shown);
        }
      }
    }
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join("; ")));
  }

  void labelMnemonicFocusesTheFieldAfterIt() {
    const DialogTemplate* t = dialog_template(139);
    TemplateOnly logic(139);
    QtDialog d(*t, logic);
    d.start(true);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // Focus starts on another item, so finding it on 1405 proves that Alt+T moved it.
    d.widget(1402)->setFocus();
    QTest::keyClick(&d, Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), d.widget(1405));
  }

  void qtDialogEscapeIsCancel() {
    const DialogTemplate* t = dialog_template(kBlockSkipTemplate);
    std::uint8_t sw[10];
    int any = 0;
    preset_switches(sw, &any);
    BlockSkipDialog logic(sw, &any);
    QtDialog d(*t, logic);
    d.start(false);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Changes the working copy first, so the unchanged switch shows that Escape dropped it.
    qobject_cast<QCheckBox*>(d.widget(1002))->click();
    QTest::keyClick(&d, Qt::Key_Escape);
    QCOMPARE(d.result(), 0);
    QCOMPARE(sw[2], std::uint8_t(0));
  }

  void noDisplayShowsNoDialog() {
    g_no_display = 1;
    std::uint8_t sw[10];
    int any = 0;
    preset_switches(sw, &any);
    BlockSkipDialog logic(sw, &any);
    QCOMPARE(dialog_run(logic), 0);
    QCOMPARE(sw[1], std::uint8_t(1));
    g_no_display = 0;
  }

  void templatesThatAreNotWellFormedAreRefused() {
    // In order: no JSON, no item list, an unknown kind, an item id used twice, and a template id
    // of 0.
    const char* bad[] = {
        "not json",
        R"({"id":5,"width":10,"height":10})",
        R"({"id":5,"width":10,"height":10,"items":[{"id":1,"kind":"slider"}]})",
        R"({"id":5,"width":10,"height":10,"items":[{"id":1,"kind":"button"},{"id":1,"kind":"label"}]})",
        R"({"id":0,"width":10,"height":10,"items":[]})",
    };
    for (const char* json : bad) {
      DialogTemplate t;
      // A value that no input contains, so a refused parse that wrote to its output would be
      // noticed.
      t.id = 77;
      QVERIFY2(!dialog_template_parse(json, &t), json);
      QCOMPARE(t.id, 77);
    }
    DialogTemplate t;
    QVERIFY(dialog_template_parse(
        R"({"id":5,"title":"題","title_en":"T","width":10,"height":10,"items":[{"id":3,"kind":"edit","disabled":true}]})",
        &t));
    QVERIFY(t.item(3)->disabled);
    QCOMPARE(t.title(true), std::string("T"));
  }

  void servicesWithoutADisplayAnswerNo() {
    g_no_display = 1;
    QVERIFY(!ui_services().ask_yes_no("Overwrite?", "Question"));
    // A box with OK and Cancel counts as cancelled when nobody can answer.
    QCOMPARE(ui_services().message_box("x", "y", kButtonsOkCancel, true), int(kAnswerCancel));
    FileDialogResult r;
    QVERIFY(!ui_services().file_dialog(FileDialogSpec{}, &r));
    g_no_display = 0;

    FakeUiServices fake;
    // One answer for two questions: the second finds the list used up and gets a no.
    fake.answers = {kAnswerYes};
    fake.chosen_files = {"/tmp/a.dmf"};
    ui_services_set(&fake);
    QVERIFY(ui_services().ask_yes_no("Overwrite?", "Question"));
    QVERIFY(!ui_services().ask_yes_no("Again?", "Question"));
    QVERIFY(ui_services().file_dialog(FileDialogSpec{}, &r));
    QCOMPARE(r.path, std::string("/tmp/a.dmf"));
    // Both questions are recorded, the unanswered one too; the file choice is not.
    QCOMPARE(fake.messages.size(), size_t(2));
    QVERIFY(fake.messages[0].topmost);
    // The fake is a local, so the services must stop pointing at it before it goes out of scope.
    ui_services_set(nullptr);
  }
};

QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
