// The emulator host's sound through the audio engine's null sink: the queue against a
// 60 Hz host clock, the tone that comes out, underruns, the volume floor, the delayed
// start, the cap (a PAL cartridge outrunning the output), no stream without audio, and
// the mixer's thread pulling while the main thread runs, pauses and shuts down.
#include "tests/game/emu_host_fixture.h"

#include <atomic>
#include <thread>

namespace {

using hosttest::HostTest;
using hosttest::leftFrequency;
using hosttest::rms;

using hosttest::SimulatedOutput;

constexpr int32_t kBlock = AUDIO_BLOCK_FRAMES;

TEST_F(HostTest, QueueSettlesAgainstTheHostClockAndTheToneComesThrough) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  SimulatedOutput output;
  int32_t lowest = EMU_HOST_QUEUE_CAP, highest = 0;
  constexpr int64_t kFrames = 60 * 60;
  for (int64_t f = 1; f <= kFrames; ++f) {
    hostFrame();
    if (f > 10 * 60) {
      const int32_t q = emuHostQueuedBlocks();
      lowest = std::min(lowest, q);
      highest = std::max(highest, q);
    }
    output.pullUntilFrame(f);
  }
  EXPECT_GE(lowest, 5) << "queue " << lowest << ".." << highest << " blocks";
  EXPECT_LE(highest, 10) << "queue " << lowest << ".." << highest << " blocks";
  EXPECT_EQ(emuHostState().dropped, 0u);
  const std::vector<int16_t> late = output.seconds(50, 60);
  EXPECT_GT(rms(late), 1000.0) << "the tone is clearly above silence";
  // PSG channel 0 at period 254: 3579545 / (32 x 254) Hz, give or take the rate trim.
  EXPECT_NEAR(leftFrequency(late, AUDIO_SAMPLE_RATE), 440.4, 440.4 * 0.02);
  EXPECT_LT(emuHostState().underruns, 5u) << "the queue never ran dry once settled";
}

TEST_F(HostTest, UnderrunOutputIsSilence) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  SimulatedOutput output;
  int64_t f = 1;
  for (; f <= 120; ++f) {
    hostFrame();
    output.pullUntilFrame(f);
  }
  const uint32_t underrunsBefore = emuHostState().underruns;
  // The machine stops feeding the queue; the stream keeps playing.
  for (int64_t g = f; g < f + 60; ++g) output.pullUntilFrame(g);
  EXPECT_GT(emuHostState().underruns, underrunsBefore);
  // The queue (at most 10 blocks of 800 frames) is gone well within half a second.
  const std::vector<int16_t> tail = output.seconds(2.5, 3.0);
  ASSERT_FALSE(tail.empty());
  EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(HostTest, VolumeZeroReachesTheSinkAsOnePercent) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  SimulatedOutput output;
  int64_t f = 1;
  auto run = [&](int64_t frames) {
    for (const int64_t end = f + frames; f < end; ++f) {
      hostFrame();
      output.pullUntilFrame(f);
    }
  };
  run(5 * 60);
  emuHostSoundVolume = 0.0f;
  run(5 * 60);
  EXPECT_FLOAT_EQ(emuHostStreamVolume(), 0.0f);
  const double full = rms(output.seconds(2, 4.5)), floor = rms(output.seconds(7, 9.5));
  ASSERT_GT(full, 1000.0);
  EXPECT_NEAR(floor / full, 0.01, 0.001);
}

TEST_F(HostTest, AVolumeChangeReachesTheChannelOnTheUpdateAfterNext) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  hostFrame();
  emuHostSoundVolume = 0.5f;
  EXPECT_FLOAT_EQ(emuHostStreamVolume(), 1.0f);
  hostFrame();
  EXPECT_FLOAT_EQ(emuHostStreamVolume(), 0.5f);
}

TEST_F(HostTest, FadeTimerHoldsTheVolumeThenRestoresIt) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  emuHostSetStreamVolume(0.0f);
  emuHostSetFadeTimer(0.25f);
  int32_t updates = 0;
  while (emuHostStreamVolume() == 0.0f && updates < 100) {
    hostFrame();
    ++updates;
  }
  // 0.25 s of 1/60 s gameplay steps.
  EXPECT_GE(updates, 14);
  EXPECT_LE(updates, 16);
  EXPECT_FLOAT_EQ(emuHostStreamVolume(), 1.0f);
}

