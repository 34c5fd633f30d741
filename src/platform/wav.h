#pragma once

#include <cstddef>
#include <cstdint>

// The PCM WAV reader of the sounds: a RIFF "WAVE" image held in memory, every chunk size checked against
// the image. No Qt.

struct WavInfo {
  int channels = 0;
  int sample_rate = 0;      // frames per second
  int bits_per_sample = 0;  // 8, 16, 24 or 32
  size_t data_offset = 0;   // the samples, from the start of the image
  size_t data_bytes = 0;    // whole frames only
};

// Reads the format and the sample data of a WAV image. False for anything but an uncompressed PCM file
// whose chunks all lie inside the image (and inside the RIFF size), with a "fmt " chunk before "data", 1 to
// 8 channels, 8/16/24/32 bits and a non-zero rate; info is then unchanged.
bool wav_parse(const std::uint8_t* data, size_t size, WavInfo* info);
