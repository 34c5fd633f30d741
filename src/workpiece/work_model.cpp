/*
 * Loads a second height field onto the current workpiece grid, merges it into the workpiece, and
 * turns the workpiece over. model_load picks a reader by the file ending, allocates the target
 * array in g_work_grid and passes it down; DMF and plug-in readers fill it directly when the grids
 * match and otherwise go through the resampler. A failed load frees the array again, and
 * model_merge_apply does nothing without merge_z, so a merging load has to succeed first. The
 * resampler returns no status, so its callers look at the abort flag afterwards.
 */
#include "workpiece/work_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "workpiece/dmf.h"
#include "workpiece/long_loop.h"
#include "workpiece/stl_import.h"
#include "workpiece/stl_read.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

// grid_resample over a source given by its height at (column, row).
template <class Height>
void resample(std::int32_t snx, std::int32_t sny, double sx0, double sy0, double p, Height h,
              std::int32_t dnx, std::int32_t dny, double dx0, double dy0, double dp, float* dst) {
  // The extent runs from the first to the last point: 5 points at pitch 2 reach 8, and a
  // destination point at exactly 8 still counts as inside.
  const double ex = (snx - 1) * p, ey = (sny - 1) * p;
  for (std::int32_t i = 0; i < dny; ++i) {
    // An abort leaves the rest unset; the caller drops the model.
    if (work_abort_requested()) return;
    for (std::int32_t j = 0; j < dnx; ++j) {
      float& out = dst[std::size_t(j) + std::size_t(i) * dnx];
      out = kNoMaterial;
      const double ox = dx0 + j * dp - sx0, oy = dy0 + i * dp - sy0;
      if (ox < 0 || oy < 0 || ox > ex || oy > ey) continue;
      // The last column starts no cell, so a point on the far edge is pulled back into the cell
      // before it: with snx 5 and p 1, ox 4 gives a 3 and u 1, the full width of that cell.
      const std::int64_t a = std::min<std::int64_t>(static_cast<std::int64_t>(ox / p), snx - 2);
      const std::int64_t m = std::min<std::int64_t>(static_cast<std::int64_t>(oy / p), sny - 2);
      const double u = ox - a * p, v = oy - m * p;
      double z;
      // Each cell is split along the diagonal u + v = p, and both formulas give the same height on
      // it, so there is no step between the triangles. With p 1, u 0.75, v 0.75, far corner 20 and
      // neighbours 12 at (a, m + 1) and 14 at (a + 1, m), z is 20 - 2 - 1.5 = 16.5.
      if (u + v > p) {
        const double c = h(a + 1, m + 1);
        z = c + ((c - h(a, m + 1)) * (u - p) + (c - h(a + 1, m)) * (v - p)) / p;
      } else {
        const double c = h(a, m);
        z = c + ((h(a + 1, m) - c) * u + (h(a, m + 1) - c) * v) / p;
      }
      out = static_cast<float>(z);
    }
  }
}

