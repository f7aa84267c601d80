// YM2413 table core: enable register, instrument loading, user instrument, pitch of a
// built-in instrument, rhythm mode, and state restore.
//
// Still wanted: envelope durations against datasheet times; vibrato depth.
#include "emulator/console/sound/sound.h"
#include "emulator/console/sound/ym2413_internal.h"

#include "tests/emulator/console/sound/fm_test_signal.h"
#include "tests/emulator/console/sound/fm_register_scripts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace emu {
namespace {

// Calls the table core directly and reads its global ym2413 record, which the fixture initialises,
// resets and enables before each test. Writes need no clocking here: an address and its data go in
// back to back, and the decoded channel fields are checked straight after. One update step gives
// one output sample, and the sound checks measure the level or pitch of such runs. The restore
// tests load altered or random records and then render from them.
constexpr double kRate = 53693175.0 / 1080.0;  // samples per second

class Ym2413TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ym2413Init();
    ym2413Reset();
    ym2413Write(2, 1);  // FM unit enabled
  }
  void reg(uint8_t a, uint8_t v) {
    ym2413Write(0, a);
    ym2413Write(1, v);
  }
  // The key bit goes out last, after instrument, volume and the low pitch byte. vol is the low
  // nibble of 0x30 + ch and is an attenuation, so the default 0 is the loudest. Both it and inst
  // must stay below 16.
  void keyNote(uint32_t ch, uint32_t inst, uint32_t fnum, uint32_t block, uint32_t vol = 0) {
    reg(static_cast<uint8_t>(0x30 + ch), static_cast<uint8_t>((inst << 4) | vol));
    reg(static_cast<uint8_t>(0x10 + ch), static_cast<uint8_t>(fnum & 0xFF));
    reg(static_cast<uint8_t>(0x20 + ch), static_cast<uint8_t>(0x10 | (block << 1) | (fnum >> 8)));
  }
  std::vector<double> render(int n) {
    std::vector<FmSample> s(static_cast<size_t>(n));
    ym2413Update(s.data(), n);
    std::vector<double> out;
    for (const FmSample& v : s) {
      EXPECT_EQ(v.left, v.right);
      out.push_back(v.left);
    }
    return out;
  }
};

TEST_F(Ym2413TableTest, EnableZeroSilencesEverySample) {
  keyNote(0, 1, 288, 4);
  ym2413Write(2, 0);
  for (double v : render(4000)) ASSERT_EQ(v, 0);
  // All bits are written, yet ym2413Enable() reports 1: only bit 0 counts.
  ym2413Write(2, 0xFF);
  EXPECT_EQ(ym2413Enable(), 1);
  EXPECT_GT(fmtest::rms(render(4000)), 100);
}

TEST_F(Ym2413TableTest, ResetLoadsTheInstrumentTable) {
  // Alters row 0 of the working copy, so the comparison below fails unless the reset reloads the
  // whole table.
  reg(0x00, 0x12);  // user instrument changed before the reset
  ym2413Reset();
  EXPECT_EQ(std::memcmp(ym2413.instruments, ym2413InstrumentRom, sizeof ym2413.instruments), 0);
  EXPECT_EQ(ym2413InstrumentRom[0][0], 0x49);
  EXPECT_EQ(ym2413InstrumentRom[12][0], 0x97);
  EXPECT_EQ(ym2413InstrumentRom[18][7], 0x55);
  for (const auto& c : ym2413.ch)
    for (const auto& o : c.op) {
      EXPECT_EQ(o.envState, OPLL_EG_OFF);
      // The volume field is an attenuation, so 255 means silent.
      EXPECT_EQ(o.volume, 255);
    }
  // The noise comes from a feedback shift register, which would stay at 0 for good if it started
  // there.
  EXPECT_EQ(ym2413.noiseRegister, 1u);
}

// Expected values in the core's own units, not as register values. The violin's modTl of 60 is
// register TL 30 doubled, and its modMul of 2 is multiple 1.
struct InstrumentCase {
  const char* name;
  uint32_t inst;
  uint32_t modMul, carMul, modAr, carRr, feedback, modTl, carWave;
};

class Ym2413InstrumentTest : public Ym2413TableTest,
                             public ::testing::WithParamInterface<InstrumentCase> {};

TEST_P(Ym2413InstrumentTest, ChannelDecodesTheInstrumentBytes) {
  const InstrumentCase& k = GetParam();
  reg(0x33, static_cast<uint8_t>(k.inst << 4));
  const Ym2413Channel& c = ym2413.ch[3];
  EXPECT_EQ(c.instrument, k.inst);
  EXPECT_EQ(c.op[0].mul, k.modMul);
  EXPECT_EQ(c.op[1].mul, k.carMul);
  EXPECT_EQ(c.op[0].attackRate, k.modAr);
  EXPECT_EQ(c.op[1].releaseRate, k.carRr);
  EXPECT_EQ(c.feedback, k.feedback);
  EXPECT_EQ(c.op[0].totalLevel, k.modTl);
  EXPECT_EQ(c.op[1].waveform, k.carWave);
}

