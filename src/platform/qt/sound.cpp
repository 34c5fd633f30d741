/*
 * Plays PCM samples out of a WAV image in memory through Qt's audio sink, and can build a short
 * tone as such an image. The factory returns the Qt output when a default device exists, else the
 * silent one. Starting a sound ends the previous one, then checks the format and data bounds
 * before the sink begins pulling bytes from a small read-only device. That device reads straight
 * from the caller's vector, so the vector must stay alive and unchanged until the sound stops.
 */
#include "platform/qt/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

namespace {

// Reads the sample bytes of an image, from the start again at the end when looping.
class SampleDevice : public QIODevice {
 public:
  SampleDevice(const char* data, qint64 size, bool loop) : data_(data), size_(size), loop_(loop) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }
  // A looping source reports its full size at any position, so it never looks exhausted.
  qint64 bytesAvailable() const override {
    return (loop_ ? size_ : size_ - pos_) + QIODevice::bytesAvailable();
  }

 protected:
  // Copies in pieces and wraps as often as the request needs: with 10 bytes, position 8 and a
  // request for 15, a loop copies 2, 10 and 3. Without looping the count comes up short, then 0.
  // The size_ > 0 test keeps an empty loop from spinning forever.
  qint64 readData(char* out, qint64 max) override {
    qint64 done = 0;
    while (done < max && size_ > 0) {
      if (pos_ >= size_) {
        if (!loop_) break;
        pos_ = 0;
      }
      const qint64 n = std::min(max - done, size_ - pos_);
      std::memcpy(out + done, data_ + pos_, static_cast<size_t>(n));
      done += n;
      pos_ += n;
    }
    return done;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const char* data_;
  qint64 size_;
  qint64 pos_ = 0;
  bool loop_;
};

QAudioFormat::SampleFormat sample_format(int bits) {
  switch (bits) {
    case 8:
      return QAudioFormat::UInt8;
    case 16:
      return QAudioFormat::Int16;
    case 32:
      return QAudioFormat::Int32;
    default:
      return QAudioFormat::Unknown;
  }
}

class QtSoundOutput : public SoundOutput {
 public:
  explicit QtSoundOutput(const QAudioDevice& device) : device_(device) {}
  ~QtSoundOutput() override { stop(); }

  void play(const std::vector<std::uint8_t>& image, const WavInfo& info, SoundPlayMode mode) override {
    stop();
    QAudioFormat format;
    format.setSampleRate(info.sample_rate);
    format.setChannelCount(info.channels);
    format.setSampleFormat(sample_format(info.bits_per_sample));
    // An unsupported format leaves silence, since the earlier sound has already been stopped.
    if (format.sampleFormat() == QAudioFormat::Unknown || !device_.isFormatSupported(format)) return;
    if (info.data_bytes == 0 || info.data_offset + info.data_bytes > image.size()) return;
    const char* samples = reinterpret_cast<const char*>(image.data() + info.data_offset);
    source_ =
        std::make_unique<SampleDevice>(samples, static_cast<qint64>(info.data_bytes), mode == kSoundLoop);
    sink_ = std::make_unique<QAudioSink>(device_, format);
    sink_->start(source_.get());
    if (mode != kSoundSync) return;
    // Waits for the end of the sound, at most its length and a second more.
    const qint64 frame = info.channels * info.bits_per_sample / 8;
    // Whole frames are counted first: 11024 bytes of 16-bit mono at 22050 Hz are 5512 frames, so
    // 249 ms, and the guard fires after 1249 ms.
    const qint64 length_ms = static_cast<qint64>(info.data_bytes) / frame * 1000 / info.sample_rate;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(sink_.get(), &QAudioSink::stateChanged, &loop, [&loop](QAudio::State s) {
      if (s == QAudio::IdleState || s == QAudio::StoppedState) loop.quit();
    });
    guard.start(static_cast<int>(length_ms + 1000));
    // The loop is entered only while the sink is active, because a state change that came earlier
    // could no longer end it. User input waits meanwhile.
    if (sink_->state() == QAudio::ActiveState) loop.exec(QEventLoop::ExcludeUserInputEvents);
    stop();
  }

  void stop() override {
    // The sink holds a raw pointer to the source, so it must be gone before the source is freed.
    if (sink_) sink_->stop();
    sink_.reset();
    source_.reset();
  }

 private:
  QAudioDevice device_;
  std::unique_ptr<SampleDevice> source_;
  std::unique_ptr<QAudioSink> sink_;
};

void put16(std::vector<std::uint8_t>& v, int x) {
  v.push_back(static_cast<std::uint8_t>(x & 0xFF));
  v.push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>((x >> (8 * i)) & 0xFF));
}

void put_tag(std::vector<std::uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::unique_ptr<SoundOutput> sound_output_create() {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return std::make_unique<NullSoundOutput>();
  return std::make_unique<QtSoundOutput>(device);
}

std::vector<std::uint8_t> sound_alarm_image() {
  constexpr int kRate = 22050, kFrames = kRate / 4;
  std::vector<std::uint8_t> v;
  v.reserve(44 + kFrames * 2);
  put_tag(v, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8, plus the samples.
  put32(v, 36 + kFrames * 2);
  put_tag(v, "WAVE");
  put_tag(v, "fmt ");
  put32(v, 16);
  put16(v, 1);
  put16(v, 1);
  put32(v, kRate);
  put32(v, kRate * 2);
  put16(v, 2);
  put16(v, 16);
  put_tag(v, "data");
  put32(v, kFrames * 2);
  for (int i = 0; i < kFrames; ++i) {
    // 880 Hz with a short fade at both ends.
    const double fade = std::min(1.0, std::min(i, kFrames - i) / 400.0);
    // The peak of 9000 fits 16 bits, and put16 keeps the low two bytes, which stores negative
    // samples in two's complement.
    put16(v, static_cast<int>(std::lround(9000.0 * fade * std::sin(2 * M_PI * 880.0 * i / kRate))));
  }
  return v;
}
