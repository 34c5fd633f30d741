/*
 * Moves the work grid to and from DMF height images. Loading has two stages: dmf_file_read brings
 * the file into memory, unpacks it and parses its header, then the result is either decoded
 * straight into the grid or redrawn turned by the load rotation. Saving describes the grid as a
 * DmfImage and encodes it to a file or a buffer; turning the present grid joins the two, encoding
 * it in memory and loading that image turned. The placement matrix, integer flag and quantum are
 * globals that loads set and saves read, so a loaded model is written back with its own values.
 */
#include "workpiece/dmf.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include <sys/stat.h>

#include "platform/lzms.h"
#include "workpiece/file_replace.h"
#include "workpiece/load_rotation.h"
#include "workpiece/long_loop.h"
#include "workpiece/work_grid.h"

double g_model_xform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
int g_dmf_value_int = 0;
float g_dmf_quantum = 0.001f;

// The loaders below set the integer flag but do not clear it, so without this reset a file with a
// zero quantum would inherit the flag and quantum of the one before.
void dmf_reset() {
  static const double identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  std::memcpy(g_model_xform, identity, sizeof identity);
  g_dmf_value_int = 0;
  g_dmf_quantum = 0.001f;
}

int dmfz_available() {
  return lzms_available() ? 1 : 0;
}

// Looks at the first byte only, so a yes does not mean that the file will unpack. A file that
// cannot be opened counts as not compressed.
int dmf_is_compressed(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  const int c = std::fgetc(f);
  std::fclose(f);
  return c == kLzmsMagic[0] ? 1 : 0;
}

namespace {

// The whole file; false (status set) when it cannot be read, does not fit memory or the abort was raised.
bool read_whole(const std::string& path, std::vector<std::uint8_t>* out, DmfStatus* status) {
  *status = work_read_status<DmfStatus>(work_read_whole_file(path, *out));
  return *status == DmfStatus::ok;
}

// The status of a body that could not be decoded: aborted, or broken.
DmfStatus undecoded() {
  return work_abort_requested() ? DmfStatus::aborted : DmfStatus::broken;
}

}  // namespace

DmfStatus dmf_file_read(const std::string& path, DmfFile* file) {
  *file = DmfFile{};
  DmfStatus status = DmfStatus::ok;
  if (!read_whole(path, &file->bytes, &status)) return status;
  if (!file->bytes.empty() && file->bytes[0] == kLzmsMagic[0]) {
    if (!lzms_available()) return DmfStatus::no_compression;
    std::vector<std::uint8_t> plain;
    // The codec checks the announced size against the blocks the input holds, then against the limit.
    const std::uint64_t limit = work_memory_limit();
    // A memory limit of 0 means no limit and is passed on as the largest possible size.
    const LzmsStatus s =
        lzms_decompress_buffer(file->bytes.data(), file->bytes.size(),
                               limit ? limit : std::numeric_limits<std::uint64_t>::max(), plain);
    if (s == LzmsStatus::bad_data) return DmfStatus::broken;
    // This case goes on to the no_memory return below, whether or not the header can be read.
    if (s == LzmsStatus::too_large) {
      std::uint64_t claimed = 0;
      std::uint32_t block = 0;
      if (lzms_read_header(file->bytes.data(), file->bytes.size(), &claimed, &block))
        work_memory_admits(claimed);
    }
    if (s != LzmsStatus::ok) return DmfStatus::no_memory;
    // From here on bytes holds the plain image, so the header parser and the body decoders need
    // not know that the file was packed.
    file->bytes.swap(plain);
    file->was_compressed = true;
  }
  if (dmf_parse_header(file->bytes.data(), file->bytes.size(), &file->header) != DmfParse::ok)
    return DmfStatus::broken;
  dmf_origin_from_xform(file->header.xform, file->origin);
  return DmfStatus::ok;
}

DmfStatus dmf_load_into_grid(const DmfFile& file) {
  const DmfHeader& h = file.header;
  WorkGrid& g = g_work_grid;
  g.work_min[0] = file.origin[0];
  g.work_min[1] = file.origin[1];
  g.work_min[2] = file.origin[2];
  if (!work_grid_set_size(h.nx, h.ny, h.pitch_y)) return DmfStatus::broken;
  for (int k = 0; k < 3; ++k) g.box_min[k] = file.origin[k];
  if (!work_grid_alloc(1)) return DmfStatus::no_memory;

  g.z = g.z_a;
  g.attr = g.attr_a;
  if (h.quantum != 0.0) {
    g_dmf_value_int = 1;
    g_dmf_quantum = static_cast<float>(h.quantum);
  }
  DmfBodyOut out;
  out.z = g.z;
  out.attr = g.attr;
  out.line = g.keep_line_numbers ? g.line : nullptr;
  DmfBodyInfo info;
  if (!dmf_decode_body(h, file.bytes.data(), file.bytes.size(), out, &info)) {
    // The decoder writes straight into the grid, so a failure can leave it partly filled.
    work_grid_free();
    return undecoded();
  }
  std::memcpy(g_model_xform, h.xform, sizeof g_model_xform);
  // A uniform flag of 1 gives state 1, which grid_image later reads as a uniform grid; 0 gives
  // state 2. Share mode takes state 2 in either case.
  g.work_state = g.share_mode ? 2 : 2 - h.uniform;
  g.work_max[2] = info.top_z;
  g.base_z = info.base_z;
  g.work_min[2] = info.base_z;
  g.box_min[2] = info.base_z;
  g.box_max[0] = g.work_max[0];
  g.box_max[1] = g.work_max[1];
  g.box_max[2] = info.top_z;
  return DmfStatus::ok;
}

