/*
 * The tests here drive the sound functions against temporary folders and record what reaches the
 * output instead of making noise. The fixture points both the working directory and the program
 * directory at empty temporary folders and installs an output that logs each play and counts
 * stops. A test writes WAV images into those folders, switches or loads sound, plays by name, and
 * then inspects the log. The sound bank, settings and output are global, so they are reset around
 * each test.
 */
#include "shell/actions/sounds.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/paths.h"
#include "common/settings.h"
#include "support/test_support.h"

namespace {

struct Played {
  size_t bytes;
  SoundPlayMode mode;
};

class RecordingOutput : public SoundOutput {
 public:
  // Both pointers are borrowed from the fixture, so the results stay readable there after
  // ownership of this object has passed to sound_set_output.
  explicit RecordingOutput(std::vector<Played>* log, int* stops) : log_(log), stops_(stops) {}
  void play(const std::vector<std::uint8_t>& image, const WavInfo&, SoundPlayMode mode) override {
    log_->push_back({image.size(), mode});
  }
  void stop() override { ++*stops_; }

 private:
  std::vector<Played>* log_;
  int* stops_;
};

std::string pcm_wav(int frames) {
  // Writes the low n bytes of x, lowest first, as RIFF needs: le(8000, 4) gives 40 1F 00 00.
  auto le = [](std::uint32_t x, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(x >> (8 * i));
    return s;
  };
  // Two bytes per frame, 16-bit mono. With the 44 header bytes, 20 frames make an 84-byte image.
  std::string data(size_t(frames) * 2, '\0');
  return "RIFF" + le(36 + std::uint32_t(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
         le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(std::uint32_t(data.size()), 4) +
         data;
}

class SoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = std::filesystem::current_path();
    saved_paths_ = g_app_paths;
    std::filesystem::current_path(cwd_.path());
    g_app_paths.program_dir = program_.path().string() + "/";
    g_settings = Settings{};
    g_settings.sound = 0;
    sound_reset();
    sound_set_output(std::make_unique<RecordingOutput>(&played_, &stops_));
  }
  void TearDown() override {
    sound_reset();
    g_settings = Settings{};
    // Leaves the temporary folder before the TempDir members are destroyed, as some platforms
    // refuse to delete the current directory.
    std::filesystem::current_path(saved_cwd_);
    g_app_paths = saved_paths_;
  }

  test_support::TempDir cwd_, program_;
  std::filesystem::path saved_cwd_;
  AppPaths saved_paths_;
  std::vector<Played> played_;
  int stops_ = 0;
};

TEST_F(SoundsTest, SwitchingOnLoadsTheBankOnceFromBothFolders) {
  cwd_.write("toolchg.wav", pcm_wav(10));
  program_.write("workset.wav", pcm_wav(20));
  sound_load_all();  // sound output off: nothing is read
  EXPECT_EQ(g_sound_bank.load_count, 0);

  sound_toggle();
  EXPECT_EQ(g_settings.sound, 1);
  EXPECT_EQ(g_sound_bank.load_count, 1);
  sound_toggle();
  EXPECT_GE(stops_, 1);
  sound_toggle();
  // Switching on again reuses the loaded bank, so the count stays at 1.
  EXPECT_EQ(g_sound_bank.load_count, 1);

  sound_play("toolchg", kSoundSync);
  sound_play("workset", kSoundLoop);
  ASSERT_EQ(played_.size(), 2u);
  EXPECT_EQ(played_[0].mode, kSoundSync);
  EXPECT_EQ(played_[1].bytes, pcm_wav(20).size());
  EXPECT_EQ(played_[1].mode, kSoundLoop);
}

TEST_F(SoundsTest, MissingTruncatedOrUnknownSoundsPlayNothing) {
  std::string truncated = pcm_wav(100);
  // Keeps 122 of 244 bytes: the header still announces 200 data bytes, but only 78 follow.
  truncated.resize(truncated.size() / 2);
  cwd_.write("pi.wav", truncated);
  g_settings.sound = 1;
  sound_load_all();
  sound_play("paper", kSoundOnce);  // no file anywhere
  sound_play("pi", kSoundSync);
  sound_play("nosuch", kSoundOnce);
  EXPECT_TRUE(played_.empty());
}

TEST_F(SoundsTest, NothingPlaysWithSoundOffAndTheAlarmPlaysWithSoundOn) {
  cwd_.write("pokin.wav", pcm_wav(10));
  g_settings.sound = 1;
  sound_load_all();
  g_settings.sound = 0;
  sound_play("pokin", kSoundOnce);
  sound_play("SystemHand", kSoundSync);
  EXPECT_TRUE(played_.empty());
  g_settings.sound = 1;
  // No file was written for this name, yet it plays; the sound setting still gates it, as the
  // check above shows.
  sound_play("SystemHand", kSoundSync);
  EXPECT_EQ(played_.size(), 1u);
}

TEST(NullSoundOutput, PlaysNothingAndReturnsAtOnce) {
  NullSoundOutput out;
  std::vector<std::uint8_t> image(100, 0);
  out.play(image, WavInfo{}, kSoundSync);
  out.stop();
}

}  // namespace
