// cutdata: prints binary cut data (the delta records of an optimising run) as text, one line per record.
//
// Usage: cutdata FILE
// Output: a first line "base <x> <y> <z>", then per record
// "T<pocket> N<line> G<motion> X<x> Y<y> Z<z> F<programmed> K<feed kind> V<load> O<optimised feed>", every
// field as it stands after the record (a field the record leaves out keeps the previous value). Exit
// status 1 when the file cannot be read or ends inside a record.

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

std::FILE* g_in = nullptr;

bool read_bytes(void* out, std::size_t n) {
  unsigned char b[8];
  if (std::fread(b, 1, n, g_in) != n) return false;
  std::uint64_t u = 0;
  for (std::size_t i = 0; i < n; ++i) u |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  std::memcpy(out, &u, n);
  return true;
}

template <typename T>
bool read_le(T* v) {
  return read_bytes(v, sizeof(T));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cutdata FILE\n");
    return 2;
  }
  g_in = std::fopen(argv[1], "rb");
  if (!g_in) {
    std::fprintf(stderr, "cutdata: %s cannot be opened\n", argv[1]);
    return 1;
  }
  float xyz[3];
  if (!read_le(&xyz[0]) || !read_le(&xyz[1]) || !read_le(&xyz[2])) {
    std::fprintf(stderr, "cutdata: %s has no header\n", argv[1]);
    return 1;
  }
  std::printf("base %f %f %f\n", xyz[0], xyz[1], xyz[2]);
  std::int16_t pocket = 0;
  std::int32_t line = 0, feed = 0, opt_feed = 0;
  std::uint8_t motion = 92, kind = 255;
  float load = 0;
  bool pocket_known = false;
  for (;;) {
    std::uint8_t f1, f2;
    if (!read_le(&f1)) break;
    bool ok = read_le(&f2);
    if (ok && (f1 & 1)) ok = read_le(&pocket), pocket_known = true;
    if (ok && (f1 & 2)) ok = read_le(&line);
    if (ok && (f1 & 4)) ok = read_le(&motion);
    for (int a = 0; a < 3; ++a)
      if (ok && (f1 & (8 << a))) ok = read_le(&xyz[a]);
    if (ok && (f1 & 64)) ok = read_le(&feed);
    if (ok && (f1 & 128)) ok = read_le(&kind);
    if (ok && (f2 & 1)) ok = read_le(&load);
    if (ok && (f2 & 2)) ok = read_le(&opt_feed);
    if (!ok) {
      std::fprintf(stderr, "cutdata: %s ends inside a record\n", argv[1]);
      return 1;
    }
    if (pocket_known) {
      std::printf("T%d ", pocket);
    } else {
      std::printf("T? ");
    }
    std::printf("N%d G%02d X%f Y%f Z%f F%d K%d V%f O%d\n", line, motion, xyz[0], xyz[1], xyz[2], feed, kind,
                load, opt_feed);
  }
  std::fclose(g_in);
  return 0;
}
