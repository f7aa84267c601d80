// Sound front end: lazy FM synchronisation through the callback set, the per-frame mix,
// the output stage, the rate trim and the host-buffer capacity.
//
// Cases still wanted: a PAL machine's trim clock.
#include "sound_fixture.h"

#include "emulator/console/sound/blip_buffer_internal.h"
#include "emulator/console/sound/ym2612.h"
#include "tests/emulator/assert_counter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace emu;
using soundtest::kNtscFrame;
using soundtest::kPalFrame;

// A fake FM core: counts rendered samples and fills each pair with a fixed level.
struct FakeCore {
  static inline int32_t rendered = 0;
  static inline int32_t calls = 0;
  static inline int32_t level = 0;
  static uint8_t read(uint32_t, uint32_t) { return 0; }
  static void write(uint32_t, uint32_t, uint8_t) {}
  static void reset(uint32_t time) { fmSync(static_cast<int32_t>(time)); }
  static void update(FmSample* out, int32_t n) {
    ++calls;
    for (int32_t i = 0; i < n; ++i) out[i] = {level, level};
    rendered += n;
  }
};

class FrontEndFake : public soundtest::SoundTest {
 protected:
  void SetUp() override {
    soundtest::SoundTest::SetUp();
    fmCallbacks = {FakeCore::read, FakeCore::write, FakeCore::reset, FakeCore::update, 1008};
    FakeCore::rendered = 0;
    FakeCore::calls = 0;
    FakeCore::level = 0;
    soundReset();
  }
};

struct SyncCase {
  const char* name;
  int32_t advance;   // master clocks past fmClock
  int32_t expected;  // samples rendered
};

class FmSyncSteps : public FrontEndFake, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(FmSyncSteps, RendersWholeSamplesRoundedUp) {
  const SyncCase& c = GetParam();
  fmClock = 5000;
  fmOutTime = 5000;
  fmSync(fmClock + c.advance);
  EXPECT_EQ(FakeCore::rendered, c.expected);
  EXPECT_EQ(fmWritePos, c.expected);
  EXPECT_EQ(fmClock, 5000 + c.expected * 1008);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FmSyncSteps,
    ::testing::Values(SyncCase{"past", -1, 0}, SyncCase{"same", 0, 0}, SyncCase{"one", 1, 1},
                      SyncCase{"exact", 1008, 1}, SyncCase{"justOver", 1009, 2},
                      SyncCase{"tenExact", 10080, 10}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FrontEndFake, NtscFrameMixes889SamplesAndCarries72Clocks) {
  int16_t out[2 * AUDIO_HOST_MAX_SAMPLES];
  const int32_t n = audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, kNtscFrame);
  EXPECT_EQ(FakeCore::rendered, 889);
  EXPECT_EQ(fmOutTime, 889u * 1008u - kNtscFrame);
  EXPECT_EQ(fmClock, 72);
  EXPECT_EQ(fmWritePos, 0);
  EXPECT_EQ(n, 801);
}

// Fault: fmSync rendered without a bound and wrote past the frame's FM buffer when a time
// far beyond the frame reached it.
TEST_F(FrontEndFake, SyncStopsAtTheEndOfTheFmBuffer) {
  fmSync(INT32_MAX);
  EXPECT_EQ(FakeCore::rendered, FM_SAMPLE_BUFFER_PAIRS);
  EXPECT_EQ(fmWritePos, FM_SAMPLE_BUFFER_PAIRS);
  fmSync(INT32_MAX);
  EXPECT_EQ(FakeCore::rendered, FM_SAMPLE_BUFFER_PAIRS);
  int16_t out[2 * AUDIO_HOST_MAX_SAMPLES];
  audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, kNtscFrame);
  // The next frame starts cleanly.
  EXPECT_LT(fmWritePos, FM_SAMPLE_BUFFER_PAIRS);
  EXPECT_GE(fmClock, 0);
}

struct StaleCase {
  const char* name;
  uint32_t clock;    // fmClock at the frame end
  uint32_t outTime;  // time of the next pair to mix
  bool core;         // an FM core with an update function is installed
};

class FrontEndStale : public FrontEndFake, public ::testing::WithParamInterface<StaleCase> {};

