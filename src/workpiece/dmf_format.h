#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The DMF byte layout: a 156-byte header, the body (one value, or one per grid point, with attribute bytes
// and NC line numbers by level) and a 12-byte trailer, all little-endian without padding. Every field is read
// and written one by one. This file knows nothing of the process-wide grid; dmf.h binds it.

inline constexpr std::size_t kDmfHeaderSize = 156;
inline constexpr std::size_t kDmfTrailerSize = 12;
inline constexpr char kDmfName[17] = "MORVEX          ";

// The 156-byte header as stored.
struct DmfHeader {
  char name[16];
  double xform[12];  // placement block
  std::int32_t nx, ny;
  std::int32_t version;  // written as 2, not checked
  double pitch_x;        // written equal to the pitch, not used on reading
  double pitch_y;        // the pitch used on reading
  double quantum;        // 0: float32 heights; otherwise int32 counts of this quantum
  std::int32_t level;    // bytes per point beyond the height: 0, 1 or 5
  std::int32_t uniform;  // 1: the whole grid is one value
};

// The trailer: int32 0, int32 1, then the base height (float32, or in integer mode the int32 count of
// quanta).
struct DmfTrailer {
  std::int32_t zero = 0;
  std::int32_t one = 1;
  float base_z = 0.0f;
};

// The origin (X0, Y0, bottom Z) a placement block gives: elements 9, 10, 11 when elements 0 to 8 are exactly
// the identity, otherwise elements 3, 7, 11 of the 3 x 4 matrix.
void dmf_origin_from_xform(const double xform[12], double origin[3]);

// Bytes per point beyond the height for a level (0, 1 or 5); -1 for a level no file holds.
int dmf_level_extra_bytes(std::int32_t level);

// The level written for a save level (1 to 3): 1 -> 0, 2 -> 1, 3 -> 5, but 1 when line numbers are not kept.
std::int32_t dmf_level_for_save_level(int save_level, bool keep_line_numbers);

// Float height to the int32 count of the quantum, rounded half away from zero, clamped to the int32 range.
std::int32_t dmf_height_to_count(float h, float quantum);
// The int32 count back to a float height.
float dmf_count_to_height(std::int32_t count, float quantum);

enum class DmfParse {
  ok,
  short_file,  // smaller than the header
  broken,      // counts, pitch, level or sizes that no real file has, or a body larger than the file
};

// Decodes the header of data and checks it against the data's real size: nx and ny at least 2 with
// nx x ny within the int32 range (64-bit product), a finite positive pitch, a finite quantum not below 0,
// a level of 0, 1 or 5, a uniform flag of 0 or 1, a finite origin, and header + body + trailer within size.
DmfParse dmf_parse_header(const std::uint8_t* data, std::size_t size, DmfHeader* header);

// Size in bytes of the body the header announces (64-bit).
std::uint64_t dmf_body_size(const DmfHeader& h);

// Where a decoded body goes; line may be null (line numbers not kept). Arrays hold nx x ny entries.
struct DmfBodyOut {
  float* z = nullptr;
  std::uint8_t* attr = nullptr;
  std::int32_t* line = nullptr;
};

// What the body and trailer said.
struct DmfBodyInfo {
  double top_z = -99999.0;  // highest height
  float base_z = 0.0f;      // trailer base height
};

// Decodes body and trailer of a checked header into out: attributes are cleared when the level has none, line
// numbers cleared when the level has none. False when a height or the base is not finite (the file is
// broken).
bool dmf_decode_body(const DmfHeader& h, const std::uint8_t* data, std::size_t size, const DmfBodyOut& out,
                     DmfBodyInfo* info);

// Only the heights of a checked header's body (nx x ny floats into z).
bool dmf_decode_heights(const DmfHeader& h, const std::uint8_t* data, std::size_t size, float* z);

// The stored height of point index (0 .. nx x ny - 1) of a checked header's body; the one value of a uniform
// file for every index.
float dmf_decode_height_at(const DmfHeader& h, const std::uint8_t* data, std::uint64_t index);

// The base height stored in the trailer of a checked file.
float dmf_decode_base(const DmfHeader& h, const std::uint8_t* data, std::size_t size);

// What a DMF file is written from.
struct DmfImage {
  std::int32_t nx = 0, ny = 0;
  double pitch = 1.0;
  double x0 = 0.0, y0 = 0.0;
  const double* xform = nullptr;  // twelve doubles; elements 9, 10, 11 are written as X0, Y0, 0.0
  const float* z = nullptr;
  const std::uint8_t* attr = nullptr;  // needed for level 1 and 5
  const std::int32_t* line = nullptr;  // needed for level 5
  bool uniform = false;                // the first point stands for all
  float base_z = 0.0f;
  std::int32_t level = 0;
  bool integer = false;  // heights as counts of quantum
  float quantum = 0.001f;
};

// Where encoded bytes go: a memory buffer, or a FILE (fwrite in chunks).
class DmfSink {
 public:
  explicit DmfSink(std::vector<std::uint8_t>* buffer) : buffer_(buffer) {}
  explicit DmfSink(std::FILE* file) : file_(file) {}
  // False once any write failed.
  bool put(const void* data, std::size_t size);
  bool ok() const { return ok_; }
  int error() const { return errno_; }

 private:
  std::vector<std::uint8_t>* buffer_ = nullptr;
  std::FILE* file_ = nullptr;
  bool ok_ = true;
  int errno_ = 0;
};

// Encodes the whole file. False when a write failed.
bool dmf_encode(const DmfImage& image, DmfSink& sink);

// Size of the encoded file in bytes.
std::uint64_t dmf_encoded_size(const DmfImage& image);
