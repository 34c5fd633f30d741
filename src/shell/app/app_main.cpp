#include "shell/app/app_main.h"
#include "shell/app/view_hooks.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/machine_def.h"
#include "common/message_pump.h"
#include "common/os_facts.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/tool_tables.h"
#include "display/display_grid.h"
#include "display/display_setup.h"
#include "nc/line_input.h"
#include "nc/nc_state.h"
#include "platform/key_state.h"
#include "shell/actions/def_watch.h"
#include "shell/app/app_signals.h"
#include "shell/batch/batch_status.h"
#include "shell/batch/cmdline.h"
#include "shell/window/main_window.h"
#include "shell/app/program_state.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_gate.h"
#include "shell/batch/batch_driver.h"
#include "shell/run/run_ui_hooks.h"
#include "shell/window/view_overlays.h"
#include "shell/app/shell_wiring.h"
#include "shell/actions/sounds.h"
#include "shell/app/startup_steps.h"
#include "shell/window/ui_notify.h"
#include "workpiece/work_grid.h"

namespace {

CmdlineOverrides overrides_from_command_line() {
  const BatchRequest& b = g_batch;
  CmdlineOverrides o;
  o.settings_file = b.settings_file;
  o.box_given = b.box_given != 0;
  for (int i = 0; i < 3; ++i) {
    o.box_min[i] = b.box_min[i];
    o.box_max[i] = b.box_max[i];
    o.control_point[i] = b.control_point[i];
  }
  o.basic_model = b.basic_model_file;
  o.start_given = b.start_given != 0;
  o.work_pitch_mm = b.work_pitch;
  o.move_pitch_mm = b.move_pitch;
  o.offset_given = b.offset_kind != 0;
  o.offset_value_mm = b.offset_value;
  o.difference_given = b.difference_requested != 0;
  o.difference.side = b.difference.side;
  o.difference.margin_mm = b.difference.margin;
  o.difference.normal = b.difference.direction;
  o.difference.pen_mode = b.difference.pen_mode;
  o.difference.pen = b.difference.pen;
  o.difference.within_margin_unmarked = b.difference.keep_same ? 0 : 1;
  o.difference.offset_mm = b.difference.offset;
  o.placement_given = b.placement_given != 0;
  o.x = b.x;
  o.y = b.y;
  o.width = b.width;
  o.height = b.height;
  if (b.tool_given) o.tool_file = b.tool_file;
  if (b.controller_given) o.controller_file = b.controller_file;
  if (b.machine_given) o.machine_file = b.machine_file;
  if (b.colour_given) o.colour_file = b.colour_file;
  o.no_display = g_no_display != 0;
  return o;
}

// Settings that the platform layer and the pump read.
void apply_settings_to_services() {
  g_pump.dispatch = g_settings.pump_dispatch;
  g_pump.display_guidance = g_settings.display_guidance;
  key_state_set_abort_key(g_settings.escape_key);
}

void read_definition_files() {
  def_read_tool_file();
  def_read_controller_file();
  def_read_machine_file();
}

// Creates the main window at its saved or given placement, or at a default one; a run that shows nothing
// never shows it.
MainWindow* app_create_main_window() {
  auto* window = new MainWindow(g_no_display != 0, g_batch.status_font_height);
  const Settings& s = g_settings;
  const bool placed =
      (s.save_display == 1 || g_batch.placement_given) && s.window_width > 0 && s.window_height > 0;
  if (placed) {
    window->setGeometry(s.window_x, s.window_y, s.window_width, s.window_height);
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window->resize(area.width() * 3 / 4, area.height() * 3 / 4);
  }
  if (g_no_display) {
    // No system resize ever comes to a window that is not shown: its first size handling is done here.
    window->handle_first_size();
    return window;
  }
  const int show = placed ? s.window_show : 1;
  if (show == 2 || show == 6 || show == 7)
    window->showMinimized();
  else if (show == 3)
    window->showMaximized();
  else
    window->show();
  return window;
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Whether a window can be shown: the platform chosen, else an X11 or Wayland display to connect to.
bool display_available() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) {
    const std::string p(platform);
    if (p.rfind("xcb", 0) == 0) return env_set("DISPLAY");
    if (p.rfind("wayland", 0) == 0) return env_set("WAYLAND_DISPLAY");
    return true;
  }
  return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
}