// Fault: with nothing rendered in a frame the stale first pair of the FM buffer was mixed
// as a new level.
TEST_P(FrontEndStale, NothingRenderedMixesNothing) {
  const StaleCase& c = GetParam();
  if (!c.core) fmCallbacks.update = nullptr;
  fmSampleBuffer[0] = {20000, 20000};
  fmClock = static_cast<int32_t>(c.clock);
  fmOutTime = c.outTime;
  int16_t out[2 * AUDIO_HOST_MAX_SAMPLES];
  const int32_t n = audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, kNtscFrame);
  EXPECT_EQ(FakeCore::rendered, 0);
  EXPECT_EQ(fmPrevLeft, 0);
  EXPECT_EQ(fmWritePos, 0);
  for (int32_t i = 0; i < 2 * n; ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FrontEndStale,
    ::testing::Values(StaleCase{"runToTheFrameEnd", kNtscFrame, kNtscFrame, true},
                      // A restored clock at the frame end with the output time still at 0.
                      StaleCase{"clockAheadOfTheOutput", kNtscFrame, 0, true},
                      // No FM core selected: nothing ever renders.
                      StaleCase{"noCore", 0, 0, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FrontEndFake, PreampScalesTheMixedLevel) {
  emuConfig.filter = 0;
  emuConfig.fmPreamp = 50;
  FakeCore::level = 2001;
  std::vector<int16_t> s;
  runFrames(1, s);
  EXPECT_EQ(fmPrevLeft, 1000);  // 2001 x 50 / 100, truncated
  EXPECT_EQ(fmPrevRight, 1000);
}

TEST_F(FrontEndFake, SamplesOfAFrameEndingPastTheFrameOpenTheNext) {
  // A bus access late in the frame ran the core beyond its end.
  fmSync(static_cast<int32_t>(kNtscFrame) + 3000);
  const int32_t rendered = FakeCore::rendered;
  int16_t out[2 * AUDIO_HOST_MAX_SAMPLES];
  audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, kNtscFrame);
  EXPECT_EQ(FakeCore::rendered, rendered);
  // The pairs at or after the frame end stay and their times line up with the clock.
  EXPECT_GT(fmWritePos, 0);
  EXPECT_EQ(fmOutTime + static_cast<uint32_t>(fmWritePos) * 1008u, static_cast<uint32_t>(fmClock));
}

TEST_F(FrontEndFake, LowPassFirstSampleAndConvergence) {
  emuConfig.filter = 1;
  int16_t s[2] = {32767, 32767};
  audioApplyOutputFilter(s, 1);
  EXPECT_EQ(s[0], 16383);  // (0 x 0x7FFF + 32767 x 0x8001) >> 16
  for (int i = 0; i < 60; ++i) {
    s[0] = s[1] = 1234;
    audioApplyOutputFilter(s, 1);
  }
  EXPECT_EQ(s[0], 1234);
  EXPECT_EQ(s[1], 1234);
}

TEST_F(FrontEndFake, MonoTruncatesTowardsZero) {
  emuConfig.filter = 0;
  emuConfig.mono = 1;
  int16_t s[4] = {-3, 0, 7, 2};
  audioApplyOutputFilter(s, 2);
  EXPECT_EQ(s[0], -1);
  EXPECT_EQ(s[1], -1);
  EXPECT_EQ(s[2], 4);
  EXPECT_EQ(s[3], 4);
}

TEST_F(FrontEndFake, TrimAtHalfFillKeepsExactly48000) {
  const uint64_t before = audioBlip->factor;
  audioSetRateTrim(AUDIO_RATE, 0.0, 0.5f);
  EXPECT_EQ(audioRateFactor, 1.0);
  int16_t out[2 * AUDIO_HOST_MAX_SAMPLES];
  audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, kNtscFrame);
  EXPECT_EQ(audioBlip->factor, before);
  EXPECT_EQ(audioBlip->factor, 4026075606701ull);
}

TEST_F(FrontEndFake, TrimEmptyQueueRaisesTheRate) {
  audioSetRateTrim(AUDIO_RATE, 0.0, 0.0f);
  std::vector<int16_t> s;
  runFrames(61, s);
  // 48720 Hz: about 812.5 samples per NTSC frame from the second frame on.
  const double perFrame = static_cast<double>(s.size() / 2 - 801) / 60.0;
  EXPECT_NEAR(perFrame, 48720.0 * kNtscFrame / EMU_MASTER_CLOCK_NTSC_HZ, 0.05);
}

