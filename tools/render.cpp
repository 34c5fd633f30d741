// render: draws a workpiece into a PNG for checks by eye.
//
//   render [--box X Y Z] [--pitch P] [--view A B] [--size W H] [--mesh] [--step1] [--slot] [--colors F.ctc]
//   OUT.png
//
// The workpiece is a box of X by Y by Z mm (default 100 60 30) gridded at the pitch (default 0.5); --slot
// lowers a band across its middle by 5 mm as if cut with pen 1. The view is fitted to the image (default
// 800 x 600) at azimuth A and tilt B (default 315 45); --step1 draws every grid point.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/colors.h"
#include "display/display_grid.h"
#include "display/png_capture.h"
#include "display/render.h"
#include "display/shade_ramps.h"
#include "display/view_setup.h"
#include "platform/number.h"
#include "workpiece/dmf.h"
#include "workpiece/stl_import.h"
#include "workpiece/stl_read.h"
#include "workpiece/work_grid.h"

namespace {

// Returns 2, the exit status for bad arguments.
int usage() {
  std::fprintf(
      stderr,
      "usage: render [--box X Y Z] [--pitch P] [--view A B] [--size W H] [--mesh] [--step1] [--slot] "
      "[--colors FILE] OUT.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double box[3] = {100.0, 60.0, 30.0};
  double pitch = 0.5;
  double angles[2] = {315.0, 45.0};
  int size[2] = {800, 600};
  bool mesh = false, step1 = false, slot = false;
  std::string out, colors, dmf, stl;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Tells whether n more arguments follow the current one. With argc 4 and i at 2, need(1) holds
    // and need(2) does not; the option then falls through to the usage message.
    auto need = [&](int n) { return i + n < argc; };
    if (a == "--box" && need(3)) {
      // Each round moves i on by one, so the outer loop continues after the last value taken.
      for (double& v : box) v = num_atof(argv[++i]);
    } else if (a == "--pitch" && need(1)) {
      pitch = num_atof(argv[++i]);
    } else if (a == "--view" && need(2)) {
      for (double& v : angles) v = num_atof(argv[++i]);
    } else if (a == "--size" && need(2)) {
      for (int& v : size) v = num_atoi(argv[++i]);
    } else if (a == "--dmf" && need(1)) {
      dmf = argv[++i];
    } else if (a == "--stl" && need(1)) {
      stl = argv[++i];
    } else if (a == "--colors" && need(1)) {
      colors = argv[++i];
    } else if (a == "--mesh") {
      mesh = true;
    } else if (a == "--step1") {
      step1 = true;
    } else if (a == "--slot") {
      // Only the first plain argument becomes the output name; a second one is refused.
      slot = true;
    } else if (!a.empty() && a[0] != '-' && out.empty()) {
      out = a;
    } else {
      return usage();
    }
  }
  // Written as a negated comparison so that a pitch that is not a number is refused too, not only
  // zero and negative ones.
  if (out.empty() || !(pitch > 0.0) || size[0] < 1 || size[1] < 1 || size[0] > 20000 || size[1] > 20000)
    return usage();
  if (!colors.empty()) {
    if (color_read_file(colors) != 1) {
      std::fprintf(stderr, "render: cannot read %s\n", colors.c_str());
      return 1;
    }
    // Must follow the successful read, and comes before gdi_create_objects so that the colours are
    // in place by then.
    colors_from_edit();
  }
  gdi_create_objects();

  WorkGrid& g = g_work_grid;
  // One of three sources fills the grid: a DMF file first, then an STL file, and the plain box
  // when neither is given.
  if (!dmf.empty()) {
    DmfFile file;
    if (dmf_file_read(dmf, &file) != DmfStatus::ok || dmf_load_into_grid(file) != DmfStatus::ok) {
      std::fprintf(stderr, "render: cannot load %s\n", dmf.c_str());
      return 1;
    }
    g.allocated = 1;
  } else if (!stl.empty()) {
    std::vector<StlFacet> facets;
    int form = 0;
    // The steps run left to right and stop at the first failure: the facets give the bounds, the
    // bounds and the pitch give the grid size, and only then is the grid allocated. The heights
    // are computed after that.
    if (stl_read_file(stl, &form, facets) != StlReadStatus::ok || !stl_scan_bounds(facets) ||
        !stl_size_grid(pitch) || work_grid_alloc(1) != 1) {
      std::fprintf(stderr, "render: cannot load %s at this pitch\n", stl.c_str());
      return 1;
    }
    g.allocated = 1;
    stl_calc_z(facets);
  } else {
    // A side has one point more than it has steps: 100 mm at 0.5 gives 201 points and 60 mm gives
    // 121, so 24321 in all.
    const double nx_d = box[0] / pitch + 1.0, ny_d = box[1] / pitch + 1.0;
    // The product is tested as a double, before the casts. With at least 2 points on each side and
    // fewer than 2.0e9 together, each count stays below 1.0e9 and fits an int. The negation also
    // refuses values that are not numbers.
    if (!(nx_d >= 2.0 && ny_d >= 2.0 && nx_d * ny_d < 2.0e9)) {
      std::fprintf(stderr, "render: the box does not make a grid at this pitch\n");
      return 1;
    }
    if (!work_grid_set_size(static_cast<int>(nx_d), static_cast<int>(ny_d), pitch) ||
        work_grid_alloc(1) != 1) {
      std::fprintf(stderr, "render: not enough memory for the grid\n");
      return 1;
    }
    g.allocated = 1;
    const float top = static_cast<float>(box[2]);
    for (std::int64_t k = 0; k < g.cells; ++k) g.z[k] = top;
    // The slot below takes its top from here, so this must be set along with the heights.
    g.work_max[2] = top;
    g.work_state = 1;
  }
  if (slot) {
    const float top = static_cast<float>(g.work_max[2]);
    // Both end rows are included: with 121 rows the band runs from row 40 to row 80.
    for (int iy = g.ny / 3; iy <= 2 * g.ny / 3; ++iy)
      for (int ix = 0; ix < g.nx; ++ix) {
        // The depth counts from the top of the whole workpiece, not from the point's own height: a
        // top of 30 gives 25 everywhere in the band.
        g.z[g.index(ix, iy)] = top - 5.0f;
        g.attr[g.index(ix, iy)] = 2;
      }
    g.work_state = 2;
    g.marks_state = 2;
  }
  g_render_options.mesh = mesh ? 1 : 0;

  view_set_rect(0, 0, size[0], size[1]);
  g_view_state.azimuth = static_cast<float>(angles[0]);
  g_view_state.tilt = static_cast<float>(angles[1]);
  // The angles must be set before this call, and the grid is projected last, once the rotation,
  // centre, fit and display step are settled.
  view_update_rotation();
  view_centre_on_new_workpiece();
  view_fit_to_window();
  view_set_display_step(step1 ? 0 : 1);
  view_project_grid();

  // The canvas draws into this image, so the image must stay alive until the drawing is done and
  // the PNG is written.
  QImage image = canvas_make_image(size[0], size[1], 0xffffffff);
  ImageCanvas canvas(image);
  view_render(canvas);
  std::string error;
  if (!view_save_png(out, image, 0, 0, size[0], size[1], &error)) {
    std::fprintf(stderr, "render: cannot write %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
