/*
 * Walks the chunks of a RIFF image in memory, reading the format first and stopping at the sample
 * data. Numbers are put together from single little-endian bytes, so neither alignment nor the
 * byte order of the host matters.
 */
#include "platform/wav.h"

#include <cstring>

namespace {

std::uint32_t u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

bool wav_parse(const std::uint8_t* data, size_t size, WavInfo* info) {
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return false;
  // The RIFF size leaves out its own 8 header bytes. In 64 bits the sum cannot wrap, even for a
  // size field near 4 GiB.
  const std::uint64_t riff_end = std::uint64_t(u32(data + 4)) + 8;
  if (riff_end > size || riff_end < 12) return false;
  WavInfo w;
  bool have_format = false;
  std::uint64_t pos = 12;
  while (pos + 8 <= riff_end) {
    const std::uint8_t* chunk = data + pos;
    const std::uint64_t chunk_size = u32(chunk + 4);
    const std::uint64_t body = pos + 8;
    if (body + chunk_size > riff_end) return false;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunk_size < 16) return false;
      const std::uint8_t* f = data + body;
      if (u16(f) != 1) return false;  // PCM only
      w.channels = u16(f + 2);
      w.sample_rate = static_cast<int>(u32(f + 4));
      w.bits_per_sample = u16(f + 14);
      const int block_align = u16(f + 12);
      if (w.channels < 1 || w.channels > 8 || w.sample_rate <= 0) return false;
      if (w.bits_per_sample != 8 && w.bits_per_sample != 16 && w.bits_per_sample != 24 &&
          w.bits_per_sample != 32)
        return false;
      if (block_align != w.channels * w.bits_per_sample / 8) return false;
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return false;
      const size_t frame = static_cast<size_t>(w.channels * w.bits_per_sample / 8);
      w.data_offset = static_cast<size_t>(body);
      // Cuts a partial last frame: 16-bit stereo has frames of 4 bytes, so 1003 bytes become 1000.
      // The "fmt " checks make frame at least 1, hence the division needs have_format.
      w.data_bytes = static_cast<size_t>(chunk_size) / frame * frame;
      *info = w;
      return true;
    }
    // Chunks are padded to an even size.
    pos = body + chunk_size + (chunk_size & 1);
  }
  return false;
}