// Fault: a missing sample buffer (failed init, after stop) was still written.
TEST_F(FrontEndFake, NoBufferIsSafeAndGivesNoSamples) {
  audioShutdown();
  psgWrite(100, 0x90);
  psgWrite(200, 0x80);
  psgWrite(300, 0x01);
  fmWrite(400, 1, 0x12);
  int16_t out[2 * AUDIO_HOST_MAX_SAMPLES];
  EXPECT_EQ(audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, kNtscFrame), 0);
  EXPECT_EQ(audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, kNtscFrame), 0);
  audioReset();
  emu::test::AssertCounter asserts;
  EXPECT_EQ(audioInit(0, 0.0), -1);  // a buffer of 0 samples cannot be made
  EXPECT_EQ(asserts.hits(), emu::test::AssertCounter::expected(1)) << "a rate of 0 is the caller's mistake";
  EXPECT_EQ(audioBlip, nullptr);
  EXPECT_EQ(audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, kNtscFrame), 0);
}

// Fault: audioUpdate wrote every available sample with no capacity; a PAL frame at full
// trim gives about 980 samples, more than the host's 835.
TEST_F(FrontEndFake, PalFrameAtFullTrimStaysWithinTheCapacity) {
  soundtest::soundPowerOn(true);
  fmCallbacks = {FakeCore::read, FakeCore::write, FakeCore::reset, FakeCore::update, 1008};
  soundReset();
  audioSetRateTrim(AUDIO_RATE, 0.0, 0.0f);
  std::vector<int16_t> out(2 * AUDIO_HOST_MAX_SAMPLES + 64, 0x5A5A);
  for (int f = 0; f < 120; ++f) {
    FakeCore::level = (f & 1) ? 8000 : -8000;
    const int32_t n = audioUpdate(out.data(), AUDIO_HOST_MAX_SAMPLES, kPalFrame);
    ASSERT_EQ(n, AUDIO_HOST_MAX_SAMPLES) << "frame " << f;
    ASSERT_EQ(blipSamplesAvail(audioBlip), 0);
    for (size_t i = 2 * AUDIO_HOST_MAX_SAMPLES; i < out.size(); ++i) ASSERT_EQ(out[i], 0x5A5A);
  }
  // A smaller host buffer is honoured as well.
  EXPECT_EQ(audioUpdate(out.data(), 100, kPalFrame), 100);
  EXPECT_EQ(audioUpdate(nullptr, 100, kPalFrame), 0);
}

TEST_F(FrontEndFake, UnityEqualiserMatchesNoFilter) {
  auto render = [&](uint8_t filter) {
    soundtest::soundPowerOn();
    fmCallbacks = {FakeCore::read, FakeCore::write, FakeCore::reset, FakeCore::update, 1008};
    soundReset();
    emuConfig.filter = filter;
    for (uint8_t b : {0x83, 0x02, 0x90, 0xE4, 0xF2}) psgWrite(0, b);
    std::vector<int16_t> s;
    for (int f = 0; f < 6; ++f) {
      FakeCore::level = (f & 1) ? 9000 : -4000;
      runFrames(1, s);
    }
    return s;
  };
  const std::vector<int16_t> plain = render(0);
  const std::vector<int16_t> eq = render(2);
  EXPECT_EQ(plain, eq);
  EXPECT_NE(plain, render(1));
}

TEST_F(FrontEndFake, FrameRateSettingSetsTheInputClock) {
  ASSERT_EQ(audioInit(AUDIO_RATE, 60.0), 0);
  const double f = 4503599627370496.0 * 48000.0 / (896040.0 * 60.0);
  EXPECT_EQ(audioBlip->factor, static_cast<uint64_t>(f) + 1);
  int16_t out[2 * AUDIO_HOST_MAX_SAMPLES];
  EXPECT_EQ(audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, kNtscFrame), 800);
}

struct QualityCase {
  const char* name;
  uint8_t fmHigh;
  uint8_t psgHigh;
};

