/*
 * Loads a fixed set of WAV files into memory and plays them by name through a single output.
 * sound_load_all installs the hooks that lead the run and work-file code to sound_play, then fills
 * g_sound_bank if sound is on. sound_play finds the name in that bank, except for "SystemHand",
 * whose image is generated on first use.
 */
#include "shell/actions/sounds.h"

#include <cstdio>

#include "common/paths.h"
#include "common/settings.h"
#include "shell/run/run_controller.h"
#include "shell/actions/work_file_commands.h"

const char* const kSoundFiles[kSoundCount] = {
    "aircut1.wav", "cutting1.wav", "grinder1.wav", "grinder2.wav", "grindoff.wav", "hake.wav",   "hera1.wav",
    "hera2.wav",   "heraoku.wav",  "kanoku.wav",   "paper.wav",    "paperoku.wav", "pi.wav",     "pokin.wav",
    "toolchg.wav", "press.wav",    "touch.wav",    "welding.wav",  "weldoku.wav",  "workset.wav"};

SoundBank g_sound_bank;

namespace {

std::unique_ptr<SoundOutput> g_output;
std::vector<std::uint8_t> g_alarm_image;
WavInfo g_alarm_info;

SoundOutput& output() {
  // Creation waits for the first play, so a session that plays nothing creates no output here.
  if (!g_output) g_output = sound_output_create();
  return *g_output;
}

// Reads a whole regular file; false when it cannot be opened.
bool read_file(const std::string& path, std::vector<std::uint8_t>* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  // The caller's vector is replaced only after a complete read; a read error leaves it unchanged.
  if (ok) *out = std::move(bytes);
  return ok;
}

void install_hooks() {
  // A null name becomes "", which sound_play takes as a request to stop.
  g_run_ui.sound = [](const char* name, int how) { sound_play(name ? name : "", how); };
  g_work_file_host.play_sound = [](const char* name, bool wait) {
    if (g_settings.sound) sound_play(name ? name : "", wait ? kSoundSync : kSoundOnce);
  };
}

}  // namespace

void sound_load_all() {
  // This precedes the early return so that the hooks exist even while sound is off.
  install_hooks();
  SoundBank& b = g_sound_bank;
  if (!g_settings.sound || b.loaded) return;
  // Set before reading, so files that fail to load are not tried again until the bank is freed or
  // reset.
  b.loaded = 1;
  ++b.load_count;
  for (int i = 0; i < kSoundCount; ++i) {
    b.images[i].clear();
    b.valid[i] = false;
    // The working directory is tried first, then the program folder.
    if (!read_file(kSoundFiles[i], &b.images[i]) && !g_app_paths.program_dir.empty())
      read_file(path_join(g_app_paths.program_dir, kSoundFiles[i]), &b.images[i]);
    b.valid[i] = wav_parse(b.images[i].data(), b.images[i].size(), &b.info[i]);
  }
}

void sound_free_all() {
  SoundBank& b = g_sound_bank;
  if (!b.loaded) return;
  // Swapping with a temporary releases the memory, whereas clear() may keep the capacity.
  for (auto& image : b.images) std::vector<std::uint8_t>().swap(image);
  for (bool& v : b.valid) v = false;
  b.loaded = 0;
}

void sound_play(const std::string& name, int mode) {
  // Stopping is handled before the setting is tested, so it works with sound off too.
  if (mode < 0 || name.empty()) return sound_stop();
  if (!g_settings.sound) return;
  const auto how = mode == kSoundSync ? kSoundSync : mode == kSoundLoop ? kSoundLoop : kSoundOnce;
  if (name == "SystemHand") {
    if (g_alarm_image.empty()) {
      g_alarm_image = sound_alarm_image();
      wav_parse(g_alarm_image.data(), g_alarm_image.size(), &g_alarm_info);
    }
    return output().play(g_alarm_image, g_alarm_info, how);
  }
  const std::string file = name + ".wav";
  for (int i = 0; i < kSoundCount; ++i) {
    if (file != kSoundFiles[i]) continue;
    if (!g_sound_bank.valid[i]) return;
    return output().play(g_sound_bank.images[i], g_sound_bank.info[i], how);
  }
}

void sound_stop() {
  // Stopping does not create an output that was never needed.
  if (g_output) g_output->stop();
}

void sound_toggle() {
  // Switching off leaves the bank loaded, so switching on again needs no file reads.
  g_settings.sound = g_settings.sound ? 0 : 1;
  if (g_settings.sound)
    sound_load_all();
  else
    sound_stop();
}

void sound_set_output(std::unique_ptr<SoundOutput> output) {
  // The old output is stopped before the assignment destroys it.
  if (g_output) g_output->stop();
  g_output = std::move(output);
}

void sound_reset() {
  sound_set_output(nullptr);
  SoundBank& b = g_sound_bank;
  for (auto& image : b.images) image.clear();
  for (bool& v : b.valid) v = false;
  b.loaded = 0;
  b.load_count = 0;
}
