/*
 * Drives the LZMS buffer functions from generated data: a compressed buffer is checked byte by
 * byte against the expected header, decompressed again and compared, or damaged on purpose and
 * offered to the decompressor. The layout the tests rely on is a 24-byte header, then a 4-byte
 * length in front of each block's bytes, so the first block's data starts at offset 28. Header
 * edits need a fresh check byte, or the stale one could cause the refusal instead.
 */
#include "platform/lzms.h"

#include <cstring>
#include <functional>
#include <random>

#include <gtest/gtest.h>

namespace {

// The fixed seed gives the same noise on each run. Without noise the bytes come in runs of 1000
// equal values, wrapping to 0 after 256 runs.
std::vector<std::uint8_t> sample(std::size_t n, bool noisy) {
  std::vector<std::uint8_t> v(n);
  std::mt19937 rng(7);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = noisy ? static_cast<std::uint8_t>(rng()) : static_cast<std::uint8_t>(i / 1000);
  return v;
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace

TEST(Lzms, HeaderBytes) {
  auto data = sample(3000000, false);
  std::vector<std::uint8_t> z;
  ASSERT_EQ(lzms_compress_buffer(data.data(), data.size(), z), LzmsStatus::ok);
  ASSERT_GE(z.size(), kLzmsHeaderSize);
  // Byte 6 is copied from the output itself, so this comparison always passes there. It depends on
  // the rest of the header and is checked on its own below.
  const std::uint8_t head[8] = {0x0A, 0x51, 0xE5, 0xC0, 0x18, 0x00, z[6], 0x05};
  EXPECT_EQ(std::memcmp(z.data(), head, 8), 0);
  std::uint64_t size;
  std::memcpy(&size, z.data() + 8, 8);
  EXPECT_EQ(size, 3000000u);
  EXPECT_EQ(u32(z, 16), kLzmsBlockSize);
  EXPECT_EQ(u32(z, 20), 0u);
  std::uint8_t crc_input[23];
  std::memcpy(crc_input, z.data(), 6);
  // The checksum covers the 24 header bytes without byte 6, which holds its low 8 bits: 6 bytes
  // before it and 17 after it make 23.
  std::memcpy(crc_input + 6, z.data() + 7, 17);
  EXPECT_EQ(z[6], static_cast<std::uint8_t>(lzms_crc32(crc_input, 23)));
  EXPECT_LT(z.size(), data.size() / 10);
}

TEST(Lzms, Crc32KnownValue) {
  const char* text = "123456789";
  // 0xCBF43926 is the well-known check value of the common CRC-32 for these nine digits.
  EXPECT_EQ(lzms_crc32(reinterpret_cast<const std::uint8_t*>(text), 9), 0xCBF43926u);
}

TEST(Lzms, RoundTrips) {
  struct Case {
    std::size_t size;
    bool noisy;
  } cases[] = {{0, false},
               {1, false},
               {100, true},
               {kLzmsBlockSize, false},
               {2 * kLzmsBlockSize + 17, false},
               {kLzmsBlockSize + 5, true}};
  for (const auto& c : cases) {
    auto data = sample(c.size, c.noisy);
    std::vector<std::uint8_t> z, back;
    ASSERT_EQ(lzms_compress_buffer(data.data(), data.size(), z), LzmsStatus::ok);
    ASSERT_EQ(lzms_decompress_buffer(z.data(), z.size(), 1u << 30, back), LzmsStatus::ok) << c.size;
    EXPECT_EQ(back, data) << c.size;
  }
}

TEST(Lzms, IncompressibleBlockIsStored) {
  auto data = sample(5000, true);
  std::vector<std::uint8_t> z;
  ASSERT_EQ(lzms_compress_buffer(data.data(), data.size(), z), LzmsStatus::ok);
  // Noise does not shrink, so the block holds the input as it is: 24 + 4 + 5000 = 5028 bytes, with
  // 5000 in the length field.
  ASSERT_EQ(z.size(), kLzmsHeaderSize + 4 + data.size());
  EXPECT_EQ(u32(z, 24), 5000u);
  EXPECT_EQ(std::memcmp(z.data() + 28, data.data(), data.size()), 0);
}

TEST(Lzms, BrokenBuffersAreRefused) {
  auto data = sample(2 * kLzmsBlockSize + 100, false);
  std::vector<std::uint8_t> good, out;
  ASSERT_EQ(lzms_compress_buffer(data.data(), data.size(), good), LzmsStatus::ok);
  // Recomputes the check byte after a header edit, so that the edited field itself has to be
  // noticed.
  auto refix = [](std::vector<std::uint8_t>& z) {
    std::uint8_t in[23];
    std::memcpy(in, z.data(), 6);
    std::memcpy(in + 6, z.data() + 7, 17);
    z[6] = static_cast<std::uint8_t>(lzms_crc32(in, 23));
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> edit;
    LzmsStatus want;
  } cases[] = {
      {"check byte", [](auto& z) { z[6] ^= 1; }, LzmsStatus::bad_data},
      {"magic", [](auto& z) { z[1] = 0; }, LzmsStatus::bad_data},
      {"algorithm",
       [&](auto& z) {
         z[7] = 4;
         refix(z);
       },
       LzmsStatus::bad_data},
      {"truncated", [](auto& z) { z.resize(z.size() - 3); }, LzmsStatus::bad_data},
      {"header only", [](auto& z) { z.resize(kLzmsHeaderSize); }, LzmsStatus::bad_data},
      {"trailing bytes", [](auto& z) { z.push_back(0); }, LzmsStatus::bad_data},
      {"huge size",
       [&](auto& z) {
         // Byte 14 is the seventh byte of the size at offset 8, so the claimed size becomes at
         // least 2^52. The result wanted is bad_data, although the limit passed in is only 2^30.
         z[14] = 0x10;
         refix(z);
       },
       LzmsStatus::bad_data},
      {"size over limit",
       [&](auto& z) {
         z[12] = 0x01;
         z[8] = 0;
         refix(z);
       },
       LzmsStatus::bad_data},
      {"zero block size",
       [&](auto& z) {
         std::memset(z.data() + 16, 0, 4);
         refix(z);
       },
       LzmsStatus::bad_data},
      {"block length past end", [](auto& z) { z[27] = 0x7F; }, LzmsStatus::bad_data},
      {"garbled stream",
       [](auto& z) {
         // Starts behind the length field, so the length stays right and only the compressed bytes
         // are wrong.
         for (std::size_t i = 28; i < 28 + u32(z, 24); ++i) z[i] ^= 0x5A;
       },
       LzmsStatus::bad_data},
  };
  for (const auto& c : cases) {
    // Each case damages its own copy, so edits do not add up.
    auto z = good;
    c.edit(z);
    EXPECT_EQ(lzms_decompress_buffer(z.data(), z.size(), 1u << 30, out), c.want) << c.what;
    // A failed call must not leave partly decompressed bytes behind.
    EXPECT_TRUE(out.empty()) << c.what;
  }
  // The buffer is intact and the limit is one byte short, which must be told apart from damage.
  EXPECT_EQ(lzms_decompress_buffer(good.data(), good.size(), data.size() - 1, out), LzmsStatus::too_large);
}

TEST(Lzms, Available) {
  EXPECT_TRUE(lzms_available());
}
