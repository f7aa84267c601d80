// Banks from sound files through the package to the null sink: a 1 kHz tone written as
// WAV, FLAC and OGG at 48 kHz and as WAV at 44.1 kHz, built into "Master Bank" by the bank
// tool's library, played by name with playEventOneShot.

#include <gtest/gtest.h>

#include "tests/media/audio_manager_fixture.h"

namespace {

using managertest::ManagerTest;

constexpr size_t kToneFrames = 12000; // 0.25 s at 48 kHz

struct ToneFormat {
  // Becomes the suffix of the test's name, so it must be unique among the rows and made of
  // characters GoogleTest accepts there.
  const char* name;
  // Created in the package's folder and named again in the manifest.
  const char* file;
  int rate;
  // A libsndfile container type combined with a sample encoding.
  int format;
};

class ManagerTone : public ManagerTest, public ::testing::WithParamInterface<ToneFormat> {};

// Carries one tone through writing, bank building, mounting and playback, then compares the
// rendered output with the source. The sound file has to exist before the manifest is parsed.
TEST_P(ManagerTone, PlaysOnBothSidesThenSilenceAndReclaims) {
  const ToneFormat& f = GetParam();
  // Keeps the length at 0.25 s whatever the rate: 12000 * 44100 / 48000 = 11025 frames at 44.1
  // kHz.
  const size_t frames = kToneFrames * static_cast<size_t>(f.rate) / 48000;
  const std::vector<int16_t> tone = audiotest::sine(1000.0, f.rate, 0.5, frames);
  const std::string file = dir + "/" + f.file;
  managertest::writeSound(file, tone, f.rate, f.format);
  mountPackage({item("Audio\\Master Bank.bank",
                     bankFromManifest(std::string("bus SFX\nvca SFX SFX\nevent UISelect ") + f.file + " bus SFX\n"))});
  ASSERT_EQ(ClAudioManager::initialize(), 1);
  loadBanks();

  // Lower case on purpose, although the manifest says UISelect: the lookup ignores case.
  ClAudioManager::playEventOneShot("uiselect");
  EXPECT_EQ(audioInstancesInUse(), 1);
  // Converts back to output frames, 11025 * 48000 / 44100 = 12000, and adds four blocks so that
  // the sound can end, its instance can be reclaimed and some silence follows to be checked.
  const size_t rendered = frames * 48000 / static_cast<size_t>(f.rate) + 4 * AUDIO_BLOCK_FRAMES;
  const std::vector<int16_t> out = audiotest::EngineTest::render(static_cast<int32_t>(rendered));
  const std::vector<int16_t> left = audiotest::channel(out, 0), right = audiotest::channel(out, 1);
  EXPECT_EQ(left, right) << "a mono sound on both sides";
  EXPECT_EQ(audioInstancesInUse(), 0) << "the one-shot reached state 2 and was reclaimed";
  ASSERT_EQ(audioStartedEventTotal(), 1u);

  // Index 0 is the manifest's only event. Its sample tells how many frames the bank really holds.
  AudioEventDescription* event = audioBankEvent(ClAudioManager::fallbackBank(), 0);
  ASSERT_NE(event, nullptr);
  const size_t played = event->sample.frames;
  if (f.rate == 48000) {
    // WAV and FLAC hold the samples exactly; OGG is what libsndfile decodes from it.
    const std::vector<int16_t> expected = f.format == (SF_FORMAT_OGG | SF_FORMAT_VORBIS) ? managertest::decodeSound(file) : tone;
    ASSERT_EQ(played, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), left.begin()));
  } else {
    const double want = double(frames) * 48000.0 / f.rate;
    // Resampling may round the length by up to one frame either way.
    EXPECT_NEAR(double(played), want, 1.0);
    const std::vector<int16_t> body(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(played));
    EXPECT_NEAR(audiotest::peakFrequency(body, 48000.0), 1000.0, 1.0) << "1 kHz within 0.1%";
    // A sine of amplitude 0.5 has an RMS of 0.5 * 32767 / sqrt(2), about 11585, and the tolerance
    // is about 164.
    EXPECT_NEAR(audiotest::rms(body, played / 10, 1, played * 8 / 10), 0.5 * 32767 / std::sqrt(2.0), 0.01 * 32767 * 0.5)
        << "the level survives the resampler";
  }
  EXPECT_TRUE(audiotest::allZero(left, played)) << "silence after the sound";
}

// Three rows at the output rate test exact samples; the 44.1 kHz row takes the resampler branch.
INSTANTIATE_TEST_SUITE_P(Formats, ManagerTone,
                         ::testing::Values(ToneFormat{"wav", "tone.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                           ToneFormat{"flac", "tone.flac", 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                           ToneFormat{"ogg", "tone.ogg", 48000, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                           ToneFormat{"wav44k", "tone44.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ManagerTest, ManifestNamesTheFileItCannotRead) {
  BankSpec spec;
  std::string error;
  EXPECT_FALSE(banktoolParseManifest("event A missing.wav\n", dir, &spec, &error));
  EXPECT_NE(error.find("missing.wav"), std::string::npos) << error;
  const std::vector<int16_t> tone = audiotest::sine(500, 48000, 0.5, 100);
  SF_INFO info{};
  info.samplerate = 48000;
  // Three channels make a valid WAV that the bank tool must turn down, with a message giving both
  // the file and the channel count.
  info.channels = 3;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open((dir + "/three.wav").c_str(), SFM_WRITE, &info);
  ASSERT_TRUE(f);
  // 300 samples are 100 frames of three channels; sf_writef_short counts frames.
  std::vector<int16_t> interleaved(300, 7);
  sf_writef_short(f, interleaved.data(), 100);
  sf_close(f);
  EXPECT_FALSE(banktoolParseManifest("event A three.wav\n", dir, &spec, &error));
  EXPECT_NE(error.find("three.wav"), std::string::npos) << error;
  EXPECT_NE(error.find("3 channels"), std::string::npos) << error;
}

} // namespace
