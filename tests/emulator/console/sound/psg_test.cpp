// Programmable sound generator: register protocol, tone and noise periods, levels, the
// lazy catch-up and the frame-end rebase, measured through audioUpdate where it matters.
//
// Cases still wanted: chip type 0's 15-bit white noise period.
#include "sound_fixture.h"

#include "emulator/console/sound/psg_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace emu;
using soundtest::kNtscFrame;

class Psg : public soundtest::SoundTest {};

TEST_F(Psg, Tone254Is440HzThroughTheWholeChain) {
  psgWrite(0, 0x80 | (254 & 0x0F));  // tone 0 low bits
  psgWrite(0, 254 >> 4);             // high bits
  psgWrite(0, 0x90);                 // channel 0 full volume
  std::vector<int16_t> s;
  runFrames(60, s);
  const double hz = soundtest::zeroCrossingHz(soundtest::leftOf(s), 48000.0, 200);
  EXPECT_NEAR(hz, 53693175.0 / (480.0 * 254), 440.39 * 0.002);
  EXPECT_EQ(psg.regs[0], 254u);
  EXPECT_EQ(psg.toneIncrement[0], 254u * 240u);
}

struct AttenuationCase {
  uint8_t code;
  int32_t level;  // psgVolume x 150 / 100
};

class PsgAttenuation : public Psg, public ::testing::WithParamInterface<AttenuationCase> {};

TEST_P(PsgAttenuation, LevelPerSide) {
  const AttenuationCase& c = GetParam();
  psgWrite(10, static_cast<uint8_t>(0xD0 | c.code));  // attenuation 2
  EXPECT_EQ(psg.chanLevel[2].left, c.level);
  EXPECT_EQ(psg.chanLevel[2].right, c.level);
  EXPECT_EQ(psg.regs[5], static_cast<uint32_t>(psgVolume[c.code]));
}

INSTANTIATE_TEST_SUITE_P(Codes, PsgAttenuation,
                         ::testing::Values(AttenuationCase{0, 4200}, AttenuationCase{1, 3336},
                                           AttenuationCase{2, 2649}, AttenuationCase{5, 1327},
                                           AttenuationCase{9, 528}, AttenuationCase{13, 210},
                                           AttenuationCase{14, 166}, AttenuationCase{15, 0}));

TEST_F(Psg, AttenuationStepsAreAbout2dBEndToEnd) {
  // Peak-to-peak of a square wave at codes 0 and 3: 3 steps of about 2 dB.
  auto peakToPeak = [&](uint8_t code) {
    soundtest::soundPowerOn();
    emuConfig.filter = 0;
    psgWrite(0, 0x8F);
    psgWrite(0, 0x07);  // period 127
    psgWrite(0, static_cast<uint8_t>(0x90 | code));
    std::vector<int16_t> s;
    runFrames(10, s);
    int lo = 0, hi = 0;
    for (size_t i = 2 * 2000; i < s.size(); i += 2) lo = std::min<int>(lo, s[i]), hi = std::max<int>(hi, s[i]);
    return hi - lo;
  };
  const double ratio = static_cast<double>(peakToPeak(0)) / peakToPeak(3);
  EXPECT_NEAR(20.0 * std::log10(ratio), 20.0 * std::log10(2800.0 / 1403.0), 0.3);
  EXPECT_NEAR(peakToPeak(0), 4200, 4200 * 0.08);
}

TEST_F(Psg, ZeroPeriodByChipType) {
  psgWrite(0, 0x80);
  psgWrite(0, 0x00);
  EXPECT_EQ(psg.toneIncrement[0], 240u);
  psgInit(0);
  psgReset();
  psgWrite(0, 0x80);
  psgWrite(0, 0x00);
  EXPECT_EQ(psg.toneIncrement[0], 245760u);
  psgInit(1);
}

TEST_F(Psg, DataByteFollowsTheLatchedRegister) {
  psgWrite(0, 0xB0);  // latch attenuation 1, code 0
  EXPECT_EQ(psg.chanLevel[1].left, 4200);
  psgWrite(0, 0x0F);  // data byte: attenuation 1 code 15, not a tone period
  EXPECT_EQ(psg.chanLevel[1].left, 0);
  EXPECT_EQ(psg.regs[2], 0u);
  psgWrite(0, 0xA5);  // tone 1 low bits 5
  psgWrite(0, 0x3F);  // high bits
  EXPECT_EQ(psg.regs[2], 0x3F5u);
  psgWrite(0, 0xA0);  // low bits replaced, high kept
  EXPECT_EQ(psg.regs[2], 0x3F0u);
}

TEST_F(Psg, NoiseFollowsToneTwo) {
  psgWrite(0, 0xC5);
  psgWrite(0, 0x01);  // tone 2 period 0x15
  psgWrite(1000, 0xE3);
  EXPECT_EQ(psg.toneIncrement[3], 0x15u * 240u);
  EXPECT_EQ(psg.toneCounter[3], psg.toneCounter[2]);
  psgWrite(2000, 0xC0);  // tone 2 low bits: the noise rate follows
  EXPECT_EQ(psg.toneIncrement[3], 0x10u * 240u);
  psgWrite(3000, 0xE2);
  EXPECT_EQ(psg.toneIncrement[3], 15360u);
}

