// The YM2612 cycle core behind the front end's callback set, against the table core:
// pitch and level of a pure carrier, timer overflow counts, status through port 1, and
// its layout of the sound section.
#include "sound_fixture.h"

#include "emulator/console/sound/ym2612_cycle_internal.h"
#include "tests/emulator/console/sound/fm_register_scripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace emu;
using soundtest::kNtscFrame;

// Shared base for the tests below, where index 0 or `false` is the table core and 1 or `true` the
// cycle core. Both are driven through the same fm calls, so a test can run one script on each and
// compare.
class Ym2612CycleFrontEnd : public soundtest::SoundTest {
 protected:
  // The setting has to be stored before soundInitHardware, which installs the core it selects.
  // Clearing time_ restarts the write clock along with the freshly reset chip.
  void install(bool cycle) {
    emuConfig.ym2612CycleCore = cycle ? 1 : 0;
    soundInitHardware(0x80);
    soundReset();
    audioReset();
    time_ = 0;
  }
  // One register write at the current time; the next write comes 2016 master clocks
  // (48 cycle-core cycles) later so every pipeline stage has seen it.
  void reg(uint32_t bank, uint8_t address, uint8_t data) {
    fmWrite(time_, bank ? 2 : 0, address);
    // 84 master clocks are two cycle-core cycles (2 x 42), so the address has passed the latch
    // before its data byte arrives.
    fmWrite(time_ + 84, bank ? 3 : 1, data);
    time_ += 2016;
  }
  // Renders frames, returning the left FM values at the core's own sample rate.
  std::vector<double> renderFrames(int frames) {
    std::vector<double> out;
    int16_t buf[2 * AUDIO_HOST_MAX_SAMPLES];
    for (int f = 0; f < frames; ++f) {
      fmSync(static_cast<int32_t>(kNtscFrame));
      // The samples are copied out before audioUpdate ends the frame.
      for (int32_t i = 0; i < fmWritePos; ++i) out.push_back(fmSampleBuffer[i].left);
      audioUpdate(buf, AUDIO_HOST_MAX_SAMPLES, kNtscFrame);
    }
    // Times passed to the fm calls count from the start of the current frame, so the next write
    // starts again at 0.
    time_ = 0;
    return out;
  }
  void pureCarrier() {
    for (const fmtest::RegisterWrite& w : fmtest::kYm2612PureCarrier) reg(0, w.address, w.value);
  }
  uint32_t time_ = 0;
};

TEST_F(Ym2612CycleFrontEnd, SettingInstallsTheCycleCoreAt42Clocks) {
  install(true);
  EXPECT_EQ(soundInstalledFmCore(), FM_CORE_YM2612_CYCLE);
  EXPECT_EQ(fmCallbacks.clocksPerSample, 42);
  // 1008 master clocks at 42 per sample give 24 samples, the span of one table-core sample.
  fmSync(42 * 24);
  EXPECT_EQ(fmWritePos, 24);
}

TEST_F(Ym2612CycleFrontEnd, PureCarrierMatchesTheTableCore) {
  double freq[2], level[2];
  for (int cycle = 0; cycle < 2; ++cycle) {
    install(cycle != 0);
    pureCarrier();
    // Two frames are thrown away so the attack has settled before pitch and level are measured.
    renderFrames(2);
    const std::vector<double> x = renderFrames(30);
    // The cycle core yields 24 values for each one of the table core, so each needs its own rate
    // to give hertz. The RMS below divides by the sample count and is unaffected.
    const double rate = 53693175.0 / (cycle ? 42 : 1008);
    freq[cycle] = soundtest::zeroCrossingHz(x, rate);
    double s = 0;
    for (double v : x) s += v * v;
    level[cycle] = std::sqrt(s / static_cast<double>(x.size()));
  }
  EXPECT_NEAR(freq[0], 440.13, 440.13 * 0.002);
  EXPECT_NEAR(freq[1], freq[0], freq[0] * 0.005);
  EXPECT_LT(std::fabs(20 * std::log10(level[1] / level[0])), 1.0)
      << "table " << level[0] << " cycle " << level[1];
}

// Timer A's value is reg24 x 4 + reg25 and it overflows after 1024 - value samples: 0xE7 gives
// 924, hence 100. Timer B takes (256 - reg26) x 16 samples: 216 gives 640.
struct TimerCase {
  const char* name;
  uint8_t reg24, reg25, reg26, mode;
  uint8_t flag;
};

class Ym2612CycleTimers : public Ym2612CycleFrontEnd,
                          public ::testing::WithParamInterface<TimerCase> {};

