/*
 * Builds a small WAV file in memory and passes it to wav_parse, first intact and then with one
 * thing wrong at a time. The helpers append to a byte vector in file order, with numbers stored
 * low byte first as the format requires. The tests patch bytes at fixed offsets, so they depend on
 * the order in which wav() writes its chunks.
 */
#include "platform/wav.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

void put16(std::vector<std::uint8_t>& v, int x) {
  v.push_back(std::uint8_t(x));
  v.push_back(std::uint8_t(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
}
void tag(std::vector<std::uint8_t>& v, const char* t) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(t[i]));
}

// A 16-bit mono PCM file with an extra chunk before "data".
std::vector<std::uint8_t> wav(int format = 1, int frames = 10) {
  std::vector<std::uint8_t> v;
  tag(v, "RIFF");
  // Placeholder for the RIFF size, filled in at the end when the length is known.
  put32(v, 0);
  tag(v, "WAVE");
  tag(v, "fmt ");
  put32(v, 16);
  put16(v, format);
  put16(v, 1);
  put32(v, 8000);
  put32(v, 16000);
  put16(v, 2);
  put16(v, 16);
  tag(v, "LIST");
  // The size field says 3 but 4 bytes follow, since chunks are padded to even length. A parser
  // that skips only 3 would miss the data chunk.
  put32(v, 3);
  v.insert(v.end(), {'a', 'b', 'c', 0});  // odd size, padded
  tag(v, "data");
  put32(v, std::uint32_t(frames * 2));
  v.insert(v.end(), size_t(frames * 2), 0);
  // The RIFF size leaves out the first 8 bytes. With ten frames the file has 76 bytes, so 68 is
  // stored.
  const std::uint32_t riff = std::uint32_t(v.size() - 8);
  for (int i = 0; i < 4; ++i) v[4 + i] = std::uint8_t(riff >> (8 * i));
  return v;
}

TEST(Wav, ReadsPcmFormatAndData) {
  const auto v = wav();
  WavInfo info;
  ASSERT_TRUE(wav_parse(v.data(), v.size(), &info));
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.sample_rate, 8000);
  EXPECT_EQ(info.bits_per_sample, 16);
  EXPECT_EQ(info.data_bytes, 20u);
  // The samples begin at offset 56 and 56 + 20 = 76, the end of the file.
  EXPECT_EQ(info.data_offset + info.data_bytes, v.size());
}

TEST(Wav, RefusesBrokenAndNonPcmFiles) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"not PCM", wav(3)});
  auto truncated = wav();
  truncated.resize(truncated.size() - 5);
  cases.push_back({"truncated data", truncated});
  auto header_only = wav();
  // The fmt contents run from offset 20 to 36, so byte 30 falls inside them.
  header_only.resize(30);
  cases.push_back({"cut inside fmt", header_only});
  auto lying = wav();
  lying[16] = 0xFF;  // fmt chunk size far past the file
  lying[17] = 0xFF;
  cases.push_back({"chunk size past the file", lying});
  auto riff = wav();
  riff[7] = 0x7F;  // RIFF size past the file
  cases.push_back({"RIFF size past the file", riff});
  cases.push_back({"empty", {}});
  for (const Case& c : cases) {
    WavInfo info;
    // A marker value: a failed parse must leave the caller's structure as it was.
    info.channels = 99;
    EXPECT_FALSE(wav_parse(c.bytes.data(), c.bytes.size(), &info)) << c.what;
    EXPECT_EQ(info.channels, 99) << c.what;
  }
}

}  // namespace
