/*
 * Packs a buffer into independently coded blocks behind a checked header, and unpacks it again.
 * Compression fills one vector per block in parallel and then joins them in order, because the
 * packed sizes are known only afterwards. Decompression first turns the block lengths into a table
 * of input and output ranges, so its workers can write straight into the final buffer. Each worker
 * has its own codec, since a codec holds working state that two threads cannot share. A block
 * whose stored length equals its plain length is raw.
 */
#include "platform/lzms.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include <wimlib.h>

namespace {

void put_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_u64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t get_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t get_u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint64_t get_u64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Leaves out byte 6, which holds the result, by carrying the CRC of bytes 0-5 on into bytes 7-23.
std::uint8_t header_check(const std::uint8_t* h) {
  std::uint32_t crc = lzms_crc32(h, 6);
  crc = lzms_crc32(h + 7, kLzmsHeaderSize - 7, crc);
  return static_cast<std::uint8_t>(crc);
}

// Zero asks for one worker per processor, and hardware_concurrency may itself return 0, hence the
// inner 1. The result is at most 16 and at most the number of jobs, but at least 1: on 8
// processors, 3 blocks give 3 workers and 0 blocks give 1.
unsigned worker_count(unsigned wanted, std::size_t jobs) {
  unsigned n = wanted ? wanted : std::max(1u, std::thread::hardware_concurrency());
  n = std::min(n, 16u);
  return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(n, jobs)));
}

// Runs job(worker, index) for every index below count on `workers` threads (the caller's thread is one).
template <class Job>
void run_parallel(unsigned workers, std::size_t count, Job job) {
  // The shared counter gives each index to exactly one worker, and a worker that finishes early
  // takes the next one. A job must not let an exception escape, because in a pool thread that
  // would end the program.
  std::atomic<std::size_t> next{0};
  auto loop = [&](unsigned w) {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) job(w, i);
  };
  std::vector<std::thread> pool;
  for (unsigned w = 1; w < workers; ++w) pool.emplace_back(loop, w);
  loop(0);
  // After the joins the caller can read everything the workers wrote.
  for (auto& t : pool) t.join();
}

}  // namespace

std::uint32_t lzms_crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  // Built once, on the first call; the initialization of a local static is thread-safe.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Undoing the final inversion on entry is what lets a CRC continue: the CRC of a passed in with
  // b gives the CRC of a followed by b.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool lzms_available() {
  static const bool available = [] {
    wimlib_compressor* c = nullptr;
    wimlib_decompressor* d = nullptr;
    // If the first creation fails the second is not tried and d stays null, which wimlib's free
    // function accepts.
    bool ok = wimlib_create_compressor(WIMLIB_COMPRESSION_TYPE_LZMS, kLzmsBlockSize, 0, &c) == 0 &&
              wimlib_create_decompressor(WIMLIB_COMPRESSION_TYPE_LZMS, kLzmsBlockSize, &d) == 0;
    wimlib_free_compressor(c);
    wimlib_free_decompressor(d);
    return ok;
  }();
  return available;
}

LzmsStatus lzms_compress_buffer(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
                                unsigned threads) {
  out.clear();
  // Rounds up: 1048576 bytes give 1 block, 1048577 give 2, and an empty input gives none, so its
  // buffer is the bare header.
  const std::size_t blocks = (size + kLzmsBlockSize - 1) / kLzmsBlockSize;
  const unsigned workers = worker_count(threads, blocks);
  std::vector<std::vector<std::uint8_t>> packed;
  std::vector<wimlib_compressor*> codecs(workers, nullptr);
  std::atomic<bool> failed{false};
  try {
    packed.resize(blocks);
    for (auto& c : codecs) {
      if (wimlib_create_compressor(WIMLIB_COMPRESSION_TYPE_LZMS, kLzmsBlockSize, 0, &c) != 0) {
        failed = true;
        break;
      }
    }
    if (!failed) {
      run_parallel(workers, blocks, [&](unsigned w, std::size_t i) {
        const std::size_t start = i * kLzmsBlockSize;
        const std::size_t len = std::min<std::size_t>(kLzmsBlockSize, size - start);
        // The exception is turned into a flag here because it could not cross from a worker thread
        // to the caller.
        try {
          packed[i].resize(len);
        } catch (const std::exception&) {
          failed = true;
          return;
        }
        // A result of 0 means the stream would not be shorter than the block: the block is stored.
        std::size_t n = wimlib_compress(data + start, len, packed[i].data(), len - 1, codecs[w]);
        // Storing the block with n equal to len is also the mark by which decompression knows it
        // is raw.
        if (n == 0 || n >= len) {
          std::memcpy(packed[i].data(), data + start, len);
          n = len;
        }
        packed[i].resize(n);
      });
    }
    for (auto* c : codecs) wimlib_free_compressor(c);
    if (failed) return LzmsStatus::no_memory;

    std::size_t total = kLzmsHeaderSize;
    for (const auto& p : packed) total += 4 + p.size();
    out.resize(total);
  } catch (const std::exception&) {
    for (auto* c : codecs) wimlib_free_compressor(c);
    out.clear();
    return LzmsStatus::no_memory;
  }
  std::uint8_t* h = out.data();
  std::memcpy(h, kLzmsMagic, 4);
  put_u16(h + 4, kLzmsHeaderSize);
  h[7] = kLzmsAlgorithm;
  put_u64(h + 8, size);
  put_u32(h + 16, kLzmsBlockSize);
  put_u32(h + 20, 0);
  // Computed last, since it covers the fields written above.
  h[6] = header_check(h);
  std::uint8_t* p = h + kLzmsHeaderSize;
  for (const auto& b : packed) {
    put_u32(p, static_cast<std::uint32_t>(b.size()));
    if (!b.empty()) std::memcpy(p + 4, b.data(), b.size());
    p += 4 + b.size();
  }
  return LzmsStatus::ok;
}

