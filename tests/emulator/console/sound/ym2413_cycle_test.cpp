// YM2413 cycle core: reset state, enable register, patch selection, user instrument,
// pitch of a built-in instrument, rhythm mode, and state restore.
//
// Still wanted: the per-cycle output order against a hand-made cycle trace.
#include "emulator/console/sound/sound.h"
#include "emulator/console/sound/ym2413_cycle_internal.h"

#include "tests/emulator/console/sound/fm_test_signal.h"
#include "tests/emulator/console/sound/fm_register_scripts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace emu {
namespace {

// Drives the cycle core through its unit calls on the single global ym2413CycUnit, which the
// fixture initialises, resets and enables before each test. Registers are written with clocks in
// between so that the chip can take them up, and sound is read back as one value out of each 18
// cycles. Some tests look at decoded state through chip() or ym2413CycSlotPatch, others at the
// level or pitch of a rendered run. The last two load raw byte images into the unit and then
// render from them.
constexpr double kRate = 53693175.0 / 1080.0;  // output samples per second

class Ym2413CycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ym2413CycUnitInit();
    ym2413CycUnitReset();
    ym2413CycUnitWrite(2, 1);
  }
  Ym2413CycleState& chip() { return ym2413CycUnit.chip; }
  // A register write as the bus makes it; a full sample lets a channel register reach
  // its channel's cycle.
  void reg(uint8_t a, uint8_t v) {
    // The output made during a write is dropped, but time still passes: each reg() moves the chip
    // on by 1 + 18 = 19 cycles.
    FmSample scratch[18];
    ym2413CycUnitWrite(0, a);
    ym2413CycUnitUpdate(scratch, 1);
    ym2413CycUnitWrite(1, v);
    ym2413CycUnitUpdate(scratch, 18);
  }
  // The key bit 0x10 goes out last, when instrument and pitch are already set. For fnum 288
  // (0x120) and block 4 the writes are 0x20 to 0x10 + ch and 0x10 | 8 | 1 = 0x19 to 0x20 + ch.
  // Keep fnum below 512 and block below 8: a larger fnum spills into the block bits, a larger
  // block into the key bit.
  void keyNote(uint32_t ch, uint32_t inst, uint32_t fnum, uint32_t block) {
    reg(static_cast<uint8_t>(0x30 + ch), static_cast<uint8_t>(inst << 4));
    reg(static_cast<uint8_t>(0x10 + ch), static_cast<uint8_t>(fnum & 0xFF));
    reg(static_cast<uint8_t>(0x20 + ch), static_cast<uint8_t>(0x10 | (block << 1) | (fnum >> 8)));
  }
  // n output samples (one per 18 cycles).
  std::vector<double> render(int n) {
    std::vector<FmSample> cycles(static_cast<size_t>(n) * 18);
    ym2413CycUnitUpdate(cycles.data(), static_cast<int32_t>(cycles.size()));
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
      // Takes indexes 17, 35, 53 and so on, which brings the run down to kRate.
      const FmSample& v = cycles[static_cast<size_t>(i) * 18 + 17];
      // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in a
      // function that returns a vector.
      EXPECT_EQ(v.left, v.right);
      out.push_back(v.left);
    }
    return out;
  }
};

TEST_F(Ym2413CycleTest, ResetState) {
  ym2413CycUnitReset();
  EXPECT_EQ(chip().chipType, 0u);
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(chip().egState[i], OPLLC_EG_RELEASE) << i;
    // 127 is full attenuation in the envelope's 7 bits, so every slot starts silent.
    EXPECT_EQ(chip().egLevel[i], 127) << i;
  }
  EXPECT_EQ(chip().egOutput, 127);
  EXPECT_EQ(chip().rhythmSelect, 6);
  for (double v : render(50)) EXPECT_EQ(v, 0);
}

TEST_F(Ym2413CycleTest, EnableRegisterGatesOutputAndReadsBack) {
  // The note is keyed before the unit is disabled and is not keyed again, so the level found after
  // re-enabling shows that the register mutes the output without losing the note.
  keyNote(0, 1, 288, 4);
  ym2413CycUnitWrite(2, 0);
  EXPECT_EQ(ym2413CycUnitRead(), 0xF8);
  for (double v : render(3000)) ASSERT_EQ(v, 0);
  // Bit 1 is set as well to show that only bit 0 is kept: the read gives 0xF8 | 1, not 0xFB.
  ym2413CycUnitWrite(2, 0x03);
  EXPECT_EQ(ym2413CycUnitRead(), 0xF9);
  EXPECT_GT(fmtest::rms(render(3000)), 100);
}

