// DMF and DMFZ reader: a file is refused or loads into a grid of bounded size; a loaded grid also goes
// through the rotated load.
#include "fuzz_support.h"
#include "workpiece/dmf.h"
#include "workpiece/load_rotation.h"
#include "workpiece/work_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz_support::input_file(data, size, ".dmf");
  work_grid_reset();
  g_work_grid.memory_budget = 64u << 20;
  DmfFile file;
  if (dmf_file_read(path, &file) == DmfStatus::ok && dmf_load_into_grid(file) == DmfStatus::ok) {
    g_load_rotation = LoadRotation{};
    g_load_rotation.on = 1;
    g_load_rotation.axis = static_cast<int>(size % 3);
    g_load_rotation.angle_deg = 30;
    g_load_rotation.sine = 0.5;
    g_load_rotation.cosine = 0.8660254037844386;
    work_grid_reset();
    g_work_grid.memory_budget = 64u << 20;
    dmf_load_rotated(file);
  }
  work_grid_reset();
  return 0;
}