// Leaves the work grid alone. The caller provides room for nx * ny floats, as counted in the
// header.
bool dmf_read_heights(const DmfFile& file, double* pitch, float* heights) {
  *pitch = file.header.pitch_y;
  return dmf_decode_heights(file.header, file.bytes.data(), file.bytes.size(), heights);
}

namespace {

// Grid points for an extent at a pitch (trunc(extent / pitch + 1.5), at least 2); -1 when it cannot be a
// grid count.
std::int64_t points_for(double extent, double pitch) {
  // Rounds to the nearest whole number of intervals and adds one for the end point: extent 10 at
  // pitch 0.5 gives 21.5, so 21 points. The range test comes before the cast because casting NaN
  // or a huge value is undefined.
  const double n = extent / pitch + 1.5;
  if (!std::isfinite(n) || n > std::numeric_limits<std::int32_t>::max()) return -1;
  return std::max<std::int64_t>(2, static_cast<std::int64_t>(n));
}

// Rasterises a profile (polyline of (coordinate along the grid line, height) pairs) into one grid line:
// every grid position inside a segment whose coordinate increases takes the interpolated height when above.
void rasterise_profile(const std::vector<std::array<double, 2>>& pts, double pitch, float* line,
                       std::int64_t count, std::int64_t stride) {
  for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
    const double a = pts[k][0], b = pts[k + 1][0];
    // Segments that run backwards or straight up are skipped. In a closed outline this leaves out
    // the stretches drawn from right to left, and the division below cannot be by zero.
    if (!(b > a)) continue;
    // For a segment from (0.2, 1) to (1.2, 3) at pitch 0.5 these are 1 and 2, so the points at 0.5
    // and 1.0 get heights 1.6 and 2.6.
    const double first = std::ceil(a / pitch), last = std::floor(b / pitch);
    const std::int64_t c0 = static_cast<std::int64_t>(std::max(0.0, first));
    const std::int64_t c1 = static_cast<std::int64_t>(std::min<double>(static_cast<double>(count - 1), last));
    for (std::int64_t c = c0; c <= c1; ++c) {
      const double x = c * pitch;
      const double z = pts[k][1] + (pts[k + 1][1] - pts[k][1]) * (x - a) / (b - a);
      float& cell = line[c * stride];
      // Where segments overlap the highest one wins, whatever their order.
      if (z > cell) cell = static_cast<float>(z);
    }
  }
}

}  // namespace