// Expected fields of one built-in instrument. The entry counts from 0 while instrument numbers
// count from 1, number 0 being the user instrument, so entry 14 is selected by writing 0xF0.
struct PatchCase {
  const char* name;
  uint32_t entry;
  uint8_t tl, fb, modMul, carAr, carRr;
};

class Ym2413CyclePatchTest : public Ym2413CycleTest,
                             public ::testing::WithParamInterface<PatchCase> {};

TEST_P(Ym2413CyclePatchTest, InstrumentSelectsItsTabledPatch) {
  const PatchCase& k = GetParam();
  reg(0x34, static_cast<uint8_t>((k.entry + 1) << 4));
  const Ym2413CyclePatch p = ym2413CycSlotPatch(&chip(), 4);
  EXPECT_EQ(p.tl, k.tl);
  EXPECT_EQ(p.fb, k.fb);
  EXPECT_EQ(p.mul[0], k.modMul);
  EXPECT_EQ(p.ar[1], k.carAr);
  EXPECT_EQ(p.rr[1], k.carRr);
}

INSTANTIATE_TEST_SUITE_P(Rom, Ym2413CyclePatchTest,
                         ::testing::Values(PatchCase{"first", 0, 30, 7, 1, 7, 7},
                                           PatchCase{"eighth", 7, 45, 4, 3, 7, 7},
                                           PatchCase{"twelfth", 11, 36, 7, 7, 15, 2},
                                           PatchCase{"last", 14, 9, 3, 1, 14, 3}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Ym2413CycleTest, WritesWithinOneCycleAreAllApplied) {
  // No cycle runs between these four writes, so the unit has to keep them all, in order, until
  // render() clocks it. If only the newest pair survived, rhythm would not become 0x21.
  ym2413CycUnitWrite(0, 0x0E);
  ym2413CycUnitWrite(1, 0x21);
  ym2413CycUnitWrite(0, 0x03);
  ym2413CycUnitWrite(1, 0x17);
  render(1);
  EXPECT_EQ(chip().rhythm, 0x21);
  EXPECT_EQ(chip().userPatch[3], 0x17);
}

TEST_F(Ym2413CycleTest, UserInstrumentWritesReachChannelsOnInstrumentZero) {
  reg(0x30, 0x00);
  reg(0x31, 0x10);
  reg(0x00, 0x25);  // modulator envelope type, multiple 5
  reg(0x02, 0x9F);  // modulator KSL 2, TL 31
  const Ym2413CyclePatch user = ym2413CycSlotPatch(&chip(), 0);
  EXPECT_EQ(user.mul[0], 5);
  EXPECT_EQ(user.et[0], 1);
  EXPECT_EQ(user.ksl[0], 2);
  EXPECT_EQ(user.tl, 31);
  // Channel 1 is on a built-in instrument and must keep its TL of 30 although the user instrument
  // now holds 31.
  const Ym2413CyclePatch violin = ym2413CycSlotPatch(&chip(), 1);
  EXPECT_EQ(violin.tl, 30);
}

TEST_F(Ym2413CycleTest, FirstInstrumentPitchMatchesTheFrequencyFormula) {
  keyNote(0, 1, 288, 4);
  // Skips about 40 ms so that the attack does not colour the measurement.
  render(2000);
  const std::vector<double> x = render(static_cast<int>(kRate));
  // Block 4 gives the factor 2^3 = 8 and 262144 is 2^18, so the note lies near 437 Hz. The search
  // band of about 393 to 481 Hz keeps the second harmonic near 874 Hz out.
  const double expected = 288 * 8 * kRate / 262144.0;
  const double f = fmtest::strongestFrequency(x, kRate, expected * 0.9, expected * 1.1);
  EXPECT_NEAR(f, expected, expected * 0.01);
}

TEST_F(Ym2413CycleTest, RhythmBassDrumSoundsAndLeavingRestoresChannels) {
  reg(0x36, 0x30);
  reg(0x37, 0x50);
  reg(0x38, 0x70);
  reg(0x16, 0x20);
  reg(0x26, 0x05);
  reg(0x0E, 0x20);
  // Rows 15 to 17 of the patch table serve channels 6 to 8 in rhythm mode, whatever instruments
  // 0x36 to 0x38 name.
  EXPECT_EQ(ym2413CycSlotPatch(&chip(), 6).tl, ym2413CycPatches[15].tl);
  EXPECT_EQ(ym2413CycSlotPatch(&chip(), 8).mul[0], ym2413CycPatches[17].mul[0]);
  EXPECT_EQ(fmtest::rms(render(2000)), 0.0);
  reg(0x0E, 0x30);
  EXPECT_GT(fmtest::rms(render(2000)), 20);
  reg(0x0E, 0x20);
  // About 0.4 s, time for the released drum to fade to exact silence.
  render(20000);
  EXPECT_EQ(fmtest::rms(render(100)), 0.0) << "bass drum released";
  reg(0x0E, 0x00);
  // The instruments written at the start apply again: instrument 3 is row 2, 5 is row 4 and 7 is
  // row 6.
  EXPECT_EQ(ym2413CycSlotPatch(&chip(), 6).tl, ym2413CycPatches[2].tl);
  EXPECT_EQ(ym2413CycSlotPatch(&chip(), 7).tl, ym2413CycPatches[4].tl);
  EXPECT_EQ(ym2413CycSlotPatch(&chip(), 8).tl, ym2413CycPatches[6].tl);
  render(8000);
  keyNote(6, 3, 288, 4);
  EXPECT_GT(fmtest::rms(render(2000)), 50);
}

using fmtest::RhythmCase;

class Ym2413CycleRhythmTest : public Ym2413CycleTest,
                              public ::testing::WithParamInterface<RhythmCase> {};

// Every rhythm sound can be heard: the carrier-played ones (bass drum, snare drum, top
// cymbal) broke when their patch rows carried a zero attack rate.
TEST_P(Ym2413CycleRhythmTest, EachSoundIsAudible) {
  for (const fmtest::RegisterWrite& w : fmtest::kYm2413RhythmSetUp) reg(w.address, w.value);
  reg(0x0E, static_cast<uint8_t>(0x20 | GetParam().keyBit));
  EXPECT_GT(fmtest::rms(render(1500)), 10) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Sounds, Ym2413CycleRhythmTest,
                         ::testing::ValuesIn(fmtest::kYm2413RhythmCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Ym2413CycleTest, RestoreChecksSizeAndReducesRanges) {
  std::vector<uint8_t> img(YM2413_CYCLE_UNIT_BYTES, 0);
  EXPECT_EQ(ym2413CycUnitRestore(img.data(), img.size() - 1), 0u);
  EXPECT_EQ(ym2413CycUnitRestore(nullptr, img.size()), 0u);
  // 200 is reduced modulo 18 to 2, and the output index 99 below to 9. The envelope state 77 is
  // not wrapped but replaced by release.
  img[4] = 200;                              // cycle beyond 17
  img[16] = 77;                              // envelope state beyond damp
  img[205] = 0xFF;                           // instrument beyond 15
  img[238] = 0xFF;                           // AM position beyond 209
  img[239] = 0xFF;
  img[YM2413_CYCLE_STATE_BYTES + 144 + 4] = 99;  // output index beyond 17
  // 6 is binary 110: bit 0 is clear, so the unit comes back disabled.
  img[YM2413_CYCLE_STATE_BYTES + 144 + 8] = 6;   // enable beyond bit 0
  ASSERT_EQ(ym2413CycUnitRestore(img.data(), img.size()), YM2413_CYCLE_UNIT_BYTES);
  EXPECT_EQ(chip().cycle, 200u % 18);
  EXPECT_EQ(chip().egState[0], OPLLC_EG_RELEASE);
  EXPECT_EQ(chip().instrument[0], 15);
  EXPECT_LT(chip().amPosition, 210);
  EXPECT_EQ(ym2413CycUnit.index, 99u % 18);
  EXPECT_EQ(ym2413CycUnit.enable, 0u);
  // Clocks 360 cycles from the reduced state, which must run as any other.
  render(20);
}

TEST_F(Ym2413CycleTest, FuzzedSectionsRestoreAndRender) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(4242);
  std::vector<uint8_t> img(YM2413_CYCLE_UNIT_BYTES);
  for (int round = 0; round < 30; ++round) {
    for (auto& b : img) b = static_cast<uint8_t>(rng());
    ASSERT_EQ(ym2413CycUnitRestore(img.data(), img.size()), YM2413_CYCLE_UNIT_BYTES);
    // The limit is 18 terms of 768 each, times the output gain; random state may sound like
    // anything but must not exceed it.
    for (double v : render(200)) ASSERT_LE(std::fabs(v), 18 * 768.0 * YM2413_CYCLE_GAIN);
  }
}

} // namespace
} // namespace emu
