/*
 * Turns key presses into view changes, posted commands, editor launches and pictures of the view.
 * view_key_down tries a press in a fixed order: Ctrl, an unfinished drag or zoom box, the zoom box
 * key, function keys, the run's pause keys, command letters, and last second_table. second_table
 * edits the shared view state and answers whether the picture must be rendered again;
 * view_key_down then does that render once. Ctrl is remembered in g_key_state between its press
 * and release, and keys that act at the cursor read the hover point kept in g_mouse_input.
 */
#include "shell/window/view_keys.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "display/view_picture.h"
#include "display/diff_gaps.h"
#include "display/display_grid.h"
#include "display/png_capture.h"
#include "display/shade_ramps.h"
#include "display/render.h"
#include "display/view_mouse.h"
#include "display/view_pick.h"
#include "display/view_setup.h"
#include "nc/nc_state.h"
#include "platform/launch.h"
#include "platform/qt/canvas.h"
#include "shell/actions/nc_selection.h"
#include "shell/actions/work_file_commands.h"
#include "shell/commands/command_dispatch.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_gate.h"
#include "shell/window/editor_launch.h"
#include "shell/window/main_window.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"
#include "shell/window/view_input.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

// ctrl_held is set in view_key_down and cleared in view_key_up, so a press without its own Ctrl
// flag, such as one from the palette, still counts as a Ctrl press while the key is down.
KeyState g_key_state;

