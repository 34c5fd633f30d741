#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/sound.h"
#include "platform/wav.h"

// The program's sounds: twenty WAV files read into memory once (from the current folder, else the program
// folder) and played from there, once, to their end or looped; the alarm sound of a run's end. Whether
// anything plays is the "SOUND" setting, switched by command 32794.

inline constexpr int kSoundCount = 20;
// The files in load order.
extern const char* const kSoundFiles[kSoundCount];

struct SoundBank {
  std::vector<std::uint8_t> images[kSoundCount];  // whole files; empty when missing
  bool valid[kSoundCount] = {};                   // the image is a playable PCM WAV
  WavInfo info[kSoundCount];
  int loaded = 0;      // the files were read
  int load_count = 0;  // how often the files were read (once per process)
};
extern SoundBank g_sound_bank;

// Reads the files unless sound output is off or the bank is loaded. Also installs the play hooks of the
// run and the workpiece commands.
void sound_load_all();

// Frees the bank (at exit).
void sound_free_all();

// Plays a sound of the bank by its name without ".wav" ("toolchg"), or "SystemHand" for the alarm;
// mode 0 to its end, 1 once, 2 looped, -1 stops whatever plays. Nothing when sound output is off, the name
// is unknown or its file is missing or not a PCM WAV.
void sound_play(const std::string& name, int mode);

// Stops whatever plays.
void sound_stop();

// Command 32794: inverts the sound-on flag; on: loads the bank if it is not yet loaded; off: stops.
void sound_toggle();

// Replaces the audio output (tests; null: the default device again on the next play).
void sound_set_output(std::unique_ptr<SoundOutput> output);

// Empty bank, default output (tests).
void sound_reset();
