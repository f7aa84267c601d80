// Both YM2413 cores behind the front end's callback set (8-bit machine modes): the read
// value, the FM-unit switch of ym2413Mode, the enable register, pitch, and their layouts
// of the sound section.
#include "sound_fixture.h"

#include "emulator/console/sound/ym2413_cycle_internal.h"
#include "emulator/console/sound/ym2413_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace emu;
using soundtest::kNtscFrame;

// Runs the same checks on both YM2413 cores through the front end, with the bool parameter
// choosing the core. install() stores that choice in emuConfig before it sets up the hardware,
// then resets sound and audio. Register writes carry a time within the frame; fmSync renders up to
// a given time, and the samples are read from fmSampleBuffer before audioUpdate takes the frame.
// The restore tests build an image in the layout of the chosen core, and the last comparison runs
// both cores in turn without the fixture.
constexpr uint32_t kEightBitMode = 0x20;

class Ym2413FrontEnd : public soundtest::SoundTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool cycle() const { return GetParam(); }
  void install(uint8_t ym2413Mode = 3) {
    emuConfig.ym2413CycleCore = cycle() ? 1 : 0;
    emuConfig.ym2413Mode = ym2413Mode;
    soundInitHardware(kEightBitMode);
    soundReset();
    audioReset();
    time_ = 0;
  }
  // Data follows its address by 120 clocks, two cycles of the cycle core at 60 clocks each. The
  // next write comes 2280 clocks after that, 38 cycles, which is more than the 18 a channel
  // register may need to reach its channel.
  void reg(uint8_t address, uint8_t data) {
    fmWrite(time_, 0, address);
    fmWrite(time_ + 120, 1, data);
    time_ += 2400;
  }
  std::vector<double> renderFrames(int frames) {
    std::vector<double> out;
    int16_t buf[2 * AUDIO_HOST_MAX_SAMPLES];
    for (int f = 0; f < frames; ++f) {
      fmSync(static_cast<int32_t>(kNtscFrame));
      // Reads from index 0 in each frame, which relies on audioUpdate below having taken the
      // previous frame's samples.
      for (int32_t i = 0; i < fmWritePos; ++i) {
        EXPECT_EQ(fmSampleBuffer[i].left, fmSampleBuffer[i].right);
        out.push_back(fmSampleBuffer[i].left);
      }
      audioUpdate(buf, AUDIO_HOST_MAX_SAMPLES, kNtscFrame);
    }
    // The frames are over, so later writes are timed from the start of a new one.
    time_ = 0;
    return out;
  }
  uint32_t time_ = 0;
};

TEST_P(Ym2413FrontEnd, InstallsItsCoreAndClock) {
  install();
  EXPECT_EQ(soundInstalledFmCore(), cycle() ? FM_CORE_YM2413_CYCLE : FM_CORE_YM2413_TABLE);
  // One table sample spans 18 cycles: 18 * 60 = 1080.
  EXPECT_EQ(fmCallbacks.clocksPerSample, cycle() ? 60 : 1080);
}

TEST_P(Ym2413FrontEnd, ReadReturnsEnableOrF8) {
  install();
  fmWrite(0, 2, 0);
  EXPECT_EQ(fmRead(10, 0), 0xF8);
  fmWrite(20, 2, 0xFF);
  EXPECT_EQ(fmRead(30, 1), 0xF9);
  EXPECT_EQ(fmWritePos, 0) << "neither the read nor the enable write syncs";
}

TEST_P(Ym2413FrontEnd, WithoutModeBitZeroNothingRenders) {
  install(2);
  fmWrite(0, 2, 1);
  // With mode bit 0 set, 100000 clocks would give over 90 samples on the table core and over 1600
  // on the cycle core.
  fmSync(100000);
  EXPECT_EQ(fmWritePos, 0);
}

TEST_P(Ym2413FrontEnd, EnableGatesTheFirstInstrument) {
  install();
  fmWrite(0, 2, 0);
  reg(0x30, 0x10);
  reg(0x10, 288 & 0xFF);
  reg(0x20, 0x10 | (4 << 1) | (288 >> 8));
  for (double v : renderFrames(2)) ASSERT_EQ(v, 0);
  fmWrite(0, 2, 1);
  std::vector<double> x = renderFrames(20);
  // Keep every sample's last value (the cycle core repeats a sample's sum 18 times).
  if (cycle()) {
    std::vector<double> d;
    // Without this step each sample would count 18 times against the per-sample rate, and a 437 Hz
    // note would measure as about 24 Hz.
    for (size_t i = 17; i < x.size(); i += 18) d.push_back(x[i]);
    x.swap(d);
  }
  const double rate = 53693175.0 / 1080.0;
  const double f = soundtest::zeroCrossingHz(x, rate);
  const double expected = 288 * 8 * rate / 262144.0;
  // Zero crossings of an FM tone may count harmonics: accept the fundamental only.
  EXPECT_NEAR(f, expected, expected * 0.01);
}

