#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Exporting the workpiece grid as a closed triangulated solid: STL (ASCII, binary little- or big-endian) or
// VRML 2.0 as an indexed face set. Planar runs of grid cells are merged into rectangles; four side walls and
// a bottom close the solid down to the bottom Z. The file is written through a temporary file beside the
// target, so that a failed export leaves an old file as it was.

enum ExportKind : int {
  kExportStlAscii = 2,
  kExportStlBinary = 3,
  kExportStlBinaryBigEndian = 4,
  kExportVrmlFaces = 5,
};

// Writes the two triangles (P0, P1, P2) and (P3, P2, P1) of a rectangle (corners[12]: P0..P3 as x, y, z) to
// file in the STL kind, skipping a triangle whose normal has length 0; adds the number written to *count.
// False when a write failed.
bool stl_write_quad(int kind, std::FILE* file, const float corners[12], std::uint32_t* count);

// Writes the current grid to path in the kind (2 to 5); rgb is the work colour for VRML. 1 ok, 0 when the
// file cannot be written (nothing written), -9 out of memory, kFileWriteAborted (file_replace.h) when the
// abort was raised on the way (nothing written); 0 too when there is no grid.
int work_export_mesh(int kind, const std::string& path, const std::uint8_t rgb[3]);
