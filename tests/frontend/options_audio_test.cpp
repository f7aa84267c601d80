// The options' volume steps heard through the audio manager over the null sink: the
// music and effects groups follow each step at once.
#include <gtest/gtest.h>

#include "frontend/options_screen.h"
#include "game/host/emu_host.h"
#include "tests/media/audio_manager_fixture.h"

namespace {

using audiotest::EngineTest;
using managertest::ManagerTest;

constexpr int32_t kBlock = AUDIO_BLOCK_FRAMES;

// Plays one looping wave on both buses, so the rendered level shows the music and effects groups
// together.
class OptionsAudioTest : public ManagerTest {
public:
  void SetUp() override {
    ManagerTest::SetUp();
    // 480 equal samples at 48000 Hz make 10 ms of constant signal. Looped, its level is steady, so
    // a change in the measured level comes from the volume alone.
    managertest::writeSound(dir + "/music.wav", std::vector<int16_t>(480, 6000), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    mountPackage({item("Audio\\Master Bank.bank", bankFromManifest(R"(
        bus SFX
        bus Music
        vca SFX SFX
        vca Music Music
        event Music music.wav bus Music loop
        event Effect music.wav bus SFX loop
      )"))});
    ASSERT_EQ(ClAudioManager::initialize(), 1);
    loadBanks();
    optionsVolume = 100;
  }
  void TearDown() override {
    // The group volumes and the emulator's volume outlive a test, so they are put back for the
    // next one.
    for (int32_t g = 0; g < 4; ++g) ClAudioManager::volumeGroup(g)->volume = 1.0f;
    emuHostSoundVolume = 1.0f;
    optionsVolume = 100;
    ManagerTest::TearDown();
  }
  static double level() {
    // One block is rendered and thrown away before the level is measured over the next four.
    EngineTest::render(kBlock); // past any ramp
    return audiotest::rms(EngineTest::render(4 * kBlock));
  }
};

TEST_F(OptionsAudioTest, EachStepIsHeardAtOnce) {
  AudioInstance music = ClAudioManager::startEventInstance("Music");
  AudioInstance effect = ClAudioManager::startEventInstance("Effect");
  ASSERT_TRUE(music && effect);
  // The level at volume 100 serves as the reference. Dividing by it removes any fixed gain, so
  // volume 50 reads as 0.5.
  const double full = level();
  ASSERT_GT(full, 0.0);
  for (int i = 0; i < 5; ++i) ZANT_VolumeDown(nullptr, nullptr);
  EXPECT_EQ(optionsVolume, 50);
  EXPECT_NEAR(level() / full, 0.5, 0.01) << "both groups at half";
  ZANT_VolumeDown(nullptr, nullptr);
  EXPECT_NEAR(level() / full, 0.4, 0.01);
  // Four steps bring 40 down to 0, and the other six press against the limit.
  for (int i = 0; i < 10; ++i) ZANT_VolumeDown(nullptr, nullptr);
  EXPECT_EQ(optionsVolume, 0);
  EXPECT_LT(level(), full * 0.001) << "silent at 0";
  EXPECT_FLOAT_EQ(emuHostSoundVolume, 0.0f);
  ZANT_VolumeUp(nullptr, nullptr);
  EXPECT_NEAR(level() / full, 0.1, 0.01);
  // Both loops run without end, so they are stopped before their handles are released.
  audioInstanceStop(music, AUDIO_STOP_IMMEDIATE);
  audioInstanceStop(effect, AUDIO_STOP_IMMEDIATE);
  audioInstanceRelease(music);
  audioInstanceRelease(effect);
}

} // namespace