// Why the command line cannot be carried out; empty when it can.
std::string command_line_problem(bool window_needed) {
  if (g_batch.refusal != CmdlineRefusal::none) return cmdline_refusal_text(g_batch);
  if (window_needed && !display_available())
    return ui_text("There is no display: this command line needs a window (-X6 and -X7 run without one).",
                   "ディスプレイがありません。このコマンドラインにはウィンドウが必要です（-X6、-"
                   "X7はウィンドウなしで実行します）。");
  return {};
}

void shut_down() {
  startup_run(g_startup_steps.sync_close_block);
  sim_thread_buffers_free();
  ctl_free_replace();
  startup_run(g_startup_steps.gdi_delete_objects);
  tool_tables_free();
  work_grid_free();
  work_basic_free();
  startup_run(g_startup_steps.stroke_buffers_free);
  // The visual-styles library has no counterpart here: Qt's style is part of the toolkit.
  sound_free_all();
  nc_reset_program_buffers();
  // The controller's check characters are a string of its record: nothing to free.
  startup_run(g_startup_steps.plugin_unload_all);
}

}  // namespace

void app_arm_batch(MainWindow& window, bool batch) {
  if (batch) window.timer_set(7, window.no_display() ? 100 : 10);
}

int app_main(int argc, char** argv) {
  shell_install_view_hooks();
  paths_init(argc > 0 ? argv[0] : nullptr);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  lang_open_message_file();
  env_get_system_name();
  startup_run(g_startup_steps.plugin_load_all);
  app_initial_state();
  startup_run(g_startup_steps.work_clear_file_names);
  cmdline_take(cmdline_parse(args));
  // A command line that cannot be carried out is only reported: that needs no window.
  const std::string problem = command_line_problem(g_no_display == 0);
  if (!problem.empty()) g_no_display = 1;
  g_render_options.no_display = g_no_display;
  display_install_hooks();

  // A run that shows nothing needs no display at all: the platform is chosen before the application exists.
  if (g_no_display) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt gets only the program name; the command line is ours.
  char* qt_argv[] = {argc > 0 ? argv[0] : const_cast<char*>("morvex"), nullptr};
  int qt_argc = 1;
  QApplication app(qt_argc, qt_argv);
  // Qt set the user's locale; numbers are read and written in the C locale.
  std::setlocale(LC_NUMERIC, "C");

  env_processor_count();
  env_set_ideal_processor(g_batch.ideal_processor);
  ini_read_settings(overrides_from_command_line(), g_os_info.cpu_count);
  if (!problem.empty()) {
    // The settings name the log folder of the entry.
    batch_failed(BatchFailure::command_line, "", problem);
    startup_run(g_startup_steps.plugin_unload_all);
    return batch_exit_status();
  }
  apply_settings_to_services();
  read_definition_files();
  sound_load_all();
  startup_run(g_startup_steps.cursors_create);
  // The display's settings, its pens, shade ramps and background brush.
  display_apply_settings();
  sim_thread_buffers_alloc(g_settings.cut_bands, g_settings.offset_threads);
  startup_run(g_startup_steps.stroke_buffers_alloc);
  startup_run(g_startup_steps.sync_open_block);

  const bool batch = g_batch.batch_pending != 0;
  MainWindow* window = app_create_main_window();
  RunGate gate(window, g_no_display != 0);
  shell_wire(window);
  AppSignals signal_watch;
  run_ui_install(window);
  view_overlays_install(window);
  window->set_timer_handler(7, [window] {
    if (!window->timer_armed(7)) return;
    window->timer_kill(7);
    batch_run();
  });
  app_arm_batch(*window, batch);
  // A run that shows nothing always ends after its batch; with no batch it ends at once.
  if (g_no_display && !batch) QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);

  app.exec();

  // Nothing may reach the window through the run's hooks once it is gone.
  g_run_ui = RunUi{};
  delete window;
  shut_down();
  // A run ended with the abort key under /X5, /X6 or /X7 ends the process with -1, seen as 255; otherwise a
  // failed batch step gives its status.
  return g_run.exit_code_minus_one ? 255 : batch_exit_status();
}
