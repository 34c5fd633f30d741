// Full renders and partial redraws of a 2000 x 2000 workpiece grid into a 1200 x 900 back buffer.

#include <benchmark/benchmark.h>

#include <cmath>

#include "common/colors.h"
#include "display/display_grid.h"
#include "display/render.h"
#include "display/shade_ramps.h"
#include "display/view_setup.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"

namespace {

// Times drawing a large height grid into an off-screen image, both as full renders and as small
// redraws after a local change. The benchmarks share one scene and one image, made on first use.
// Each chooses the display step, projects the grid and then renders, and what stands inside the
// timed loop decides whether projection counts. The partial redraw lowers the shared heights for
// good, so its changes remain in the scene for whatever runs after it.
constexpr int kN = 2000;
constexpr double kPitch = 0.05;
constexpr int kWidth = 1200, kHeight = 900;

// A wavy, pen-marked surface, centred and fitted in the default view.
void make_scene() {
  static bool made = false;
  if (made) return;
  made = true;
  WorkGrid& g = g_work_grid;
  work_grid_set_size(kN, kN, kPitch);
  if (work_grid_alloc(1) != 1) std::abort();
  g.allocated = 1;
  for (int iy = 0; iy < kN; ++iy)
    for (int ix = 0; ix < kN; ++ix) {
      const double x = ix * kPitch, y = iy * kPitch;
      g.z[g.index(ix, iy)] = static_cast<float>(20.0 + 3.0 * std::sin(x / 7.0) * std::cos(y / 5.0));
      // Squares of 200 x 200 points cycle through the values 0, 2 and 4 along both axes: ix = 200,
      // iy = 0 gives 2, and ix = 400, iy = 200 gives 0 again.
      g.attr[g.index(ix, iy)] = static_cast<std::uint8_t>(((ix / 200 + iy / 200) % 3) * 2);
    }
  // The highest value the wave can reach, 20 + 3.
  g.work_max[2] = 23.0;
  g.work_state = 2;
  g.marks_state = 0;
  gdi_create_objects();
  view_set_rect(140, 15, 140 + kWidth, 15 + kHeight);
  view_update_rotation();
  view_centre_on_new_workpiece();
  view_fit_to_window();
}

QImage& back_buffer() {
  // The image includes the view's offset of 140 and 15, so the view rectangle ends exactly at its
  // right and bottom edges.
  static QImage image = canvas_make_image(140 + kWidth, 15 + kHeight, 0xffffffff);
  return image;
}

void BM_FullRenderFitZoom(benchmark::State& state) {
  make_scene();
  view_set_display_step(1);
  view_project_grid();
  ImageCanvas canvas(back_buffer());
  for (auto _ : state) view_render(canvas);
  state.counters["step"] = g_view_projection.draw_step;
  // Cells lie between neighbouring points, so n columns of points give n - 1 cells across.
  state.counters["cells"] =
      static_cast<double>(g_display_grid.col_count - 1) * (g_display_grid.row_count - 1);
}
BENCHMARK(BM_FullRenderFitZoom)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectAndRenderFitZoom(benchmark::State& state) {
  make_scene();
  view_set_display_step(1);
  ImageCanvas canvas(back_buffer());
  for (auto _ : state) {
    // Projection is timed here, so the difference from BM_FullRenderFitZoom is roughly its cost.
    view_project_grid();
    view_render(canvas);
  }
}
BENCHMARK(BM_ProjectAndRenderFitZoom)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullRenderStep1(benchmark::State& state) {
  make_scene();
  view_set_display_step(0);
  view_project_grid();
  ImageCanvas canvas(back_buffer());
  for (auto _ : state) view_render(canvas);
  state.counters["cells"] =
      static_cast<double>(g_display_grid.col_count - 1) * (g_display_grid.row_count - 1);
  // Puts back the display step used by the fit-zoom benchmarks and projects again, so that the
  // shared display grid matches the setting.
  view_set_display_step(1);
  view_project_grid();
}
BENCHMARK(BM_FullRenderStep1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One cutting step's worth of change: a disc of 3 mm radius lowered a little at a moving spot, re-projected,
// then the partial redraw.
void BM_PartialRedraw(benchmark::State& state) {
  make_scene();
  // The argument is turned round: 1 selects setting 0, as in BM_FullRenderStep1, and 0 selects
  // setting 1.
  view_set_display_step(state.range(0) ? 0 : 1);
  view_project_grid();
  ImageCanvas canvas(back_buffer());
  // Partial redraws change only part of the image, so a complete picture has to be there first.
  view_render(canvas);
  g_cut_motion.no_display = 0;
  WorkGrid& g = g_work_grid;
  int step = 0;
  const int r = static_cast<int>(3.0 / kPitch);
  for (auto _ : state) {
    state.PauseTiming();
    // The centre moves 7 points per step and returns to 300 after 200 steps. With r = 60 the disc
    // stays within columns 240 to 1759 and rows 940 to 1060, so the loops below need no bounds
    // checks.
    const int cx = 300 + (step * 7) % 1400, cy = 1000;
    ++step;
    // Emptied before the cells are changed, so that the area of the previous step is not carried
    // into this one.
    g_dirty_rect.clear();
    for (int iy = cy - r; iy <= cy + r; ++iy)
      for (int ix = cx - r; ix <= cx + r; ++ix) {
        if ((ix - cx) * (ix - cx) + (iy - cy) * (iy - cy) > r * r) continue;
        const std::int64_t k = g.index(ix, iy);
        g.z[k] -= 0.01f;
        cut_update_cell_screen(ix, iy, k, g.z[k]);
      }
    state.ResumeTiming();
    benchmark::DoNotOptimize(view_redraw_dirty_rect(canvas));
  }
}
BENCHMARK(BM_PartialRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
