// The user PCM stream as the emulator host drives it: a read callback filling decode-buffer
// chunks, paused play, volume on the master bus, underruns, the mixer lock inside the
// callback, and the guarantee that a stopped or released stream is never read again.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "tests/platform/audio/audio_test_support.h"

namespace {

using audiotest::EngineTest;

constexpr int32_t kBlock = AUDIO_BLOCK_FRAMES;
constexpr uint32_t kDecodeFrames = 4096;

// A source of s16 stereo: left counts up from `next`, right is its negation. `limit`
// frames per call (the rest is left unwritten, an underrun).
struct RampSource {
  int16_t next = -32000;
  uint32_t limit = UINT32_MAX;
  std::atomic<int32_t> calls{0};
  bool takeMixerLock = false;
  std::mutex* hostLock = nullptr;

  static int32_t read(void* user, void* data, uint32_t bytes) {
    auto* self = static_cast<RampSource*>(user);
    self->calls.fetch_add(1);
    if (self->takeMixerLock) audioLockMixer();
    if (self->hostLock) self->hostLock->lock();
    auto* out = static_cast<int16_t*>(data);
    const uint32_t frames = std::min(bytes / 4, self->limit);
    for (uint32_t i = 0; i < frames; ++i) {
      out[2 * i] = self->next;
      out[2 * i + 1] = static_cast<int16_t>(-self->next);
      self->next = static_cast<int16_t>(self->next == 32000 ? -32000 : self->next + 1);
    }
    if (self->hostLock) self->hostLock->unlock();
    if (self->takeMixerLock) audioUnlockMixer();
    return 0;
  }
};

class StreamTest : public EngineTest {
public:
  AudioStream* create(RampSource* source) {
    AudioStreamDesc desc;
    desc.lengthBytes = 8192;
    desc.decodeBufferFrames = kDecodeFrames;
    desc.read = RampSource::read;
    desc.user = source;
    AudioStream* stream = nullptr;
    EXPECT_EQ(audioStreamCreate(&desc, &stream), AUDIO_OK);
    return stream;
  }
};

TEST_F(StreamTest, RampIsBitExactAfterUnpausing) {
  RampSource source;
  AudioStream* stream = create(&source);
  AudioChannel* channel = nullptr;
  ASSERT_EQ(audioStreamPlay(stream, 1, &channel), AUDIO_OK);
  EXPECT_TRUE(audiotest::allZero(render(3 * kBlock))) << "nothing while paused";
  EXPECT_EQ(source.calls.load(), 0);
  EXPECT_EQ(audioChannelSetPaused(channel, 0), 0);
  const std::vector<int16_t> out = render(3 * kDecodeFrames);
  int16_t expected = -32000;
  for (size_t i = 0; i < out.size() / 2; ++i) {
    ASSERT_EQ(out[2 * i], expected) << i;
    ASSERT_EQ(out[2 * i + 1], -expected) << i;
    expected = static_cast<int16_t>(expected + 1);
  }
  EXPECT_EQ(source.calls.load(), 3) << "one call per decode-buffer chunk";
}

TEST_F(StreamTest, UnderrunPlaysZerosNotOldSound) {
  RampSource source;
  source.limit = 1000;
  AudioStream* stream = create(&source);
  AudioChannel* channel = nullptr;
  audioStreamPlay(stream, 0, &channel);
  const std::vector<int16_t> out = render(2 * kDecodeFrames);
  EXPECT_EQ(out[2 * 999], -32000 + 999);
  EXPECT_TRUE(audiotest::allZero(out, 2 * 1000, 2 * kDecodeFrames)) << "the unfilled rest of the first chunk";
  EXPECT_EQ(out[2 * kDecodeFrames], -32000 + 1000) << "the second chunk starts where the source went on";
  EXPECT_TRUE(audiotest::allZero(out, 2 * (kDecodeFrames + 1000)));
}

TEST_F(StreamTest, VolumeAndTheMasterBusScaleIt) {
  BankSpec spec;
  spec.buses.push_back({"bus:/", "", 1.0f});
  load(spec);
  RampSource source;
  AudioStream* stream = create(&source);
  AudioChannel* channel = nullptr;
  audioStreamPlay(stream, 0, &channel);
  ASSERT_EQ(audioChannelSetVolume(channel, 0.5f), AUDIO_OK);
  std::vector<int16_t> out = render(kBlock);
  for (int32_t k = 0; k < kBlock; ++k) {
    ASSERT_EQ(out[2 * k], static_cast<int16_t>(std::nearbyint((-32000 + k) * 0.5f))) << "halved from the first block";
  }
  audioBusSetVolume(audioGetBus("bus:/"), 0.0f);
  render(kBlock); // the ramp down
  EXPECT_TRUE(audiotest::allZero(render(kBlock))) << "the global gain reaches the stream";
}

TEST_F(StreamTest, CallbackMayTakeTheMixerLock) {
  RampSource source;
  source.takeMixerLock = true;
  AudioStream* stream = create(&source);
  audioStreamPlay(stream, 0, nullptr);
  EXPECT_EQ(render(kBlock)[0], -32000);
  EXPECT_EQ(source.calls.load(), 1);
}

TEST_F(StreamTest, StopAndReleaseEndTheReads) {
  RampSource source;
  AudioStream* stream = create(&source);
  AudioChannel* channel = nullptr;
  audioStreamPlay(stream, 0, &channel);
  render(kDecodeFrames + kBlock);
  const int32_t calls = source.calls.load();
  ASSERT_EQ(audioStreamStop(stream), AUDIO_OK);
  EXPECT_TRUE(audiotest::allZero(render(4 * kDecodeFrames)));
  EXPECT_EQ(source.calls.load(), calls);
  EXPECT_EQ(audioChannelSetPaused(channel, 1), AUDIO_ERR_INVALID_HANDLE) << "the channel died with the stop";
  // Played again, it reads again; released, never.
  ASSERT_EQ(audioStreamPlay(stream, 0, &channel), AUDIO_OK);
  render(kBlock);
  EXPECT_EQ(source.calls.load(), calls + 1);
  ASSERT_EQ(audioStreamRelease(stream), AUDIO_OK);
  render(4 * kDecodeFrames);
  EXPECT_EQ(source.calls.load(), calls + 1);
  EXPECT_EQ(audioStreamPlay(stream, 0, &channel), AUDIO_ERR_INVALID_HANDLE);
  EXPECT_EQ(audioStreamCreate(nullptr, &stream), AUDIO_ERR_INVALID_PARAM);
}

TEST_F(StreamTest, OneStreamAndItsLimits) {
  RampSource source;
  AudioStream* stream = create(&source);
  AudioStreamDesc desc;
  desc.lengthBytes = 8192;
  desc.decodeBufferFrames = kDecodeFrames;
  desc.read = RampSource::read;
  AudioStream* second = nullptr;
  EXPECT_EQ(audioStreamCreate(&desc, &second), AUDIO_ERR_IN_USE);
  audioStreamRelease(stream);
  struct Row {
    const char* name;
    void (*edit)(AudioStreamDesc&);
  };
  const Row rows[] = {
      {"no read callback", [](AudioStreamDesc& d) { d.read = nullptr; }},
      {"mono", [](AudioStreamDesc& d) { d.channels = 1; }},
      {"44100 Hz", [](AudioStreamDesc& d) { d.frequency = 44100; }},
      {"not PCM16", [](AudioStreamDesc& d) { d.format = 5; }},
      {"zero length", [](AudioStreamDesc& d) { d.lengthBytes = 0; }},
      {"zero decode buffer", [](AudioStreamDesc& d) { d.decodeBufferFrames = 0; }},
      {"huge decode buffer", [](AudioStreamDesc& d) { d.decodeBufferFrames = 1u << 20; }},
  };
  for (const Row& row : rows) {
    AudioStreamDesc bad = desc;
    row.edit(bad);
    EXPECT_EQ(audioStreamCreate(&bad, &second), AUDIO_ERR_INVALID_PARAM) << row.name;
  }
}

TEST_F(StreamTest, SetPositionIsCalledOnPlay) {
  static int32_t positions = 0;
  positions = 0;
  RampSource source;
  AudioStreamDesc desc;
  desc.lengthBytes = 8192;
  desc.decodeBufferFrames = kDecodeFrames;
  desc.read = RampSource::read;
  desc.setPosition = [](void*, int32_t, uint32_t position) {
    positions += position == 0 ? 1 : 100;
    return 0;
  };
  desc.user = &source;
  AudioStream* stream = nullptr;
  ASSERT_EQ(audioStreamCreate(&desc, &stream), AUDIO_OK);
  audioStreamPlay(stream, 1, nullptr);
  EXPECT_EQ(positions, 1);
}

// The emulator host's shape: the main thread pauses, unpauses and sets the volume while
// holding its stream lock; the read callback takes the mixer lock and then that lock on
// the sink's thread. Calls never wait for the mixer, so the opposite orders cannot meet.
TEST_F(StreamTest, HostLockOrderRunsTenThousandBlocksWithoutDeadlock) {
  std::mutex hostLock;
  RampSource source;
  source.takeMixerLock = true;
  source.hostLock = &hostLock;
  AudioStreamDesc desc;
  desc.lengthBytes = 8192;
  desc.decodeBufferFrames = kBlock; // a read every block: the most lock traffic
  desc.read = RampSource::read;
  desc.user = &source;
  AudioStream* stream = nullptr;
  ASSERT_EQ(audioStreamCreate(&desc, &stream), AUDIO_OK);
  AudioChannel* channel = nullptr;
  ASSERT_EQ(audioStreamPlay(stream, 1, &channel), AUDIO_OK);

  std::atomic<bool> stop{false};
  std::atomic<int64_t> blocks{0};
  std::thread sinkThread([&] {
    std::vector<int16_t> out(2 * kBlock);
    while (!stop.load()) {
      audioSinkRender(out.data(), kBlock);
      blocks.fetch_add(1);
    }
  });
  int32_t toggles = 0;
  while (blocks.load() < 10000) {
    for (int i = 0; i < 4; ++i, ++toggles) {
      std::lock_guard<std::mutex> hold(hostLock);
      // Each group of four ends unpaused, so every block reads from the stream.
      EXPECT_EQ(audioChannelSetPaused(channel, (toggles & 1) ^ 1), 0);
      EXPECT_EQ(audioChannelSetVolume(channel, (toggles % 10) * 0.1f), 0);
    }
    // A few commands per block, so the bounded queue never fills.
    const int64_t seen = blocks.load();
    while (blocks.load() == seen) std::this_thread::yield();
  }
  {
    std::lock_guard<std::mutex> hold(hostLock);
    audioChannelSetPaused(channel, 0);
  }
  // The unpause applies at the next block boundary: let the stream read once more.
  const int32_t callsBefore = source.calls.load();
  while (source.calls.load() == callsBefore) std::this_thread::yield();
  ASSERT_EQ(audioStreamRelease(stream), AUDIO_OK);
  const int32_t callsAtRelease = source.calls.load();
  const int64_t blocksAtRelease = blocks.load();
  while (blocks.load() < blocksAtRelease + 200) std::this_thread::yield();
  stop.store(true);
  sinkThread.join();
  EXPECT_EQ(source.calls.load(), callsAtRelease) << "the callback ran after the release returned";
  EXPECT_GT(callsAtRelease, 0);
}

} // namespace