DmfStatus dmf_load_rotated(const DmfFile& file) {
  const DmfHeader& h = file.header;
  WorkGrid& g = g_work_grid;
  const std::int32_t fnx = h.nx, fny = h.ny;
  const double pitch = h.pitch_y;
  const double x0 = file.origin[0], y0 = file.origin[1];
  // A uniform file holds one height whatever its counts claim: only a varied one is decoded into an array.
  std::vector<float> src;
  const float uniform_z = dmf_decode_height_at(h, file.bytes.data(), 0);
  if (h.uniform) {
    if (!std::isfinite(uniform_z)) return DmfStatus::broken;
  } else {
    if (!work_checked_resize(src, std::uint64_t(fnx) * std::uint64_t(fny))) return DmfStatus::no_memory;
    if (!dmf_decode_heights(h, file.bytes.data(), file.bytes.size(), src.data())) return undecoded();
  }
  auto height = [&](std::int32_t ix, std::int32_t iy) {
    return h.uniform ? uniform_z : src[std::size_t(ix) + std::size_t(iy) * fnx];
  };
  const float base = dmf_decode_base(h, file.bytes.data(), file.bytes.size());
  if (!std::isfinite(base)) return DmfStatus::broken;
  if (h.quantum != 0.0) {
    g_dmf_value_int = 1;
    g_dmf_quantum = static_cast<float>(h.quantum);
  }

  double lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = 9999999.0;
    hi[k] = -9999999.0;
  }
  auto widen = [&](double x, double y, double z) {
    double p[3] = {x, y, z};
    load_rotate_point(p);
    for (int k = 0; k < 3; ++k) {
      if (p[k] <= lo[k]) lo[k] = p[k];
      if (p[k] >= hi[k]) hi[k] = p[k];
    }
  };
  const double xl = x0 + (fnx - 1) * pitch, yl = y0 + (fny - 1) * pitch;
  // A flat sheet stays flat when turned, so its four corners give the full extent. A varied
  // surface can reach furthest at any point, so each one is turned.
  if (h.uniform) {
    for (double x : {x0, xl})
      for (double y : {y0, yl}) widen(x, y, uniform_z);
  } else {
    for (std::int32_t iy = 0; iy < fny; ++iy) {
      if (work_abort_requested()) return DmfStatus::aborted;
      for (std::int32_t ix = 0; ix < fnx; ++ix) widen(x0 + ix * pitch, y0 + iy * pitch, height(ix, iy));
    }
  }
  for (double x : {x0, xl})
    for (double y : {y0, yl}) widen(x, y, base);

  const std::int64_t nx = points_for(hi[0] - lo[0], pitch), ny = points_for(hi[1] - lo[1], pitch);
  // Each count fits 32 bits, so the 64-bit product cannot overflow before it is compared.
  if (nx < 0 || ny < 0 || nx * ny > std::numeric_limits<std::int32_t>::max()) return DmfStatus::no_memory;
  g.work_min[0] = lo[0];
  g.work_min[1] = lo[1];
  g.work_min[2] = lo[2];
  if (!work_grid_set_size(static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny), pitch))
    return DmfStatus::no_memory;
  for (int k = 0; k < 3; ++k) g.box_min[k] = lo[k];
  // The far edges are set from the whole number of intervals, so they lie on grid points and can
  // differ slightly from the turned extent in hi.
  g.box_max[0] = lo[0] + (nx - 1) * pitch;
  g.box_max[1] = lo[1] + (ny - 1) * pitch;
  g.box_max[2] = hi[2];
  g.base_z = lo[2];
  if (!work_grid_alloc(1)) return DmfStatus::no_memory;

  g.z = g.z_a;
  g.attr = g.attr_a;
  // The rasteriser only raises cells, so the grid has to start at its lowest level; cells that no
  // profile covers stay there.
  std::fill(g.z, g.z + g.cells, static_cast<float>(g.base_z));
  g.work_state = 2;
  std::memcpy(g_model_xform, h.xform, sizeof g_model_xform);

  // A grid left half drawn is no workpiece.
  auto rotated_aborted = [] {
    work_grid_free();
    return DmfStatus::aborted;
  };
  std::vector<std::array<double, 2>> profile;
  // Gives the turned point as the rasteriser wants it: distance from the grid's low edge along the
  // chosen axis (0 for X, 1 for Y), then height.
  auto rotated = [&](double x, double y, double z, int along) {
    double p[3] = {x, y, z};
    load_rotate_point(p);
    return std::array<double, 2>{p[along] - lo[along], p[2]};
  };
  if (g_load_rotation.axis == 1) {
    // Each file row is a profile in the XZ plane, closed all round through the base (so that either wall can
    // become the top), drawn into the same row.
    for (std::int32_t iy = 0; iy < fny && iy < ny; ++iy) {
      if (work_abort_requested()) return rotated_aborted();
      const double y = y0 + iy * pitch;
      profile.clear();
      for (std::int32_t ix = 0; ix < fnx; ++ix)
        profile.push_back(rotated(x0 + ix * pitch, y, height(ix, iy), 0));
      profile.push_back(rotated(xl, y, base, 0));
      profile.push_back(rotated(x0, y, base, 0));
      profile.push_back(profile.front());
      rasterise_profile(profile, pitch, g.z + std::size_t(iy) * nx, nx, 1);
    }
  } else {
    // Each file column is a profile in the YZ plane, closed all round through the base points at both ends,
    // drawn into the same column.
    for (std::int32_t ix = 0; ix < fnx && ix < nx; ++ix) {
      if (work_abort_requested()) return rotated_aborted();
      const double x = x0 + ix * pitch;
      profile.clear();
      profile.push_back(rotated(x, y0, base, 1));
      for (std::int32_t iy = 0; iy < fny; ++iy)
        profile.push_back(rotated(x, y0 + iy * pitch, height(ix, iy), 1));
      profile.push_back(rotated(x, yl, base, 1));
      profile.push_back(profile.front());
      // Neighbours in a column lie nx floats apart, hence the start at ix and the stride of nx.
      rasterise_profile(profile, pitch, g.z + ix, ny, nx);
    }
  }
  g.work_max[0] = g.box_max[0];
  g.work_max[1] = g.box_max[1];
  g.work_max[2] = g.box_max[2];
  g.work_min[2] = g.box_min[2];
  return DmfStatus::ok;
}