class FrontEndQuality : public FrontEndFake, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(FrontEndQuality, FastAndAccurateStepsGiveTheSameLevels) {
  emuConfig.fmHighQuality = GetParam().fmHigh;
  emuConfig.psgHighQuality = GetParam().psgHigh;
  emuConfig.filter = 0;
  FakeCore::level = 3000;
  for (uint8_t b : {0x8E, 0x0F, 0x90}) psgWrite(0, b);  // 440 Hz at 4200
  std::vector<int16_t> s;
  runFrames(30, s);
  const double hz = soundtest::zeroCrossingHz(soundtest::leftOf(s), 48000.0, 2000);
  EXPECT_NEAR(hz, 440.39, 440.39 * 0.002);
  int lo = 0, hi = 0;
  for (size_t i = 2 * 20000; i < s.size(); i += 2) lo = std::min<int>(lo, s[i]), hi = std::max<int>(hi, s[i]);
  EXPECT_NEAR(hi - lo, 4200, 4200 * 0.1);
}

INSTANTIATE_TEST_SUITE_P(Steps, FrontEndQuality,
                         ::testing::Values(QualityCase{"accurate", 1, 1}, QualityCase{"fastFm", 0, 1},
                                           QualityCase{"fastPsg", 1, 0}, QualityCase{"fast", 0, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// The YM2612 table-core callbacks: the busy window and the port decoding of variant 0.
class FrontEndYm2612 : public soundtest::SoundTest {};

struct BusyCase {
  const char* name;
  uint8_t variant;
  uint32_t writeTime;
  uint32_t readTime;
  bool busy;
};

class FmBusyWindow : public FrontEndYm2612, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(FmBusyWindow, StatusBit7) {
  const BusyCase& c = GetParam();
  emuConfig.fmChipVariant = c.variant;
  fmWrite(c.writeTime, 0, 0x30);
  fmWrite(c.writeTime, 1, 0x01);
  EXPECT_EQ((fmRead(c.readTime, 0) & 0x80) != 0, c.busy);
}

INSTANTIATE_TEST_SUITE_P(
    Window, FmBusyWindow,
    ::testing::Values(BusyCase{"v0After1000", 0, 0, 1000, true},
                      BusyCase{"v0After1400", 0, 0, 1400, false},
                      BusyCase{"v0At1343", 0, 0, 1343, true},
                      BusyCase{"v0At1344", 0, 0, 1344, false},
                      BusyCase{"v1After1000", 1, 0, 1000, true},
                      BusyCase{"v0OffGrid", 0, 1, 1385, true},  // next boundary 42 + 1344
                      BusyCase{"v2Never", 2, 0, 10, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FrontEndYm2612, AddressWritesDoNotSetBusy) {
  fmWrite(0, 0, 0x30);
  EXPECT_EQ(fmRead(10, 0) & 0x80, 0);
}

TEST_F(FrontEndYm2612, Variant0OtherPortsReadZeroWithoutRunning) {
  const int32_t clockBefore = fmClock;
  for (uint32_t port : {1u, 2u, 3u}) EXPECT_EQ(fmRead(50000, port), 0);
  EXPECT_EQ(fmClock, clockBefore);
  fmRead(50000, 0);
  EXPECT_GT(fmClock, clockBefore);
}

TEST_F(FrontEndYm2612, BusyRebasesAtFrameEnd) {
  fmWrite(kNtscFrame - 100, 1, 0);
  int16_t out[2 * AUDIO_HOST_MAX_SAMPLES];
  audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, kNtscFrame);
  EXPECT_GT(fmBusyUntil, 0u);
  EXPECT_LT(fmBusyUntil, 1400u);
  EXPECT_NE(fmRead(0, 0) & 0x80, 0);
}

TEST_F(FrontEndYm2612, DefaultSelectionIsTheTableCore) {
  EXPECT_EQ(soundSelectFmCore(0x80), FM_CORE_YM2612_TABLE);
  EXPECT_EQ(soundInstalledFmCore(), FM_CORE_YM2612_TABLE);
  EXPECT_EQ(fmCallbacks.clocksPerSample, 1008);
  emuConfig.ym2612CycleCore = 1;
  EXPECT_EQ(soundSelectFmCore(0x80), FM_CORE_YM2612_CYCLE);
  emuConfig.ym2413CycleCore = 1;
  EXPECT_EQ(soundSelectFmCore(0x00), FM_CORE_YM2413_CYCLE);
  emuConfig.ym2413CycleCore = 0;
  EXPECT_EQ(soundSelectFmCore(0x01), FM_CORE_YM2413_TABLE);
}

} // namespace
