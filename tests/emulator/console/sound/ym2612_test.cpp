// YM2612 table core: its tables, a pure tone, the output stage, the DAC, timers and CSM,
// envelope timing against a model written here, and the LFO.
//
// Cases still wanted: SSG-EG with the attack phase interrupted by the loop.
#include "emulator/console/sound/sound.h"
#include "emulator/console/sound/ym2612_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace emu;

constexpr double kFmRate = 53693175.0 / 1008.0;  // samples per second, NTSC

class Ym2612 : public ::testing::Test {
 protected:
  void SetUp() override {
    ym2612Init();
    ym2612Config(0);
    ym2612Reset();
  }
  static void reg(uint32_t address, uint8_t value) {
    const uint32_t port = address & 0x100 ? 2 : 0;
    ym2612Write(port, static_cast<uint8_t>(address & 0xFF));
    ym2612Write(port + 1, value);
  }
  static std::vector<FmSample> render(int32_t n) {
    std::vector<FmSample> s(static_cast<size_t>(n));
    ym2612Update(s.data(), n);
    return s;
  }
  // Channel 1 as a single carrier: algorithm 7, operator 4 with TL 0, AR 31, MUL 1.
  static void carrierPatch(uint8_t block, uint32_t fnum) {
    reg(0xB0, 0x07);
    reg(0x3C, 0x01);
    reg(0x4C, 0x00);
    reg(0x5C, 0x1F);
    reg(0xA4, static_cast<uint8_t>((block << 3) | (fnum >> 8)));
    reg(0xA0, static_cast<uint8_t>(fnum & 0xFF));
    reg(0x28, 0x80);  // key on operator 4 of channel 1
  }
};

// [SECTION] Tables

// The tables derived here from their definitions, independently of the core's set-up.
int32_t modelSine(int i, bool singleAngle) {
  double a;
  if (singleAngle) {
    a = static_cast<double>(static_cast<float>(2 * i + 1) * 3.14159265358979323846f * (1.0f / 1024.0f));
  } else {
    a = (2 * i + 1) * 3.14159265358979323846 / 1024.0;
  }
  const double m = std::sin(a);
  const double o = std::log(1.0 / std::fabs(m)) * 8.0 / std::log(2.0) * 32.0;
  int n = static_cast<int>(2.0 * o);
  n = (n >> 1) + (n & 1);
  return 2 * n + (m < 0 ? 1 : 0);
}

TEST_F(Ym2612, SineTableMatchesItsDefinition) {
  EXPECT_EQ(ym2612SineTable[0], 4274);
  int doubleDiffers = 0;
  long long sum = 0;
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(ym2612SineTable[i], modelSine(i, true)) << i;
    if (modelSine(i, false) != ym2612SineTable[i]) ++doubleDiffers;
    sum += ym2612SineTable[i];
  }
  EXPECT_EQ(doubleDiffers, 1);  // the single-precision angle matters for exactly one entry
  // The second half carries the sign bit.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(ym2612SineTable[i] & 1, i >= 512 ? 1 : 0) << i;
  EXPECT_EQ(ym2612SineTable[255], 0);
  EXPECT_EQ(ym2612SineTable[256], 0);
  EXPECT_GT(sum, 0);
}

TEST_F(Ym2612, LevelTableMatchesItsDefinition) {
  EXPECT_EQ(ym2612LevelTable[0], 8168);
  EXPECT_EQ(ym2612LevelTable[1], -8168);
  long long sum = 0;
  for (int x = 0; x < 256; ++x) {
    int n = static_cast<int>(std::floor(65536.0 / std::pow(2.0, (x + 1) / 256.0))) >> 4;
    n = ((n >> 1) + (n & 1)) << 2;
    for (int i = 0; i <= 12; ++i) {
      ASSERT_EQ(ym2612LevelTable[2 * x + 512 * i], n >> i) << x << "," << i;
      ASSERT_EQ(ym2612LevelTable[2 * x + 1 + 512 * i], -(n >> i)) << x << "," << i;
      sum += ym2612LevelTable[2 * x + 512 * i] + ym2612LevelTable[2 * x + 1 + 512 * i];
    }
  }
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(ym2612LevelTable[2 * 255 + 512 * 12], (ym2612LevelTable[2 * 255]) >> 12);
}