// Only s is raised to upper case, so the suffix has to be given in capitals. The length test comes
// first because s.size() - n would wrap for a shorter name, and the cast keeps negative char
// values away from toupper.
bool ends_with_nocase(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

ModelLoadStatus from_dmf(DmfStatus s) {
  switch (s) {
    case DmfStatus::ok:
      return ModelLoadStatus::ok;
    case DmfStatus::cannot_open:
      return ModelLoadStatus::cannot_open;
    case DmfStatus::broken:
      return ModelLoadStatus::broken;
    case DmfStatus::no_compression:
      return ModelLoadStatus::no_compression;
    case DmfStatus::aborted:
      return ModelLoadStatus::aborted;
    // Every status without a case of its own is reported as no memory.
    default:
      return ModelLoadStatus::no_memory;
  }
}

ModelLoadStatus load_dmf_model(const std::string& path, float* out) {
  const WorkGrid& g = g_work_grid;
  DmfFile f;
  const DmfStatus s = dmf_file_read(path, &f);
  if (s != DmfStatus::ok) return from_dmf(s);
  double pitch = 0;
  // Origins may differ by up to 0.001, but counts and pitch must match exactly, because the direct
  // read puts the file's points one to one into out.
  const bool same = std::fabs(f.origin[0] - g.work_min[0]) <= 0.001 &&
                    std::fabs(f.origin[1] - g.work_min[1]) <= 0.001 && f.header.nx == g.nx &&
                    f.header.ny == g.ny && f.header.pitch_y == g.pitch;
  // dmf_read_heights reports only success or failure, so the abort flag decides whether a failure
  // counts as an abort or as a broken file.
  auto unread = [] { return work_abort_requested() ? ModelLoadStatus::aborted : ModelLoadStatus::broken; };
  if (same) return dmf_read_heights(f, &pitch, out) ? ModelLoadStatus::ok : unread();
  if (f.header.uniform) {
    // One height whatever the counts claim: resampled as it stands, without an array of the file's grid.
    const double v = dmf_decode_height_at(f.header, f.bytes.data(), 0);
    // The one height goes to every covered point, so a NaN or infinity is refused before out is
    // written.
    if (!std::isfinite(v)) return ModelLoadStatus::broken;
    resample(
        f.header.nx, f.header.ny, f.origin[0], f.origin[1], f.header.pitch_y,
        [v](std::int64_t, std::int64_t) { return v; }, g.nx, g.ny, g.work_min[0], g.work_min[1], g.pitch,
        out);
  } else {
    std::vector<float> src;
    // The counts are widened before multiplying, so the product of two large 32-bit values does
    // not wrap to a small size.
    if (!work_checked_resize(src, std::uint64_t(f.header.nx) * std::uint64_t(f.header.ny)))
      return ModelLoadStatus::no_memory;
    if (!dmf_read_heights(f, &pitch, src.data())) return unread();
    grid_resample(f.header.nx, f.header.ny, f.origin[0], f.origin[1], pitch, src.data(), g.nx, g.ny,
                  g.work_min[0], g.work_min[1], g.pitch, out);
  }
  return work_abort_requested() ? ModelLoadStatus::aborted : ModelLoadStatus::ok;
}

// A loader plug-in's model: read straight into out when its grid is the workpiece's, else resampled.
ModelLoadStatus load_plugin_model(int slot, const std::string& path, float* out) {
  const WorkGrid& g = g_work_grid;
  double min[3] = {0, 0, 0}, max[3] = {0, 0, 0}, pitch = 0;
  if (!g_model_loader_hooks.size || !g_model_loader_hooks.load) return ModelLoadStatus::unknown_format;
  if (!g_model_loader_hooks.size(slot, path, min, max, &pitch)) return ModelLoadStatus::broken;
  // This has to precede the point counts, which are worked out from the pitch.
  if (pitch == 0) pitch = g.pitch;
  const std::int32_t nx = work_points_for_span(max[0] - min[0], pitch);
  const std::int32_t ny = work_points_for_span(max[1] - min[1], pitch);
  if (nx == 0 || ny == 0) return ModelLoadStatus::broken;
  // Unlike the DMF reader, this comparison has no tolerance; the slightest difference in origin or
  // pitch sends the model through the resampler.
  const bool same =
      pitch == g.pitch && min[0] == g.work_min[0] && min[1] == g.work_min[1] && nx == g.nx && ny == g.ny;
  const std::int64_t cells = static_cast<std::int64_t>(nx) * ny;
  std::vector<float> heights;
  std::vector<std::uint8_t> attributes;
  // Both arrays are allocated before the loader runs, so running out of memory leaves out
  // untouched. The attributes only give load a place to write and are dropped on return.
  try {
    attributes.assign(static_cast<std::size_t>(cells), 0);
    if (!same) heights.assign(static_cast<std::size_t>(cells), kNoMaterial);
  } catch (const std::exception&) {
    return ModelLoadStatus::no_memory;
  }
  if (same) {
    // Filling first means a point the loader does not write reads as having no material.
    std::fill(out, out + g.cells, kNoMaterial);
    g_model_loader_hooks.load(slot, path, pitch, nx, ny, out, attributes.data());
    return ModelLoadStatus::ok;
  }
  g_model_loader_hooks.load(slot, path, pitch, nx, ny, heights.data(), attributes.data());
  grid_resample(nx, ny, min[0], min[1], pitch, heights.data(), g.nx, g.ny, g.work_min[0], g.work_min[1],
                g.pitch, out);
  return work_abort_requested() ? ModelLoadStatus::aborted : ModelLoadStatus::ok;
}

}  // namespace

ModelLoaderHooks g_model_loader_hooks;

void grid_resample(std::int32_t snx, std::int32_t sny, double sx0, double sy0, double p, const float* src,
                   std::int32_t dnx, std::int32_t dny, double dx0, double dy0, double dp, float* dst) {
  // The source is stored row by row, so (a, m) is at a + m * snx, computed in 64 bits because the
  // indices are.
  resample(
      snx, sny, sx0, sy0, p, [&](std::int64_t a, std::int64_t m) { return double(src[a + m * snx]); }, dnx,
      dny, dx0, dy0, dp, dst);
}

