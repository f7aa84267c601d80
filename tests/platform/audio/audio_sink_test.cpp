// Real outputs and the choice between them: the WAV file and SDL's disk driver carry the
// null sink's samples; an SDL driver that does not exist fails the start-up; the pacing
// thread and the frame pull; the choice table from the environment.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/platform/audio/audio_test_support.h"
#include "tests/support/test_support.h"

namespace {

using audiotest::EngineTest;

constexpr int32_t kBlock = AUDIO_BLOCK_FRAMES;

// Sets (or with null unsets) an environment variable for one scope.
class ScopedEnv {
public:
  // Keeps the name pointer without copying it, so the name must outlive the object; the string
  // literals used here do. The old value is copied because setenv may invalidate what getenv
  // returned.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      m_had = true;
      m_old = old;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // The flag tells a variable that was unset from one that was set to an empty string, and each
    // is put back as it was.
    if (m_had) {
      setenv(m_name, m_old.c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }

private:
  const char* m_name;
  bool m_had = false;
  std::string m_old;
};

// Left and right carry different tones, so swapped or shifted channels show up in the sample
// comparisons.
BankSpec toneBank() {
  BankSpec spec;
  spec.buses.push_back({"bus:/", "", 1.0f});
  BankEventSpec e;
  e.path = "event:/Tone";
  spec.events.push_back(e);
  // 0.25 s of a 440 Hz tone on the left, 660 Hz on the right.
  spec.sounds.push_back(audiotest::stereo(audiotest::sine(440, 48000, 0.6, 12000), audiotest::sine(660, 48000, 0.4, 12000)));
  return spec;
}

// What the null sink gives for "load the tone bank, start the tone, render frames".
std::vector<int16_t> nullSinkReference(int32_t frames) {
  std::vector<uint8_t> memory(AUDIO_MEMORY_BYTES);
  AudioEngineConfig config;
  config.memory = memory.data();
  config.memoryBytes = memory.size();
  config.sink = EngineTest::manualNull();
  EXPECT_EQ(audioEngineInit(&config), AUDIO_OK);
  const std::vector<uint8_t> image = audiotest::buildBank(toneBank());
  AudioBank* bank = nullptr;
  audioBankLoadMemory(image.data(), image.size(), &bank);
  EngineTest::start(audioBankEvent(bank, 0));
  std::vector<int16_t> out = EngineTest::render(frames);
  audioEngineShutdown();
  return out;
}

std::vector<int16_t> readWav(const std::string& path, SF_INFO* info) {
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, info);
  EXPECT_TRUE(file) << sf_strerror(nullptr);
  // Returns an empty vector when the file cannot be opened, so the caller's comparison fails
  // instead of reading through a null handle.
  if (!file) return {};
  std::vector<int16_t> samples(static_cast<size_t>(info->frames * info->channels));
  // Counts in frames, not samples, so one call fills frames x channels values.
  sf_readf_short(file, samples.data(), info->frames);
  sf_close(file);
  return samples;
}

TEST(AudioSinkWav, FileReadsBackAsSixteenBitStereoWithTheNullSinksSamples) {
  const std::string dir = testsupport::makeScratchDir("audio-wav");
  const std::string path = dir + "/out.wav";
  const std::vector<int16_t> reference = nullSinkReference(20000);
  {
    std::vector<uint8_t> memory(AUDIO_MEMORY_BYTES);
    AudioEngineConfig config;
    config.memory = memory.data();
    config.memoryBytes = memory.size();
    config.sink.kind = AUDIO_SINK_WAV;
    config.sink.pacing = AUDIO_PACE_MANUAL;
    std::strcpy(config.sink.wavPath, path.c_str());
    ASSERT_EQ(audioEngineInit(&config), AUDIO_OK);
    EXPECT_EQ(audioEngineSinkKind(), AUDIO_SINK_WAV);
    const std::vector<uint8_t> image = audiotest::buildBank(toneBank());
    AudioBank* bank = nullptr;
    audioBankLoadMemory(image.data(), image.size(), &bank);
    EngineTest::start(audioBankEvent(bank, 0));
    // 7000 stereo frames are 14000 samples, the first part of the reference. The number is not a
    // multiple of the block size, so the next call must carry on in the middle of a block.
    EXPECT_EQ(EngineTest::render(7000), std::vector<int16_t>(reference.begin(), reference.begin() + 14000));
    audioSinkRender(nullptr, 13000); // the rest unseen by the caller, still in the file
    // Shut down before the file is read back, so the writer is finished with it.
    audioEngineShutdown();
  }
  SF_INFO info{};
  const std::vector<int16_t> file = readWav(path, &info);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // The vectors compare by length too: the file must hold exactly 20000 frames, with no padding to
  // a whole block.
  EXPECT_EQ(file, reference);
  std::filesystem::remove_all(dir);
}

TEST(AudioSinkWav, UnwritablePathFailsTheStartUp) {
  std::vector<uint8_t> memory(AUDIO_MEMORY_BYTES);
  AudioEngineConfig config;
  config.memory = memory.data();
  config.memoryBytes = memory.size();
  config.sink.kind = AUDIO_SINK_WAV;
  config.sink.pacing = AUDIO_PACE_MANUAL;
  // The folder does not exist, so the file cannot be created, and the start-up must report it
  // instead of turning to another sink.
  std::strcpy(config.sink.wavPath, "/nonexistent-folder/x/out.wav");
  EXPECT_EQ(audioEngineInit(&config), AUDIO_ERR_OUTPUT_INIT);
  EXPECT_EQ(audioEngineReady(), 0);
}

// SDL's disk driver writes what its callback got to a file, paced like a device.
TEST(AudioSinkSdl, DiskDriverWritesTheNullSinksSamplesAfterItsLeadIn) {
  const std::string dir = testsupport::makeScratchDir("audio-sdl");
  const std::string path = dir + "/disk.raw";
  const std::vector<int16_t> reference = nullSinkReference(14000);
  {
    // These must be set before the sink is chosen and the engine starts. They are restored at the
    // end of this block, after the shutdown.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", path.c_str());
    ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
    std::vector<uint8_t> memory(AUDIO_MEMORY_BYTES);
    AudioEngineConfig config;
    config.memory = memory.data();
    config.memoryBytes = memory.size();
    // Naming a driver in the environment is what makes the choice fall on SDL here.
    config.sink = audioChooseSink();
    ASSERT_EQ(config.sink.kind, AUDIO_SINK_SDL);
    ASSERT_EQ(audioEngineInit(&config), AUDIO_OK);
    ASSERT_EQ(audioEngineSinkKind(), AUDIO_SINK_SDL);
    const std::vector<uint8_t> image = audiotest::buildBank(toneBank());
    AudioBank* bank = nullptr;
    audioBankLoadMemory(image.data(), image.size(), &bank);
    const AudioInstance tone = EngineTest::start(audioBankEvent(bank, 0));
    // One deadline serves both waits, so a stuck output fails the test after 30 seconds instead of
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (EngineTest::stateOf(tone) != AUDIO_STATE_STOPPED && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const uint64_t atEnd = audioBlocksMixed();
    // The tone is 12000 frames long and the reference 14000, so 2000 frames of silence must follow
    // it in the file. Four more blocks supply 2048.
    while (audioBlocksMixed() < atEnd + 4 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    audioEngineShutdown();
  }
  std::vector<uint8_t> raw = testsupport::readFileBytes(path);
  std::vector<int16_t> got(raw.size() / 2);
  std::memcpy(got.data(), raw.data(), got.size() * 2);
  // The device runs before the tone is started, so the file begins with an unknown stretch of
  // silence. Both streams are aligned on their first non-zero sample instead.
  size_t first = 0;
  while (first < got.size() && got[first] == 0) ++first;
  ASSERT_LT(first, got.size()) << "the disk file holds only silence";
  // An even index is a left sample. An odd one would mean that the streams line up on the wrong
  // channel.
  ASSERT_EQ(first % 2, 0u);
  size_t refFirst = 0;
  while (reference[refFirst] == 0) ++refFirst;
  // Has to hold before the comparison below, which takes its length from the reference and would
  // otherwise read past the end of the file's samples.
  ASSERT_GE(got.size() - first, reference.size() - refFirst);
  EXPECT_TRUE(std::equal(reference.begin() + static_cast<std::ptrdiff_t>(refFirst), reference.end(),
                         got.begin() + static_cast<std::ptrdiff_t>(first)));
  std::filesystem::remove_all(dir);
}

TEST(AudioSinkSdl, UnknownDriverFailsTheStartUp) {
  // Unset for this test, so that the driver name alone decides the choice.
  ScopedEnv sink("PELLMORA_AUDIO_SINK", nullptr);
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  std::vector<uint8_t> memory(AUDIO_MEMORY_BYTES);
  AudioEngineConfig config;
  config.memory = memory.data();
  config.memoryBytes = memory.size();
  config.sink = audioChooseSink();
  // A driver the user named is binding, which is why the start-up fails here and does not fall
  // back as in the next test.
  EXPECT_EQ(config.sink.required, 1);
  EXPECT_EQ(audioEngineInit(&config), AUDIO_ERR_OUTPUT_INIT);
  EXPECT_EQ(audioEngineReady(), 0);
}

TEST(AudioSinkSdl, FallsBackToNullWhenSdlWasNotNamed) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  std::vector<uint8_t> memory(AUDIO_MEMORY_BYTES);
  AudioEngineConfig config;
  config.memory = memory.data();
  config.memoryBytes = memory.size();
  config.sink.kind = AUDIO_SINK_SDL;
  // The one setting that differs from a named driver: the same bad name now leads to the null sink
  // and a successful start-up.
  config.sink.required = 0;
  config.sink.pacing = AUDIO_PACE_MANUAL;
  ASSERT_EQ(audioEngineInit(&config), AUDIO_OK);
  // Reports the sink actually in use, not the one asked for in the config.
  EXPECT_EQ(audioEngineSinkKind(), AUDIO_SINK_NULL);
  audioEngineShutdown();
}

TEST(AudioSinkPacing, RealTimeThreadMixesAndShutDownJoinsIt) {
  std::vector<uint8_t> memory(AUDIO_MEMORY_BYTES);
  AudioEngineConfig config;
  config.memory = memory.data();
  config.memoryBytes = memory.size();
  config.sink.kind = AUDIO_SINK_NULL;
  config.sink.pacing = AUDIO_PACE_REALTIME;
  ASSERT_EQ(audioEngineInit(&config), AUDIO_OK);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Nothing here calls for audio, so the count rises only if the engine's own thread mixes. Ten
  // blocks are 5120 frames, a little over 0.1 s, and the deadline leaves room for a slow machine.
  while (audioBlocksMixed() < 10 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(audioBlocksMixed(), 10u);
  // Must come before the memory vector goes out of scope, because the mixing thread works in it
  // until it is joined.
  audioEngineShutdown();
  EXPECT_EQ(audioEngineReady(), 0);
}

TEST(AudioSinkPacing, FramePullRendersEightHundredFramesAnUpdate) {
  std::vector<uint8_t> memory(AUDIO_MEMORY_BYTES);
  AudioEngineConfig config;
  config.memory = memory.data();
  config.memoryBytes = memory.size();
  config.sink.kind = AUDIO_SINK_NULL;
  config.sink.pacing = AUDIO_PACE_FRAME;
  ASSERT_EQ(audioEngineInit(&config), AUDIO_OK);
  // 800 frames are a sixtieth of a second at 48 kHz. Sixteen updates make 12800 frames, exactly 25
  // blocks, so no partly used block blurs the count.
  for (int i = 0; i < 16; ++i) audioEngineUpdate();
  EXPECT_EQ(audioBlocksMixed(), 25u) << "16 x 800 frames is 25 blocks of 512";
  audioEngineShutdown();
}

// One environment and the choice it must lead to. A null string means that the variable is unset,
// which differs from being empty.
struct ChoiceRow {
  const char* name;
  const char* sink;     // PELLMORA_AUDIO_SINK
  const char* unpaced;  // PELLMORA_UNPACED
  const char* driver;   // SDL_AUDIODRIVER
  int32_t headless;     // -1 no query installed
  int32_t kind, pacing, required;
  const char* wavPath;
};

class AudioSinkChoiceTable : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(AudioSinkChoiceTable, Chooses) {
  const ChoiceRow& row = GetParam();
  ScopedEnv sink("PELLMORA_AUDIO_SINK", row.sink);
  ScopedEnv unpaced("PELLMORA_UNPACED", row.unpaced);
  ScopedEnv driver("SDL_AUDIODRIVER", row.driver);
  if (row.headless >= 0) {
    // The unary plus turns each lambda into a plain function pointer, giving both branches one
    // type. Two constant lambdas are used because one that captured the row could not be
    // converted.
    audioSetHeadlessQuery(row.headless ? +[]() -> int32_t { return 1; } : +[]() -> int32_t { return 0; });
  }
  const AudioSinkChoice choice = audioChooseSink();
  // The query is global, so it is removed again before the checks; otherwise the rows marked -1
  // would inherit it.
  audioSetHeadlessQuery(nullptr);
  EXPECT_EQ(choice.kind, row.kind);
  EXPECT_EQ(choice.pacing, row.pacing);
  EXPECT_EQ(choice.required, row.required);
  EXPECT_STREQ(choice.wavPath, row.wavPath);
}

// The rows also fix the precedence. A valid sink name beats the headless query: sdl wins with no
// display and null wins with one. The ignored names are paired with headless 1, so falling through
// to the query gives the null sink and not the SDL default. Only the exact value 1 switches to
// frame pacing.
INSTANTIATE_TEST_SUITE_P(
    Rows, AudioSinkChoiceTable,
    ::testing::Values(
        ChoiceRow{"default_is_sdl_with_fallback", nullptr, nullptr, nullptr, -1, AUDIO_SINK_SDL, AUDIO_PACE_REALTIME, 0, ""},
        ChoiceRow{"headless_is_null", nullptr, nullptr, nullptr, 1, AUDIO_SINK_NULL, AUDIO_PACE_REALTIME, 0, ""},
        ChoiceRow{"display_is_sdl", nullptr, nullptr, nullptr, 0, AUDIO_SINK_SDL, AUDIO_PACE_REALTIME, 0, ""},
        ChoiceRow{"named_driver_is_required", nullptr, nullptr, "alsa", -1, AUDIO_SINK_SDL, AUDIO_PACE_REALTIME, 1, ""},
        ChoiceRow{"sdl_named", "sdl", nullptr, nullptr, 1, AUDIO_SINK_SDL, AUDIO_PACE_REALTIME, 1, ""},
        ChoiceRow{"null_named", "null", nullptr, nullptr, 0, AUDIO_SINK_NULL, AUDIO_PACE_REALTIME, 0, ""},
        ChoiceRow{"wav_named", "wav:/tmp/a b.wav", nullptr, nullptr, -1, AUDIO_SINK_WAV, AUDIO_PACE_REALTIME, 0, "/tmp/a b.wav"},
        ChoiceRow{"wav_without_path_is_ignored", "wav:", nullptr, nullptr, 1, AUDIO_SINK_NULL, AUDIO_PACE_REALTIME, 0, ""},
        ChoiceRow{"unknown_is_ignored", "speakers", nullptr, nullptr, 1, AUDIO_SINK_NULL, AUDIO_PACE_REALTIME, 0, ""},
        ChoiceRow{"unpaced", "null", "1", nullptr, -1, AUDIO_SINK_NULL, AUDIO_PACE_FRAME, 0, ""},
        ChoiceRow{"unpaced_only_for_1", "null", "yes", nullptr, -1, AUDIO_SINK_NULL, AUDIO_PACE_REALTIME, 0, ""}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
