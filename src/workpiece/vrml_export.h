#pragma once

#include <cstdint>
#include <string>

// Writes the current grid as a VRML 2.0 elevation grid (heights row by row from the last row down to row 0;
// not placed at X0, Y0), with the work colour rgb. Through a temporary file beside the target: 1 ok, 0 when
// it cannot be written, -9 out of memory, kFileWriteAborted when the abort was raised on the way (nothing
// written).
int work_export_elevation_grid(const std::string& path, const std::uint8_t rgb[3]);
