// YM2612 cycle core: reset state, record layout, status hold, DAC timing, pitch and level
// of a pure carrier, timer periods, and state restore (sizes, range reduction, fuzz).
//
// Still wanted: SSG-EG envelope timing against a test-side model.
#include "emulator/console/sound/sound.h"
#include "emulator/console/sound/ym2612_cycle_internal.h"
#include "tests/emulator/console/sound/fm_register_scripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace emu {
namespace {

class Ym2612CycleTest : public ::testing::Test {
 protected:
  void SetUp() override { ym2612CycUnitInit(); }

  Ym2612CycleState& chip() { return ym2612CycUnit.chip; }

  void clock(int cycles) {
    int16_t pair[2];
    for (int i = 0; i < cycles; ++i) ym2612CycClock(&chip(), pair);
  }
  // One register write as the bus makes it: address, then data; a full sample lets the
  // pipeline reach the register's slot or channel.
  void reg(uint32_t bank, uint8_t address, uint8_t data) {
    ym2612CycUnitWrite(bank ? 2 : 0, address);
    clock(1);
    ym2612CycUnitWrite(bank ? 3 : 1, data);
    clock(24);
  }
  // n output samples of the unit (one per 24 cycles: the ring's running sum).
  std::vector<FmSample> render(int samples) {
    std::vector<FmSample> cycles(static_cast<size_t>(samples) * 24);
    ym2612CycUnitUpdate(cycles.data(), static_cast<int32_t>(cycles.size()));
    std::vector<FmSample> out;
    for (int i = 0; i < samples; ++i) out.push_back(cycles[static_cast<size_t>(i) * 24 + 23]);
    return out;
  }
};

TEST_F(Ym2612CycleTest, ResetSilencesEveryEnvelopeAndOutputsZero) {
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(chip().egOut[i], 1023) << "slot " << i;
    EXPECT_EQ(chip().egLevel[i], 1023) << "slot " << i;
    EXPECT_EQ(chip().egState[i], YMC_EG_RELEASE) << "slot " << i;
    EXPECT_EQ(chip().mul[i], 1) << "slot " << i;
  }
  for (int c = 0; c < 48; ++c) {
    int16_t pair[2] = {7, 7};
    ym2612CycClock(&chip(), pair);
    EXPECT_EQ(pair[0], 0) << "cycle " << c;
    EXPECT_EQ(pair[1], 0) << "cycle " << c;
  }
}

TEST_F(Ym2612CycleTest, RomTablesMatchTheirFormulas) {
  EXPECT_EQ(ym2612CycLogSineTable()[0], 2137);
  EXPECT_EQ(ym2612CycLogSineTable()[255], 0);
  const uint16_t firstExp[4] = {0, 3, 6, 8};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ym2612CycExpTable()[i], firstExp[i]) << i;
}

TEST_F(Ym2612CycleTest, StatusReadsThroughAnyPortAndHolds) {
  reg(0, 0x24, 0xFF);  // timer A value 1020: overflow within 4 samples
  reg(0, 0x25, 0x03);
  reg(0, 0x27, 0x05);  // load and enable A
  clock(24 * 6);
  for (uint32_t port = 0; port < 4; ++port) {
    EXPECT_EQ(ym2612CycUnitRead(port) & 1, 1) << "port " << port;
  }
  EXPECT_EQ(chip().statusHold, YMC_STATUS_HOLD_CYCLES);
  clock(5);
  EXPECT_EQ(chip().statusHold, YMC_STATUS_HOLD_CYCLES - 5);
  // The hold ends after its count of cycles.
  chip().statusHold = 2;
  clock(2);
  EXPECT_EQ(chip().statusHold, 0u);
}

TEST_F(Ym2612CycleTest, BusyFollowsADataWriteFor32Cycles) {
  ym2612CycUnitWrite(0, 0x30);
  clock(1);
  ym2612CycUnitWrite(1, 0x01);
  clock(1);
  EXPECT_EQ(ym2612CycUnitRead(0) & 0x80, 0x80);
  clock(30);
  EXPECT_EQ(ym2612CycUnitRead(0) & 0x80, 0x80);
  clock(1);
  EXPECT_EQ(ym2612CycUnitRead(0) & 0x80, 0);
}

// Bus writes closer together than one chip cycle: the latch holds one write, so each
// new write first applies the one before (the address must not become the data byte).
TEST_F(Ym2612CycleTest, WritesWithinOneCycleAreAllApplied) {
  ym2612CycUnitWrite(0, 0x26);
  ym2612CycUnitWrite(1, 0xC8);
  ym2612CycUnitWrite(0, 0x2A);
  ym2612CycUnitWrite(1, 0x90);
  clock(1);
  EXPECT_EQ(chip().timerBValue, 0xC8);
  EXPECT_EQ(chip().dacData, (0x90 ^ 0x80) << 1);
}

