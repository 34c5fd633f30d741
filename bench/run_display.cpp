// The bundled example (examples/demo.nc: a pocket, a circular groove and four holes in a 100 x 100 x 30
// block) cut by the real-cutting run command, without display and drawing the cut as it goes into a
// 1200 x 900 back buffer: once after every step, and as the window's run drawing does it, about once a
// frame. Arguments: grid pitch in micrometres (the move pitch is the same), drawing (0 none, 1 every step,
// 2 merged per frame).

#include <string>

#include <benchmark/benchmark.h>

#include "common/colors.h"
#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "display/display_grid.h"
#include "display/render.h"
#include "display/shade_ramps.h"
#include "display/view_setup.h"
#include "nc/line_input.h"
#include "nc/nc_state.h"
#include "platform/os_info.h"
#include "platform/qt/canvas.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_controller.h"
#include "shell/run/run_drawing.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

constexpr int kWidth = 1200, kHeight = 900;

void define_block(double pitch) {
  work_grid_reset();
  work_setup_reset();
  WorkGrid& g = g_work_grid;
  for (int k = 0; k < 3; ++k) g.work_min[k] = g.box_min[k] = 0.0;
  g.box_max[0] = g.box_max[1] = 100.0;
  g.work_max[2] = g.box_max[2] = 30.0;
  work_grid_set_size(work_points_for_span(100.0, pitch), work_points_for_span(100.0, pitch), pitch);
  work_grid_alloc(1);
  g.allocated = 1;
  work_after_load();
  work_clear_line_numbers();
  work_clear_attributes();
  tool_select(1, 0, pitch);
}

// The view of a new workpiece, rendered as the window shows it before the run.
void show_block(QImage& back) {
  view_set_rect(140, 15, 140 + kWidth, 15 + kHeight);
  view_update_rotation();
  view_centre_on_new_workpiece();
  view_fit_to_window();
  view_project_grid();
  ImageCanvas canvas(back);
  view_render(canvas);
}

void BM_RunDemoReal(benchmark::State& state) {
  const double pitch = state.range(0) / 1000.0;
  const int drawing = static_cast<int>(state.range(1));
  const std::string examples = MORVEX_SOURCE_DIR "/examples/";
  settings_reset();
  controller_reset();
  machine_reset();
  tool_tables_reset();
  tool_profile_reset();
  ctl_read_file(examples + "zidid.ctl");
  mtl_read_file(examples + "vozev.mtl");
  ttl_read_file(examples + "atc.ttl", TtlReadOptions{});
  g_settings.progress_bar = 0;
  g_settings.sound = 0;
  g_no_display = drawing == 0;
  g_render_options.no_display = g_no_display;
  colors_reset();
  gdi_create_objects();
  static QImage back = canvas_make_image(140 + kWidth, 15 + kHeight, 0xffffffff);
  ImageCanvas canvas(back);
  g_run_ui = RunUi{};
  if (drawing == 1) {
    g_run_ui.draw_step = [&canvas] { view_redraw_dirty_rect(canvas); };
  } else if (drawing == 2) {
    g_run_ui.draw_step = [&canvas] { run_draw_step(canvas, clock_ms()); };
    g_run_ui.draw_flush = [&canvas] { run_draw_flush(canvas); };
  }
  for (auto _ : state) {
    state.PauseTiming();
    define_block(pitch);
    g_pitch_settings.move_pitch = pitch;
    if (drawing) show_block(back);
    run_draw_reset();
    run_reset();
    nc_reset_program_buffers();
    g_nc_state = NcState{};
    g_nc_state.in.nc_path = examples + "demo.nc";
    // A new workpiece puts the control point on its top at the minimum corner.
    g_nc_state.control_point[2] = 30.0;
    state.ResumeTiming();
    run_command(kCmdRunReal);
    if (g_run.end_code != kEndNormal)
      state.SkipWithError(
          ("the run ended with " + std::to_string(g_run.end_code) + " " + g_run.message).c_str());
  }
  state.counters["grid_cells"] = static_cast<double>(g_work_grid.cells);
  state.counters["step"] = g_view_projection.draw_step;
  int cut = 0;
  for (std::int32_t i = 0; i < g_work_grid.cells; ++i) cut += g_work_grid.z[i] < 30.0f;
  state.counters["cut_cells"] = cut;
  g_run_ui = RunUi{};
  work_grid_reset();
}

}  // namespace

BENCHMARK(BM_RunDemoReal)
    ->ArgsProduct({{500, 250, 100, 50}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