TEST_P(Ym2413FrontEnd, SectionOfItsLayoutRestores) {
  install();
  // One leading byte that names the core, the core's own record, then 124 + 4 more bytes: 669 in
  // all for the cycle core, 6113 for the table core.
  const size_t size = cycle() ? 1 + 540 + 124 + 4 : 1 + 5984 + 124 + 4;
  std::vector<uint8_t> s(size, 0);
  s[0] = cycle() ? 1 : 0;
  if (cycle()) {
    // Offsets in the core's record move up by 1 because of the leading byte.
    s[1 + 231] = 0x25;                 // rhythm register
    s[1 + 384 + 144 + 8] = 1;          // enable register
  } else {
    Ym2413State rec{};
    rec.rhythm = 0x25;
    rec.enable = 1;
    std::memcpy(&s[1], &rec, sizeof rec);
  }
  ASSERT_EQ(soundRestoreState(s.data(), s.size()), size);
  if (cycle()) {
    EXPECT_EQ(ym2413CycUnit.chip.rhythm, 0x25);
    EXPECT_EQ(ym2413CycUnit.enable, 1u);
  } else {
    EXPECT_EQ(ym2413.rhythm, 0x25u);
    EXPECT_EQ(ym2413.enable, 1);
    // The record was zero here; a period of 0 is replaced on restore.
    EXPECT_EQ(ym2413.envTimerPeriod, 0x10000u);
  }
  EXPECT_EQ(fmRead(0, 0), 0xF9);
}

TEST_P(Ym2413FrontEnd, FuzzedSectionsRestoreAndPlayAFrame) {
  install();
  const size_t size = cycle() ? 1 + 540 + 124 + 4 : 1 + 5984 + 124 + 4;
  std::mt19937 rng(cycle() ? 11 : 13);
  std::vector<uint8_t> s(size);
  int16_t buf[2 * AUDIO_HOST_MAX_SAMPLES];
  for (int round = 0; round < 6; ++round) {
    for (auto& b : s) b = static_cast<uint8_t>(rng());
    // Set after the random fill, since the layout byte has to agree with the section's length.
    s[0] = cycle() ? 1 : 0;
    ASSERT_EQ(soundRestoreState(s.data(), s.size()), size);
    EXPECT_LE(audioUpdate(buf, AUDIO_HOST_MAX_SAMPLES, kNtscFrame), AUDIO_HOST_MAX_SAMPLES);
  }
}

// The two cores' outputs share one scale: the same note of the first instrument (whose
// patches agree in both chips' tables on level, multiples and feedback) plays at levels
// within 3 dB of each other.
TEST(Ym2413Cores, FirstInstrumentLevelsAgree) {
  // Index 0 holds the table core's level and index 1 the cycle core's.
  double level[2];
  for (int cycle = 0; cycle < 2; ++cycle) {
    soundtest::soundPowerOn();
    emuConfig.ym2413CycleCore = static_cast<uint8_t>(cycle);
    emuConfig.ym2413Mode = 3;
    soundInitHardware(kEightBitMode);
    soundReset();
    audioReset();
    fmWrite(0, 2, 1);
    const uint8_t regs[][2] = {{0x30, 0x10}, {0x10, 288 & 0xFF}, {0x20, 0x10 | (4 << 1) | (288 >> 8)}};
    uint32_t t = 100;
    for (const auto& r : regs) {
      fmWrite(t, 0, r[0]);
      fmWrite(t + 120, 1, r[1]);
      t += 2400;
    }
    int16_t buf[2 * AUDIO_HOST_MAX_SAMPLES];
    double sum = 0;
    size_t n = 0;
    for (int f = 0; f < 30; ++f) {
      fmSync(static_cast<int32_t>(kNtscFrame));
      // Leaves the first 10 frames out so that the attack does not weigh on the level.
      if (f >= 10)
        for (int32_t i = 0; i < fmWritePos; ++i, ++n)
          sum += double(fmSampleBuffer[i].left) * fmSampleBuffer[i].left;
      audioUpdate(buf, AUDIO_HOST_MAX_SAMPLES, kNtscFrame);
    }
    // A mean over n, so the cycle core's 18 entries per sample do not raise its level.
    level[cycle] = std::sqrt(sum / static_cast<double>(n));
    audioShutdown();
  }
  // Puts the global configuration back for whichever test runs next.
  emuSetDefaults();
  // Also keeps the division below away from zero; 3 dB is a ratio of about 1.41.
  ASSERT_GT(level[0], 100);
  EXPECT_LT(std::fabs(20 * std::log10(level[1] / level[0])), 3.0)
      << "table " << level[0] << " cycle " << level[1];
}

INSTANTIATE_TEST_SUITE_P(Cores, Ym2413FrontEnd, ::testing::Values(false, true),
                         [](const auto& row) { return row.param ? "cycle" : "table"; });

} // namespace
