#include <QMenuBar>
#include <QtTest>

#include <algorithm>
#include <cstdint>

#include "common/colors.h"
#include "common/settings.h"
#include "display/diff_gaps.h"
#include "display/display_grid.h"
#include "display/shade_ramps.h"
#include "display/view_setup.h"
#include "shell/actions/work_file_commands.h"
#include "shell/app/program_state.h"
#include "shell/commands/command_dispatch.h"
#include "shell/commands/command_families.h"
#include "shell/window/main_window.h"
#include "shell/window/view_input.h"
#include "shell/window/view_keys.h"
#include "workpiece/work_grid.h"

// The difference display keys on a shown window: the gaps between the basic model and the surface, kept by
// the renders of the constant mode and drawn once in the temporary mode.
class DifferenceViewTest : public QObject {
  Q_OBJECT

  MainWindow* w_ = nullptr;

  void key(int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(w_->view_widget(), &e);
  }

  // Pixels of the window's view in the stock-left (plus) and the over-cut (minus) pen.
  struct GapPixels {
    int plus = 0, minus = 0;
  };
  GapPixels gap_pixels() const {
    const ViewState& v = g_view_state;
    const QImage& s = w_->surface();
    GapPixels n;
    for (int y = v.rect_top; y < v.rect_bottom; ++y)
      for (int x = v.rect_left; x < v.rect_right; ++x) {
        const QRgb p = s.pixel(x, y);
        n.plus += p == g_display_pens.plus.color;
        n.minus += p == g_display_pens.minus.color;
      }
    return n;
  }

 private slots:
  void init() {
    reset_program_state();
    command_dispatch_reset();
    view_input_reset();
    view_keys_reset();
    g_view_command_families = commands_menus_register;
    g_work_file_host.redraw = view_input_full_render;
    g_settings.sound = 0;
    g_settings.boundary_box = 0;
    g_settings.tool_display = 0;
    colors_reset();
    gdi_create_objects();
    w_ = new MainWindow(false, 0);
    view_input_install(w_);
    w_->resize(540, 440 + w_->main_menu_bar()->sizeHint().height());
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    const QRect v = w_->view_rect();
    view_set_rect(v.left(), v.top(), v.left() + 400, v.bottom() + 1);

    // A 40 x 40 mm part at height 10 with a pocket down to 7; the model at 8 everywhere: stock left on the
    // top, over-cut in the pocket.
    WorkGrid& g = g_work_grid;
    g.memory_budget = 1ull << 32;
    QVERIFY(work_grid_set_size(41, 41, 1.0));
    QCOMPARE(work_grid_alloc(1), 1);
    g.allocated = 1;
    for (int iy = 0; iy < 41; ++iy)
      for (int ix = 0; ix < 41; ++ix)
        g.z[g.index(ix, iy)] = ix >= 10 && ix <= 25 && iy >= 10 && iy <= 25 ? 7.0f : 10.0f;
    g.work_max[2] = 10.0;
    g.work_state = 2;
    QCOMPARE(work_basic_alloc(), 1);
    std::fill(g.basic_z, g.basic_z + g.cells, 8.0f);
    g_work_file.basic_model_path = "model.dmf";  // named, and already in memory
    g_view_state.azimuth = 315.0f;
    g_view_state.tilt = 45.0f;
    view_update_rotation();
    view_centre_on_new_workpiece();
    view_fit_to_window();
    view_set_display_step(1);
    view_input_full_render();
    QCOMPARE(gap_pixels().plus + gap_pixels().minus, 0);
  }
  void cleanup() {
    delete w_;
    w_ = nullptr;
    g_view_command_families = nullptr;
    g_work_file_host = WorkFileHost{};
    command_dispatch_reset();
    reset_program_state();
  }

  void constantModeKeepsTheGapsThroughRotationsAndZooms() {
    g_settings.difference_always = 1;
    key(Qt::Key_L);
    QCOMPARE(g_difference_display.state, 1);
    QTRY_VERIFY(gap_pixels().plus > 0 && gap_pixels().minus > 0);
    const QImage before = w_->surface().copy();
    // Turned by 15 degrees, then zoomed out: both sides still shown in the new pictures.
    key(Qt::Key_5);
    QVERIFY(w_->surface() != before);
    GapPixels n = gap_pixels();
    QVERIFY(n.plus > 0 && n.minus > 0);
    key(Qt::Key_S);
    n = gap_pixels();
    QVERIFY(n.plus > 0 && n.minus > 0);
    // Minus: the over-cut alone; minus again turns the display off.
    key(Qt::Key_Minus);
    QCOMPARE(g_difference_display.state, 3);
    n = gap_pixels();
    QVERIFY(n.plus == 0 && n.minus > 0);
    key(Qt::Key_6);
    n = gap_pixels();
    QVERIFY(n.plus == 0 && n.minus > 0);
    key(Qt::Key_Minus);
    QCOMPARE(g_difference_display.state, 0);
    n = gap_pixels();
    QCOMPARE(n.plus + n.minus, 0);
  }

  void temporaryModeDrawsTheGapsOnceAndTheConstantModeTakesThemOver() {
    key(Qt::Key_Plus);
    QCOMPARE(g_difference_display.state, 2);
    GapPixels n = gap_pixels();
    QVERIFY(n.plus > 0 && n.minus == 0);
    key(Qt::Key_Plus);  // the temporary mode never toggles off
    QCOMPARE(g_difference_display.state, 2);
    key(Qt::Key_5);
    n = gap_pixels();
    QCOMPARE(n.plus + n.minus, 0);
    // Switching to the constant mode shows the chosen side again at once, and keeps it.
    main_command(kCmdDifferenceConstant);
    QCOMPARE(g_settings.difference_always, 1);
    n = gap_pixels();
    QVERIFY(n.plus > 0 && n.minus == 0);
    key(Qt::Key_6);
    n = gap_pixels();
    QVERIFY(n.plus > 0 && n.minus == 0);
  }
};

QTEST_MAIN(DifferenceViewTest)
#include "difference_view_test.moc"
