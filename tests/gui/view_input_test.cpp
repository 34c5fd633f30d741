/*
 * Sends hand-built mouse, wheel, key and drop events straight to the view widget of a shown main
 * window and reads the global view, mouse, measuring and grid state to see what they did. init
 * resets that state, installs a test clock and opens the window; a test that needs a surface calls
 * make_work, and cell_point then gives the pixel of a grid point to click. Where a test asks which
 * command or program would start, it puts a recorder or a fake service in place of the real one.
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/controller_def.h"
#include "common/settings.h"
#include "display/display_grid.h"
#include "display/hand_tools.h"
#include "display/panel_layout.h"
#include "display/path_overlay.h"
#include "display/stroke_points.h"
#include "display/view_mouse.h"
#include "display/view_pick.h"
#include "display/view_setup.h"
#include "nc/nc_state.h"
#include "shell/actions/nc_selection.h"
#include "shell/actions/stroke_nc.h"
#include "shell/app/view_hooks.h"
#include "shell/actions/work_file_commands.h"
#include "shell/run/run_controller.h"
#include "shell/app/program_state.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "shell/window/drop_files.h"
#include "shell/window/main_window.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"
#include "shell/window/view_input.h"
#include "shell/window/view_keys.h"
#include "support/test_support.h"
#include "workpiece/dmf.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

// The view's mouse, wheel and keys driven by synthetic Qt events on a shown window.
class ViewInputTest : public QObject {
  Q_OBJECT

  MainWindow* w_ = nullptr;

  // A window whose view is 400 pixels wide (client 540 x 440).
  void open_window() {
    w_ = new MainWindow(false, 0);
    view_input_install(w_);
    // The menu bar takes its height from the window, so it is added to keep 440 pixels below it.
    w_->resize(540, 440 + w_->main_menu_bar()->sizeHint().height());
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_));
    const QRect v = w_->view_rect();
    // The width is forced to 400 because the drag steps in the tests are derived from it. The
    // right and bottom edges are exclusive, while QRect::bottom() is the last row inside, hence
    // the + 1.
    view_set_rect(v.left(), v.top(), v.left() + 400, v.bottom() + 1);
  }

  // A grid of nx x ny points at the pitch with heights z(ix, iy), shown in plan view, fitted.
  void make_work(int nx, int ny, double pitch, const std::function<float(int, int)>& z, float tilt = 0.0f) {
    // Builds the surface in dependent steps: size and memory, heights, the top of the work, then
    // rotation, centre, zoom and display step. The projection comes last because it fills the
    // screen positions that cell_point reads.
    WorkGrid& g = g_work_grid;
    g.memory_budget = 1ull << 32;
    QVERIFY(work_grid_set_size(nx, ny, pitch));
    QCOMPARE(work_grid_alloc(1), 1);
    g.allocated = 1;
    // Starts below any height used here, so the first point replaces it.
    float top = -1e30f;
    for (int iy = 0; iy < ny; ++iy)
      for (int ix = 0; ix < nx; ++ix) {
        g.z[g.index(ix, iy)] = z(ix, iy);
        top = std::max(top, z(ix, iy));
      }
    g.work_max[2] = top;
    g.work_state = 2;
    g_view_state.azimuth = 0.0f;
    g_view_state.tilt = tilt;
    view_update_rotation();
    view_centre_on_new_workpiece();
    view_fit_to_window();
    view_set_display_step(0);
    view_project_grid();
  }

  // A shown dialog (not a mere label window) with a label that reads the text.
  static bool basis_note_showing(const char* text) {
    // The note is found by its looks, not by a pointer: a visible top-level QDialog with a label
    // somewhere below it that contains the text.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || !qobject_cast<QDialog*>(w)) continue;
      for (const QLabel* l : w->findChildren<QLabel*>())
        if (l->text().contains(QString::fromUtf8(text))) return true;
    }
    return false;
  }

  QPoint cell_point(int ix, int iy) const {
    const WorkGrid& g = g_work_grid;
    const std::int64_t k = g.index(ix, iy);
    // The screen array holds the x values first and the y values g.cells entries later, so point k
    // is the pair screen[k] and screen[cells + k].
    return QPoint(g.screen[k], g.screen[g.cells + k]);
  }

  // button is the one that changed and buttons are those held after the event, so a move passes
  // NoButton with LeftButton held and a release passes no held buttons. sendEvent returns after
  // the handler has run, so a test can check the result at once.
  void send_mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(p), QPointF(w_->view_widget()->mapToGlobal(p)), button, buttons, mods);
    QCoreApplication::sendEvent(w_->view_widget(), &e);
  }
  void click(QPoint p) {
    send_mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    send_mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  }
  // The whole distance arrives in one move event, so a step count follows from the two end points
  // alone.
  void drag(QPoint from, QPoint to) {
    send_mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send_mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send_mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  // delta is Qt's angle in eighths of a degree, so 120 is one notch of a common wheel; positive
  // values zoom in.
  void wheel(int delta) {
    const QPoint p(300, 200);
    QWheelEvent e(QPointF(p), QPointF(w_->view_widget()->mapToGlobal(p)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w_->view_widget(), &e);
  }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(w_->view_widget(), &e);
  }

  // A drop as the window system delivers it: the drag enters, then the files are dropped.
  void drop_on_view(QMimeData& mime) {
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w_->view_widget(), &enter);
    // The drop is sent after the enter event was accepted, as Qt delivers no drop to a widget that
    // refused the drag.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w_->view_widget(), &drop);
    QVERIFY(drop.isAccepted());
  }

 private slots:
  void init() {
    reset_program_state();
    command_dispatch_reset();
    view_input_reset();
    view_keys_reset();
    view_mouse_reset();
    view_pick_reset();
    hand_tools_reset();
    stroke_points_clear();
    g_settings.sound = 0;
    g_settings.boundary_box = 0;
    std::int64_t clock = 1000;
    g_view_input_host = ViewInputHost{};
    // The lambda owns its copy of the clock and moves it 10 ms at each reading, so the first
    // readings are 1010 and 1020. Time then depends on how often the input code asks, not on the
    // speed of the machine, and a drag ends as a quick release unless a test sets a slower clock.
    g_view_input_host.now_ms = [clock]() mutable { return clock += 10; };
    open_window();
  }
  void cleanup() {
    delete w_;
    w_ = nullptr;
    work_grid_reset();
    // Drops hooks that a test put in the host, such as a popup_menu that refers to the test's
    // local variables.
    g_view_input_host = ViewInputHost{};
  }

  void horizontalDragTurnsByTheStepsOfTheViewWidth() {
    make_work(
        11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; }, 45.0f);
    g_view_state.azimuth = 100.0f;
    // The angle was written straight into the state, so the rotation has to be rebuilt from it
    // before the drag.
    view_update_rotation();
    // 5 pixels over a view 400 wide: one step of 2.5 degrees.
    drag(QPoint(300, 200), QPoint(305, 200));
    QCOMPARE(g_view_state.azimuth, 102.5f);
    // Two pixels with one vertical: below the 3-pixel threshold, nothing.
    drag(QPoint(300, 200), QPoint(302, 201));
    QCOMPARE(g_view_state.azimuth, 102.5f);
    QCOMPARE(g_view_state.tilt, 45.0f);
    // Two steps from 358 wrap to 3.
    g_view_state.azimuth = 358.0f;
    view_update_rotation();
    drag(QPoint(300, 200), QPoint(310, 200));
    QCOMPARE(g_view_state.azimuth, 3.0f);
    QCOMPARE(g_mouse_input.mode, int(kModeRotate));
    // The release ends the drag but leaves the mode, so the next drag rotates again.
    QCOMPARE(g_mouse_input.left_drag, 0);
  }

  void ctrlTurnsARotationDragIntoAZoomDrag() {
    make_work(
        11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; }, 45.0f);
    const double zoom = g_view_projection.zoom;
    const float azimuth = g_view_state.azimuth;
    send_mouse(QEvent::MouseButtonPress, QPoint(300, 200), Qt::LeftButton, Qt::LeftButton);
    // Ctrl goes down while the left button is held, so the drag under way has to change its mode
    // without a new press.
    key(Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(g_mouse_input.mode, int(kModeZoom));
    send_mouse(QEvent::MouseMove, QPoint(320, 200), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QVERIFY(g_view_projection.zoom > zoom);
    QCOMPARE(g_view_state.azimuth, azimuth);
    // Keys other than Ctrl are ignored during the drag.
    key(Qt::Key_0);
    QCOMPARE(g_view_state.azimuth, azimuth);
    // key() sends presses, so the release is built here; the button is still down and the drag
    // falls back to rotation.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::sendEvent(w_->view_widget(), &up);
    QCOMPARE(g_mouse_input.mode, int(kModeRotate));
    send_mouse(QEvent::MouseButtonRelease, QPoint(320, 200), Qt::LeftButton, Qt::NoButton);
  }

  void lightDragTurnsTheLightAndStaysInLightMode() {
    make_work(
        11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; }, 45.0f);
    view_light_set_vector(1.0, 0.0, 1.0);
    const double azimuth = g_light.azimuth;
    view_input_popup_command(kCmdMouseLight, false);
    // At 100 ms per reading the release comes too late after the last step to start a spin, so
    // timer 3 has to stay unarmed below.
    g_view_input_host.now_ms = [t = std::int64_t(5000)]() mutable { return t += 100; };
    drag(QPoint(300, 200), QPoint(310, 200));
    // Ten pixels are two steps of 2.5 degrees, the same scale as a rotation drag.
    QCOMPARE(g_light.azimuth, azimuth + 5.0);
    QCOMPARE(g_mouse_input.mode, int(kModeLight));
    QVERIFY(!w_->timer_armed(3));
  }

  void quickReleaseSpinsAndTheTiltBounces() {
    make_work(
        11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; }, 85.0f);
    // An upward drag of one step; the release comes 10 ms after it.
    drag(QPoint(300, 200), QPoint(300, 195));
    QCOMPARE(g_view_state.tilt, 87.5f);
    QVERIFY(w_->timer_armed(2));
    QCOMPARE(g_mouse_input.spinning, 1);
    // The timer is stopped so that the ticks called by hand below are the ones that count.
    w_->timer(2)->stop();
    view_spin_tick();
    // The tilt goes on from 87.5 by the last step of 2.5 to its end at 90, and the next tick turns
    // back to 87.5.
    QCOMPARE(g_view_state.tilt, 90.0f);
    view_spin_tick();
    QCOMPARE(g_view_state.tilt, 87.5f);
    ui_stop_spin();
    QVERIFY(!w_->timer_armed(2));
    // A release long after the last step does not spin.
    g_view_input_host.now_ms = [t = std::int64_t(5000)]() mutable { return t += 80; };
    drag(QPoint(300, 200), QPoint(300, 195));
    QVERIFY(!w_->timer_armed(2));
  }

  void wheelZoomsByNotchesAndRedrawsOnceSettled() {
    make_work(
        11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; }, 45.0f);
    double zoom = g_view_projection.zoom;
    wheel(240);
    // 240 is two notches, and each multiplies the zoom by 1.1: 1.1 x 1.1 = 1.21.
    QVERIFY(std::fabs(g_view_projection.zoom / zoom - 1.21) < 1e-9);
    QVERIFY(w_->timer_armed(4));
    zoom = g_view_projection.zoom;
    wheel(60);
    // Half a notch without a scroll phase or pixel delta counts as a whole one. Touchpad-like
    // events, which carry both, are added up instead; see fineWheelDeltasAddUpToANotch.
    QVERIFY(std::fabs(g_view_projection.zoom / zoom - 1.1) < 1e-9);
    zoom = g_view_projection.zoom;
    wheel(0);
    QCOMPARE(g_view_projection.zoom, zoom);
    wheel(-120);
    QVERIFY(std::fabs(zoom / g_view_projection.zoom - 1.1) < 1e-9);
    // Far zooming stays within the display's range.
    for (int i = 0; i < 60; ++i) wheel(12000);
    // Without a limit, 60 events of 100 notches would raise the zoom by 1.1 to the power 6000,
    // about 10 to the power 248.
    QVERIFY(std::isfinite(g_view_projection.zoom) && g_view_projection.zoom <= 1e6);
    // Timer 4 renders once the wheel has been quiet (the test clock runs 10 ms per reading).
    g_view_input_host.now_ms = [] { return std::int64_t(1) << 40; };
    QTRY_VERIFY(!w_->timer_armed(4));
    QCOMPARE(g_mouse_input.wheel_pending, 0);
  }

  void zoomBoxZoomsToTheTighterSide() {
    make_work(
        11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; }, 45.0f);
    const double zoom = g_view_projection.zoom;
    key(Qt::Key_Z);
    QCOMPARE(g_mouse_input.zoom_box_active, 1);
    // Under 5 pixels in y: not applied, the box stays armed.
    drag(QPoint(200, 100), QPoint(300, 103));
    QCOMPARE(g_view_projection.zoom, zoom);
    QCOMPARE(g_mouse_input.zoom_box_active, 1);
    // 100 x 50 pixels of a 400 x 425 view: W / w = 4 is below H / h = 8, so the zoom grows by 4.
    drag(QPoint(200, 100), QPoint(300, 150));
    const QRect v = w_->view_rect();
    // The height is read back because the window layout decides it, while open_window fixes the
    // width. The smaller ratio keeps the whole box inside the view.
    const double ratio = std::min(400.0 / 100.0, double(v.height()) / 50.0);
    QVERIFY(std::fabs(g_view_projection.zoom / zoom - ratio) < 1e-9);
    // An applied box disarms itself, so one press of Z serves one box.
    QCOMPARE(g_mouse_input.zoom_box_active, 0);
  }

  void fineWheelDeltasAddUpToANotch() {
    make_work(
        11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; }, 45.0f);
    const double zoom = g_view_projection.zoom;
    for (int i = 0; i < 3; ++i) {
      QWheelEvent e(QPointF(300, 200), QPointF(300, 200), QPoint(0, 5), QPoint(0, 40), Qt::NoButton,
                    Qt::NoModifier, Qt::ScrollUpdate, false);
      QCoreApplication::sendEvent(w_->view_widget(), &e);
      // The deltas of 40 stand at 40 and 80 after the first two events, which must not zoom yet;
      // the third reaches 120, one notch.
      if (i < 2) QCOMPARE(g_view_projection.zoom, zoom);
    }
    QVERIFY(std::fabs(g_view_projection.zoom / zoom - 1.1) < 1e-9);
  }

  void tiltKeysStepByTenWithTheHalfStepsAtTheEnds() {
    make_work(
        11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; }, 0.0f);
    // From 0 the first step is 5, then tens up to 85, and the last step to 90 is 5 again; one more
    // press stays at 90.
    const float down[] = {5, 15, 25, 35, 45, 55, 65, 75, 85, 90, 90};
    for (float t : down) {
      key(Qt::Key_D);
      QCOMPARE(g_view_state.tilt, t);
    }
    const float up[] = {85, 75, 65, 55, 45, 35, 25, 15, 5, 0};
    for (float t : up) {
      key(Qt::Key_U);
      QCOMPARE(g_view_state.tilt, t);
    }
    // Key 5 at 10 degrees turns to 355; key 4 at 315 does nothing without Ctrl.
    g_view_state.azimuth = 10.0f;
    view_update_rotation();
    key(Qt::Key_5);
    QCOMPARE(g_view_state.azimuth, 355.0f);
    key(Qt::Key_4);
    QCOMPARE(g_view_state.azimuth, 315.0f);
    // Key events are handled within sendEvent, so a paint made directly by the repeated key would
    // already show in the count.
    const int paints = w_->view_widget()->paint_count();
    key(Qt::Key_4);
    QCOMPARE(w_->view_widget()->paint_count(), paints);
  }

  void measuringClickGivesRadiiAndALine() {
    // Heights 10.5 / 10 / 10.5 along X at pitch 1.
    make_work(5, 5, 1.0, [](int ix, int) { return 10.0f + 0.5f * (ix - 2) * (ix - 2); });
    view_input_popup_command(kCmdMouseMeasure, false);
    QCOMPARE(g_mouse_input.mode, int(kModeMeasure));
    click(cell_point(2, 2));
    QCOMPARE(g_track_points.count, 1);
    // The neighbours lie 1 to each side and 0.5 higher, so the circle through the three points has
    // radius (1 x 1 + 0.5 x 0.5) / (2 x 0.5) = 1.25, expected here rounded to 1.3. Along Y the
    // heights are equal, which gives the flat marker instead of a radius.
    QCOMPARE(g_measure.radius_x, 1.3);
    QCOMPARE(g_measure.radius_y, kRadiusFlat);
    // The same grid point again records nothing.
    click(cell_point(2, 2));
    QCOMPARE(g_track_points.count, 1);
    // A click outside the view picks nothing.
    click(QPoint(600, 200));
    QCOMPARE(g_editor_jump_line, kNoJumpLine);
  }

  void threePointsOnALineShowLine() {
    make_work(7, 7, 1.0, [](int ix, int) { return 10.0f + 0.25f * ix; });
    view_input_popup_command(kCmdMouseMeasure, false);
    // The heights at 1, 3 and 5 are 10.25, 10.75 and 11.25, so the three points are collinear and
    // no circle passes through them.
    for (int ix : {1, 3, 5}) click(cell_point(ix, 3));
    QCOMPARE(g_track_points.count, 3);
    QCOMPARE(g_measure.radius_3pt, kRadiusLine);
    QCOMPARE(QString::fromStdString(measure_radius_text(g_measure.radius_3pt)), QString("\t*LINE*"));
    // The distance is that between the last two points: 2 along X and 0.5 in height.
    QCOMPARE(g_measure.distance, std::hypot(2.0, 0.5));
  }

  void weldingDiscOfWidthFiveChangesTwentyOneCells() {
    make_work(11, 11, 1.0, [](int ix, int iy) { return 10.0f + 0.01f * (ix + iy); });
    g_settings.welding_width_mm = 5.0f;
    g_settings.welding_height_mm = 0.5f;
    // Welding changes the heights in place, so a copy is needed to count the cells and to check
    // the undo.
    std::vector<float> before(g_work_grid.z, g_work_grid.z + g_work_grid.cells);
    view_input_popup_command(kCmdMouseWelding, false);
    click(cell_point(5, 5));
    int changed = 0;
    for (int i = 0; i < g_work_grid.cells; ++i) changed += g_work_grid.z[i] != before[i];
    // Width 5 at pitch 1 is a radius of 2.5 cells. Of the 5 x 5 square around the centre the four
    // corners drop out, as 2 x 2 + 2 x 2 = 8 exceeds 2.5 x 2.5 = 6.25, which leaves 21.
    QCOMPARE(changed, 21);
    QCOMPARE(g_track_points.count, 1);
    QCOMPARE(g_track_points.joined[0], std::uint8_t(0));
    // The stroke took an undo copy at the press: key C takes the weld back.
    key(Qt::Key_C);
    for (int i = 0; i < g_work_grid.cells; ++i) QCOMPARE(g_work_grid.z[i], before[i]);
  }

  void undoAndHandToolsWaitWhileARunIsActive() {
    make_work(11, 11, 1.0, [](int ix, int iy) { return 10.0f + 0.01f * (ix + iy); });
    std::vector<float> before(g_work_grid.z, g_work_grid.z + g_work_grid.cells);
    // Setting the mode is enough to look like an active run; no program is started.
    g_run.mode = RunMode::real;  // a paused run
    view_input_popup_command(kCmdMouseWelding, false);
    click(cell_point(5, 5));
    key(Qt::Key_C);
    key(Qt::Key_B);
    // A failed check returns from the test at once, so the mode goes back to idle before the
    // comparison.
    g_run.mode = RunMode::idle;
    for (int i = 0; i < g_work_grid.cells; ++i) QCOMPARE(g_work_grid.z[i], before[i]);
  }

  // Alt with a letter is the menu bar's: a mnemonic the menus lack must not act as the bare view key.
  void altKeysAreNotViewKeys() {
    make_work(
        11, 11, 1.0, [](int ix, int iy) { return 10.0f + 0.01f * (ix + iy); }, 30.0f);
    // The copy is taken before the cell is changed, so an unwanted swap by C would show up in the
    // heights.
    work_undo_save();
    g_work_grid.z[g_work_grid.index(5, 5)] = 2.0f;  // the cut since the undo copy
    std::vector<float> before(g_work_grid.z, g_work_grid.z + g_work_grid.cells);
    // The tilt of 30 leaves room both ways, so a wrongly handled D or U could not hide at an end
    // of the range.
    const float azimuth = g_view_state.azimuth, tilt = g_view_state.tilt;
    for (const int k : {int(Qt::Key_C), int(Qt::Key_D), int(Qt::Key_U), int(Qt::Key_5), int(Qt::Key_H)})
      key(k, Qt::AltModifier);
    for (int i = 0; i < g_work_grid.cells; ++i) QCOMPARE(g_work_grid.z[i], before[i]);
    QCOMPARE(g_view_state.azimuth, azimuth);
    QCOMPARE(g_view_state.tilt, tilt);
    QCOMPARE(g_settings.mesh_mode, 0);
    // The bare key still swaps with the undo copy.
    key(Qt::Key_C);
    QVERIFY(g_work_grid.z[g_work_grid.index(5, 5)] != 2.0f);
  }

  void rightButtonShowsTheOriginNoteOrTheHandToolMenu() {
    make_work(
        11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; }, 45.0f);
    int menus = 0;
    // Stands in for the real menu, which would wait for a user, and returns the id of the chosen
    // command.
    g_view_input_host.popup_menu = [&](int, int) {
      ++menus;
      return int(kCmdMouseMeasure);
    };
    g_path_overlay.work_origin = {250, 300};
    g_nc_state.work_origin[0] = 12.5;
    // The press is 5 and 10 pixels off the origin mark, which still counts as a hit; the later one
    // at (400, 200) is far from it and opens the menu.
    send_mouse(QEvent::MouseButtonPress, QPoint(255, 310), Qt::RightButton, Qt::RightButton);
    QCOMPARE(g_mouse_input.origin_note_shown, 1);
    // The note is the control basis dialog, with the work origin in machine coordinates.
    QVERIFY(basis_note_showing("12.500"));
    // The note lasts as long as the right button is held, so the release has to take it down.
    send_mouse(QEvent::MouseButtonRelease, QPoint(255, 310), Qt::RightButton, Qt::NoButton);
    QCOMPARE(g_mouse_input.origin_note_shown, 0);
    QVERIFY(!basis_note_showing("12.500"));
    g_nc_state.work_origin[0] = 0.0;
    QCOMPARE(menus, 0);
    send_mouse(QEvent::MouseButtonPress, QPoint(400, 200), Qt::RightButton, Qt::RightButton);
    QCOMPARE(menus, 1);
    QCOMPARE(g_mouse_input.mode, int(kModeMeasure));
    QCOMPARE(g_mouse_input.swallow_click, 0);
  }

  // The note ends itself at a click over it or at its close button; the view's next click then counts.
  void theOriginNoteEndedByItselfSwallowsNoClick() {
    make_work(5, 5, 1.0, [](int, int) { return 10.0f; });
    for (const bool by_click : {true, false}) {
      view_input_popup_command(kCmdMouseMeasure, false);
      // The second round measures the same point again, so the count starts from 0 in both.
      g_track_points.count = 0;
      // The mark is placed on a projected grid point, so the right press hits it exactly.
      const QPoint origin = cell_point(0, 0);
      g_path_overlay.work_origin = {origin.x(), origin.y()};
      send_mouse(QEvent::MouseButtonPress, origin, Qt::RightButton, Qt::RightButton);
      QCOMPARE(g_mouse_input.origin_note_shown, 1);
      QDialog* note = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog*>(w)) note = static_cast<QDialog*>(w);
      QVERIFY(note);
      if (by_click)
        QTest::mouseClick(note, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
      else
        note->close();
      // The dialog may need the event loop to close, so the check waits for it instead of reading
      // once.
      QTRY_VERIFY(!note->isVisible());
      QCOMPARE(g_mouse_input.origin_note_shown, 0);
      // The note is already gone when the button comes up; this late release must not cost the
      // view its next left click.
      send_mouse(QEvent::MouseButtonRelease, origin, Qt::RightButton, Qt::NoButton);
      click(cell_point(2, 2));
      QCOMPARE(g_track_points.count, 1);
    }
  }

  void jogButtonsMoveTheControlPointByIncrements() {
    g_nc_state.control_point[0] = 1.0;
    const CanvasRect plus = g_panel_layout.cell[kCellJogPlus];
    const QPoint p((plus.left + plus.right) / 2, (plus.top + plus.bottom) / 2);
    send_mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    // The press itself moves by one increment of 0.001 and arms the repeat on timer 1.
    QCOMPARE(g_nc_state.control_point[0], 1.001);
    QVERIFY(w_->timer_armed(1));
    // The repeat accelerates by half an increment per tick while the cursor stays on the button.
    w_->timer(1)->stop();
    // The timeout is fired by hand with the timer stopped, which gives exactly one repeat: 1.001
    // becomes 1.002.
    QMetaObject::invokeMethod(w_->timer(1), "timeout", Qt::DirectConnection);
    QCOMPARE(g_nc_state.control_point[0], 1.002);
    // The repeat interval has a floor of 10 ms.
    QVERIFY(w_->timer(1)->interval() >= 10);
    send_mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!w_->timer_armed(1));
    g_nc_state.control_point[0] = 0.0;
  }

  void editorsAndTheSecondInstanceStartFromArgumentVectors() {
    FakeUiServices fake;
    ui_services_set(&fake);
    g_settings.ctl_editor = "\"my editor\" --line 1";
    g_controller.path = "/defs/a b.ctl";
    g_settings.self_option = "/X2 \"my prog.nc\"";
    key(Qt::Key_F3);
    key(Qt::Key_X);
    // The fake lives on the stack, so it is taken out before the checks, which may leave the test
    // early.
    ui_services_set(nullptr);
    QCOMPARE(fake.started.size(), size_t(2));
    // Quotes group words and are removed, and the definition path is appended as a single argument
    // although it contains a space.
    QCOMPARE(fake.started[0], (std::vector<std::string>{"my editor", "--line", "1", "/defs/a b.ctl"}));
    QCOMPARE(fake.started[1].size(), size_t(3));
    QCOMPARE(fake.started[1][1], std::string("/X2"));
    QCOMPARE(fake.started[1][2], std::string("my prog.nc"));
  }

  void quickImageGoesToAFreshTemporaryFile() {
    make_work(
        11, 11, 1.0, [](int ix, int) { return 10.0f + 0.1f * ix; }, 45.0f);
    // The image is taken from what has been drawn, so the view is rendered in full first.
    view_input_full_render();
    const std::string a = view_quick_image_file(), b = view_quick_image_file();
    QVERIFY(!a.empty() && !b.empty() && a != b);
    QVERIFY(QString::fromStdString(a).startsWith(QDir::tempPath()));
    QVERIFY(!QFile::exists("tmp.png"));
    QImage image(QString::fromStdString(a));
    // The picture covers the view, 400 pixels wide, not the window of 540.
    QCOMPARE(image.width(), 400);
    std::remove(a.c_str());
    std::remove(b.c_str());
  }

  void runKeysPostTheirCommandsOnlyWithAProgram() {
    std::vector<int> posted;
    // Registers the command families now; done later, that could replace the recorder of the next
    // line.
    main_command(0);
    command_register(kCmdRunFastResult, [&](int id, std::intptr_t) { posted.push_back(id); });
    key(Qt::Key_F7);
    // Commands are posted, so the queue is emptied before the check; without a selected program F7
    // must have left nothing there.
    QCoreApplication::processEvents();
    QVERIFY(posted.empty());
    g_nc_selection.path = "/x/a.nc";
    g_nc_selection.selected = 1;
    key(Qt::Key_F7);
    QTRY_COMPARE(posted.size(), size_t(1));
    QCOMPARE(posted[0], int(kCmdRunFastResult));
  }

  void droppedFilesGoToTheirCommandsInOrder() {
    std::vector<std::string> order;
    bool asked = false;
    // The assignment both records that the question came up and answers yes.
    g_ui_notify.ask_yes_no = [&](const std::string&, const std::string&) { return asked = true; };
    main_command(0);  // the command families first, so that the recorders below replace theirs
    command_register(kCmdToolFile, [&](int, std::intptr_t) { order.push_back("tool " + g_batch.tool_file); });
    command_register(kCmdWorkLoadPlain, [&](int, std::intptr_t) {
      order.push_back("work " + g_work_file.work_file);
      // The recorder behaves like a load that worked: it takes the dropped file by clearing the
      // flag and leaves a grid behind. With a workpiece present the program can be selected
      // without a question.
      g_work_file.drop_pending = false;
      make_work(3, 3, 1.0, [](int, int) { return 1.0f; });
    });
    const QString dir = QDir::tempPath();
    const std::string nc = (dir + "/view-input-drop.nc").toStdString();
    std::ofstream(nc) << "G00X0\n";
    QMimeData mime;
    // The files are dropped as program, workpiece, tools, but the tools have to be read first,
    // then the workpiece, and the program is selected last.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(nc)), QUrl::fromLocalFile(dir + "/part.dmf"),
                  QUrl::fromLocalFile(dir + "/tools.ttl")});
    drop_on_view(mime);
    QCOMPARE(order.size(), size_t(2));
    QCOMPARE(QString::fromStdString(order[0]), "tool " + dir + "/tools.ttl");
    QCOMPARE(QString::fromStdString(order[1]), "work " + dir + "/part.dmf");
    QCOMPARE(QString::fromStdString(g_nc_selection.path), QString::fromStdString(nc));
    QCOMPARE(g_nc_selection.selected, 1);
    QVERIFY(!asked);
    QVERIFY(!g_nc_selection.drop_with_work);
    QVERIFY(!g_nc_selection.drop_pending);
    std::remove(nc.c_str());
  }

  // The menu's own definition-file command takes a dropped file without its open dialog, for each kind.
  void droppedDefinitionFilesAreReadWithoutAskingForThem() {
    FakeUiServices fake;
    ui_services_set(&fake);
    // The order matters: the hooks that register the families are set, the old registrations are
    // cleared, and main_command(0) then registers the real commands in place of recorders from
    // other tests.
    shell_install_view_hooks();  // the menu's command families, registered afresh
    command_dispatch_reset();
    main_command(0);
    const auto examples = test_support::source_dir() / "examples";
    const struct {
      const char* file;
      // Points to the setting rather than copying it, so it is read after the drop has changed it.
      const std::string* path;
    } cases[] = {{"atc.ttl", &g_settings.ttl_path},
                 {"zidid.ctl", &g_settings.ctl_path},
                 {"vozev.mtl", &g_settings.mtl_path}};
    for (const auto& c : cases) {
      const std::string dropped = (examples / c.file).string();
      drop_files_handle({dropped}, false);
      QVERIFY2(fake.file_dialogs.empty(), c.file);
      QCOMPARE(*c.path, dropped);
      QCOMPARE(g_drop_pending, 0);
    }
    ui_services_set(nullptr);
    QCOMPARE(g_controller.path, (examples / "zidid.ctl").string());
  }

  // Ctrl with a workpiece model: the dropped model becomes the basic model and its name is kept.
  void aDroppedBasicModelKeepsItsName() {
    // The model written below comes from this grid, so its size matches the workpiece it is
    // dropped on.
    make_work(11, 11, 1.0, [](int ix, int iy) { return 10.0f + 0.01f * (ix + iy); });
    test_support::TempDir dir;
    const std::string model = (dir.path() / "basic.dmf").string();
    QCOMPARE(dmf_write(model, 1), 1);
    g_work_file.basic_model_path = "/old/basic.dmf";
    drop_files_handle({model}, true);
    QVERIFY(g_work_grid.basic_z);
    QCOMPARE(g_work_file.basic_model_path, model);
    QVERIFY(!g_work_file.drop_pending);
  }

  void dropEdgeCases() {
    std::vector<std::string> seen;
    main_command(0);
    auto record = [&](const char* what, const std::string* name) {
      // what and name are captured by value because they end with record; the name is read through
      // its pointer when the command runs, after the drop has set it.
      return [&seen, what, name](int, std::intptr_t) { seen.push_back(std::string(what) + " " + *name); };
    };
    command_register(kCmdMachineFile, record("mtl", &g_batch.machine_file));
    command_register(kCmdBasicModel, record("basic", &g_work_file.basic_model_path));
    command_register(kCmdNcSelect, record("nc", &g_nc_selection.path));
    const QString dir = QDir::tempPath();
    const std::string link = (dir + "/view-input-machine.lnk").toStdString();
    // QFile::link fails if the name already exists, so a leftover link is removed first.
    std::remove(link.c_str());
    QVERIFY(QFile::link(dir + "/m.mtl", QString::fromStdString(link)));
    // Ctrl with an STL and no workpiece: nothing; a shortcut to a machine file is the machine file; of two
    // programs only the first; a shortcut that cannot be resolved is skipped.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dir + "/a.stl"), QUrl::fromLocalFile(QString::fromStdString(link)),
                  QUrl::fromLocalFile(dir + "/broken.lnk"), QUrl::fromLocalFile(dir + "/one.nc"),
                  QUrl::fromLocalFile(dir + "/two.nc")});
    // The events are built here because drop_on_view sends them without Ctrl.
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::NoButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(w_->view_widget(), &enter);
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &mime, Qt::NoButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(w_->view_widget(), &drop);
    std::remove(link.c_str());
    // Five files give two commands. The recorder for the basic model shows that the STL did not
    // get through as one.
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(QString::fromStdString(seen[0]), "mtl " + dir + "/m.mtl");
    QCOMPARE(QString::fromStdString(seen[1]), "nc " + dir + "/one.nc");
    // A program dropped while a run is active is refused: the selection keeps its program, no flag stays.
    seen.clear();
    g_nc_selection.path = "/kept.nc";
    g_run.mode = RunMode::real;
    drop_files_handle({(dir + "/three.nc").toStdString()}, false);
    // The run ends before the checks, so a failure among them cannot leave it active for the next
    // test.
    g_run.mode = RunMode::idle;
    QVERIFY(seen.empty());
    QCOMPARE(g_nc_selection.path, std::string("/kept.nc"));
    QVERIFY(!g_nc_selection.drop_pending);
    QCOMPARE(g_drop_pending, 0);
  }

  void aWorkpieceThatFailsToLoadLeavesTheQuestion() {
    bool asked = false;
    g_ui_notify.ask_yes_no = [&](const std::string&, const std::string&) { return asked = true; };
    main_command(0);  // the command families first, so that the recorders below replace theirs
    // The flag is cleared as after a load, but no grid is made. The program that came along then
    // finds no workpiece, and the user has to be asked.
    command_register(kCmdWorkLoadPlain, [](int, std::intptr_t) { g_work_file.drop_pending = false; });
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/nonexistent/part.dmf"), QUrl::fromLocalFile("/nonexistent/a.nc")});
    drop_on_view(mime);
    QVERIFY(asked);
  }
};

QTEST_MAIN(ViewInputTest)
#include "view_input_test.moc"