TEST_F(Ym2612, PitchTableSpotValues) {
  // fnum bits all set, depth 7: 1 + 3 + 6 + 12 + 24 + 48 + 96 at step 7.
  const int32_t* row = ym2612PitchTable + 127 * 256 + 7 * 32;
  EXPECT_EQ(row[7], 190);
  EXPECT_EQ(row[0 + 8], 190);   // mirrored in the second quarter
  EXPECT_EQ(row[7 + 16], -190);  // negated in the second half
  EXPECT_EQ(row[0 + 24], -190);
  // Depth 0 never modulates; a single bit 6 at depth 1 gives 4 from step 4.
  for (int f = 0; f < 128; ++f)
    for (int s = 0; s < 32; ++s) ASSERT_EQ(ym2612PitchTable[f * 256 + s], 0);
  EXPECT_EQ(ym2612PitchTable[64 * 256 + 32 + 3], 0);
  EXPECT_EQ(ym2612PitchTable[64 * 256 + 32 + 4], 4);
}

TEST_F(Ym2612, RateTablesSpotValues) {
  EXPECT_EQ(ym2612RateRow[33], 18 * 8);
  EXPECT_EQ(ym2612RateRow[34], 2 * 8);
  EXPECT_EQ(ym2612RateRow[79], 3 * 8);
  EXPECT_EQ(ym2612RateRow[80], 4 * 8);
  EXPECT_EQ(ym2612RateRow[91], 15 * 8);
  EXPECT_EQ(ym2612RateRow[92], 16 * 8);
  EXPECT_EQ(ym2612RateShift[35], 11);
  EXPECT_EQ(ym2612RateShift[36], 10);
  EXPECT_EQ(ym2612RateShift[75], 1);
  EXPECT_EQ(ym2612RateShift[76], 0);
  EXPECT_EQ(ym2612.detune[1][31], 8);
  EXPECT_EQ(ym2612.detune[7][31], -22);
  EXPECT_EQ(ym2612.detune[4][5], 0);
}

// [SECTION] Tone, output stage and DAC

