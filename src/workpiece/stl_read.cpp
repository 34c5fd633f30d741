/*
 * Turns STL data into a list of facets in three steps: the bytes are read whole, the form is
 * worked out from the size and the first bytes, and the parser for that form fills the list.
 * Detection also runs alone, and its result is what stl_parse expects as form. A parser may stop
 * halfway with a part-filled list; stl_parse then empties it, so callers get all the facets or
 * none. Long inputs can be aborted between facets or lines.
 */
#include "workpiece/stl_read.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

#include <sys/stat.h>

#include "platform/number.h"
#include "workpiece/long_loop.h"
#include "workpiece/work_grid.h"

namespace {

constexpr std::size_t kBinaryHeader = 84;
constexpr std::size_t kBinaryFacet = 50;
// Facets or lines between two looks at the abort request.
constexpr std::size_t kAbortStride = std::size_t(1) << 16;

// Assembles the value byte by byte, so neither the machine's byte order nor the alignment of p
// matters. Bytes 02 00 00 00 read as 2 little-endian and as 33554432 big-endian.
std::uint32_t load_u32(const std::uint8_t* p, bool big_endian) {
  if (big_endian)
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

float load_f32(const std::uint8_t* p, bool big_endian) {
  const std::uint32_t u = load_u32(p, big_endian);
  float f;
  // Copies the bit pattern unchanged; reading through a cast pointer would break the aliasing
  // rules.
  std::memcpy(&f, &u, 4);
  return f;
}

std::uint32_t swap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

bool finite3(const double* v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A facet's numbers are usable: vertices finite; a non-finite normal becomes (0, 0, 0), which the rasteriser
// recomputes from the vertices.
bool settle_facet(StlFacet& f) {
  for (const auto& v : f.v)
    if (!finite3(v)) return false;
  if (!finite3(f.normal)) f.normal[0] = f.normal[1] = f.normal[2] = 0.0;
  return true;
}

StlReadStatus parse_binary(const std::uint8_t* data, std::size_t size, bool big_endian,
                           std::vector<StlFacet>& facets) {
  if (size < kBinaryHeader) return StlReadStatus::broken;
  const std::uint64_t count = load_u32(data + 80, big_endian);
  // Dividing the room left, rather than multiplying the count, cannot overflow. A 184-byte file
  // has 100 bytes after the header, so a count of 2 passes and 3 is broken; bytes beyond the
  // counted facets are ignored.
  if (count == 0 || count > (size - kBinaryHeader) / kBinaryFacet) return StlReadStatus::broken;
  if (!work_checked_resize(facets, count)) return StlReadStatus::no_memory;
  const std::uint8_t* p = data + kBinaryHeader;
  std::size_t done = 0;
  for (auto& f : facets) {
    if (++done % kAbortStride == 0 && work_abort_requested()) return StlReadStatus::aborted;
    for (int k = 0; k < 3; ++k) f.normal[k] = load_f32(p + 4 * k, big_endian);
    // Vertices follow the 12-byte normal, 12 bytes each: the last number (j = 2, k = 2) starts at
    // offset 44 and ends at 48. The remaining 2 bytes of the facet are skipped.
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) f.v[j][k] = load_f32(p + 12 + 12 * j + 4 * k, big_endian);
    if (!settle_facet(f)) return StlReadStatus::broken;
    p += kBinaryFacet;
  }
  return StlReadStatus::ok;
}

// Only s is folded to lower case, so prefix must be given in lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Three numbers after the keyword: the first at the first of "1234567890-." on the line, each next one at the
// first such character after the next blank or tab; a missing one reads as 0.
void read_three(std::string_view rest, double out[3]) {
  static constexpr std::string_view kStart = "1234567890-.";
  std::size_t p = rest.find_first_of(kStart);
  for (int i = 0; i < 3; ++i) {
    if (p == std::string_view::npos) {
      out[i] = 0.0;
      continue;
    }
    out[i] = num_atof(rest.substr(p));
    const std::size_t gap = rest.find_first_of(" \t", p);
    // A line that runs out leaves p at npos, so the numbers still due become 0: "1 2" after the
    // keyword gives (1, 2, 0).
    p = gap == std::string_view::npos ? gap : rest.find_first_of(kStart, gap);
  }
}

StlReadStatus parse_ascii(const std::uint8_t* data, std::size_t size, std::vector<StlFacet>& facets) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  StlFacet cur{};
  bool in_facet = false;
  int vertices = -1;  // vertices seen since "outer"; -1 outside a loop
  std::size_t pos = 0, lines = 0;
  while (pos < text.size()) {
    if (++lines % kAbortStride == 0 && work_abort_requested()) return StlReadStatus::aborted;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Skips indentation up to the first letter that can open a keyword. Lines that match no
    // keyword below, such as "solid" with its name, are ignored.
    const std::size_t k = line.find_first_of("efsovEFSOV");
    if (k == std::string_view::npos) continue;
    line.remove_prefix(k);
    if (starts_with_nocase(line, "facet")) {
      if (in_facet) return StlReadStatus::broken;
      in_facet = true;
      vertices = -1;
      read_three(line.substr(5), cur.normal);
    } else if (starts_with_nocase(line, "outer")) {
      if (!in_facet || vertices >= 0) return StlReadStatus::broken;
      vertices = 0;
    } else if (starts_with_nocase(line, "vertex")) {
      if (vertices < 0 || vertices >= 3) return StlReadStatus::broken;
      read_three(line.substr(6), cur.v[vertices++]);
    } else if (starts_with_nocase(line, "endloop") || starts_with_nocase(line, "end loop")) {
      // The facet is stored here and not at its end keyword, so cur keeps its normal for a further
      // loop in the same facet. Too few vertices are refused here, a fourth one already at its own
      // line.
      if (vertices != 3 || !settle_facet(cur)) return StlReadStatus::broken;
      try {
        facets.push_back(cur);
      } catch (const std::exception&) {
        return StlReadStatus::no_memory;
      }
      vertices = -1;
    } else if (starts_with_nocase(line, "endfacet") || starts_with_nocase(line, "end facet")) {
      if (vertices >= 0) return StlReadStatus::broken;
      in_facet = false;
    } else if (starts_with_nocase(line, "endsolid") || starts_with_nocase(line, "end solid")) {
      break;
    }
  }
  // A file that ends inside a loop was cut short.
  if (vertices >= 0) return StlReadStatus::broken;
  return facets.empty() ? StlReadStatus::broken : StlReadStatus::ok;
}

}  // namespace

