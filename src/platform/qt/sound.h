#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wav.h"

// Plays PCM WAV images held in memory through Qt Multimedia's audio output.

enum SoundPlayMode : int {
  kSoundSync = 0,  // once; returns when it has finished
  kSoundOnce = 1,  // once, in the background
  kSoundLoop = 2,  // repeated in the background until stopped or replaced
};

// Where sounds go. A new play replaces whatever plays.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // image: a whole WAV file that stays alive while it plays; info: its parsed format.
  virtual void play(const std::vector<std::uint8_t>& image, const WavInfo& info, SoundPlayMode mode) = 0;
  virtual void stop() = 0;
};

// Plays nothing and returns at once (no audio device, as on build machines).
class NullSoundOutput : public SoundOutput {
 public:
  void play(const std::vector<std::uint8_t>&, const WavInfo&, SoundPlayMode) override {}
  void stop() override {}
};

// The default audio device when there is one, else the null output.
std::unique_ptr<SoundOutput> sound_output_create();

// A short alarm tone as a WAV image (the alarm sound of the desktop, which has no named system sounds).
std::vector<std::uint8_t> sound_alarm_image();
