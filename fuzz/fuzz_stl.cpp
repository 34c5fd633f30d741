// STL reader and import: the form is detected from the bytes and the facets are parsed or refused; facets
// that parse are gridded at 1 mm into a grid of bounded size.
#include <vector>

#include "workpiece/stl_import.h"
#include "workpiece/stl_read.h"
#include "workpiece/work_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<StlFacet> facets;
  const int form = stl_detect_format_bytes(data, size);
  if (stl_parse(data, size, form, facets) != StlReadStatus::ok) return 0;
  work_grid_reset();
  g_work_grid.memory_budget = 16u << 20;
  if (stl_scan_bounds(facets) && stl_size_grid(1.0) && work_grid_alloc(1) == 1) stl_calc_z(facets);
  work_grid_reset();
  return 0;
}