// Multiples are twice the register value (1/2 for 0); TL is in 0.375 dB units (x 2).
INSTANTIATE_TEST_SUITE_P(
    Rom, Ym2413InstrumentTest,
    ::testing::Values(InstrumentCase{"violin", 1, 2, 2, 15, 7, 7, 60, 1},
                      InstrumentCase{"guitar", 2, 6, 2, 13, 3, 5, 60, 0},
                      InstrumentCase{"vibraphone", 12, 14, 2, 15, 2, 7, 72, 0},
                      InstrumentCase{"bass", 15, 2, 2, 15, 3, 3, 18, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Ym2413TableTest, UserInstrumentWritesReachChannelsOnInstrumentZero) {
  reg(0x30, 0x00);  // channel 0 on the user instrument
  reg(0x31, 0x10);  // channel 1 on the violin
  reg(0x00, 0x05);  // modulator multiple 5
  reg(0x04, 0x3A);  // modulator attack 3, decay 10
  // Multiple 5 is stored doubled, as 10. The write has to reach a channel that selected the user
  // instrument earlier, with no new write to 0x30.
  EXPECT_EQ(ym2413.ch[0].op[0].mul, 10u);
  EXPECT_EQ(ym2413.ch[0].op[0].attackRate, 3u);
  EXPECT_EQ(ym2413.ch[0].op[0].decayRate, 10u);
  // Channel 1 keeps the violin's values, so the update went only where instrument 0 is selected.
  EXPECT_EQ(ym2413.ch[1].op[0].mul, 2u);
  EXPECT_EQ(ym2413.ch[1].op[0].attackRate, 15u);
}

TEST_F(Ym2413TableTest, UserInstrumentSkipsRhythmChannels) {
  // Register 0x36 names the user instrument, but rhythm mode then puts channel 6 on row 16. A
  // refresh that went by the register would load multiple 5 into it and give 10 where 2 is
  // expected below.
  reg(0x36, 0x00);
  reg(0x0E, 0x20);
  reg(0x00, 0x05);
  EXPECT_EQ(ym2413.ch[6].instrument, 16u);
  EXPECT_EQ(ym2413.ch[6].op[0].mul, 2u);
}

// Instrument 1 (multiples 1 and 1) at fnum 288, block 4: fnum x 2^(block-1) x rate / 2^18.
TEST_F(Ym2413TableTest, ViolinPitchMatchesTheFrequencyFormula) {
  keyNote(0, 1, 288, 4);
  // Lets the attack pass before a full second is measured.
  render(2000);
  const std::vector<double> x = render(static_cast<int>(kRate));
  const double expected = 288 * 8 * kRate / 262144.0;
  // The expected pitch is about 437 Hz; searching only 10% to each side keeps harmonics from being
  // taken for it.
  const double f = fmtest::strongestFrequency(x, kRate, expected * 0.9, expected * 1.1);
  EXPECT_NEAR(f, expected, expected * 0.01);
}

TEST_F(Ym2413TableTest, RhythmBassDrumSoundsAndLeavingRestoresChannels) {
  reg(0x36, 0x30);  // channel 6 instrument 3
  reg(0x37, 0x50);
  reg(0x38, 0x70);
  reg(0x16, 0x20);
  reg(0x26, 0x05);  // block 2, no key
  reg(0x0E, 0x20);  // rhythm mode
  EXPECT_EQ(ym2413.ch[6].instrument, 16u);
  EXPECT_EQ(ym2413.ch[7].instrument, 17u);
  EXPECT_EQ(ym2413.ch[8].instrument, 18u);
  // The mode bit alone must make no sound, nor may the pitch writes above, which carry no key bit.
  EXPECT_EQ(fmtest::rms(render(2000)), 0.0);
  reg(0x0E, 0x30);  // bass drum key
  EXPECT_GT(fmtest::rms(render(2000)), 50);
  // Leaves rhythm mode with the bass drum key still set, so the mode change itself has to drop
  // that key; the keyFlags loop below checks this.
  reg(0x0E, 0x00);
  // The channels return to what 0x36 to 0x38 hold: 0x30, 0x50 and 0x70 give 3, 5 and 7.
  EXPECT_EQ(ym2413.ch[6].instrument, 3u);
  EXPECT_EQ(ym2413.ch[7].instrument, 5u);
  EXPECT_EQ(ym2413.ch[8].instrument, 7u);
  for (int ch = 6; ch < 9; ++ch)
    for (const auto& o : ym2413.ch[ch].op) EXPECT_EQ(o.keyFlags & 2, 0u);
  // Channel 6 plays its melody instrument again.
  render(8000);
  keyNote(6, 3, 288, 4);
  EXPECT_GT(fmtest::rms(render(2000)), 50);
}

using fmtest::RhythmCase;

class Ym2413RhythmTest : public Ym2413TableTest, public ::testing::WithParamInterface<RhythmCase> {};

TEST_P(Ym2413RhythmTest, EachSoundIsAudibleAndOnlyWhenKeyed) {
  for (const fmtest::RegisterWrite& w : fmtest::kYm2413RhythmSetUp) reg(w.address, w.value);
  // Mode on with no drum key: the silence checked next shows that the level measured later comes
  // from the one key bit added.
  reg(0x0E, 0x20);
  EXPECT_EQ(fmtest::rms(render(500)), 0.0);
  reg(0x0E, static_cast<uint8_t>(0x20 | GetParam().keyBit));
  EXPECT_GT(fmtest::rms(render(1500)), 10) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Sounds, Ym2413RhythmTest,
                         ::testing::ValuesIn(fmtest::kYm2413RhythmCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A reset inside rhythm mode leaves it: channels 6-8 return to their own instruments.
TEST_F(Ym2413TableTest, ResetLeavesRhythmMode) {
  // 0x3F is the mode bit 0x20 plus all five drum keys.
  reg(0x0E, 0x3F);
  ym2413Reset();
  EXPECT_EQ(ym2413.rhythm, 0u);
  EXPECT_EQ(ym2413.ch[6].instrument, 0u);
  // Row 0 starts with 0x49, whose low nibble 9 is doubled to 18.
  EXPECT_EQ(ym2413.ch[6].op[0].mul, 18u);  // user instrument ML 9
}

TEST_F(Ym2413TableTest, RestoreChecksSizeAndReducesRanges) {
  // Starts from the live record, so apart from the fields spoiled below the image holds valid
  // values.
  std::vector<uint8_t> img(ym2413GetContext(), ym2413GetContext() + ym2413GetContextSize());
  ASSERT_EQ(img.size(), YM2413_STATE_BYTES);
  EXPECT_EQ(ym2413RestoreState(img.data(), img.size() - 1), 0u);
  EXPECT_EQ(ym2413RestoreState(nullptr, img.size()), 0u);
  Ym2413State hostile;
  std::memcpy(static_cast<void*>(&hostile), img.data(), img.size());
  hostile.envTimerPeriod = 0;       // would spin the envelope timer forever
  hostile.envTimerIncrement = ~0u;
  hostile.noiseIncrement = ~0u;     // would loop the noise register 65535 times a sample
  hostile.ch[2].op[1].waveform = 7;
  hostile.ch[2].op[1].envState = 40;
  hostile.ch[2].instrument = 99;
  std::memcpy(img.data(), &hostile, img.size());
  EXPECT_EQ(ym2413RestoreState(img.data(), img.size()), YM2413_STATE_BYTES);
  EXPECT_EQ(ym2413.envTimerPeriod, 0x10000u);
  // The increment has 16 fraction bits, so 0x10000 limits the noise register to one step a sample.
  EXPECT_EQ(ym2413.noiseIncrement, 0x10000u);
  EXPECT_EQ(ym2413.ch[2].op[1].waveform, 1u);
  // An unknown envelope state falls back to off and an unknown instrument to 0, the user
  // instrument.
  EXPECT_EQ(ym2413.ch[2].op[1].envState, OPLL_EG_OFF);
  EXPECT_EQ(ym2413.ch[2].instrument, 0u);
  // The check is that this returns: a timer period left at 0 would keep it from ending.
  render(100);
}

TEST_F(Ym2413TableTest, FuzzedRecordsRestoreAndRender) {
  std::mt19937 rng(99);
  std::vector<uint8_t> img(YM2413_STATE_BYTES);
  for (int round = 0; round < 30; ++round) {
    for (auto& b : img) b = static_cast<uint8_t>(rng());
    ASSERT_EQ(ym2413RestoreState(img.data(), img.size()), YM2413_STATE_BYTES);
    // The limit works out to 135168, far beyond 16 bits, so this looks for runaway sums and not
    // for clipping.
    for (double v : render(300)) ASSERT_LE(std::fabs(v), 2 * 3 * 11 * 2048.0);
    // Random writes on top of random state: the first may enter or leave rhythm mode, the second
    // changes instrument and volume on one of the nine channels, 0x30 to 0x38.
    reg(0x0E, static_cast<uint8_t>(rng()));
    reg(static_cast<uint8_t>(0x30 + rng() % 9), static_cast<uint8_t>(rng()));
    // The values are dropped, but render() still compares left with right for each sample.
    render(300);
  }
}

} // namespace
} // namespace emu
