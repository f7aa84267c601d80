// Band-limited sample buffer and three-band equaliser.
//
// Cases still wanted: the fast step's phase-independent sum over a whole read-out.
#include "emulator/console/sound/blip_buffer_internal.h"
#include "emulator/console/sound/eq.h"
#include "tests/emulator/assert_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace emu;

constexpr double kNtscClock = 53693175.0;
constexpr uint64_t kNtscFactor = 4026075606701ull;  // 0x3A964CE6EAD

struct BlipDeleter {
  void operator()(BlipBuffer* b) const { blipDelete(b); }
};
using BlipPtr = std::unique_ptr<BlipBuffer, BlipDeleter>;

BlipPtr makeNtscBuffer() {
  BlipPtr b(blipNew(4800));
  blipSetRates(b.get(), kNtscClock, 48000);
  blipClear(b.get());
  return b;
}

std::vector<int16_t> readAll(BlipBuffer* b) {
  std::vector<int16_t> out(2 * static_cast<size_t>(blipSamplesAvail(b)));
  const int32_t n = blipReadSamples(b, out.data(), blipSamplesAvail(b));
  out.resize(2 * static_cast<size_t>(n));
  return out;
}

TEST(BlipBuffer, NtscFactorRoundsUp) {
  BlipPtr b(blipNew(4800));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->factor, 1ull << 32);
  EXPECT_EQ(b->offset, 1ull << 31);
  blipSetRates(b.get(), kNtscClock, 48000);
  EXPECT_EQ(b->factor, kNtscFactor);
}

TEST(BlipBuffer, OneNtscFrameGives801Samples) {
  BlipPtr b = makeNtscBuffer();
  EXPECT_EQ(b->offset, kNtscFactor >> 1);
  blipEndFrame(b.get(), 896040);
  EXPECT_EQ(blipSamplesAvail(b.get()), 801);
}

TEST(BlipBuffer, MidFrameStepLandsAtIndex400Phase16) {
  BlipPtr b = makeNtscBuffer();
  const uint32_t p = static_cast<uint32_t>((448020ull * kNtscFactor + (kNtscFactor >> 1)) >> 32);
  ASSERT_EQ(p >> 20, 400u);
  ASSERT_EQ((p >> 15) & 31, 16u);
  const int64_t frac = p & 0x7FFF;
  blipAddDelta(b.get(), 448020, 1000, 1000);
  const int64_t d2 = (1000 * frac) >> 15, d1 = 1000 - d2;
  for (int i = 0; i < 400; ++i) ASSERT_EQ(b->samplesLeft[i], 0) << i;
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(b->samplesLeft[400 + k], blipStep[16][k] * d1 + blipStep[17][k] * d2) << k;
    EXPECT_EQ(b->samplesLeft[408 + k], blipStep[16][7 - k] * d1 + blipStep[15][7 - k] * d2) << k;
  }
  EXPECT_EQ(b->samplesLeft[416], 0);
}

TEST(BlipBuffer, KernelPhasesEachSumTo32768) {
  for (int r = 0; r <= 32; ++r) {
    int sum = 0;
    for (int k = 0; k < 8; ++k) sum += blipStep[r][k] + blipStep[32 - r][k];
    EXPECT_EQ(sum, 32768) << "phase " << r;
  }
}

TEST(BlipBuffer, StepOnASampleBoundaryUsesOnlyItsTwoRows) {
  // With the initial factor of 2^32 the position of time t is t itself.
  BlipPtr b(blipNew(64));
  const uint32_t t = (3u << 20) | (5u << 15);
  blipAddDelta(b.get(), t, 7, 7);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(b->samplesLeft[3 + k], blipStep[5][k] * 7);
    EXPECT_EQ(b->samplesLeft[11 + k], blipStep[27][7 - k] * 7);
  }
}

TEST(BlipBuffer, StepSettlesThenDecaysThroughTheHighPass) {
  BlipPtr b = makeNtscBuffer();
  blipAddDelta(b.get(), 1000, 1000, 1000);
  blipEndFrame(b.get(), 896040);
  const std::vector<int16_t> s = readAll(b.get());
  // The kernel delays the step by about 8 samples; by 20 samples it has settled.
  int peak = 0;
  size_t peakAt = 0;
  for (size_t i = 0; i < 40; i += 2)
    if (s[i] > peak) peak = s[i], peakAt = i / 2;
  EXPECT_GE(peak, 990);
  EXPECT_LE(peak, 1010);
  EXPECT_LT(peakAt, 20u);
  // Then about 1/512 of the level per sample: e^(-n/512).
  const size_t n = 600;
  const double expected = peak * std::exp(-static_cast<double>(n - peakAt) / 512.0);
  EXPECT_NEAR(s[2 * n], expected, 12.0);
  for (size_t i = 2 * 30; i + 2 < s.size(); i += 2) ASSERT_LE(s[i + 2], s[i]) << i / 2;
}

