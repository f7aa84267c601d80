// The mixer as heard: bit-exact unity gain, mono on both sides, the gain chain of buses
// and VCAs, ramps, pause, stops and fade-outs, loops, instance reclaiming and the pools.
//
// Cases still wanted: several voices crossing a loop point in the same block.

#include <gtest/gtest.h>

#include "tests/platform/audio/audio_test_support.h"

namespace {

using audiotest::EngineTest;

// A signed copy of the block size, so that frame arithmetic in these tests stays in int32_t.
constexpr int32_t kBlock = AUDIO_BLOCK_FRAMES;

// A bank of one event per sound on bus:/SFX (child of bus:/Group, child of bus:/), with
// vca:/SFX on bus:/SFX and vca:/Group on bus:/Group.
struct MixBank {
  // Five factors of the gain chain come from this layout: the three nested buses and one VCA on
  // each of the two lower ones.
  BankSpec spec;
  MixBank() {
    spec.buses.push_back({"bus:/", "", 1.0f});
    spec.buses.push_back({"bus:/Group", "bus:/", 1.0f});
    spec.buses.push_back({"bus:/SFX", "bus:/Group", 1.0f});
    spec.vcas.push_back({"vca:/SFX", {"bus:/SFX"}, 1.0f});
    spec.vcas.push_back({"vca:/Group", {"bus:/Group"}, 1.0f});
  }
  // Adds an event together with its own sound and returns the object, so calls can be chained and
  // the finished spec read from the temporary within one expression.
  MixBank& event(const char* path, BankSound sound, bool loop = false, uint32_t fadeMs = 0, float volume = 1.0f) {
    BankEventSpec e;
    e.path = path;
    e.bus = "bus:/SFX";
    // Taken before the sound is pushed, so the current size is the index the sound is about to
    // get: 0 for the first event, 1 for the second.
    e.sound = static_cast<int32_t>(spec.sounds.size());
    e.loop = loop;
    e.fadeOutMs = fadeMs;
    e.volume = volume;
    spec.events.push_back(e);
    spec.sounds.push_back(std::move(sound));
    return *this;
  }
};

std::vector<int16_t> ramp16(size_t n, int32_t start, int32_t step) {
  std::vector<int16_t> v(n);
  // The remainder keeps the sign of the left operand, so values stay within 16 bits. A start of
  // -32768 gives 0 for the first frame, and with a step of 43 the next is -32725.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((start + step * static_cast<int32_t>(i)) % 32768);
  return v;
}

TEST_F(EngineTest, OneVoiceAtUnityIsBitExactThenSilent) {
  std::vector<int16_t> left = ramp16(1500, -32768, 43), right = ramp16(1500, 32767, -41);
  AudioBank* bank = load(MixBank().event("event:/Mono", audiotest::mono(left)).event("event:/Stereo", audiotest::stereo(left, right)).spec);
  // The path is asked for in another case than the bank's spelling, and it still has to find the
  // event.
  const AudioInstance mono = start(event(bank, "event:/mono"));
  // Releasing a playing instance does not cut it off: it plays to its end, and only then does the
  // pool take it back.
  ASSERT_EQ(audioInstanceRelease(mono), AUDIO_OK);
  // 2048 frames are four whole blocks, so the 1500-frame sound ends inside the third and leaves a
  // silent tail to check.
  std::vector<int16_t> out = render(2048);
  for (size_t i = 0; i < left.size(); ++i) {
    ASSERT_EQ(out[2 * i], left[i]) << i;
    ASSERT_EQ(out[2 * i + 1], left[i]) << "mono feeds both sides, frame " << i;
  }
  EXPECT_TRUE(audiotest::allZero(out, 2 * left.size()));
  EXPECT_EQ(stateOf(mono), AUDIO_STATE_STOPPED);
  EXPECT_EQ(audioInstancesInUse(), 0) << "the released instance is reclaimed";

  const AudioInstance both = start(event(bank, "event:/Stereo"));
  out = render(1500);
  EXPECT_EQ(audiotest::channel(out, 0), left);
  EXPECT_EQ(audiotest::channel(out, 1), right);
  // One more block gives the mixer the chance to notice the end before the state is read.
  render(kBlock);
  EXPECT_EQ(stateOf(both), AUDIO_STATE_STOPPED);
  EXPECT_EQ(audioInstancesInUse(), 1) << "not released: kept for its owner";
}

// One row of the gain table. The seven factors multiply to the expected gain, and a row that
// changes a single factor shows which stage is at fault when it fails.
struct GainCase {
  const char* name;
  float eventVolume, instance, sfxBus, groupBus, master, sfxVca, groupVca;
  float expected;
};

class MixerGain : public EngineTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(MixerGain, ProductOfTheChainToTheMasterBus) {
  const GainCase& c = GetParam();
  // Four blocks of a constant level keep the sound from ending within the measured block. At 20000
  // even the 1.5 row gives 30000, which stays below the clamp at 32767.
  AudioBank* bank = load(MixBank().event("event:/Tone", audiotest::mono(std::vector<int16_t>(4 * kBlock, 20000)), false, 0, c.eventVolume).spec);
  audioBusSetVolume(audioGetBus("bus:/SFX"), c.sfxBus);
  audioBusSetVolume(audioGetBus("bus:/Group"), c.groupBus);
  audioBusSetVolume(audioGetBus("bus:/"), c.master);
  audioVcaSetVolume(audioGetVca("vca:/SFX"), c.sfxVca);
  audioVcaSetVolume(audioGetVca("vca:/Group"), c.groupVca);
  AudioInstance instance;
  // Created and started in separate steps so that the instance volume is set in between. A change
  // made after the first block would ramp instead, and the check on the first frame would fail.
  ASSERT_EQ(audioEventCreateInstance(event(bank, "event:/Tone"), &instance), AUDIO_OK);
  audioInstanceSetVolume(instance, c.instance);
  audioInstanceStart(instance);
  const std::vector<int16_t> out = render(kBlock);
  const double expected = 20000.0 * c.expected;
  // The tolerance covers rounding of fractional results, such as 20000 x 0.0078125 = 156.25 in the
  // row that halves all seven factors.
  EXPECT_NEAR(out[0], expected, 1.0) << "the first block starts at its gain";
  EXPECT_NEAR(out[2 * kBlock - 1], expected, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Rows, MixerGain,
                         ::testing::Values(GainCase{"unity", 1, 1, 1, 1, 1, 1, 1, 1.0f},
                                           GainCase{"event", 0.5f, 1, 1, 1, 1, 1, 1, 0.5f},
                                           GainCase{"instance", 1, 0.25f, 1, 1, 1, 1, 1, 0.25f},
                                           GainCase{"own_bus", 1, 1, 0.5f, 1, 1, 1, 1, 0.5f},
                                           GainCase{"parent_bus", 1, 1, 1, 0.5f, 1, 1, 1, 0.5f},
                                           GainCase{"master_bus", 1, 1, 1, 1, 0.5f, 1, 1, 0.5f},
                                           GainCase{"vca_on_own_bus", 1, 1, 1, 1, 1, 0.5f, 1, 0.5f},
                                           GainCase{"vca_on_parent", 1, 1, 1, 1, 1, 1, 0.25f, 0.25f},
                                           GainCase{"all_of_them", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0078125f},
                                           GainCase{"above_unity", 1, 1.5f, 1, 1, 1, 1, 1, 1.5f}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(EngineTest, GainChangesRampOverOneBlock) {
  AudioBank* bank = load(MixBank().event("event:/Dc", audiotest::mono(std::vector<int16_t>(8 * kBlock, 16384))).spec);
  const AudioInstance instance = start(event(bank, "event:/Dc"));
  // Plays one block at full gain first, because the ramp needs a previous gain to start from.
  render(kBlock);
  ASSERT_EQ(audioInstanceSetVolume(instance, 0.5f), AUDIO_OK);
  const std::vector<int16_t> rampBlock = render(kBlock);
  for (int32_t k = 0; k < kBlock; ++k) {
    // The ramp starts at the old gain and reaches the new one only at the next block: frame 0 is
    // 16384, frame 256 is 12288, and the last frame is still just above 8192.
    ASSERT_NEAR(rampBlock[2 * k], 16384.0 * (1.0 - 0.5 * k / kBlock), 1.0) << k;
  }
  const std::vector<int16_t> after = render(kBlock);
  EXPECT_EQ(after.front(), 8192);
  EXPECT_EQ(after.back(), 8192);
  // A bus change ramps the same way.
  audioBusSetVolume(audioGetBus("bus:/Group"), 0.0f);
  const std::vector<int16_t> down = render(kBlock);
  EXPECT_EQ(down[0], 8192);
  // Halfway through the block the bus has fallen halfway from 1 to 0, so 8192 becomes 4096. Full
  // silence starts with the block after.
  EXPECT_NEAR(down[2 * (kBlock / 2)], 4096, 1);
  EXPECT_TRUE(audiotest::allZero(render(kBlock)));
}

TEST_F(EngineTest, PausedVoiceHoldsItsPlace) {
  const std::vector<int16_t> tone = ramp16(3 * kBlock, 1, 7);
  AudioBank* bank = load(MixBank().event("event:/Ramp", audiotest::mono(tone)).spec);
  const AudioInstance instance = start(event(bank, "event:/Ramp"));
  render(kBlock);
  audioInstanceSetPaused(instance, 1);
  int32_t paused = 0;
  EXPECT_EQ(audioInstanceGetPaused(instance, &paused), AUDIO_OK);
  EXPECT_EQ(paused, 1);
  // Two blocks pass in silence. Had the position kept moving, the three-block sound would be used
  // up and nothing would be left to resume.
  EXPECT_TRUE(audiotest::allZero(render(2 * kBlock)));
  EXPECT_EQ(stateOf(instance), AUDIO_STATE_PLAYING) << "paused is still playing";
  audioInstanceSetPaused(instance, 0);
  const std::vector<int16_t> resumed = render(kBlock);
  // Frame 512 of the ramp is 1 + 7 x 512 = 3585, heard at full level at once, so neither the pause
  // nor the resume skips a frame.
  EXPECT_EQ(resumed[0], tone[kBlock]) << "continues where it paused";
}

TEST_F(EngineTest, ImmediateStopSilencesAtTheNextBlock) {
  AudioBank* bank = load(MixBank().event("event:/Loop", audiotest::mono(std::vector<int16_t>(100, 3000)), true, 200).spec);
  const AudioInstance instance = start(event(bank, "event:/Loop"));
  EXPECT_EQ(render(kBlock).back(), 3000);
  // The event has a 200 ms fade-out, which an immediate stop must ignore.
  audioInstanceStop(instance, AUDIO_STOP_IMMEDIATE);
  EXPECT_TRUE(audiotest::allZero(render(kBlock)));
  EXPECT_EQ(stateOf(instance), AUDIO_STATE_STOPPED);
  // Restart from the beginning.
  audioInstanceStart(instance);
  // A start is only a queued command at this point; the state moves on to PLAYING once a block has
  // been mixed.
  EXPECT_EQ(stateOf(instance), AUDIO_STATE_STARTING);
  EXPECT_EQ(render(1)[0], 3000);
  EXPECT_EQ(stateOf(instance), AUDIO_STATE_PLAYING);
}

TEST_F(EngineTest, FadeOutStopFallsLinearlyToZeroOverTheFadeTime) {
  constexpr uint32_t kFadeMs = 100;
  // At 48 kHz a millisecond is 48 frames, so the fade lasts 4800. That is nine blocks and 192
  // frames, which puts its end inside a block and not on a boundary.
  constexpr int32_t kFadeFrames = kFadeMs * 48;
  AudioBank* bank = load(MixBank().event("event:/Loop", audiotest::mono(std::vector<int16_t>(333, 20000)), true, kFadeMs).spec);
  const AudioInstance instance = start(event(bank, "event:/Loop"));
  render(kBlock);
  audioInstanceStop(instance, AUDIO_STOP_ALLOW_FADEOUT);
  // The extra block shows the silence after the fade and lets the voice reach STOPPED.
  const std::vector<int16_t> fade = render(kFadeFrames + kBlock);
  EXPECT_EQ(stateOf(instance), AUDIO_STATE_STOPPED);
  // Steps of 97 sample the line at changing places within the blocks. At frame 2425, for example,
  // the level should be about 9896.
  for (int32_t k = 0; k < kFadeFrames; k += 97) {
    ASSERT_NEAR(fade[2 * k], 20000.0 * (1.0 - double(k) / kFadeFrames), 1.0) << k;
  }
  EXPECT_TRUE(audiotest::allZero(fade, 2 * kFadeFrames)) << "silent once the fade time is over";
}

TEST_F(EngineTest, StoppingStateWhileFading) {
  // 50 ms are 2400 frames, so the voice is still fading after the single block rendered below.
  AudioBank* bank = load(MixBank().event("event:/Loop", audiotest::mono(std::vector<int16_t>(64, 1000)), true, 50).spec);
  const AudioInstance instance = start(event(bank, "event:/Loop"));
  render(kBlock);
  audioInstanceStop(instance, AUDIO_STOP_ALLOW_FADEOUT);
  render(kBlock);
  EXPECT_EQ(stateOf(instance), AUDIO_STATE_STOPPING);
  // An immediate stop overrides a fade already under way.
  audioInstanceStop(instance, AUDIO_STOP_IMMEDIATE);
  // The frames asked for so far were whole blocks, so even one more frame makes the mixer run a
  // new block and take the command.
  render(1);
  EXPECT_EQ(stateOf(instance), AUDIO_STATE_STOPPED);
}

TEST_F(EngineTest, EventWithoutFadeOutStopsAtOnceWhenFadeAllowed) {
  AudioBank* bank = load(MixBank().event("event:/Loop", audiotest::mono(std::vector<int16_t>(64, 1000)), true, 0).spec);
  const AudioInstance instance = start(event(bank, "event:/Loop"));
  render(kBlock);
  // With a fade time of zero, allowing a fade-out gives the same result as an immediate stop.
  audioInstanceStop(instance, AUDIO_STOP_ALLOW_FADEOUT);
  EXPECT_TRUE(audiotest::allZero(render(kBlock)));
}

TEST_F(EngineTest, LoopRepeatsTheSampleAcrossBlocks) {
  const std::vector<int16_t> tone = ramp16(700, 5, 11);
  AudioBank* bank = load(MixBank().event("event:/Loop", audiotest::mono(tone), true).spec);
  start(event(bank, "event:/Loop"));
  const std::vector<int16_t> out = render(5000);
  // 700 frames do not divide evenly into blocks, so the loop point falls inside them. 5000 frames
  // are seven full turns and 100 frames more, and each wrap must neither repeat nor drop a frame.
  for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(out[2 * i], tone[i % tone.size()]) << i;
}

TEST_F(EngineTest, OutputClampsToSixteenBits) {
  AudioBank* bank = load(MixBank()
                             .event("event:/Up", audiotest::mono(std::vector<int16_t>(kBlock, 30000)))
                             .event("event:/Down", audiotest::mono(std::vector<int16_t>(kBlock, -30000)), false, 0, 2.0f)
                             .spec);
  // Starting one event twice gives two independent voices, whose sum of 60000 must clamp to 32767
  // and not wrap to a negative value.
  start(event(bank, "event:/Up"));
  start(event(bank, "event:/Up"));
  EXPECT_EQ(render(kBlock)[0], 32767);
  // Both earlier voices lasted exactly one block and are gone, so this one is heard alone: -30000
  // x 2 = -60000, clamped to -32768.
  start(event(bank, "event:/Down"));
  EXPECT_EQ(render(1)[0], -32768);
}

TEST_F(EngineTest, ReleasedAndReclaimedHandleIsStale) {
  AudioBank* bank = load(MixBank().event("event:/Short", audiotest::mono(std::vector<int16_t>(10, 4000))).spec);
  const AudioInstance first = start(event(bank, "event:/Short"));
  audioInstanceRelease(first);
  render(kBlock);
  ASSERT_EQ(audioInstancesInUse(), 0);
  // The pool hands the slot out again under a new generation.
  AudioInstance second;
  for (int i = 0; i < AUDIO_INSTANCE_COUNT; ++i) {
    ASSERT_EQ(audioEventCreateInstance(event(bank, "event:/Short"), &second), AUDIO_OK);
    // The low bits of an id are the slot and the bits above them the generation. The mask works
    // only while AUDIO_INSTANCE_COUNT is a power of two.
    if ((second.id & (AUDIO_INSTANCE_COUNT - 1)) == (first.id & (AUDIO_INSTANCE_COUNT - 1))) break;
    // An instance that was never started is also given back after its release, once a block has
    // been mixed.
    audioInstanceRelease(second);
    render(kBlock);
  }
  ASSERT_NE(second, first);
  audioInstanceStart(second);
  EXPECT_EQ(audioInstanceSetVolume(first, 0.0f), AUDIO_ERR_INVALID_HANDLE);
  EXPECT_EQ(audioInstanceStop(first, AUDIO_STOP_IMMEDIATE), AUDIO_ERR_INVALID_HANDLE);
  EXPECT_EQ(audioInstanceRelease(first), AUDIO_ERR_INVALID_HANDLE);
  // Preset to a value that is no state, to show that the query writes STOPPED even when it returns
  // an error.
  int32_t state = -1;
  EXPECT_EQ(audioInstanceGetPlaybackState(first, &state), AUDIO_ERR_INVALID_HANDLE);
  EXPECT_EQ(state, AUDIO_STATE_STOPPED);
  EXPECT_EQ(render(1)[0], 4000) << "the stale calls did not touch the new instance";
}

TEST_F(EngineTest, CallsAfterReleaseActUntilReclaimed) {
  AudioBank* bank = load(MixBank().event("event:/Loop", audiotest::mono(std::vector<int16_t>(64, 1000)), true, 0).spec);
  const AudioInstance instance = start(event(bank, "event:/Loop"));
  // The looping event does not end by itself, so the released instance stays alive until it is
  // stopped.
  ASSERT_EQ(audioInstanceRelease(instance), AUDIO_OK);
  EXPECT_EQ(audioInstanceRelease(instance), AUDIO_ERR_INVALID_HANDLE) << "released once";
  EXPECT_EQ(audioInstanceSetVolume(instance, 0.5f), AUDIO_OK);
  // The volume was set before the first block, so there is no ramp and 1000 x 0.5 holds to the
  // last frame.
  EXPECT_EQ(render(kBlock).back(), 500);
  EXPECT_EQ(audioInstanceStop(instance, AUDIO_STOP_IMMEDIATE), AUDIO_OK);
  render(1);
  EXPECT_EQ(audioInstancesInUse(), 0);
  EXPECT_EQ(audioInstanceSetVolume(instance, 1.0f), AUDIO_ERR_INVALID_HANDLE);
}

TEST_F(EngineTest, InstancePoolHoldsTenTwentyFour) {
  AudioBank* bank = load(MixBank().event("event:/Short", audiotest::mono(std::vector<int16_t>(10, 1))).spec);
  std::vector<AudioInstance> all;
  for (int i = 0; i < AUDIO_INSTANCE_COUNT; ++i) {
    AudioInstance instance;
    ASSERT_EQ(audioEventCreateInstance(event(bank, "event:/Short"), &instance), AUDIO_OK) << i;
    all.push_back(instance);
  }
  AudioInstance extra;
  EXPECT_EQ(audioEventCreateInstance(event(bank, "event:/Short"), &extra), AUDIO_ERR_IN_USE);
  // A refused creation must leave the caller with an empty handle, not with one that could name
  // another instance.
  EXPECT_FALSE(extra);
  audioInstanceRelease(all[77]);
  // The release alone does not free the slot; the mixer has to run a block first.
  render(1);
  EXPECT_EQ(audioEventCreateInstance(event(bank, "event:/Short"), &extra), AUDIO_OK);
}

TEST_F(EngineTest, FullCommandQueueRefusesWithoutWaiting) {
  AudioBank* bank = load(MixBank().event("event:/Loop", audiotest::mono(std::vector<int16_t>(64, 1000)), true).spec);
  const AudioInstance instance = start(event(bank, "event:/Loop"));
  int32_t refused = 0;
  // Nothing is rendered in this loop, so the queue is not drained. The start holds one place,
  // which leaves capacity - 1 for volume changes and 11 of the capacity + 10 attempts refused.
  for (uint32_t i = 0; i < AUDIO_COMMAND_CAPACITY + 10; ++i) {
    if (audioInstanceSetVolume(instance, 0.25f) == AUDIO_ERR_QUEUE_FULL) ++refused;
  }
  EXPECT_EQ(refused, 11) << "capacity less the start command";
  EXPECT_EQ(audioCommandsDropped(), 11u);
  render(kBlock);
  EXPECT_EQ(audioInstanceSetVolume(instance, 1.0f), AUDIO_OK) << "room again after a block";
}

TEST_F(EngineTest, StartedEventsAreLoggedWithTheirBlock) {
  AudioBank* bank = load(MixBank().event("event:/A", audiotest::mono({1})).event("event:/B", audiotest::mono({1})).spec);
  start(event(bank, "event:/A"));
  // Mixes blocks 0, 1 and 2, so the second start is taken up by block 3.
  render(3 * kBlock);
  start(event(bank, "event:/B"));
  render(1);
  ASSERT_EQ(audioStartedEventTotal(), 2u);
  AudioStartedEvent entry;
  ASSERT_EQ(audioStartedEventAt(0, &entry), 1);
  EXPECT_STREQ(entry.path, "event:/A");
  EXPECT_EQ(entry.block, 0u);
  ASSERT_EQ(audioStartedEventAt(1, &entry), 1);
  EXPECT_STREQ(entry.path, "event:/B");
  EXPECT_EQ(entry.block, 3u);
  // Asking past the last entry returns 0 and is not an error code.
  EXPECT_EQ(audioStartedEventAt(2, &entry), 0);
}

TEST_F(EngineTest, CallsRefuseBadArguments) {
  AudioBank* bank = load(MixBank().event("event:/A", audiotest::mono({1})).spec);
  const AudioInstance instance = start(event(bank, "event:/A"));
  EXPECT_EQ(audioInstanceSetVolume(instance, -0.1f), AUDIO_ERR_INVALID_PARAM);
  // NaN compares false with everything, so a plain check for values below zero would let it
  // through.
  EXPECT_EQ(audioInstanceSetVolume(instance, std::nanf("")), AUDIO_ERR_INVALID_PARAM);
  EXPECT_EQ(audioBusSetVolume(audioGetBus("bus:/"), std::numeric_limits<float>::infinity()), AUDIO_ERR_INVALID_PARAM);
  EXPECT_EQ(audioInstanceStop(instance, 7), AUDIO_ERR_INVALID_PARAM);
  EXPECT_EQ(audioInstanceStart(AudioInstance{}), AUDIO_ERR_INVALID_HANDLE);
  // All bits set gives a slot and generation that were not handed out, unlike the zero id of an
  // empty handle above.
  EXPECT_EQ(audioInstanceStart(AudioInstance{0xFFFFFFFFu}), AUDIO_ERR_INVALID_HANDLE);
  EXPECT_EQ(audioEventCreateInstance(nullptr, nullptr), AUDIO_ERR_INVALID_HANDLE);
  EXPECT_EQ(audioBusSetVolume(nullptr, 1.0f), AUDIO_ERR_INVALID_HANDLE);
}

// A plain TEST without the fixture, so no engine is up while these calls are made.
TEST(AudioEngineLife, CallsBeforeStartUpDoNothing) {
  EXPECT_EQ(audioEngineReady(), 0);
  AudioBank* bank = nullptr;
  const uint8_t byte = 0;
  EXPECT_EQ(audioBankLoadMemory(&byte, 1, &bank), AUDIO_ERR_NOT_READY);
  EXPECT_EQ(audioGetBus("bus:/"), nullptr);
  // 1025 is slot 1 with generation 1, a plausible handle, and the answer is still NOT_READY
  // because readiness is judged before the handle.
  EXPECT_EQ(audioInstanceStart(AudioInstance{1025}), AUDIO_ERR_NOT_READY);
  EXPECT_EQ(audioSinkRender(nullptr, 100), 0);
  // Locking, unlocking and shutting down must return normally with no engine, so clean-up code
  // needs no check of its own.
  audioLockMixer();
  audioUnlockMixer();
  audioEngineShutdown();
}

TEST(AudioEngineLife, TooSmallMemoryFailsAndLeavesNothingUp) {
  std::vector<uint8_t> small(64 * 1024);
  AudioEngineConfig config;
  config.memory = small.data();
  config.memoryBytes = small.size();
  config.sink = EngineTest::manualNull();
  EXPECT_EQ(audioEngineInit(&config), AUDIO_ERR_MEMORY);
  // A start-up that fails half way must not leave the engine marked as ready.
  EXPECT_EQ(audioEngineReady(), 0);
  EXPECT_EQ(audioEngineInit(nullptr), AUDIO_ERR_INVALID_PARAM);
}

TEST_F(EngineTest, SecondStartUpIsRefused) {
  // Separate memory of full size, so the refusal can come only from the engine the fixture already
  // runs, which must stay up.
  std::vector<uint8_t> other(AUDIO_MEMORY_BYTES);
  AudioEngineConfig config;
  config.memory = other.data();
  config.memoryBytes = other.size();
  EXPECT_EQ(audioEngineInit(&config), AUDIO_ERR_IN_USE);
  EXPECT_EQ(audioEngineReady(), 1);
}

} // namespace
