/*
 * Prints the grid heights as text from a callback that reports success, an abort or a write error
 * by its return code.
 */
#include "workpiece/vrml_export.h"

#include <cerrno>
#include <cstdio>

#include "workpiece/file_replace.h"
#include "workpiece/long_loop.h"
#include "workpiece/work_grid.h"

int work_export_elevation_grid(const std::string& path, const std::uint8_t rgb[3]) {
  const WorkGrid& g = g_work_grid;
  if (!g.z || g.cells <= 0) return 0;
  return file_replace_with(path, [&](std::FILE* f) {
    std::fprintf(f, "#VRML V2.0 utf8\nShape {\n appearance Appearance {\n  material Material {\n");
    std::fprintf(f, "   diffuseColor %f %f %f\n", rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
    std::fprintf(f, "  }\n }\n geometry ElevationGrid {\n");
    std::fprintf(f, "  xDimension %d\n  zDimension %d\n", g.nx, g.ny);
    std::fprintf(f, "  xSpacing %f\n  zSpacing %f\n", g.pitch, g.pitch);
    std::fprintf(f, "  height[\n");
    // With height along VRML's Y axis, its Z axis runs against the grid's Y, so rows go out last
    // to first; the other order would mirror the part.
    for (int i = g.ny - 1; i >= 0; --i) {
      if (work_abort_requested()) return kFileWriteAborted;
      const float* row = g.z + static_cast<std::size_t>(i) * g.nx;
      for (int j = 0; j < g.nx; ++j)
        std::fprintf(f, (i == 0 && j == g.nx - 1) ? "  %f\n" : "  %f,\n", static_cast<double>(row[j]));
    }
    std::fprintf(f, "  ]\n }\n}\n");
    // The stream's error flag stays set, so one test covers all the prints above.
    return std::ferror(f) ? file_write_error_code(errno) : 1;
  });
}