// The size is tested before any fixed offset is read, and the outputs are written only on success.
// The announced size is not limited here; that is left to the caller.
bool lzms_read_header(const std::uint8_t* data, std::size_t size, std::uint64_t* uncompressed,
                      std::uint32_t* block_size) {
  if (size < kLzmsHeaderSize || std::memcmp(data, kLzmsMagic, 4) != 0) return false;
  if (get_u16(data + 4) != kLzmsHeaderSize || data[7] != kLzmsAlgorithm) return false;
  if (data[6] != header_check(data)) return false;
  const std::uint32_t bs = get_u32(data + 16);
  if (bs == 0 || bs > kLzmsMaxBlockSize) return false;
  *uncompressed = get_u64(data + 8);
  *block_size = bs;
  return true;
}

LzmsStatus lzms_decompress_buffer(const std::uint8_t* data, std::size_t size, std::uint64_t max_output,
                                  std::vector<std::uint8_t>& out, unsigned threads) {
  out.clear();
  std::uint64_t total = 0;
  std::uint32_t bs = 0;
  if (!lzms_read_header(data, size, &total, &bs)) return LzmsStatus::bad_data;

  // Walk the block lengths first: every block must lie inside the input, and the input must end with the
  // last block. Only then is the output allocated.
  struct Block {
    std::size_t in_offset, in_size, out_offset, out_size;
  };
  std::vector<Block> blocks;
  const std::uint64_t count = (total + bs - 1) / bs;
  // Each block takes at least its 4-byte length: a count the input cannot hold is a lie.
  if (count > (size - kLzmsHeaderSize) / 4) return LzmsStatus::bad_data;
  // The announced size comes from the input, so it is held against the limit before out is
  // allocated.
  if (total > max_output) return LzmsStatus::too_large;
  try {
    blocks.reserve(static_cast<std::size_t>(count));
    std::size_t pos = kLzmsHeaderSize;
    for (std::uint64_t i = 0; i < count; ++i) {
      // pos never passes size, so this subtraction cannot wrap.
      if (size - pos < 4) return LzmsStatus::bad_data;
      const std::uint32_t len = get_u32(data + pos);
      pos += 4;
      const std::uint64_t out_off = i * bs;
      // Only the last block can be shorter: 2500000 bytes in blocks of 1048576 give two full
      // blocks and one of 402848.
      const std::uint64_t out_len = std::min<std::uint64_t>(bs, total - out_off);
      // A stored length may equal the plain length, which means raw, but may not exceed it.
      if (len == 0 || len > out_len || len > size - pos) return LzmsStatus::bad_data;
      blocks.push_back({pos, len, static_cast<std::size_t>(out_off), static_cast<std::size_t>(out_len)});
      pos += len;
    }
    if (pos != size) return LzmsStatus::bad_data;
    // Sized once, before the workers start: they write to separate ranges of it without a lock, so
    // it must not be reallocated meanwhile.
    out.resize(static_cast<std::size_t>(total));
  } catch (const std::exception&) {
    out.clear();
    return LzmsStatus::no_memory;
  }

  const unsigned workers = worker_count(threads, blocks.size());
  // The slots start as null so that all of them can be freed when a creation fails halfway.
  std::vector<wimlib_decompressor*> codecs(workers, nullptr);
  for (auto& d : codecs) {
    if (wimlib_create_decompressor(WIMLIB_COMPRESSION_TYPE_LZMS, bs, &d) != 0) {
      for (auto* x : codecs) wimlib_free_decompressor(x);
      out.clear();
      return LzmsStatus::no_memory;
    }
  }
  std::atomic<bool> bad{false};
  run_parallel(workers, blocks.size(), [&](unsigned w, std::size_t i) {
    const Block& b = blocks[i];
    if (b.in_size == b.out_size) {
      std::memcpy(out.data() + b.out_offset, data + b.in_offset, b.out_size);
    } else if (wimlib_decompress(data + b.in_offset, b.in_size, out.data() + b.out_offset, b.out_size,
                                 codecs[w]) != 0) {
      // The other workers carry on; the flag is looked at after all have been joined, and the
      // partial output is then dropped.
      bad = true;
    }
  });
  for (auto* d : codecs) wimlib_free_decompressor(d);
  if (bad) {
    out.clear();
    return LzmsStatus::bad_data;
  }
  return LzmsStatus::ok;
}