TEST_F(Ym2612, PureCarrierAt440HzWithVariant0Range) {
  carrierPatch(4, 1083);
  const std::vector<FmSample> s = render(static_cast<int32_t>(kFmRate));
  std::vector<double> left;
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (const FmSample& p : s) {
    ASSERT_EQ(p.left, p.right);
    left.push_back(p.left);
    lo = std::min(lo, p.left);
    hi = std::max(hi, p.left);
  }
  // Carrier 8168 with the 9-bit DAC mask (8160 / -8192), its own offset (+128 / -96) and
  // the five silent channels' 5 x 128.
  EXPECT_EQ(hi, 8160 + 128 + 640);
  EXPECT_EQ(lo, -8192 - 96 + 640);
  double mean = 0;
  for (double v : left) mean += v;
  mean /= static_cast<double>(left.size());
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < left.size(); ++i) {
    const double a = left[i - 1] - mean, b = left[i] - mean;
    if (a < 0 && b >= 0) {
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  const double hz = (crossings - 1) * kFmRate / (last - first);
  EXPECT_NEAR(hz, 440.13, 440.13 * 0.002);
  EXPECT_EQ(ym2612.ch[0].op[YM_C2].phaseIncrement, 8664);
}

TEST_F(Ym2612, SilentChipOutputsTheOffsetOnly) {
  for (const FmSample& p : render(100)) {
    ASSERT_EQ(p.left, 768);
    ASSERT_EQ(p.right, 768);
  }
  ym2612Config(2);
  for (const FmSample& p : render(10)) ASSERT_EQ(p.left, 0);
}

TEST_F(Ym2612, MutedSidesStillCarryTheirOffset) {
  reg(0xB4, 0x80);  // channel 1 left only
  for (const FmSample& p : render(4)) {
    EXPECT_EQ(p.left, 768);
    EXPECT_EQ(p.right, 768);
  }
}

struct DacCase {
  uint8_t data;
  int32_t expected;  // both sides
};

class Ym2612Dac : public Ym2612, public ::testing::WithParamInterface<DacCase> {};

TEST_P(Ym2612Dac, ReplacesChannel6) {
  reg(0x2B, 0x80);
  reg(0x2A, GetParam().data);
  const std::vector<FmSample> s = render(3);
  EXPECT_EQ(s[2].left, GetParam().expected);
  EXPECT_EQ(s[2].right, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, Ym2612Dac,
                         ::testing::Values(DacCase{0x80, 768}, DacCase{0xFF, 640 + 8128 + 128},
                                           DacCase{0x00, 640 - 8192 - 96},
                                           DacCase{0x81, 640 + 64 + 128}));

TEST_F(Ym2612, KeyOnWithChannelBits3DoesNothing) {
  reg(0x5C, 0x1F);
  reg(0x28, 0xF3);
  reg(0x28, 0x03);
  for (const Ym2612Channel& c : ym2612.ch)
    for (const Ym2612Operator& o : c.op) EXPECT_EQ(o.key, 0);
  reg(0x28, 0xF6);  // channel 6 (bank 1, 2)
  for (const Ym2612Operator& o : ym2612.ch[5].op) EXPECT_EQ(o.key, 1);
}

// Fault: writes to 0xA8-0xAA chose the special-mode entry by the value AND 3.
TEST_F(Ym2612, SpecialFrequencyEntryFollowsTheAddress) {
  reg(0xAD, 0x22);  // special latch: block 4, fnum bits 8-10 = 2
  reg(0xA9, 0x12);
  EXPECT_EQ(ym2612.specialBlockFnum[1], (4u << 11) | 0x212u);
  EXPECT_EQ(ym2612.specialBlockFnum[2], 0u);
  reg(0xAA, 0x01);
  EXPECT_EQ(ym2612.specialBlockFnum[2], (4u << 11) | 0x201u);
  EXPECT_EQ(ym2612.specialBlockFnum[1], (4u << 11) | 0x212u);
  reg(0x1A8, 0x33);  // bank 1 has no special block
  EXPECT_EQ(ym2612.specialBlockFnum[0], 0u);
}

class Ym2612InstantAttack : public Ym2612, public ::testing::WithParamInterface<int> {};

TEST_P(Ym2612InstantAttack, Ar31ReachesZeroAtKeyOn) {
  reg(0xA4, 0x3F);
  reg(0xA0, 0xFF);  // highest key code
  render(1);
  reg(0x5C, static_cast<uint8_t>((GetParam() << 6) | 0x1F));
  render(1);
  reg(0x28, 0x80);
  const Ym2612Operator& o = ym2612.ch[0].op[YM_C2];
  EXPECT_EQ(o.volume, 0);
  EXPECT_NE(o.envState, YM_ENV_ATTACK);
}

INSTANTIATE_TEST_SUITE_P(KeyScale, Ym2612InstantAttack, ::testing::Values(0, 1, 2, 3));

// [SECTION] Timers and CSM

struct TimerCase {
  const char* name;
  bool timerB;
  uint32_t value;
  int period;  // samples between overflows
};

class Ym2612Timer : public Ym2612, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(Ym2612Timer, OverflowPeriod) {
  const TimerCase& c = GetParam();
  if (c.timerB) {
    reg(0x26, static_cast<uint8_t>(c.value));
    reg(0x27, 0x0A);
  } else {
    reg(0x24, static_cast<uint8_t>(c.value >> 2));
    reg(0x25, static_cast<uint8_t>(c.value & 3));
    reg(0x27, 0x05);
  }
  const uint8_t flag = c.timerB ? 2 : 1;
  std::vector<int> at;
  for (int i = 1; i <= 20000 && at.size() < 4; ++i) {
    render(1);
    if (ym2612Read() & flag) {
      at.push_back(i);
      reg(0x27, static_cast<uint8_t>(c.timerB ? 0x2A : 0x15));  // reset the flag
    }
  }
  ASSERT_EQ(at.size(), 4u);
  EXPECT_EQ(at[0], c.period);
  for (size_t k = 1; k < at.size(); ++k) EXPECT_EQ(at[k] - at[k - 1], c.period);
}

INSTANTIATE_TEST_SUITE_P(
    Periods, Ym2612Timer,
    ::testing::Values(TimerCase{"a1023", false, 1023, 1}, TimerCase{"a0", false, 0, 1024},
                      TimerCase{"a1000", false, 1000, 24}, TimerCase{"b255", true, 255, 16},
                      TimerCase{"b200", true, 200, 896}, TimerCase{"b0", true, 0, 4096}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Ym2612, TimerBCatchesUpOverALongUpdate) {
  reg(0x26, 255);  // 16 samples
  reg(0x27, 0x0A);
  render(1000);
  EXPECT_TRUE(ym2612Read() & 2);
  EXPECT_GT(ym2612.timerBCounter, 0);
  EXPECT_LE(ym2612.timerBCounter, 16);
}

TEST_F(Ym2612, CsmKeysChannel3OnForOneSample) {
  for (uint32_t a : {0x52u, 0x56u, 0x5Au, 0x5Eu}) reg(a, 0x1F);  // channel 3 AR 31
  reg(0x24, 0xFF);
  reg(0x25, 0x00);  // value 1020: overflow every 4 samples
  reg(0x27, 0x85);  // CSM, load and flag timer A
  int keyedSamples = 0;
  for (int i = 0; i < 16; ++i) {
    render(1);
    const Ym2612Operator& o = ym2612.ch[2].op[0];
    if (o.envState > YM_ENV_RELEASE) ++keyedSamples;
    for (const Ym2612Operator& op : ym2612.ch[2].op) EXPECT_EQ(op.key, 0);
  }
  EXPECT_EQ(keyedSamples, 4);  // one sample at each of the four overflows
  // Other channels are not touched.
  EXPECT_EQ(ym2612.ch[1].op[0].envState, YM_ENV_OFF);
  // Leaving CSM mode while a CSM key-on is active keys the operators off.
  int guard = 0;
  do render(1);
  while (ym2612.ch[2].op[0].envState <= YM_ENV_RELEASE && ++guard < 8);
  ASSERT_GT(ym2612.ch[2].op[0].envState, YM_ENV_RELEASE);
  reg(0x27, 0x05);
  EXPECT_LE(ym2612.ch[2].op[0].envState, YM_ENV_RELEASE);
  EXPECT_EQ(ym2612.csmKey, 0);
}

// [SECTION] Envelope timing against a model

// The envelope generator as described: every third sample the counter advances (4096
// wraps to 1) and, when its low `shift` bits are 0, the volume moves by an increment from
// the rate's row.
struct EnvModel {
  static constexpr uint8_t rows[19][8] = {
      {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1},
      {0, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2},
      {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2},
      {2, 2, 2, 4, 2, 2, 2, 4}, {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4},
      {4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 8, 4, 4, 4, 8}, {4, 8, 4, 8, 4, 8, 4, 8},
      {4, 8, 8, 8, 4, 8, 8, 8}, {8, 8, 8, 8, 8, 8, 8, 8}, {16, 16, 16, 16, 16, 16, 16, 16},
      {0, 0, 0, 0, 0, 0, 0, 0}};
  static int row(int idx) { return idx < 34 ? 18 : idx < 80 ? (idx & 3) : idx < 92 ? idx - 76 : 16; }
  static int shift(int idx) { return idx < 36 ? 11 : idx < 76 ? 10 - (idx - 36) / 4 : 0; }

  int counter = 0, timer = 0;
  // Samples until done(volume) holds, moving the volume by step(volume, inc).
  template <class Step, class Done>
  int run(int idx, int volume, Step step, Done done) {
    for (int n = 1; n < 2000000; ++n) {
      if (++timer == 3) {
        timer = 0;
        if (++counter == 4096) counter = 1;
        const int sh = shift(idx);
        if ((counter & ((1 << sh) - 1)) == 0) volume = step(volume, rows[row(idx)][(counter >> sh) & 7]);
      }
      if (done(volume)) return n;
    }
    return -1;
  }
};

struct EnvCase {
  const char* name;
  int ar, d1r, sl, rr;
};

class Ym2612Envelope : public Ym2612, public ::testing::WithParamInterface<EnvCase> {};

TEST_P(Ym2612Envelope, PhaseDurationsMatchTheModel) {
  const EnvCase& c = GetParam();
  // Block 0 keeps the key code below 4, so the key scaling adds nothing.
  reg(0xA4, 0x04);
  reg(0xA0, 0x3B);
  reg(0xB0, 0x07);
  reg(0x5C, static_cast<uint8_t>(c.ar));
  reg(0x6C, static_cast<uint8_t>(c.d1r));
  reg(0x8C, static_cast<uint8_t>((c.sl << 4) | c.rr));
  reg(0x28, 0x80);
  const Ym2612Operator& o = ym2612.ch[0].op[YM_C2];
  EnvModel model;
  const int attackIdx = 32 + 2 * c.ar;
  const int attack = model.run(attackIdx, 1023, [](int v, int inc) { return v + ((~v * inc) >> 4); },
                               [](int v) { return v <= 0; });
  const int sustainAt = c.sl == 15 ? 992 : 32 * c.sl;
  const int decay = model.run(32 + 2 * c.d1r, 0, [](int v, int inc) { return v + inc; },
                              [&](int v) { return v >= sustainAt; });
  int n = 0;
  while (o.envState == YM_ENV_ATTACK && n < 3000000) render(1), ++n;
  EXPECT_EQ(n, attack);
  EXPECT_EQ(o.volume, 0);
  int m = 0;
  while (o.envState == YM_ENV_DECAY && m < 3000000) render(1), ++m;
  EXPECT_EQ(m, decay);
  EXPECT_EQ(o.envState, YM_ENV_SUSTAIN);
  // Release from where the decay stopped (no second decay: it holds).
  const int from = o.volume;
  reg(0x28, 0x00);
  const int release = model.run(34 + 4 * c.rr, from, [](int v, int inc) { return v + inc; },
                                [](int v) { return v >= 1023; });
  int r = 0;
  while (o.envState == YM_ENV_RELEASE && r < 3000000) render(1), ++r;
  EXPECT_EQ(r, release);
  EXPECT_EQ(o.envState, YM_ENV_OFF);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Ym2612Envelope,
    ::testing::Values(EnvCase{"slow", 10, 5, 7, 3}, EnvCase{"mid", 20, 15, 3, 8},
                      EnvCase{"fast", 28, 25, 12, 15}, EnvCase{"fastest", 30, 31, 15, 14}),
    [](const auto& row) { return std::string(row.param.name); });

// [SECTION] SSG-type envelopes

struct SsgCase {
  const char* name;
  uint8_t ssg;
  int minRestarts, maxRestarts;  // returns to volume 0 seen over the run
  int endsSilent;                // envelope output at the quiet limit at the end (-1: any)
};

class Ym2612Ssg : public Ym2612, public ::testing::WithParamInterface<SsgCase> {};

TEST_P(Ym2612Ssg, DecayPastHalfScale) {
  reg(0xB0, 0x07);
  reg(0x5C, 0x1F);           // instant attack
  reg(0x6C, 0x1F);           // fastest decay
  reg(0x8C, 0xF0);           // sustain level 15 (992): the decay runs to 0x200
  reg(0x9C, GetParam().ssg);
  reg(0x28, 0x80);
  const Ym2612Operator& o = ym2612.ch[0].op[YM_C2];
  int restarts = 0;
  int prev = o.volume;
  for (int i = 0; i < 3000; ++i) {
    render(1);
    if (o.volume == 0 && prev != 0) ++restarts;
    prev = o.volume;
    ASSERT_GT(o.envState, YM_ENV_RELEASE) << i;
  }
  EXPECT_GE(restarts, GetParam().minRestarts);
  EXPECT_LE(restarts, GetParam().maxRestarts);
  if (GetParam().endsSilent >= 0) {
    EXPECT_EQ(o.envOutput >= YM_QUIET, GetParam().endsSilent == 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Ym2612Ssg,
    // Loop: back to 0 each time it reaches 0x200: 16 envelope steps of 4 x 8, one every
    // 3 samples, so about every 48 samples. Hold: to 1023 and stays there. Hold with
    // alternate: the level stays near 0x200 but inverted, so it is loud.
    ::testing::Values(SsgCase{"loop", 0x08, 3000 / 50, 3000 / 47, -1}, SsgCase{"hold", 0x09, 0, 0, 1},
                      SsgCase{"holdAlternate", 0x0B, 0, 0, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// [SECTION] LFO

// Peak of each carrier cycle (121 samples at 440 Hz) over `cycles` cycles.
std::vector<int32_t> cyclePeaks(const std::vector<FmSample>& s) {
  std::vector<int32_t> peaks;
  for (size_t i = 0; i + 121 <= s.size(); i += 121) {
    int32_t p = INT32_MIN;
    for (size_t k = i; k < i + 121; ++k) p = std::max(p, s[k].left);
    peaks.push_back(p - 768);
  }
  return peaks;
}

TEST_F(Ym2612, LfoAmplitudeModulationSpans126Steps) {
  carrierPatch(4, 1083);
  reg(0x6C, 0x80);        // AM on for the carrier
  reg(0xB4, 0xC0 | 0x30);  // AMS 3
  reg(0x22, 0x08);        // LFO on, slowest (108 samples per step)
  const std::vector<int32_t> peaks = cyclePeaks(render(3 * 13824));
  const auto [lo, hi] = std::minmax_element(peaks.begin(), peaks.end());
  EXPECT_NEAR(*hi, 8160, 40);
  EXPECT_NEAR(*lo, 2080, 60);  // attenuation 126: 2^(-126/64) of full scale
}

TEST_F(Ym2612, LfoOffStillAttenuatesAmEnabledOperators) {
  carrierPatch(4, 1083);
  reg(0x6C, 0x80);
  reg(0xB4, 0xC0 | 0x30);
  reg(0x22, 0x00);
  EXPECT_EQ(ym2612.lfoAm, 126u);
  const std::vector<int32_t> peaks = cyclePeaks(render(121 * 20));
  EXPECT_NEAR(*std::max_element(peaks.begin() + 1, peaks.end()), 2080, 40);
  reg(0xB4, 0xC0);  // AMS 0: 126 >> 8 = 0
  const std::vector<int32_t> full = cyclePeaks(render(121 * 20));
  EXPECT_EQ(*std::max_element(full.begin() + 1, full.end()), 8160);
}

TEST_F(Ym2612, LfoPitchModulationSwingsAroundTheIncrement) {
  carrierPatch(4, 1083);
  reg(0xB4, 0xC0 | 0x07);  // PMS 7
  reg(0x22, 0x0F);         // fastest LFO: 5 samples per step, 640 per cycle
  render(1);
  const Ym2612Operator& o = ym2612.ch[0].op[YM_C2];
  const int64_t base = o.phaseIncrement;
  int64_t lo = INT64_MAX, hi = INT64_MIN, total = 0;
  for (int i = 0; i < 640 * 4; ++i) {
    const uint32_t before = o.phase;
    render(1);
    const int64_t d = static_cast<uint32_t>(o.phase - before);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
    total += d;
  }
  EXPECT_LT(lo, base);
  EXPECT_GT(hi, base);
  EXPECT_NEAR(static_cast<double>(total) / (640 * 4), static_cast<double>(base), base * 0.01);
  // Depth 7 at fnum 1083 (fnum bits 4-10 = 0b1000011): 1 + 3 + 96 added to 2 x fnum.
  EXPECT_NEAR(static_cast<double>(hi - base) / base, 100.0 / 2166.0, 0.001);
}

} // namespace