TEST(BlipBuffer, ReadSaturatesAndLeaksTheSaturatedLevel) {
  BlipPtr b(blipNew(64));
  b->samplesLeft[0] = int64_t{40000} << 15;
  b->samplesRight[0] = -(int64_t{40000} << 15);
  b->offset = uint64_t{4} << 52;
  int16_t out[4];
  ASSERT_EQ(blipReadSamples(b.get(), out, 2), 2);
  EXPECT_EQ(out[0], 0);  // one sample of lag
  EXPECT_EQ(out[2], 32767);
  EXPECT_EQ(out[3], -32768);
  EXPECT_EQ(b->integratorLeft, (int64_t{40000} << 15) - 32767 * 64);
  EXPECT_EQ(b->integratorRight, -(int64_t{40000} << 15) + 32768 * 64);
}

// Fault: FM and PSG peaking together pushed the 32-bit integrator past its range and the
// output wrapped to the opposite rail.
TEST(BlipBuffer, LargeCombinedLevelsSaturateInsteadOfWrapping) {
  BlipPtr b = makeNtscBuffer();
  for (uint32_t t = 0; t < 7; ++t) blipAddDelta(b.get(), 1000 + 100 * t, 10000, -10000);
  blipEndFrame(b.get(), 896040);
  const std::vector<int16_t> s = readAll(b.get());
  for (size_t i = 2 * 20; i < 2 * 100; i += 2) {
    ASSERT_EQ(s[i], 32767) << i / 2;
    ASSERT_EQ(s[i + 1], -32768) << i / 2;
  }
}

TEST(BlipBuffer, EqualDeltasGiveIdenticalSidesAndOppositeDeltasMirror) {
  BlipPtr same = makeNtscBuffer();
  BlipPtr mirror = makeNtscBuffer();
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    const uint32_t t = rng() % 890000;
    const int32_t d = static_cast<int32_t>(rng() % 4001) - 2000;
    blipAddDelta(same.get(), t, d, d);
    blipAddDelta(mirror.get(), t, d, -d);
  }
  blipEndFrame(same.get(), 896040);
  blipEndFrame(mirror.get(), 896040);
  const std::vector<int16_t> a = readAll(same.get());
  const std::vector<int16_t> m = readAll(mirror.get());
  ASSERT_EQ(a.size(), m.size());
  for (size_t i = 0; i < a.size(); i += 2) {
    ASSERT_EQ(a[i], a[i + 1]) << i / 2;
    ASSERT_EQ(m[i], a[i]) << i / 2;
    // The integrator rounds towards minus infinity, so the mirrored side may differ by 1.
    ASSERT_NEAR(m[i + 1], -a[i], 1) << i / 2;
  }
}

TEST(BlipBuffer, FastStepHasTheSameScale) {
  BlipPtr b = makeNtscBuffer();
  blipAddDeltaFast(b.get(), 5000, 1000, 500);
  blipEndFrame(b.get(), 896040);
  const std::vector<int16_t> s = readAll(b.get());
  // Two taps at entries i + 7 and i + 8 (i = 4 here), read out one sample late.
  EXPECT_EQ(s[2 * 11], 0);
  EXPECT_NEAR(s[2 * 14], 1000, 3);
  EXPECT_NEAR(s[2 * 14 + 1], 500, 3);
}

TEST(BlipBuffer, RemoveKeepsTheTailOfTheKernel) {
  BlipPtr b = makeNtscBuffer();
  blipEndFrame(b.get(), 896040);
  // A step just before the frame end spills its kernel past the available samples.
  blipAddDelta(b.get(), 896000 - 896040 + 896040, 0, 0);
  const int32_t avail = blipSamplesAvail(b.get());
  b->samplesLeft[avail + 5] = 12345;
  blipRemoveSamples(b.get(), avail);
  EXPECT_EQ(blipSamplesAvail(b.get()), 0);
  EXPECT_EQ(b->samplesLeft[5], 12345);
  EXPECT_EQ(b->samplesLeft[avail + 5], 0);
}

