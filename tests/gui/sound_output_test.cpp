#include <QtTest>

#include "platform/qt/sound.h"
#include "platform/wav.h"

// The default audio output plays a short image in every mode and stops; on a machine without an audio
// device it is the null output, which returns at once.
class SoundOutputTest : public QObject {
  Q_OBJECT

 private slots:
  void playsAndStopsInEveryMode() {
    const std::vector<std::uint8_t> image = sound_alarm_image();
    WavInfo info;
    QVERIFY(wav_parse(image.data(), image.size(), &info));
    QCOMPARE(info.sample_rate, 22050);
    std::unique_ptr<SoundOutput> out = sound_output_create();
    QVERIFY(out);
    out->play(image, info, kSoundSync);
    out->play(image, info, kSoundLoop);
    out->play(image, info, kSoundOnce);
    out->stop();
    out->stop();
  }
};

QTEST_MAIN(SoundOutputTest)
#include "sound_output_test.moc"