ModelLoadStatus model_load(const std::string& path, bool merging) {
  WorkGrid& g = g_work_grid;
  if (!g.z || g.cells <= 0) return ModelLoadStatus::no_grid;
  const bool dmf = ends_with_nocase(path, ".DMF") || ends_with_nocase(path, ".DMFZ");
  const bool stl = ends_with_nocase(path, ".STL");
  // The hook is asked only when the name has no built-in ending, so a plug-in cannot take over DMF
  // or STL names. An unknown format returns before anything is allocated.
  const int plugin = dmf || stl || !g_model_loader_hooks.slot_for ? -1 : g_model_loader_hooks.slot_for(path);
  if (!dmf && !stl && plugin < 0) return ModelLoadStatus::unknown_format;
  if (merging ? !work_merge_alloc() : !work_basic_alloc()) return ModelLoadStatus::no_memory;
  float* out = merging ? g.merge_z : g.basic_z;
  ModelLoadStatus status;
  if (plugin >= 0) {
    status = load_plugin_model(plugin, path, out);
  } else if (dmf) {
    status = load_dmf_model(path, out);
  } else {
    std::vector<StlFacet> facets;
    int form = 0;
    switch (stl_read_file(path, &form, facets)) {
      case StlReadStatus::ok:
        // A merge passes the bottom Z here instead of kNoMaterial; model_merge_apply lets a model
        // height equal to the bottom cut the workpiece, but not one below it.
        stl_calc_model_z(facets, merging ? static_cast<float>(g.work_min[2]) : kNoMaterial, out);
        status = ModelLoadStatus::ok;
        break;
      case StlReadStatus::cannot_open:
        status = ModelLoadStatus::cannot_open;
        break;
      case StlReadStatus::no_memory:
        status = ModelLoadStatus::no_memory;
        break;
      case StlReadStatus::aborted:
        status = ModelLoadStatus::aborted;
        break;
      default:
        status = ModelLoadStatus::broken;
        break;
    }
  }
  // A failed or aborted read may have filled the array partly, so it is freed rather than left for
  // later use.
  if (status != ModelLoadStatus::ok) {
    if (merging)
      work_merge_free();
    else
      work_basic_free();
  }
  return status;
}

void model_merge_apply(int mode) {
  WorkGrid& g = g_work_grid;
  if (!g.z || !g.merge_z) return;
  const float bottom = static_cast<float>(g.work_min[2]);
  bool changed = false;
  for (std::int32_t k = 0; k < g.cells; ++k) {
    const float m = g.merge_z[k];
    // With bottom -20 and a workpiece height of 8, a cut takes model heights 3 and -20 but skips
    // -100000, so points where the model has no value are not cut away.
    const bool take = mode == 1 ? g.z[k] < m : (g.z[k] > m && m >= bottom);
    if (!take) continue;
    g.z[k] = m;
    g.attr[k] = 0;
    if (g.line) g.line[k] = 0;
    changed = true;
  }
  if (changed) g.work_state = 2;
  // Cutting can lower the highest point, so the top is searched again over the whole grid instead
  // of being raised along the way.
  double top = -999999.0;
  for (std::int32_t k = 0; k < g.cells; ++k) top = std::max(top, double(g.z[k]));
  g.work_max[2] = top;
  g.box_max[2] = top;
}

void work_flip(int direction, bool keep_paint, bool keep_pen, bool keep_cut_direction) {
  WorkGrid& g = g_work_grid;
  if (!g.z || g.cells <= 0) return;
  // Mirroring writes to cells that are still to be read, so both arrays are copied first. If a
  // copy cannot be allocated, the function returns with the grid unchanged.
  std::vector<float> z;
  std::vector<std::uint8_t> a;
  try {
    z.assign(g.z, g.z + g.cells);
    a.assign(g.attr, g.attr + g.cells);
  } catch (const std::exception&) {
    return;
  }
  // Points without material stay without material and do not count for the top.
  double top = -999999.0;
  for (float v : z)
    if (v > kNoMaterial) top = std::max(top, double(v));
  const double b = g.work_min[2];
  // The mask keeps whole bit groups: paint and pen together give 0x0F, so an attribute of 0x35
  // becomes 0x05.
  const std::uint8_t keep = static_cast<std::uint8_t>((keep_paint ? 0x01 : 0) | (keep_pen ? 0x0E : 0) |
                                                      (keep_cut_direction ? 0xF0 : 0));
  double new_top = -999999.0;
  for (std::int32_t i = 0; i < g.ny; ++i)
    for (std::int32_t j = 0; j < g.nx; ++j) {
      const std::size_t from = std::size_t(j) + std::size_t(i) * g.nx;
      // Direction 1 mirrors the columns and any other value the rows; with nx 5, column 1 moves to
      // column 3.
      const std::size_t to = direction == 1 ? std::size_t(g.nx - 1 - j) + std::size_t(i) * g.nx
                                            : std::size_t(j) + std::size_t(g.ny - 1 - i) * g.nx;
      g.attr[to] = a[from] & keep;
      if (z[from] <= kNoMaterial) {
        g.z[to] = z[from];
        continue;
      }
      // With top 30 and bottom -20, the old top lands at -10, which is 10 above the bottom, and a
      // point at -20 becomes the new top at 40.
      const float h = static_cast<float>(top + b + 10.0 - z[from]);
      g.z[to] = h;
      new_top = std::max(new_top, double(h));
    }
  if (g.line) std::fill(g.line, g.line + g.cells, 0);
  // The stored top is only ever raised here, so a flipped shape that is lower than before keeps
  // the former work_max.
  g.work_max[2] = std::max(g.work_max[2], new_top);
  g.box_max[2] = g.work_max[2];
  g.work_state = 2;
}