namespace {

bool have_work() {
  return g_work_grid.work_state != 0 && g_work_grid.z != nullptr;
}

bool nc_selected() {
  return g_nc_selection.selected != 0 && !g_nc_selection.path.empty();
}

// Works because Qt's codes for the letters A to Z equal the upper-case character codes; c must
// therefore be upper case.
bool is_key(const KeyPress& k, char c) {
  return k.key == c;
}

// The picked grid point at the mouse, or the world point.
bool pick_at_mouse(int* ix, int* iy) {
  return view_pick_at(g_mouse_input.hover_x, g_mouse_input.hover_y, ix, iy);
}

// ix and iy are read only when cell_found is true; otherwise the world point left in g_pick by the
// pick is the centre, so a pick must come first.
void centre_on_pick(bool cell_found, int ix, int iy) {
  if (cell_found) {
    view_centre_on_cell(ix, iy);
  } else {
    view_centre_on_pick_point(g_pick.world);
  }
}

// Angle keys: true when the angles changed (or Ctrl forces the redraw).
bool set_angles(float azimuth, float tilt, bool ctrl) {
  ViewState& v = g_view_state;
  if (v.azimuth == azimuth && v.tilt == tilt && !ctrl) return false;
  v.azimuth = azimuth;
  v.tilt = tilt;
  return true;
}

// Corrects by one turn at most, enough for the steps used here: 350 + 15 = 365 becomes 5, and 10 -
// 15 = -5 becomes 355.
float wrap(double a) {
  if (a >= 360.0) a -= 360.0;
  if (a < 0.0) a += 360.0;
  return static_cast<float>(a);
}

// After an angle key: the rotation and, without Ctrl, the view orbits about the grid point at the mouse.
void orbit(bool ctrl) {
  int ix = -1, iy = 0;
  // The order matters: with Ctrl, or without a workpiece, the pick is skipped and a null cell goes
  // to the rotation.
  const bool found = !ctrl && have_work() && pick_at_mouse(&ix, &iy);
  const int cell[2] = {ix, iy};
  view_orbit_about_point(ctrl, found ? cell : nullptr);
  g_view_state.redraw_full = 1;
}

// Renders one picture without mesh and with finer settings, then puts the user's options back. The
// detailed picture stays in the back buffer until the next render, which uses the restored options
// again.
void render_detail_once(bool shift) {
  RenderOptions& o = g_render_options;
  const int mesh = o.mesh;
  const float dots = o.optimize_dots;
  o.mesh = 0;
  if (shift) {
    view_set_display_step(0);
  } else {
    o.optimize_dots = 1.0f;
    view_set_display_step(1);
  }
  view_input_full_render();
  o.mesh = mesh;
  o.optimize_dots = dots;
  // The render is finished here, so this changes no pixels; it brings the step and visible range
  // back in line with the restored options for whatever reads them next.
  view_set_display_step(1);
  view_visible_range();
}

// The view as the clipboard copy and the quick image take it: in full detail when the last render was
// thinned and the user agrees.
QImage view_picture() {
  if (!g_main_window) return {};
  // The question comes only for a thinned picture (step above 1) outside mesh display. Answering
  // no still gives a picture, the one already in the back buffer.
  if (g_drawn_state.step > 1 && !g_drawn_state.mesh &&
      ui_ask(ui_text("Display in detail?", "詳細表示しますか？"), "MORVEX"))
    render_detail_once(false);
  const ViewState& v = g_view_state;
  return view_picture_with_overlays(
      g_main_window->back_buffer(),
      QRect(v.rect_left, v.rect_top, v.rect_right - v.rect_left, v.rect_bottom - v.rect_top),
      g_nc_state.control_point);
}

// The grid may come back with another size and pitch, so what was derived from them is rebuilt
// here: coordinates, pitch setting, automatic move pitch, tool and display step.
void undo_swap() {
  WorkGrid& g = g_work_grid;
  work_undo_swap();
  const int m = std::max(g.nx, g.ny);
  // The larger side decides how many coordinates are filled, and the capacity test keeps the loop
  // inside the table. With a pitch of 0.5, coord[3] becomes 1.5.
  if (g.coord && m <= std::max(g.cap_nx, g.cap_ny))
    for (int i = 0; i < m; ++i) g.coord[i] = i * g.pitch;
  g_pitch_settings.pitch_setting = g.pitch;
  if (g_pitch_settings.move_auto) g_pitch_settings.move_pitch = g_pitch_settings.move_factor * g.pitch;
  tool_select(g_current_tool.pocket, 0, g.pitch);
  view_set_display_step(1);
  view_visible_range();
}

// The difference display keys: side 0 (L), 1 (+), -1 (-). In the constant mode the key chooses the gaps
// every render draws (the key of the chosen ones turns them off); otherwise they are drawn once.
void difference_key(int side) {
  DifferenceDisplay& d = g_difference_display;
  // The basic model is loaded when first needed; if that fails, the display state stays as it was.
  if (!g_work_grid.basic_z && !work_load_basic_model()) return;
  const int state = side == 0 ? 1 : side > 0 ? 2 : 3;
  if (g_settings.difference_always == 1) {
    // Pressing + gives state 2; pressing + again finds 2 and goes to 0, while L or - switches
    // straight to 1 or 3.
    d.state = d.state == state ? 0 : state;
    view_input_full_render();
    return;
  }
  d.state = state;
  if (!g_main_window) return;
  ImageCanvas back(g_main_window->back_buffer());
  const ViewState& v = g_view_state;
  // Drawn into the back buffer over the finished picture, then copied to the window, so no new
  // render is needed and the next one wipes it.
  diff_draw_gap(back, CanvasRect{v.rect_left, v.rect_top, v.rect_right, v.rect_bottom}, side);
  view_input_restore();
}

// True asks view_key_down for a render. False means there is nothing to redraw, either because the
// key did nothing or because its work, such as a backup or a clipboard copy, left the view alone.
bool second_table(const KeyPress& k) {
  ViewState& v = g_view_state;
  const bool ctrl = k.ctrl || g_key_state.ctrl_held;
  const bool work = have_work();
  const bool front = g_main_window && g_main_window->isActiveWindow() && !g_main_window->no_display();
  const int key = k.key;
  if (is_key(k, 'B')) {
    if (!g_work_grid.keep_backup || !work) return false;
    // The backup replaces the undo copy: not under a paused run.
    if (run_active()) return false;
    work_undo_save();
    return false;
  }
  if (is_key(k, 'C')) {
    if (ctrl && work) {
      const QImage image = view_picture();
      if (!image.isNull() && front) QGuiApplication::clipboard()->setImage(image);
      return false;
    }
    if (!g_work_grid.keep_backup || !work) return false;
    // The swap may change the grid's size under a paused run: refused while a run is active.
    if (run_active()) return false;
    undo_swap();
    return true;
  }
  if (is_key(k, 'F')) {
    if (!work) return false;
    int ix, iy;
    pick_at_mouse(&ix, &iy);
    view_centre_on_model();
    view_fit_to_window();
    return true;
  }
  if (is_key(k, 'R')) {
    // The start angles return even without a workpiece; centring and fitting need one.
    v.azimuth = v.start_angles[0];
    v.tilt = v.start_angles[1];
    view_update_rotation();
    if (work) {
      view_centre_on_model();
      view_fit_to_window();
    }
    return true;
  }
  // 1 to 4 turn to a corner and keep the tilt, 8, 9 and 0 set both angles, and 5, 6 and 7 turn by
  // a step. The steps leave changed true, so they redraw each time, while a fixed view already
  // shown is skipped unless Ctrl is held.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    const int d = key - Qt::Key_0;
    const double a = g_view_projection.angle_a;
    bool changed = true;
    switch (d) {
      case 1:
        changed = set_angles(225.0f, v.tilt, ctrl);
        break;
      case 2:
        changed = set_angles(135.0f, v.tilt, ctrl);
        break;
      case 3:
        changed = set_angles(45.0f, v.tilt, ctrl);
        break;
      case 4:
        changed = set_angles(315.0f, v.tilt, ctrl);
        break;
      case 5:
        // Steps from the projection's current angle, not from v.azimuth, which key 7 uses.
        v.azimuth = wrap(a - 15.0);
        break;
      case 6:
        v.azimuth = wrap(a + 15.0);
        break;
      case 7:
        v.azimuth = wrap(v.azimuth + 180.0);
        break;
      case 8:
        changed = set_angles(0.0f, 90.0f, ctrl);
        break;
      case 9:
        changed = set_angles(270.0f, 90.0f, ctrl);
        break;
      default:
        changed = set_angles(0.0f, 0.0f, ctrl);
        break;
    }
    if (!changed) return false;
    orbit(ctrl);
    return true;
  }
  if (is_key(k, 'U')) {
    if (!(v.tilt > 0.0f) && !ctrl) return false;
    float t = std::max(v.tilt - 10.0f, 0.0f);
    // The first step away from 90 is 5 degrees: 90 - 10 = 80 becomes 85, then 75, 65 and so on to
    // 5 and 0. D makes the matching change at 10, so both keys walk the same stops.
    if (t == 80.0f) t = 85.0f;
    v.tilt = t;
    orbit(ctrl);
    return true;
  }
  if (is_key(k, 'D')) {
    if (!(v.tilt < 90.0f) && !ctrl) return false;
    float t = std::min(v.tilt + 10.0f, 90.0f);
    if (t == 10.0f) t = 5.0f;
    v.tilt = t;
    orbit(ctrl);
    return true;
  }
  if (is_key(k, 'W') || is_key(k, 'S')) {
    if (!work) return false;
    int ix, iy;
    const bool found = pick_at_mouse(&ix, &iy);
    // A zoom step that is zero or negative would break the division below, so 5 stands in for it.
    const double rate = v.zoom_step > 0.0 ? v.zoom_step : 5.0;
    double& z = g_view_projection.zoom;
    z = view_sane_zoom(is_key(k, 'W') ? z * rate : z / rate);
    view_set_display_step(1);
    if (is_key(k, 'W')) {
      centre_on_pick(found, ix, iy);
      const int w = v.rect_right - v.rect_left, h = v.rect_bottom - v.rect_top;
      // Half the size of the area that fills the view after zooming in. At a width of 1000 and a
      // rate of 5 that area is 200 wide and mx is 100, so the flag is set only if the cursor is at
      // least 100 from the sides, with the area wholly inside the old picture.
      const int mx = static_cast<int>(w / rate * 0.5), my = static_cast<int>(h / rate * 0.5);
      const int x = g_mouse_input.hover_x, y = g_mouse_input.hover_y;
      if (x >= v.rect_left + mx && x < v.rect_right - mx && y >= v.rect_top + my && y < v.rect_bottom - my)
        v.motion |= kViewZoomedIn;
    } else if (found) {
      // Zooming out recentres only on a real grid cell; with the cursor off the workpiece the
      // centre is left alone.
      view_centre_on_cell(ix, iy);
    }
    return true;
  }
  if (is_key(k, 'M')) {
    if (!work) return false;
    int ix, iy;
    centre_on_pick(pick_at_mouse(&ix, &iy), ix, iy);
    return true;
  }
  if (key == Qt::Key_At) {
    if (!work) return false;
    g_view_projection.perspective = g_view_projection.perspective ? 0 : 1;
    v.reproject = 1;
    return true;
  }
  if (is_key(k, 'I') || is_key(k, 'J')) {
    if (!g_settings.tool_display) return false;
    double* cp = g_nc_state.control_point;
    if (is_key(k, 'I')) {
      // The points are exchanged, not copied, so a second press brings the first position back.
      if (!work) return false;
      // The run keeps the end position beside the control point it puts back to the start.
      for (int i = 0; i < 3; ++i) std::swap(cp[i], g_run.alternate_point[i]);
    } else {
      // A negative pocket means no contact is recorded, so there is no position to exchange.
      if (g_cut_result.contact.tool_pocket < 0) return false;
      for (int i = 0; i < 3; ++i) std::swap(cp[i], g_cut_result.contact.position[i]);
    }
    return true;
  }
  if (is_key(k, 'T')) {
    g_settings.tool_display = g_settings.tool_display ? 0 : 1;
    if (g_settings.tool_display) tool_select(g_current_tool.pocket, 1, g_work_grid.pitch);
    v.reproject = 1;
    return true;
  }
  if (is_key(k, 'P')) {
    if (!work) return false;
    if (ctrl) {
      const std::string path = view_quick_image_file();
      if (!path.empty()) {
        std::string error;
        ui_services().open_default(path, &error);
      }
      return false;
    }
    render_detail_once(k.shift);
    // False on purpose: a render by view_key_down would use the restored options and replace the
    // detailed picture just drawn.
    return false;
  }
  return false;
}

}  // namespace

