#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// LZMS buffers in the Compression API's buffer format, over wimlib's LZMS codec.
//
// A buffer is a 24-byte header (bytes 0A 51 E5 C0; 16-bit header size 0x18; a check byte at offset 6, the low
// byte of the CRC-32 of header bytes 0-5 and 7-23; algorithm 5 at offset 7; the uncompressed size as 64 bits
// at offset 8; the block size as 32 bits at offset 16; 32 bits of flags, 0, at offset 20), then for every
// block of the block size (the last one shorter) a 32-bit compressed length and the block as an independent
// LZMS stream, or the block as it is when it does not shrink. All values are little-endian.

inline constexpr std::size_t kLzmsHeaderSize = 24;
inline constexpr std::uint8_t kLzmsMagic[4] = {0x0A, 0x51, 0xE5, 0xC0};
inline constexpr std::uint8_t kLzmsAlgorithm = 5;
// Block size written; reading accepts any block size from 1 byte up to kLzmsMaxBlockSize.
inline constexpr std::uint32_t kLzmsBlockSize = 1u << 20;
inline constexpr std::uint32_t kLzmsMaxBlockSize = 1u << 26;

enum class LzmsStatus {
  ok,
  bad_data,   // not a buffer of this format, or its sizes or blocks do not add up
  too_large,  // the uncompressed size exceeds the caller's limit
  no_memory,  // a buffer or a codec could not be had
};

// True when the codec can be used (a compressor and a decompressor can be created).
bool lzms_available();

// CRC-32 (the zlib polynomial) of size bytes, continuing from crc (0 to start).
std::uint32_t lzms_crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

// Compresses size bytes into out (replaced). Blocks are compressed on up to `threads` worker threads (0: one
// per processor). ok, or no_memory.
LzmsStatus lzms_compress_buffer(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
                                unsigned threads = 0);

// The uncompressed size the header announces, after checking the header; false when it is not valid.
bool lzms_read_header(const std::uint8_t* data, std::size_t size, std::uint64_t* uncompressed,
                      std::uint32_t* block_size);

// Decompresses a whole buffer into out (replaced). The header and every block length are checked against the
// input before anything is allocated; an uncompressed size above max_output is refused with too_large.
// Nothing is read past data + size. out is left empty on failure.
LzmsStatus lzms_decompress_buffer(const std::uint8_t* data, std::size_t size, std::uint64_t max_output,
                                  std::vector<std::uint8_t>& out, unsigned threads = 0);