TEST_F(HostTest, StreamStartsOnTheFifthUpdate) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  std::vector<int16_t> block(size_t(kBlock) * 2);
  for (int i = 1; i <= 4; ++i) {
    hostFrame();
    audioSinkRender(block.data(), kBlock);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 0; })) << "update " << i;
    EXPECT_EQ(emuHostQueuedBlocks(), i) << "the paused stream reads nothing";
  }
  EXPECT_EQ(emuHostState().streamStarted, 0);
  hostFrame();
  EXPECT_EQ(emuHostState().streamStarted, 1);
  audioSinkRender(block.data(), kBlock);
  EXPECT_GT(rms(block), 200.0) << "the first block plays the queued sound";
}

TEST_F(HostTest, QueueWithoutAReaderStopsAtItsCap) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  for (int i = 0; i < 100; ++i) {
    hostFrame();
    ASSERT_LE(emuHostQueuedBlocks(), EMU_HOST_QUEUE_CAP);
  }
  const EmuHostState& h = emuHostState();
  EXPECT_EQ(emuHostQueuedBlocks(), EMU_HOST_QUEUE_CAP);
  EXPECT_EQ(h.dropped, uint32_t(100 - EMU_HOST_QUEUE_CAP));
  // Update u finds u - 1 blocks before it queues its own: from update 16 on that is the
  // target or more.
  EXPECT_EQ(h.overruns, uint32_t(100 - EMU_HOST_QUEUE_TARGET));
  emuHostFlushSound();
  EXPECT_EQ(emuHostQueuedBlocks(), 0);
}

TEST_F(HostTest, ThePalCartridgeOutrunsTheOutputWithinTheCap) {
  ASSERT_EQ(emuHostStart("host_tone_pal"), 1);
  SimulatedOutput output;
  int32_t most = 0, fewest = 1 << 30;
  for (int64_t f = 1; f <= 600; ++f) {
    hostFrame();
    most = std::max(most, emuHostState().sampleCount);
    fewest = std::min(fewest, emuHostState().sampleCount);
    ASSERT_LE(emuHostQueuedBlocks(), EMU_HOST_QUEUE_CAP) << "frame " << f;
    output.pullUntilFrame(f);
  }
  EXPECT_LE(most, emu::EMU_MAX_FRAME_SAMPLES);
  EXPECT_GT(fewest, 900) << "50 frames per second: about 960 samples each";
  EXPECT_GT(emuHostState().dropped, 0u) << "60 host frames a second of 50 Hz sound cannot all play";
  EXPECT_GT(rms(output.seconds(5, 10)), 1000.0);
}

class HostWithoutAudio : public HostTest {
protected:
  void SetUp() override { setUpHost(false); }
};

TEST_F(HostWithoutAudio, MachineRunsAndNothingIsQueued) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  for (int i = 0; i < 30; ++i) hostFrame();
  EXPECT_EQ(emuHostState().framesRun, 30u);
  EXPECT_GT(emuHostState().sampleCount, 700) << "the machine still makes its samples";
  EXPECT_EQ(emuHostState().channel, nullptr);
  EXPECT_EQ(emuHostQueuedBlocks(), 0);
  emuHostPause();
  emuHostResume();
}

// [SECTION] The mixer's thread

// A thread standing in for the mixer's: it pulls blocks as fast as it can until told to
// stop, as a real-time sink does when the main thread is slow.
class MixerThread {
public:
  MixerThread()
      : thread_([this] {
          std::vector<int16_t> block(size_t(kBlock) * 2);
          while (!stop_.load()) {
            audioSinkRender(block.data(), kBlock);
            ++blocks_;
          }
        }) {}
  ~MixerThread() { join(); }
  void join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  uint64_t blocks() const { return blocks_.load(); }

private:
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> blocks_{0};
  std::thread thread_;
};

TEST_F(HostTest, ShutdownWhileTheMixerPulls) {
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(emuHostStart("host_tone"), 1);
    MixerThread mixer;
    for (int i = 0; i < 120; ++i) {
      hostFrame();
      if (i % 40 == 20) emuHostPause();
      if (i % 40 == 30) emuHostResume();
      if (i % 50 == 0) emuHostFlushSound();
    }
    while (mixer.blocks() < 50) std::this_thread::yield();
    emuHostShutdown(); // the stream goes first, while the mixer is mid-pull
    mixer.join();
    EXPECT_EQ(emuHostState().blocks, nullptr);
    EXPECT_EQ(emuHostState().streamLock, nullptr);
    ASSERT_EQ(emuHostInit(), 1);
  }
}

TEST_F(HostTest, AudioShutdownWhileTheMixerPullsLeavesTheHostSilentButRunning) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  {
    MixerThread mixer;
    for (int i = 0; i < 30; ++i) hostFrame();
    mixer.join();
  }
  ClAudioManager::shutdown();
  for (int i = 0; i < 10; ++i) hostFrame();
  EXPECT_EQ(emuHostRunning(), 1);
  emuHostShutdown();
}

} // namespace