// Counts shifts of the noise register until it returns to a state seen after `warmup`.
int noisePeriod(uint8_t control) {
  psgWrite(0, control);
  // Each frame end at 7680 clocks runs exactly one shift at the fastest rate (edges
  // every 3840 clocks, a shift on every second).
  for (int i = 0; i < 100; ++i) psgEndFrame(7680);
  const uint32_t mark = psg.noise;
  for (int n = 1; n <= 70000; ++n) {
    psgEndFrame(7680);
    if (psg.noise == mark) return n;
  }
  return -1;
}

TEST_F(Psg, WhiteNoisePeriodIs57337Shifts) { EXPECT_EQ(noisePeriod(0xE4), 57337); }
TEST_F(Psg, PeriodicNoisePeriodIs16Shifts) { EXPECT_EQ(noisePeriod(0xE0), 16); }

TEST_F(Psg, WhiteNoiseFirstShiftGivesNoStep) {
  psgWrite(0, 0xF0);  // noise full volume: output off (bit 0 of 0x8000 is 0)
  psgWrite(0, 0xE4);
  EXPECT_EQ(psg.noise, 0x8000u);
  psgEndFrame(7680);
  // parity(0x8000 & 9) = 0 shifts in a 0: 0x4000, output bit still 0.
  EXPECT_EQ(psg.noise, 0x4000u);
  EXPECT_EQ(psg.pendingDelta[3].left, 0);
}

TEST_F(Psg, WritesWithinOneGridCellSoundAtTheSameGridPoint) {
  psgWrite(0, 0x81);
  psgWrite(0, 0x00);  // tone 0 period 1
  psgWrite(1000, 0x90);
  EXPECT_EQ(psg.clocks, 1200u);
  psgWrite(1100, 0x9F);
  EXPECT_EQ(psg.clocks, 1200u);
  // Both changes are pending together: the channel's level went up and down again.
  EXPECT_EQ(psg.chanLevel[0].left, 0);
}

TEST_F(Psg, FrameEndRebasesBelowOneStep) {
  psgWrite(0, 0x8A);
  psgWrite(0, 0x13);  // tone 0 period 0x13A
  psgWrite(0, 0xC1);
  psgWrite(0, 0x00);  // tone 2 period 1
  psgWrite(0, 0xE3);
  for (int f = 0; f < 5; ++f) {
    psgWrite(kNtscFrame - 3000, 0x90);
    psgEndFrame(kNtscFrame);
    EXPECT_LT(psg.clocks, 240u);
    for (int c = 0; c < 4; ++c) EXPECT_LT(psg.toneCounter[c], psg.toneIncrement[c]) << c;
  }
}

// Fault: a write within 240 clocks of the frame end moved the clock past the end, the
// frame end then skipped an edge pending before it, and the rebase wrapped that counter:
// the channel froze for about 80 seconds.
TEST_F(Psg, LateWriteWithAnEdgePendingDoesNotFreezeTheChannel) {
  psgWrite(0, 0x8E);
  psgWrite(0, 0x0F);  // tone 0 period 254
  psgWrite(0, 0x90);
  // An edge 50 clocks before the end, off the 240-clock grid (as a restored state has).
  psg.toneCounter[0] = kNtscFrame - 50;
  psgWrite(kNtscFrame - 100, 0x91);
  ASSERT_GT(psg.clocks, kNtscFrame);
  int16_t out[2 * AUDIO_HOST_MAX_SAMPLES];
  audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, kNtscFrame);
  EXPECT_LT(psg.toneCounter[0], psg.toneIncrement[0]);
  // The tone goes on in the next frames.
  std::vector<int16_t> s;
  runFrames(2, s);
  const double hz = soundtest::zeroCrossingHz(soundtest::leftOf(s), 48000.0, 100);
  EXPECT_NEAR(hz, 440.39, 5.0);
}

TEST_F(Psg, ConfigRoutesChannelsPerSide) {
  psgWrite(0, 0x90);
  psgConfig(0, 100, 0x0F);  // right only
  EXPECT_EQ(psg.chanLevel[0].left, 0);
  EXPECT_EQ(psg.chanLevel[0].right, 2800);
  psgConfig(0, 150, 0x10);  // channel 0 left only
  EXPECT_EQ(psg.chanLevel[0].left, 4200);
  EXPECT_EQ(psg.chanLevel[0].right, 0);
}

TEST_F(Psg, FourChannelsAtFullVolumeReach16800) {
  emuConfig.filter = 0;
  for (uint8_t b : {0x81, 0x00, 0xA1, 0x00, 0xC1, 0x00}) psgWrite(0, b);  // all period 1
  for (uint8_t b : {0x90, 0xB0, 0xD0, 0xF0}) psgWrite(0, b);
  EXPECT_EQ(psg.chanLevel[0].left + psg.chanLevel[1].left + psg.chanLevel[2].left +
                psg.chanLevel[3].left,
            16800);
}

} // namespace