DmfStatus dmf_rotate_grid() {
  // The grid's heights as the DMF image a save at level 1 would write, placed at its corner without a turn.
  static const double kUnturned[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  double placement[12];
  // The encoder takes the placement from the global matrix, so that is swapped for the length of
  // the call. It is put back before the result is tested, so a failed encode does not lose the
  // placement.
  std::memcpy(placement, g_model_xform, sizeof placement);
  std::memcpy(g_model_xform, kUnturned, sizeof g_model_xform);
  DmfFile file;
  const bool encoded = dmf_encode_grid(1, &file.bytes);
  std::memcpy(g_model_xform, placement, sizeof g_model_xform);
  if (!encoded) return DmfStatus::no_memory;
  if (dmf_parse_header(file.bytes.data(), file.bytes.size(), &file.header) != DmfParse::ok)
    return DmfStatus::broken;
  dmf_origin_from_xform(file.header.xform, file.origin);
  // The image holds its own copy of the heights, so the loader is free to replace the grid's
  // arrays.
  return dmf_load_rotated(file);
}

// Returns 0 when the file fits the present grid, otherwise the first mismatch found: 1 not
// readable, 2 corner off by more than 0.001 in X or Y, 3 different point counts, 4 different
// pitch. The pitch must match exactly, and the height of the origin is not compared.
int dmf_check_compatible(const std::string& path) {
  DmfFile f;
  if (dmf_file_read(path, &f) != DmfStatus::ok) return 1;
  const WorkGrid& g = g_work_grid;
  if (std::fabs(f.origin[0] - g.work_min[0]) > 0.001 || std::fabs(f.origin[1] - g.work_min[1]) > 0.001)
    return 2;
  if (f.header.nx != g.nx || f.header.ny != g.ny) return 3;
  if (f.header.pitch_y != g.pitch) return 4;
  return 0;
}

namespace {

// The image borrows the grid's arrays and the global matrix instead of copying them, so neither
// may be freed or changed until encoding is done.
DmfImage grid_image(int save_level) {
  const WorkGrid& g = g_work_grid;
  DmfImage im;
  im.nx = g.nx;
  im.ny = g.ny;
  im.pitch = g.pitch;
  im.x0 = g.work_min[0];
  im.y0 = g.work_min[1];
  im.xform = g_model_xform;
  im.z = g.z;
  im.attr = g.attr;
  im.line = g.line;
  im.uniform = g.work_state == 1;
  im.base_z = static_cast<float>(g.base_z);
  im.level = dmf_level_for_save_level(save_level, g.keep_line_numbers && g.line != nullptr);
  im.integer = g_dmf_value_int != 0;
  im.quantum = g_dmf_quantum;
  return im;
}

}  // namespace

bool dmf_encode_grid(int save_level, std::vector<std::uint8_t>* out) {
  out->clear();
  const DmfImage im = grid_image(save_level);
  // Reserving the full size first turns an image too big for memory into a plain false before any
  // encoding; the buffer is then still empty.
  try {
    out->reserve(static_cast<std::size_t>(dmf_encoded_size(im)));
  } catch (const std::exception&) {
    return false;
  }
  DmfSink sink(out);
  return dmf_encode(im, sink);
}

// With no grid it returns 0 and leaves the path untouched. The plain form is streamed into the
// replacement file, while the packed form is built whole in memory first: -1 means no codec, -9
// that encoding or packing failed, and an abort during encoding has its own code.
int dmf_write(const std::string& path, int save_level, bool compressed) {
  if (g_work_grid.z == nullptr || g_work_grid.cells <= 0) return 0;
  if (!compressed) {
    const DmfImage im = grid_image(save_level);
    return file_replace_with(path, [&](std::FILE* f) {
      DmfSink sink(f);
      return dmf_encode(im, sink) ? 1 : file_write_error_code(sink.error());
    });
  }
  if (!lzms_available()) return -1;
  std::vector<std::uint8_t> plain, packed;
  if (!dmf_encode_grid(save_level, &plain)) return work_abort_requested() ? kFileWriteAborted : -9;
  if (lzms_compress_buffer(plain.data(), plain.size(), packed) != LzmsStatus::ok) return -9;
  // Frees the plain image before the write, which needs only the packed bytes.
  std::vector<std::uint8_t>().swap(plain);
  return file_replace_atomically(path, packed.data(), packed.size());
}

// Lifts heights below the workpiece bottom up to it and leaves the rest as they are; does nothing
// without a grid.
void work_raise_to_bottom() {
  WorkGrid& g = g_work_grid;
  if (!g.z) return;
  const float b = static_cast<float>(g.work_min[2]);
  for (std::int32_t i = 0; i < g.cells; ++i)
    if (g.z[i] < b) g.z[i] = b;
}