TEST(BlipBuffer, NullAndBadArgumentsAreNoOps) {
  emu::test::AssertCounter asserts;
  EXPECT_EQ(blipNew(0), nullptr);
  EXPECT_EQ(blipNew(-5), nullptr);
  EXPECT_EQ(asserts.hits(), emu::test::AssertCounter::expected(2)) << "a size that is not positive is the caller's mistake";
  blipDelete(nullptr);
  blipSetRates(nullptr, kNtscClock, 48000);
  blipClear(nullptr);
  blipAddDelta(nullptr, 0, 1, 1);
  blipAddDeltaFast(nullptr, 0, 1, 1);
  blipEndFrame(nullptr, 896040);
  EXPECT_EQ(blipSamplesAvail(nullptr), 0);
  int16_t out[2];
  EXPECT_EQ(blipReadSamples(nullptr, out, 1), 0);
  blipRemoveSamples(nullptr, 1);
  // Rates that would not give a factor below one sample per clock leave it unchanged.
  BlipPtr b = makeNtscBuffer();
  blipSetRates(b.get(), 0.0, 48000);
  blipSetRates(b.get(), std::nan(""), 48000);
  blipSetRates(b.get(), 48000, 48000);
  EXPECT_EQ(b->factor, kNtscFactor);
  EXPECT_EQ(asserts.hits(), emu::test::AssertCounter::expected(5)) << "each unusable rate pair asserts";
  // Reading more than is available reads what there is.
  blipEndFrame(b.get(), 10000);
  const int32_t avail = blipSamplesAvail(b.get());
  std::vector<int16_t> big(2 * 4800);
  EXPECT_EQ(blipReadSamples(b.get(), big.data(), 4800), avail);
}

// [SECTION] Equaliser

TEST(Equaliser, CornerCoefficients) {
  EqChannel c;
  eqInit(&c, 200, 8000, 48000);
  EXPECT_DOUBLE_EQ(c.lowCoef, 0.026179191871149633);
  EXPECT_DOUBLE_EQ(c.highCoef, 1.0000000252367827);
  EXPECT_EQ(c.lowGain, 1.0);
  EXPECT_EQ(c.midGain, 1.0);
  EXPECT_EQ(c.highGain, 1.0);
}

// Fault: summing the three bands directly left about one sample in eight just below its
// integer, and the truncation moved it by one step although the gains were unity.
TEST(Equaliser, UnityGainsPassAnySignalUnchanged) {
  EqChannel c;
  eqInit(&c, 200, 8000, 48000);
  std::mt19937 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const int32_t x = static_cast<int32_t>(rng() % 65536) - 32768;
    ASSERT_EQ(eqProcess(&c, x), static_cast<double>(x)) << "sample " << i;
  }
}

TEST(Equaliser, GainsScaleTheirBands) {
  // Against the bands mixed directly: equal up to the truncation of rounding noise.
  EqChannel c, bands;
  eqInit(&c, 200, 8000, 48000);
  c.lowGain = 2.0, c.midGain = 0.5, c.highGain = 1.5;
  eqInit(&bands, 200, 8000, 48000);
  std::mt19937 rng(5);
  for (int i = 0; i < 5000; ++i) {
    const int32_t x = static_cast<int32_t>(rng() % 20001) - 10000;
    // The bands of the same input, from a unity channel's state before this sample.
    const EqChannel probe = bands;
    eqProcess(&bands, x);
    const double l = bands.low3, h = probe.hist3 - bands.high3, m = x - (h + l);
    const double direct = std::trunc(m * 0.5 + l * 2.0 + h * 1.5);
    ASSERT_NEAR(eqProcess(&c, x), direct, 1.0) << i;
  }
}

TEST(Equaliser, LowGainZeroRemovesDc) {
  EqChannel c;
  eqInit(&c, 200, 8000, 48000);
  c.lowGain = 0.0;
  double first = eqProcess(&c, 10000);
  double last = first;
  for (int i = 0; i < 48000; ++i) last = eqProcess(&c, 10000);
  EXPECT_GT(first, 9000.0);
  EXPECT_LT(std::fabs(last), 2.0);
}

TEST(Equaliser, HighGainZeroKeepsDc) {
  EqChannel c;
  eqInit(&c, 200, 8000, 48000);
  c.highGain = 0.0;
  double last = 0;
  for (int i = 0; i < 4800; ++i) last = eqProcess(&c, 10000);
  EXPECT_NEAR(last, 10000.0, 1.0);
}

} // namespace