void view_keys_reset() {
  g_key_state = KeyState{};
}

// Makes the picture first, so a failure there leaves no file behind. The written file is not
// deleted here; its path is kept in last_quick_image.
std::string view_quick_image_file() {
  if (!g_main_window) return {};
  const QImage image = view_picture();
  if (image.isNull()) return {};
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string name = (dir / "morvex-view-XXXXXX.png").string();
  // mkstemps replaces the X characters inside name itself and creates the file, which reserves the
  // name; 4 is the length of ".png". The descriptor is not needed, as the PNG is written by path.
  const int fd = mkstemps(name.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  if (!view_save_png(name, image, 0, 0, image.width(), image.height())) {
    std::filesystem::remove(name, ec);
    return {};
  }
  g_key_state.last_quick_image = name;
  return name;
}

void view_key_up(const KeyPress& k) {
  if (k.key != Qt::Key_Control) return;
  MouseInputState& m = g_mouse_input;
  g_key_state.ctrl_held = 0;
  // A drag that Ctrl turned from rotating to zooming goes back to rotating. Without a drag, zoom
  // and pan also return to rotate, while light mode and the tool modes (below 11) stay.
  if (m.left_drag && m.mode == kModeZoom) {
    m.mode = kModeRotate;
  } else if (!m.left_drag && m.mode > 10 && m.mode != kModeLight) {
    m.mode = kModeRotate;
  }
}

bool view_key_down(const KeyPress& k) {
  MouseInputState& m = g_mouse_input;
  if (k.key == Qt::Key_Control) {
    // In light mode Ctrl is not remembered, so it does not alter later keys through g_key_state.
    if (m.mode != kModeLight) g_key_state.ctrl_held = 1;
    if (m.left_drag && m.mode == kModeRotate) m.mode = kModeZoom;
    return true;
  }
  // During a drag or zoom box other keys are reported as used but do nothing, so the view cannot
  // change under the mouse action.
  if (m.zoom_box_active || m.left_drag || m.light_drag) return true;
  ui_stop_spin();
  // Cleared so that a value found after second_table comes from this key.
  g_view_state.reproject = 0;
  const bool ctrl = k.ctrl || g_key_state.ctrl_held;
  const bool front = g_main_window && g_main_window->isActiveWindow() && !g_main_window->no_display();
  const int key = k.key;
  if (is_key(k, 'Z')) {
    if (!have_work()) return false;
    m.zoom_box_active = 1;
    m.zoom_box_started = 0;
    return true;
  }
  switch (key) {
    case Qt::Key_F1:
      if (ctrl && front) {
        ui_message(ui_text("Please reboot MORVEX for reflection of setting after edit",
                           "編集後、設定を反映するにはMORVEXを再起動して下さい。"),
                   ui_text("Editing INI-FILE", "初期設定ファイルの編集"));
        open_with_editor(g_settings.ini_editor, g_ini_path);
      } else if (!g_settings.help_path.empty()) {
        std::string error;
        ui_services().open_default(g_settings.help_path, &error);
      }
      return true;
    case Qt::Key_F2:
      if (ctrl && front) {
        const std::string name = "verify_form.def";
        std::error_code ec;
        // A definition file in the working directory wins over the one in the program folder.
        const std::string full = std::filesystem::exists(name, ec)
                                     ? std::filesystem::absolute(name, ec).string()
                                     : path_join(g_app_paths.program_dir, name);
        open_with_editor(g_settings.def_editor, full);
      } else {
        if (!g_tool_tables.default_atl_path.empty())
          open_with_editor(g_settings.ttl_editor, g_tool_tables.default_atl_path);
        open_with_editor(g_settings.ttl_editor, g_tool_tables.ttl_path);
      }
      return true;
    case Qt::Key_F3:
      open_with_editor(g_settings.ctl_editor, g_controller.path);
      return true;
    case Qt::Key_F4:
      open_with_editor(g_settings.mtl_editor, g_machine.path);
      return true;
    case Qt::Key_F5:
    case Qt::Key_F6:
    case Qt::Key_F7:
      if (nc_selected())
        main_command_post(key == Qt::Key_F5   ? kCmdRunResult
                          : key == Qt::Key_F6 ? kCmdRunTipPath
                                              : kCmdRunFastResult);
      return true;
    case Qt::Key_F8:
    case Qt::Key_F9: {
      const int id = key == Qt::Key_F8 ? kCmdSimulatorFirst : kCmdSimulatorFirst + 1;
      if (command_known(id) && nc_selected()) {
        main_command_post(id);
        return true;
      }
      // Without the command or a selected NC program, the key goes on to the run keys and the
      // tables below.
      break;
    }
    default:
      break;
  }
  // Asked before the letters, so a key the run takes does not also change the view.
  if (run_pause_key(run_gate_key_code(key))) return true;
  if (is_key(k, 'L') || key == Qt::Key_Plus || key == Qt::Key_Minus) {
    if (g_work_file.basic_model_path.empty()) return false;
    difference_key(is_key(k, 'L') ? 0 : key == Qt::Key_Plus ? 1 : -1);
    return true;
  }
  if (is_key(k, 'E')) {
    main_command_post(kCmdNcEdit);
    return true;
  }
  if (is_key(k, 'Y')) {
    if (g_render_options.mesh) return false;
    main_command_post(g_color_mode == 0 ? kCmdColourByDirection : kCmdColourByPen);
    return true;
  }
  if (is_key(k, 'N')) {
    if (!(g_render_options.optimize_dots > 1.0f)) return false;
    main_command_post(kCmdDisplayPrecision);
    return true;
  }
  if (is_key(k, 'H')) {
    main_command_post(kCmdMeshDisplay);
    return true;
  }
  if (is_key(k, 'X')) {
    // Starts this same executable again, with the user's options split into separate arguments
    // after the program path.
    std::vector<std::string> argv = {QCoreApplication::applicationFilePath().toStdString()};
    for (std::string& a : launch_split_arguments(g_settings.self_option)) argv.push_back(std::move(a));
    std::string error;
    if (!ui_services().start_program(argv, &error) && !error.empty()) ui_message(error, argv.front());
    return true;
  }
  // Set before the table, so a key that changes the view gets a full redraw by default; withdrawn
  // below when nothing changed, or a later render would inherit it.
  g_view_state.redraw_full = 1;
  const bool changed = second_table(k);
  if (!changed) {
    g_view_state.redraw_full = 0;
    return true;
  }
  if (g_view_state.redraw_full || g_view_state.reproject) view_input_full_render();
  return true;
}

void view_key_from_palette(char c) {
  KeyPress k;
  // Letters must arrive in upper case to match the key codes: 'g' (103) becomes 71, 'G'. Digits
  // and signs pass unchanged.
  k.key = c >= 'a' && c <= 'z' ? c - 32 : c;
  view_key_down(k);
}