void swap32_array(std::uint32_t* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) words[i] = swap32(words[i]);
}

namespace {

// Detection from the first bytes of a file (head, at most 256 of them) and its real size.
int detect_form(const std::uint8_t* head, std::size_t head_len, std::uint64_t size) {
  if (size == 0) return kStlUnknown;
  const bool binary_sized = size >= kBinaryHeader && head_len >= kBinaryHeader;
  std::uint64_t n = 0, c = 0;
  if (binary_sized) {
    // n is the number of facets the size has room for, c the count as written. For 184 bytes n is
    // 2: a written 2 means little-endian, while 33554432 is a byte-swapped 2 and means big-endian.
    // An 84-byte file with count 0 also matches as little-endian, and parse_binary then refuses
    // it.
    n = (size - kBinaryHeader) / kBinaryFacet;
    c = load_u32(head + 80, false);
    if (n == c) return kStlBinaryLe;
    if (n == swap32(static_cast<std::uint32_t>(c))) return kStlBinaryBe;
  }
  const std::string_view text(reinterpret_cast<const char*>(head), head_len);
  // The last start tried is byte 249, whose five letters still end within the 256 bytes of head.
  for (std::size_t i = 0; i < 250 && i + 5 <= text.size(); ++i)
    if (starts_with_nocase(text.substr(i), "facet")) return kStlAscii;
  // Reached by files with extra data after the facets; only a little-endian count is accepted
  // here.
  if (binary_sized && c != 0 && n != 0 && n >= c) return kStlBinaryLe;
  return kStlUnknown;
}

}  // namespace

int stl_detect_format_bytes(const std::uint8_t* data, std::size_t size) {
  return detect_form(data, std::min<std::size_t>(size, 256), size);
}

namespace {

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out, StlReadStatus* status) {
  *status = work_read_status<StlReadStatus>(work_read_whole_file(path, out));
  return *status == StlReadStatus::ok;
}

}  // namespace

int stl_detect_format(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return kStlUnknown;
  std::uint8_t head[256] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::fclose(f);
  if (size <= 0) return kStlUnknown;
  return detect_form(head, got, static_cast<std::uint64_t>(size));
}

StlReadStatus stl_parse(const std::uint8_t* data, std::size_t size, int form, std::vector<StlFacet>& facets) {
  facets.clear();
  StlReadStatus status = StlReadStatus::broken;
  if (form == kStlAscii)
    status = parse_ascii(data, size, facets);
  else if (form == kStlBinaryLe || form == kStlBinaryBe)
    status = parse_binary(data, size, form == kStlBinaryBe, facets);
  if (status != StlReadStatus::ok) {
    facets.clear();
    // Clearing alone would keep the memory of a large, half-read list.
    facets.shrink_to_fit();
  }
  return status;
}

StlReadStatus stl_read_file(const std::string& path, int* form, std::vector<StlFacet>& facets) {
  facets.clear();
  *form = kStlUnknown;
  std::vector<std::uint8_t> bytes;
  StlReadStatus status = StlReadStatus::ok;
  if (!read_whole_file(path, bytes, &status)) return status;
  *form = stl_detect_format_bytes(bytes.data(), bytes.size());
  return stl_parse(bytes.data(), bytes.size(), *form, facets);
}