// Two key-on writes for different channels before the latch reaches the first channel.
TEST_F(Ym2612CycleTest, BackToBackKeyOnsReachBothChannels) {
  while (chip().cycle != 1) clock(1);
  ym2612CycUnitWrite(0, 0x28);
  clock(1);
  ym2612CycUnitWrite(1, 0xF0);  // channel 1, all operators
  clock(1);
  ym2612CycUnitWrite(0, 0x28);
  clock(1);
  ym2612CycUnitWrite(1, 0x95);  // channel 5, operators 1 and 4
  clock(24);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(chip().keyReg[r * 6 + 0], 1) << "channel 1 row " << r;
  EXPECT_EQ(chip().keyReg[0 * 6 + 4], 1);
  EXPECT_EQ(chip().keyReg[1 * 6 + 4], 0);
  EXPECT_EQ(chip().keyReg[3 * 6 + 4], 1);
}

struct DacCase {
  const char* name;
  uint8_t data;
  int16_t expected;  // value during cycles 5-7
};

class Ym2612CycleDacTest : public Ym2612CycleTest,
                           public ::testing::WithParamInterface<DacCase> {};

TEST_P(Ym2612CycleDacTest, DacReplacesChannelSixInCyclesFourToSeven) {
  reg(0, 0x2B, 0x80);
  reg(0, 0x2A, GetParam().data);
  while (chip().cycle != 0) clock(1);
  for (uint32_t c = 0; c < 24; ++c) {
    int16_t pair[2];
    ym2612CycClock(&chip(), pair);
    const int16_t want = (c >= 5 && c <= 7) ? GetParam().expected : 0;
    EXPECT_EQ(pair[0], want) << "cycle " << c;
    EXPECT_EQ(pair[1], want) << "cycle " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Values, Ym2612CycleDacTest,
                         ::testing::Values(DacCase{"centre", 0x80, 0}, DacCase{"top", 0xFF, 254},
                                           DacCase{"bottom", 0x00, -256},
                                           DacCase{"below", 0x7F, -2}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Ym2612CycleTest, DacPanFollowsChannelSix) {
  reg(1, 0xB6, 0x80);  // channel 6 left only
  reg(0, 0x2B, 0x80);
  reg(0, 0x2A, 0xFF);
  while (chip().cycle != 5) clock(1);
  int16_t pair[2];
  ym2612CycClock(&chip(), pair);
  EXPECT_EQ(pair[0], 254);
  EXPECT_EQ(pair[1], 0);
}

// The pure-carrier patch: algorithm 7, operator 4 alone, TL 0, AR 31, MUL 1, block 4,
// fnum 1083: 440.13 Hz at 53267 samples/s, a full-scale sine.
TEST_F(Ym2612CycleTest, PureCarrierPitchAndLevel) {
  for (const fmtest::RegisterWrite& w : fmtest::kYm2612PureCarrier) reg(0, w.address, w.value);
  render(200);  // attack and pipeline settle
  const int n = 53267;
  const std::vector<FmSample> s = render(n);
  int crossings = 0, first = -1, last = -1;
  double sumSq = 0;
  for (int i = 1; i < n; ++i) {
    if (s[i - 1].left < 0 && s[i].left >= 0) {
      if (first < 0) first = i;
      last = i;
      ++crossings;
    }
    sumSq += double(s[i].left) * s[i].left;
    EXPECT_EQ(s[i].left, s[i].right);
  }
  ASSERT_GT(crossings, 100);
  const double freq = (crossings - 1) * 53267.0 / (last - first);
  EXPECT_NEAR(freq, 440.13, 440.13 * 0.005);
  // The table core's carrier peaks at 8160 (its 14-bit output with the low 5 bits
  // cleared): a sine of that amplitude has RMS 8160 / sqrt(2).
  const double rms = std::sqrt(sumSq / (n - 1));
  const double db = 20 * std::log10(rms / (8160 / std::sqrt(2.0)));
  EXPECT_LT(std::fabs(db), 1.0) << "rms " << rms;
}

// Channel 3 with one carrier (operator 4) and no key-on register write: only CSM mode
// keys it, at each timer A overflow.
TEST_F(Ym2612CycleTest, CsmModeKeysChannelThreeOnTimerAOverflow) {
  reg(0, 0xB2, 0x07);
  reg(0, 0x4E, 0x00);
  reg(0, 0x5E, 0x1F);
  reg(0, 0x8E, 0x0F);
  reg(0, 0xA6, 0x22);
  reg(0, 0xA2, 0x80);
  reg(0, 0x24, 0xF0);  // timer A value 960: overflow every 64 samples
  reg(0, 0x27, 0x05);  // timer A running, normal mode
  double quiet = 0;
  for (const FmSample& v : render(400)) quiet += std::abs(v.left);
  EXPECT_EQ(quiet, 0.0);
  reg(0, 0x27, 0x85);  // CSM mode
  double loud = 0;
  for (const FmSample& v : render(400)) loud += std::abs(v.left);
  EXPECT_GT(loud, 1000.0);
  EXPECT_EQ(chip().keyReg[2 + 18], 0) << "CSM never touches the key register";
}

struct SsgCase {
  const char* name;
  uint8_t ssg;
  bool loudLate;  // still sounding long after the first decay
};

class Ym2612CycleSsgTest : public Ym2612CycleTest,
                           public ::testing::WithParamInterface<SsgCase> {};

// A fast decay to the SSG boundary, then the shape's continuation: repeating shapes keep
// sounding, a plain hold goes silent, an inverted hold stays loud.
TEST_P(Ym2612CycleSsgTest, ShapeAfterTheFirstDecay) {
  reg(0, 0xB0, 0x07);
  reg(0, 0x3C, 0x01);
  reg(0, 0x4C, 0x00);
  reg(0, 0x5C, 0x1F);
  reg(0, 0x6C, 0x14);  // decay rate 20
  reg(0, 0x7C, 0x14);
  reg(0, 0x8C, 0xFF);  // sustain level 15
  reg(0, 0x9C, static_cast<uint8_t>(0x08 | GetParam().ssg));
  reg(0, 0xA4, 0x22);
  reg(0, 0xA0, 0x80);
  reg(0, 0x28, 0x80);
  render(20000);
  double late = 0;
  for (const FmSample& v : render(4000)) late = std::max(late, double(std::abs(v.left)));
  if (GetParam().loudLate) {
    EXPECT_GT(late, 2000.0) << GetParam().name;
  } else {
    EXPECT_LT(late, 100.0) << GetParam().name;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Ym2612CycleSsgTest,
                         ::testing::Values(SsgCase{"repeat", 0, true}, SsgCase{"hold", 1, false},
                                           SsgCase{"alternate", 2, true},
                                           SsgCase{"holdInverted", 3, true},
                                           SsgCase{"attackRepeat", 4, true},
                                           SsgCase{"attackHold", 5, true},
                                           SsgCase{"attackHoldInverted", 7, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// LFO at its fastest step (5 samples): AMS 3 sweeps an AM-enabled operator's envelope
// output over 126 units (11.8 dB); PMS 7 swings the pitch by about +/-80 cents.
TEST_F(Ym2612CycleTest, LfoAmplitudeAndPitchDepths) {
  reg(0, 0x22, 0x0F);
  reg(0, 0xB0, 0x07);
  reg(0, 0xB4, 0xC0 | 0x30 | 0x07);  // both pans, AMS 3, PMS 7
  reg(0, 0x3C, 0x01);
  reg(0, 0x4C, 0x00);
  reg(0, 0x5C, 0x1F);
  reg(0, 0x6C, 0x80);  // AM on, no decay
  reg(0, 0x8C, 0x0F);
  reg(0, 0xA4, (4 << 3) | (1083 >> 8));
  reg(0, 0xA0, 1083 & 0xFF);
  reg(0, 0x28, 0x80);
  render(50);
  int lo = 1024, hi = -1;
  uint32_t incLo = ~0u, incHi = 0;
  for (int i = 0; i < 2000; ++i) {
    render(1);
    lo = std::min<int>(lo, chip().egOut[18]);
    hi = std::max<int>(hi, chip().egOut[18]);
    const uint32_t inc = ym2612CycPhaseIncrement(&chip(), 18);
    incLo = std::min(incLo, inc);
    incHi = std::max(incHi, inc);
  }
  EXPECT_EQ(hi - lo, 126);
  const double base = (1083 << 4) >> 1;  // (fnum << block) >> 1 at MUL 1
  const double cents = 1200 * std::log2(incHi / base);
  const double centsDown = 1200 * std::log2(base / incLo);
  EXPECT_NEAR(cents, 80, 16);
  EXPECT_NEAR(centsDown, 80, 16);
  // Without the LFO neither moves.
  reg(0, 0x22, 0x00);
  render(5);
  const uint32_t fixed = ym2612CycPhaseIncrement(&chip(), 18);
  EXPECT_EQ(fixed, static_cast<uint32_t>(base));
}

struct TimerCase {
  const char* name;
  bool timerB;
  uint32_t value;
  uint32_t period;  // samples between overflows (the table core's period)
};

class Ym2612CycleTimerTest : public Ym2612CycleTest,
                             public ::testing::WithParamInterface<TimerCase> {};

TEST_P(Ym2612CycleTimerTest, OverflowCountMatchesThePeriod) {
  const TimerCase& t = GetParam();
  if (t.timerB) {
    reg(0, 0x26, static_cast<uint8_t>(t.value));
    reg(0, 0x27, 0x0A);
  } else {
    reg(0, 0x24, static_cast<uint8_t>(t.value >> 2));
    reg(0, 0x25, static_cast<uint8_t>(t.value & 3));
    reg(0, 0x27, 0x05);
  }
  const uint8_t flag = t.timerB ? 2 : 1;
  const uint8_t resetFlags = t.timerB ? 0x2A : 0x15;
  const int samples = static_cast<int>(t.period * 5 + t.period / 2);
  const long totalCycles = long(samples) * 24;
  long done = 0;
  int overflows = 0;
  while (done < totalCycles) {
    clock(1);
    ++done;
    if (ym2612CycUnitRead(0) & flag) {
      ++overflows;
      // Clear the flag: two cycles for the address and the data to pass the latch.
      ym2612CycUnitWrite(0, 0x27);
      clock(1);
      ym2612CycUnitWrite(1, resetFlags);
      clock(1);
      done += 2;
    }
  }
  const int expected = samples / static_cast<int>(t.period);
  EXPECT_NEAR(overflows, expected, 1) << t.name;
}

INSTANTIATE_TEST_SUITE_P(Periods, Ym2612CycleTimerTest,
                         ::testing::Values(TimerCase{"a1023", false, 1023, 1},
                                           TimerCase{"a1000", false, 1000, 24},
                                           TimerCase{"a0", false, 0, 1024},
                                           TimerCase{"b255", true, 255, 16},
                                           TimerCase{"b200", true, 200, 56 * 16}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Ym2612CycleTest, RestoreReadsFixedOffsetsAndReducesRanges) {
  std::vector<uint8_t> img(YM2612_CYCLE_UNIT_BYTES, 0);
  img[0] = 30;     // cycle beyond 23
  img[35] = 0xFF;  // LFO frequency beyond 7
  img[290] = 9;    // envelope state beyond release
  img[897] = 1;    // DAC enable
  img[898] = 0xFF;
  img[899] = 0xFF;  // DAC data beyond 9 bits
  img[1214] = 9;    // algorithm beyond 7
  img[1244] = 0xFF; // PMS beyond 7
  img[1250] = 3;    // status
  img[YM2612_CYCLE_STATE_BYTES + 96 + 8] = 77;  // ring index beyond 23
  ASSERT_EQ(ym2612CycUnitRestore(img.data(), img.size()), YM2612_CYCLE_UNIT_BYTES);
  const Ym2612CycleState& s = chip();
  EXPECT_EQ(s.cycle, 30u % 24);
  EXPECT_EQ(s.lfoFreq, 7);
  EXPECT_LE(s.egState[0], 3);
  EXPECT_EQ(s.dacEnable, 1);
  EXPECT_EQ(s.dacData, 0x1FF);
  EXPECT_EQ(s.algorithm[0], 1);
  EXPECT_EQ(s.pms[0], 7);
  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(ym2612CycUnit.index, 77u % 24);
}

TEST_F(Ym2612CycleTest, RestoreRejectsAShortSection) {
  std::vector<uint8_t> img(YM2612_CYCLE_UNIT_BYTES - 1, 0xAA);
  chip().tl[3] = 5;
  EXPECT_EQ(ym2612CycUnitRestore(img.data(), img.size()), 0u);
  EXPECT_EQ(ym2612CycUnitRestore(nullptr, YM2612_CYCLE_UNIT_BYTES), 0u);
  EXPECT_EQ(chip().tl[3], 5);  // unchanged
}

TEST_F(Ym2612CycleTest, FuzzedSectionsRestoreAndRender) {
  std::mt19937 rng(12345);
  std::vector<uint8_t> img(YM2612_CYCLE_UNIT_BYTES);
  std::vector<FmSample> out(24 * 200);
  for (int round = 0; round < 40; ++round) {
    for (auto& b : img) b = static_cast<uint8_t>(rng());
    ASSERT_EQ(ym2612CycUnitRestore(img.data(), img.size()), YM2612_CYCLE_UNIT_BYTES);
    ym2612CycUnitUpdate(out.data(), static_cast<int32_t>(out.size()));
    for (const FmSample& s : out) {
      ASSERT_LE(std::abs(s.left), 24 * 256 * YM2612_CYCLE_GAIN);
      ASSERT_LE(std::abs(s.right), 24 * 256 * YM2612_CYCLE_GAIN);
    }
  }
}

} // namespace
} // namespace emu
