#include <QApplication>
#include <QtTest>

#include "common/settings.h"
#include "common/tool_tables.h"
#include "shell/window/main_window.h"
#include "shell/window/tool_window.h"
#include "shell/window/tool_window_model.h"

// The tool window driven by synthetic Qt events.
class ToolWindowTest : public QObject {
  Q_OBJECT

  QWidget* tool_window() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != g_main_window && w->isVisible()) return w;
    return nullptr;
  }

  void wheel(QWidget* w, QPoint pixels, QPoint angle, Qt::ScrollPhase phase) {
    const QPointF at(100, 100);
    QWheelEvent e(at, w->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false);
    QCoreApplication::sendEvent(w, &e);
  }

 private slots:
  // The wheel browses one pocket a notch, up backwards; a sideways scroll and the begin and end of a touchpad
  // gesture, which carry no vertical turn, browse nothing.
  void wheelBrowsesOnlyByItsVerticalTurn() {
    tool_tables_alloc(20);
    g_tool_tables.max_pocket = 20;
    for (int p = 1; p <= 20; ++p) g_tool_tables.tools[p].defined = 1;
    MainWindow main(false, 0);
    main.show();
    tool_window_create();
    tool_window_show(true);
    QWidget* w = tool_window();
    QVERIFY(w);
    g_tool_window.browsed = 5;
    struct Case {
      QPoint pixels, angle;
      Qt::ScrollPhase phase;
      int browsed;
    };
    const Case cases[] = {
        {{0, 0}, {0, -120}, Qt::NoScrollPhase, 6},  // a notch down
        {{0, 0}, {0, 120}, Qt::NoScrollPhase, 5},   // a notch up
        {{0, 0}, {120, 0}, Qt::NoScrollPhase, 5},   // sideways
        {{0, 0}, {0, 0}, Qt::ScrollBegin, 5},       // a touchpad gesture begins
        {{0, 0}, {0, 0}, Qt::ScrollEnd, 5},         // and ends
    };
    for (const Case& k : cases) {
      wheel(w, k.pixels, k.angle, k.phase);
      QCOMPARE(g_tool_window.browsed, k.browsed);
    }
    tool_window_show(false);
  }
};

QTEST_MAIN(ToolWindowTest)
#include "tool_window_test.moc"
