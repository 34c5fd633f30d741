#include "shell/run/run_ui_hooks.h"

#include "common/message_pump.h"
#include "display/display_grid.h"
#include "display/render.h"
#include "display/view_setup.h"
#include "platform/qt/canvas.h"
#include "platform/key_state.h"
#include "platform/os_info.h"
#include "shell/window/main_window.h"
#include "shell/window/view_input.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_drawing.h"
#include "shell/run/run_sync.h"
#include "shell/window/view_overlays.h"
#include "shell/window/window_title.h"

void run_ui_install(MainWindow* window) {
  // The key table fills only while events are handled: a look at a key lets the pump in first (at most once
  // per pump interval), so that a long move still sees its keys.
  g_run_ui.key_down = [](int key) {
    ui_pump_messages();
    return key_state_pressed(key);
  };
  g_run_ui.pump = [] { ui_pump_messages(); };
  g_run_ui.arm_timer5 = [window](int ms) { window->timer_set(5, ms); };
  g_run_ui.kill_timer5 = [window] { window->timer_kill(5); };
  g_run_ui.title = [] { ui_update_title(); };
  // The changed cells are drawn into the back buffer about once a frame and that part goes straight to the
  // screen.
  auto present = [window](const CanvasRect& r) { view_overlay_present(window, r); };
  g_run_ui.draw_step = [window, present] {
    ImageCanvas back(window->back_buffer());
    present(run_draw_step(back, clock_ms()));
  };
  g_run_ui.draw_flush = [window, present] {
    ImageCanvas back(window->back_buffer());
    present(run_draw_flush(back));
  };
  g_run_ui.draw_full = [window] {
    run_draw_reset();
    view_project_grid();
    g_view_state.redraw_full = 1;
    window->repaint_view();
  };
  // A view drag or a wheel zoom waiting for its redraw goes first: the run continues at a later tick.
  window->set_timer_handler(5, [] {
    if (!g_mouse_input.left_drag && !g_mouse_input.wheel_pending) run_timer5_tick();
  });
  g_title_sources.sync_waiting = run_sync_title_frozen;
  g_title_sources.waited_m_code = [] { return g_run_sync.waited_m_code; };
}