// Overflows seen by polling the status every 1008 master clocks for 4 frames.
TEST_P(Ym2612CycleTimers, OverflowCountsMatchTheTableCore) {
  const TimerCase& t = GetParam();
  int counts[2];
  for (int cycle = 0; cycle < 2; ++cycle) {
    install(cycle != 0);
    reg(0, 0x24, t.reg24);
    reg(0, 0x25, t.reg25);
    reg(0, 0x26, t.reg26);
    reg(0, 0x27, t.mode);
    int n = 0;
    int16_t buf[2 * AUDIO_HOST_MAX_SAMPLES];
    for (int f = 0; f < 4; ++f) {
      // The first frame starts after the four set-up writes, at 8064; later ones start at 0. The
      // 2016 margin keeps the data write at `at + 84` inside the frame.
      for (uint32_t at = (f == 0 ? time_ : 0); at + 2016 < kNtscFrame; at += 1008) {
        if (fmRead(at, 0) & t.flag) {
          ++n;
          fmWrite(at, 0, 0x27);
          // The flag's reset bit sits four places above it, so mode 0x05 becomes 0x15: the timer
          // keeps running and each overflow is counted once.
          fmWrite(at + 84, 1, static_cast<uint8_t>(t.mode | (t.flag << 4)));
        }
      }
      audioUpdate(buf, AUDIO_HOST_MAX_SAMPLES, kNtscFrame);
    }
    counts[cycle] = n;
  }
  // Without this, two cores that never overflowed would agree at zero and pass.
  EXPECT_GT(counts[0], 0);
  EXPECT_NEAR(counts[1], counts[0], 1) << t.name;
}

INSTANTIATE_TEST_SUITE_P(Timers, Ym2612CycleTimers,
                         ::testing::Values(TimerCase{"a100", 0xE7, 0x00, 0, 0x05, 1},
                                           TimerCase{"a924", 0x19, 0x00, 0, 0x05, 1},
                                           TimerCase{"b40", 0, 0, 216, 0x0A, 2},
                                           TimerCase{"b200", 0, 0, 56, 0x0A, 2}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Ym2612CycleFrontEnd, StatusReadsThroughPortOne) {
  install(true);
  reg(0, 0x24, 0xFF);
  reg(0, 0x25, 0x03);
  reg(0, 0x27, 0x05);
  // Timer value 1023 overflows every sample (1008 clocks), so the flag is up well before 4200
  // clocks.
  EXPECT_EQ(fmRead(time_ + 4200, 1) & 1, 1);
  EXPECT_EQ(fmRead(time_ + 4300, 3) & 1, 1);
}

TEST_F(Ym2612CycleFrontEnd, SectionLoadsIntoTheCycleCore) {
  install(true);
  std::vector<uint8_t> s(SOUND_STATE_BYTES_CYCLE, 0);
  // The core's image starts after this byte, hence the `1 +` in the offsets below. The values
  // chosen are within range, so the restore's range reduction leaves them as written.
  s[0] = 1;
  s[1 + 897] = 1;     // DAC enable
  s[1 + 898] = 0xFE;  // DAC data 254
  s[1 + 1214 + 2] = 5;  // channel 3 algorithm
  s[1 + 1256 + 96 + 8] = 7;  // ring index
  ASSERT_EQ(soundRestoreState(s.data(), s.size()), SOUND_STATE_BYTES_CYCLE);
  EXPECT_EQ(ym2612CycUnit.chip.dacEnable, 1);
  EXPECT_EQ(ym2612CycUnit.chip.dacData, 254);
  EXPECT_EQ(ym2612CycUnit.chip.algorithm[2], 5);
  EXPECT_EQ(ym2612CycUnit.index, 7u);
}

TEST_F(Ym2612CycleFrontEnd, FuzzedSectionsRestoreAndPlayAFrame) {
  install(true);
  std::mt19937 rng(7);
  std::vector<uint8_t> s(SOUND_STATE_BYTES_CYCLE);
  int16_t buf[2 * AUDIO_HOST_MAX_SAMPLES];
  for (int round = 0; round < 6; ++round) {
    for (auto& b : s) b = static_cast<uint8_t>(rng());
    // The random fill also overwrites the leading byte, so it is set back before each restore.
    s[0] = 1;
    ASSERT_EQ(soundRestoreState(s.data(), s.size()), SOUND_STATE_BYTES_CYCLE);
    psgConfig(0, emuConfig.psgPreamp, 0xFF);
    EXPECT_LE(audioUpdate(buf, AUDIO_HOST_MAX_SAMPLES, kNtscFrame), AUDIO_HOST_MAX_SAMPLES);
  }
}

} // namespace
