/*
 * Translates between the DMF byte stream and plain arrays. Reading starts with dmf_parse_header,
 * whose checks the decoders rely on: they index straight into the buffer and test no bounds of
 * their own. Writing runs from dmf_encode through ChunkWriter, which gathers small fields, into
 * DmfSink, which remembers its first failure and ignores later data. Both directions use
 * dmf_body_size, so they agree on where the trailer lies. Long loops over grid points or output
 * bytes look at the abort request at intervals.
 */
#include "workpiece/dmf_format.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "workpiece/long_loop.h"

namespace {

// Little-endian field readers over a buffer whose bounds the caller checked.
std::int32_t get_i32(const std::uint8_t* p) {
  std::uint32_t u = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                    (std::uint32_t(p[3]) << 24);
  return static_cast<std::int32_t>(u);
}
float get_f32(const std::uint8_t* p) {
  const std::uint32_t u = static_cast<std::uint32_t>(get_i32(p));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
// Built byte by byte, so p needs no alignment: the header's doubles at offsets 124, 132 and 140
// are not on multiples of 8.
double get_f64(const std::uint8_t* p) {
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

void put_u32(std::uint8_t* p, std::uint32_t u) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
void put_f32(std::uint8_t* p, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  put_u32(p, u);
}
void put_f64(std::uint8_t* p, double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, 8);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Collects small fields and flushes them to the sink in large pieces.
class ChunkWriter {
 public:
  explicit ChunkWriter(DmfSink& sink) : sink_(sink), buf_(kChunk) {}
  // Sends what is left on an early exit, but its result is lost; whoever needs the outcome must
  // call flush() first.
  ~ChunkWriter() { flush(); }
  void i32(std::int32_t v) { put_u32(room(4), static_cast<std::uint32_t>(v)); }
  void f32(float v) { put_f32(room(4), v); }
  void f64(double v) { put_f64(room(8), v); }
  void bytes(const void* p, std::size_t n) {
    // The pending fields come earlier in the file, so they must leave before this block goes
    // straight to the sink.
    flush();
    sink_.put(p, n);
  }
  bool flush() {
    if (used_ > 0) sink_.put(buf_.data(), used_);
    // Emptied even after a failed put, so that room() keeps finding space; the failure itself
    // stays recorded in the sink.
    used_ = 0;
    return sink_.ok();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  // The buffer keeps its size; only the bytes before used_ are the pending fields.
  std::uint8_t* room(std::size_t n) {
    // Requests are 4 or 8 bytes, so one flush makes enough room. The buffer never grows, and the
    // returned pointer must be filled before the next field is added.
    if (used_ + n > kChunk) flush();
    std::uint8_t* at = buf_.data() + used_;
    used_ += n;
    return at;
  }
  DmfSink& sink_;
  std::vector<std::uint8_t> buf_;
  std::size_t used_ = 0;
};

bool finite_height(float h) {
  return std::isfinite(h);
}

// Points between two looks at the abort request while decoding, and bytes per write while encoding.
constexpr std::size_t kAbortStride = std::size_t(1) << 20;

}  // namespace

void dmf_origin_from_xform(const double xform[12], double origin[3]) {
  static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  bool is_identity = true;
  // The comparison is exact: a block that is off by the smallest rotation or rounding error takes
  // its X and Y from elements 3 and 7 instead.
  for (int i = 0; i < 9; ++i) is_identity = is_identity && xform[i] == identity[i];
  if (is_identity) {
    origin[0] = xform[9];
    origin[1] = xform[10];
    origin[2] = xform[11];
  } else {
    origin[0] = xform[3];
    origin[1] = xform[7];
    origin[2] = xform[11];
  }
}

int dmf_level_extra_bytes(std::int32_t level) {
  switch (level) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 5:
      return 5;
    default:
      return -1;
  }
}

std::int32_t dmf_level_for_save_level(int save_level, bool keep_line_numbers) {
  if (save_level == 2) return 1;
  if (save_level == 3) return keep_line_numbers ? 5 : 1;
  return 0;
}

std::int32_t dmf_height_to_count(float h, float quantum) {
  const float ratio = h / quantum;
  // The half is added in double, away from zero: with quantum 0.5, a height of 1.25 gives 2.5,
  // then 3.0 and count 3, and -1.25 gives count -3.
  const double rounded = ratio > 0 ? ratio + 0.5 : ratio - 0.5;
  // Casting an out-of-range double to int32 is undefined, hence the clamps. The negated test is
  // also true for NaN, which becomes the largest count.
  if (!(rounded < 2147483647.0)) return std::numeric_limits<std::int32_t>::max();
  if (!(rounded > -2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

float dmf_count_to_height(std::int32_t count, float quantum) {
  return static_cast<float>(count) * quantum;
}

std::uint64_t dmf_body_size(const DmfHeader& h) {
  const int extra = dmf_level_extra_bytes(h.level);
  const std::uint64_t per_point = 4 + static_cast<std::uint64_t>(extra < 0 ? 0 : extra);
  // Widened before multiplying so that the product cannot wrap at 32 bits. A 100 x 50 grid at
  // level 5 takes 9 x 5000 = 45000 bytes; the same grid stored uniform takes 9.
  const std::uint64_t points = h.uniform ? 1 : std::uint64_t(std::uint32_t(h.nx)) * std::uint32_t(h.ny);
  return per_point * points;
}

DmfParse dmf_parse_header(const std::uint8_t* data, std::size_t size, DmfHeader* h) {
  if (size < kDmfHeaderSize) return DmfParse::short_file;
  std::memcpy(h->name, data, 16);
  for (int i = 0; i < 12; ++i) h->xform[i] = get_f64(data + 16 + 8 * i);
  h->nx = get_i32(data + 112);
  h->ny = get_i32(data + 116);
  h->version = get_i32(data + 120);
  h->pitch_x = get_f64(data + 124);
  h->pitch_y = get_f64(data + 132);
  h->quantum = get_f64(data + 140);
  h->level = get_i32(data + 148);
  h->uniform = get_i32(data + 152);

  if (h->nx < 2 || h->ny < 2) return DmfParse::broken;
  // Besides rejecting absurd sizes, this bound keeps every later cell count and byte offset far
  // inside 64 bits.
  if (std::int64_t(h->nx) * h->ny > std::numeric_limits<std::int32_t>::max()) return DmfParse::broken;
  if (!std::isfinite(h->pitch_y) || !(h->pitch_y > 0.0)) return DmfParse::broken;
  if (!std::isfinite(h->quantum) || h->quantum < 0.0) return DmfParse::broken;
  // A quantum that does not survive as a 32-bit float would turn every count into 0 or infinity.
  if (h->quantum != 0.0 &&
      !(static_cast<float>(h->quantum) > 0.0f && std::isfinite(static_cast<float>(h->quantum))))
    return DmfParse::broken;
  if (dmf_level_extra_bytes(h->level) < 0) return DmfParse::broken;
  if (h->uniform != 0 && h->uniform != 1) return DmfParse::broken;
  double origin[3];
  dmf_origin_from_xform(h->xform, origin);
  for (double o : origin)
    if (!std::isfinite(o)) return DmfParse::broken;
  // The far edges must be finite too: a finite origin and pitch can still overflow once multiplied
  // by the counts.
  if (!std::isfinite((h->nx - 1) * h->pitch_y + origin[0]) ||
      !std::isfinite((h->ny - 1) * h->pitch_y + origin[1]))
    return DmfParse::broken;
  // Comes last because the body size is meaningful only with checked counts, level and uniform
  // flag. The smallest file that passes is 156 + 4 + 12 = 172 bytes; extra bytes after the trailer
  // are accepted.
  const std::uint64_t need = kDmfHeaderSize + dmf_body_size(*h) + kDmfTrailerSize;
  if (need > size) return DmfParse::broken;
  return DmfParse::ok;
}

namespace {

// Reads one stored height at p.
float read_height(const std::uint8_t* p, bool integer, float quantum) {
  return integer ? dmf_count_to_height(get_i32(p), quantum) : get_f32(p);
}

}  // namespace

float dmf_decode_height_at(const DmfHeader& h, const std::uint8_t* data, std::uint64_t index) {
  // All heights are stored together ahead of the attributes and line numbers, so the stride is 4
  // bytes at every level.
  const std::uint8_t* p = data + kDmfHeaderSize + (h.uniform ? 0 : 4 * index);
  return read_height(p, h.quantum != 0.0, static_cast<float>(h.quantum));
}

float dmf_decode_base(const DmfHeader& h, const std::uint8_t* data, std::size_t size) {
  (void)size;
  // The trailer is found by counting forward from the header, not back from the end of the buffer,
  // so trailing bytes do not shift it. Its two int32 fields are skipped to reach the base.
  const std::uint8_t* t = data + kDmfHeaderSize + dmf_body_size(h);
  return read_height(t + 8, h.quantum != 0.0, static_cast<float>(h.quantum));
}

bool dmf_decode_heights(const DmfHeader& h, const std::uint8_t* data, std::size_t size, float* z) {
  (void)size;
  const bool integer = h.quantum != 0.0;
  const float q = static_cast<float>(h.quantum);
  const std::size_t cells = std::size_t(h.nx) * std::size_t(h.ny);
  const std::uint8_t* p = data + kDmfHeaderSize;
  if (h.uniform) {
    const float v = read_height(p, integer, q);
    if (!finite_height(v)) return false;
    for (std::size_t i = 0; i < cells; ++i) z[i] = v;
    return true;
  }
  bool finite = true;
  for (std::size_t i = 0; i < cells; ++i, p += 4) {
    // An abort gives the same false as a bad height and leaves z partly filled; a caller that must
    // tell them apart has to ask for the abort itself.
    if (i % kAbortStride == 0 && i > 0 && work_abort_requested()) return false;
    z[i] = read_height(p, integer, q);
    // A bad value does not stop the loop, it only spoils the result, so z may hold infinities or
    // NaN when false is returned.
    finite = finite && finite_height(z[i]);
  }
  return finite;
}

bool dmf_decode_body(const DmfHeader& h, const std::uint8_t* data, std::size_t size, const DmfBodyOut& out,
                     DmfBodyInfo* info) {
  const std::size_t cells = std::size_t(h.nx) * std::size_t(h.ny);
  const std::uint8_t* p = data + kDmfHeaderSize;
  const std::size_t points = h.uniform ? 1 : cells;
  if (!dmf_decode_heights(h, data, size, out.z)) return false;
  info->top_z = -99999.0;
  if (h.uniform) {
    info->top_z = out.z[0];
  } else {
    for (std::size_t i = 0; i < cells; ++i)
      if (out.z[i] > info->top_z) info->top_z = out.z[i];
  }
  // Steps over one block at a time: heights, attributes, then line numbers. In a uniform level 5
  // file the height is at byte 156, the attribute at 160, the line number at 161 and the trailer
  // at 165.
  p += 4 * points;
  if (h.level >= 1) {
    if (h.uniform)
      std::memset(out.attr, p[0], cells);
    else
      std::memcpy(out.attr, p, cells);
    p += points;
  } else {
    std::memset(out.attr, 0, cells);
  }
  if (out.line) {
    if (h.level >= 2) {
      if (h.uniform) {
        const std::int32_t v = get_i32(p);
        for (std::size_t i = 0; i < cells; ++i) out.line[i] = v;
      } else {
        for (std::size_t i = 0; i < cells; ++i) out.line[i] = get_i32(p + 4 * i);
      }
    } else {
      std::memset(out.line, 0, cells * sizeof(std::int32_t));
    }
  }
  info->base_z = dmf_decode_base(h, data, size);
  return finite_height(info->base_z);
}

bool DmfSink::put(const void* data, std::size_t size) {
  if (!ok_ || size == 0) return ok_;
  if (work_abort_requested()) {
    ok_ = false;
    // ECANCELED marks an abort, so that error() can tell it from a real write failure.
    errno_ = ECANCELED;
    return false;
  }
  if (buffer_) {
    // Growing the vector can throw; the exception is turned into ENOMEM so that both kinds of sink
    // report failure alike.
    try {
      const auto* b = static_cast<const std::uint8_t*>(data);
      buffer_->insert(buffer_->end(), b, b + size);
    } catch (const std::exception&) {
      ok_ = false;
      errno_ = ENOMEM;
    }
    return ok_;
  }
  // Write everything, in pieces with a look at the abort request between them; continue after a short write
  // from where it stopped, and fail on a write of nothing.
  const auto* b = static_cast<const std::uint8_t*>(data);
  // The abort was already looked at on entry, so the first piece goes out without asking again.
  bool first = true;
  while (size > 0) {
    if (!first && work_abort_requested()) {
      ok_ = false;
      errno_ = ECANCELED;
      return false;
    }
    first = false;
    // Cleared so that a failing fwrite that sets no errno is reported as EIO and not as some older
    // error.
    errno = 0;
    const std::size_t n = std::fwrite(b, 1, std::min(size, kAbortStride), file_);
    if (n == 0) {
      ok_ = false;
      errno_ = errno ? errno : EIO;
      return false;
    }
    b += n;
    size -= n;
  }
  return true;
}

std::uint64_t dmf_encoded_size(const DmfImage& image) {
  DmfHeader h{};
  h.nx = image.nx;
  h.ny = image.ny;
  h.level = image.level;
  h.uniform = image.uniform ? 1 : 0;
  return kDmfHeaderSize + dmf_body_size(h) + kDmfTrailerSize;
}

bool dmf_encode(const DmfImage& im, DmfSink& sink) {
  ChunkWriter w(sink);
  w.bytes(kDmfName, 16);
  for (int i = 0; i < 12; ++i) {
    // Without a placement block the identity is written, which makes dmf_origin_from_xform take
    // X0, Y0 and a bottom Z of 0 from elements 9 to 11 on reading.
    double v = im.xform ? im.xform[i] : (i == 0 || i == 4 || i == 8 ? 1.0 : 0.0);
    if (i == 9) v = im.x0;
    if (i == 10) v = im.y0;
    if (i == 11) v = 0.0;
    w.f64(v);
  }
  w.i32(im.nx);
  w.i32(im.ny);
  w.i32(2);
  w.f64(im.pitch);
  w.f64(im.pitch);
  // Zero is what tells the reader that heights are floats, so a quantum is stored only in integer
  // mode.
  w.f64(im.integer ? static_cast<double>(im.quantum) : 0.0);
  w.i32(im.level);
  w.i32(im.uniform ? 1 : 0);
  // Gives up before the large body when the header could not be written.
  if (!w.flush()) return false;

  const std::size_t cells = std::size_t(im.nx) * std::size_t(im.ny);
  const std::size_t points = im.uniform ? 1 : cells;
  // Also used for the base height below, which has to be in the same unit as the body.
  auto height = [&](float h) {
    if (im.integer)
      w.i32(dmf_height_to_count(h, im.quantum));
    else
      w.f32(h);
  };
  for (std::size_t i = 0; i < points; ++i) height(im.z[i]);
  if (im.level >= 1) w.bytes(im.attr, points);
  if (im.level >= 2)
    for (std::size_t i = 0; i < points; ++i) w.i32(im.line[i]);
  w.i32(0);
  w.i32(1);
  height(im.base_z);
  // The explicit flush is what brings a failure in the last buffered bytes into the result.
  return w.flush();
}
