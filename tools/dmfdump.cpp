// dmfdump: prints a DMF or DMFZ workpiece file as text, for checks by eye and by scripts.
//
// Usage: dmfdump [-a] FILE
// Output: a first line "nx <nx> ny <ny> pitch <p> origin <x0> <y0> <z0>", then one line "x y z" per grid
// point (X, Y of the point, its height), rows of constant Y one after the other; with -a a fourth column,
// the point's attribute byte. Exit status 1 when the file cannot be read.

#include <cstdio>
#include <cstring>

#include "workpiece/dmf.h"
#include "workpiece/work_grid.h"

int main(int argc, char** argv) {
  const bool attributes = argc == 3 && std::strcmp(argv[1], "-a") == 0;
  if (argc != 2 && !attributes) {
    std::fprintf(stderr, "usage: dmfdump [-a] FILE\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  DmfFile file;
  if (dmf_file_read(path, &file) != DmfStatus::ok || dmf_load_into_grid(file) != DmfStatus::ok) {
    std::fprintf(stderr, "dmfdump: %s cannot be read\n", path);
    return 1;
  }
  const WorkGrid& g = g_work_grid;
  std::printf("nx %d ny %d pitch %.6f origin %.6f %.6f %.6f\n", g.nx, g.ny, g.pitch, g.work_min[0],
              g.work_min[1], g.work_min[2]);
  for (int iy = 0; iy < g.ny; ++iy) {
    for (int ix = 0; ix < g.nx; ++ix) {
      std::printf("%.6f %.6f %.6f", g.work_min[0] + ix * g.pitch, g.work_min[1] + iy * g.pitch,
                  g.z[g.index(ix, iy)]);
      if (attributes) std::printf(" %d", g.attr ? g.attr[g.index(ix, iy)] : 0);
      std::printf("\n");
    }
  }
  return 0;
}
