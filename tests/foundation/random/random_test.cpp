// The shared random stream: SFMT-19937 against a second, plain transcription written
// here with 128-bit integers, plus the draw helpers and start-up seeding.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/random/random.h"
#include "foundation/settings/settings.h"
#include "tests/foundation/memory_environment.h"

namespace {

using u128 = unsigned __int128;

// Straightforward model: the state as 156 128-bit integers, the recursion written with
// whole-word shifts, output lanes lowest first.
class ModelSfmt {
public:
  explicit ModelSfmt(uint32_t seed) {
    uint32_t words[624];
    words[0] = seed;
    // The unsigned arithmetic wraps modulo 2^32, which the seeding relies on.
    for (uint32_t i = 1; i < 624; ++i) words[i] = 1812433253u * (words[i - 1] ^ (words[i - 1] >> 30)) + i;
    const uint32_t parity[4] = {1u, 0u, 0u, 0x13C9E684u};
    // Sums the set bits under the parity mask; only the lowest bit of the sum matters. An even
    // result is repaired by flipping bit 0 of word 0, which the mask covers, so the parity becomes
    // odd.
    uint32_t bit = 0;
    for (int k = 0; k < 4; ++k) bit ^= static_cast<uint32_t>(__builtin_popcount(words[k] & parity[k]));
    if ((bit & 1) == 0) words[0] ^= 1u;
    for (int i = 0; i < 156; ++i) {
      state_[i] = 0;
      // Runs from word 3 down to word 0, so words[4 * i] ends up in the lowest 32 bits, where
      // next() looks for lane 0.
      for (int k = 3; k >= 0; --k) state_[i] = (state_[i] << 32) | words[4 * i + k];
    }
  }

  uint32_t next() {
    if (index_ >= 624) {
      regenerate();
      index_ = 0;
    }
    // An index of 5 gives word 1, lane 1, which is bits 32 to 63 of that word.
    const int word = index_ / 4, lane = index_ % 4;
    ++index_;
    return static_cast<uint32_t>(state_[word] >> (32 * lane));
  }

private:
  // Shifts the four 32-bit lanes separately, so bits pushed out of one lane are dropped and do not
  // reach its neighbour. A null mask leaves the lanes unmasked.
  static u128 perLane(u128 v, bool left, int bits, const uint32_t* mask) {
    u128 out = 0;
    for (int k = 0; k < 4; ++k) {
      uint32_t x = static_cast<uint32_t>(v >> (32 * k));
      x = left ? x << bits : x >> bits;
      if (mask) x &= mask[k];
      out |= static_cast<u128>(x) << (32 * k);
    }
    return out;
  }

  void regenerate() {
    static const uint32_t masks[4] = {0xDFFFFFEFu, 0xDDFECB7Fu, 0xBFFAFFFFu, 0xBFFFFFF6u};
    // The recursion needs the two words produced last; for the first step these are the final two
    // of the old state.
    u128 c = state_[154], d = state_[155];
    for (int i = 0; i < 156; ++i) {
      // The state is updated in place. From i = 34 on, (i + 122) % 156 wraps to 0, so b is a word
      // already renewed in this pass, as the recursion requires.
      const u128 a = state_[i], b = state_[(i + 122) % 156];
      // The shifts by 8 act on the full 128 bits and carry across lanes, unlike the two perLane
      // shifts.
      const u128 r = a ^ (a << 8) ^ perLane(b, false, 11, masks) ^ (c >> 8) ^ perLane(d, true, 18, nullptr);
      state_[i] = r;
      c = d;
      d = r;
    }
  }

  u128 state_[156];
  // Starts at the end, so the first draw regenerates before it reads.
  int index_ = 624;
};

class RandomSeeds : public testing::TestWithParam<uint32_t> {};

TEST_P(RandomSeeds, MatchesTheModelOverManyRegenerations) {
  ModelSfmt model(GetParam());
  randomSeed(GetParam());
  // 7493 draws: twelve full blocks and five words of a thirteenth, so 13 regenerations. ASSERT
  // stops at the first mismatch, as the draws after it would mostly differ too.
  for (int i = 0; i < 624 * 12 + 5; ++i) ASSERT_EQ(randomNextWord(), model.next()) << "draw " << i;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSeeds, testing::Values(0u, 1u, 1234u, 4321u, 0x80000000u, 0xFFFFFFFFu));

TEST(Random, Seed1234StartsWithThePublishedWords) {
  // The first 32-bit outputs of the published SFMT-19937 test output for
  // init_gen_rand(1234).
  const uint32_t published[] = {3440181298u, 1564997079u, 1510669302u, 2930277156u, 1452439940u};
  // Fixed numbers catch a mistake made alike in the generator and in the model, which comparing
  // the two cannot show.
  randomSeed(1234);
  for (uint32_t expected : published) EXPECT_EQ(randomNextWord(), expected);
}

TEST(Random, FirstDrawAndDraw625Regenerate) {
  randomSeed(99);
  // Copied into a vector because randomState() points at the live array that the next draw
  // rewrites.
  const std::vector<uint32_t> seeded(randomState(), randomState() + RANDOM_STATE_WORDS);
  // An index at the end of the state means nothing is ready: seeding leaves the regeneration to
  // the first draw.
  EXPECT_EQ(randomReadIndex(), RANDOM_STATE_WORDS);
  randomNextWord();
  EXPECT_EQ(randomReadIndex(), 1);
  EXPECT_NE(std::memcmp(seeded.data(), randomState(), sizeof(uint32_t) * RANDOM_STATE_WORDS), 0);
  // Counts from 1 because one word is already drawn; 623 more use up the block.
  for (int i = 1; i < 624; ++i) randomNextWord();
  EXPECT_EQ(randomReadIndex(), 624);
  const std::vector<uint32_t> first(randomState(), randomState() + RANDOM_STATE_WORDS);
  randomNextWord(); // draw 625
  EXPECT_EQ(randomReadIndex(), 1);
  EXPECT_NE(std::memcmp(first.data(), randomState(), sizeof(uint32_t) * RANDOM_STATE_WORDS), 0);
}

TEST(Random, CertificationFlipsBitZeroOnlyForEvenParity) {
  int flipped = 0, kept = 0;
  for (uint32_t seed = 0; seed < 64; ++seed) {
    randomSeed(seed);
    uint32_t w[4] = {seed, 0, 0, 0};
    for (uint32_t i = 1; i < 4; ++i) w[i] = 1812433253u * (w[i - 1] ^ (w[i - 1] >> 30)) + i;
    // Mask words 1 and 2 are zero, so only w[0] and w[3] count. Joining them with XOR keeps the
    // parity of the combined bit count.
    const int parity = __builtin_popcount((w[0] & 1u) ^ (w[3] & 0x13C9E684u)) & 1;
    // Read before any draw, since the first one would replace the seeded words.
    EXPECT_EQ(randomState()[0], parity ? seed : seed ^ 1u) << seed;
    (parity ? kept : flipped)++;
  }
  // Both outcomes must occur among the 64 seeds, or one branch would go untested.
  EXPECT_GT(flipped, 0);
  EXPECT_GT(kept, 0);
}

TEST(Random, IntOfZeroDoesNotDraw) {
  randomSeed(5);
  // One draw moves the index to 1, so a further draw shows as a plain step instead of a
  // regeneration.
  randomNextWord();
  const int32_t index = randomReadIndex();
  const uint64_t draws = randomDrawCount();
  EXPECT_EQ(randomInt(0), 0);
  EXPECT_EQ(randomReadIndex(), index);
  EXPECT_EQ(randomDrawCount(), draws);
  // The result is 0 again, but this call uses up a word. Replacing randomInt(1) by randomInt(0)
  // would therefore shift the draws that follow.
  EXPECT_EQ(randomInt(1), 0);
  EXPECT_EQ(randomReadIndex(), index + 1);
  EXPECT_EQ(randomDrawCount(), draws + 1);
}

class RandomIntRange : public testing::TestWithParam<int32_t> {};

TEST_P(RandomIntRange, ReducesTheWordModuloThenN) {
  const int32_t n = GetParam();
  ModelSfmt model(777);
  randomSeed(777);
  for (int i = 0; i < 2000; ++i) {
    const uint32_t word = model.next();
    // The order of the two reductions matters. For the word 0xFFFFFFFF and n = 7, the first step
    // gives 1 and the second leaves 1, whereas reducing by 7 directly would give 3. The first step
    // also keeps the value within int32_t and non-negative, and a negative n does not change the
    // sign of the remainder.
    const int32_t expected = static_cast<int32_t>(word % 0x7FFFFFFFu) % n;
    const int32_t got = randomInt(n);
    ASSERT_EQ(got, expected);
    ASSERT_GE(got, 0);
    // Widened to 64 bits because INT32_MIN cannot be negated in 32.
    ASSERT_LT(static_cast<int64_t>(got), n < 0 ? -static_cast<int64_t>(n) : n);
  }
}

INSTANTIATE_TEST_SUITE_P(Moduli, RandomIntRange, testing::Values(1, 2, 7, -5, 1000, INT32_MAX, INT32_MIN));

// Places `word` as the next draw.
void nextWordIs(uint32_t word) {
  // Right after seeding the index is 624, one past the state, and the next draw would regenerate
  // over a planted word. Drawing once first moves the index to 1, where the word stays until it is
  // read.
  randomSeed(1);
  randomNextWord();
  randomState()[randomReadIndex()] = word;
}

struct FloatCase {
  const char* name;
  uint32_t word;
  float a, b, expected;
};
void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }

class RandomFloatWords : public testing::TestWithParam<FloatCase> {};

TEST_P(RandomFloatWords, ScalesInSinglePrecision) {
  const FloatCase& c = GetParam();
  nextWordIs(c.word);
  // Compared exactly, so the rounding is pinned as well as the scaling.
  EXPECT_EQ(randomFloat(c.a, c.b), c.expected);
}

// As a float, 0xFFFFFFFF rounds up to 2^32, so the fraction becomes 1 and the upper bound itself
// can be returned. Reversed bounds interpolate downwards: 4 + 0.5 * (2 - 4) = 3.
INSTANTIATE_TEST_SUITE_P(Table, RandomFloatWords,
                         testing::Values(FloatCase{"Zero", 0u, 3.0f, 5.0f, 3.0f},
                                         FloatCase{"Half", 0x80000000u, 0.0f, 1.0f, 0.5f},
                                         FloatCase{"RoundsUpToB", 0xFFFFFFFFu, 0.0f, 1.0f, 1.0f},
                                         FloatCase{"EmptyRange", 0x12345678u, 2.0f, 2.0f, 2.0f},
                                         FloatCase{"Reversed", 0x80000000u, 4.0f, 2.0f, 3.0f}),
                         [](const testing::TestParamInfo<FloatCase>& row) { return std::string(row.param.name); });

TEST(Random, FloatOfEqualBoundsIsThatBound) {
  randomSeed(31);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(randomFloat(2.0f, 2.0f), 2.0f);
}

uint32_t fixedSeed() { return 424242u; }

TEST(RandomStartUp, HookFixesTheSeed) {
  randomSetStartUpSeedHook(fixedSeed);
  EXPECT_EQ(randomSeedAtStartUp(), 424242u);
  ModelSfmt model(424242u);
  // Shows that the generator really was seeded with the returned value, not just that the value
  // was reported.
  EXPECT_EQ(randomNextWord(), model.next());
  // The hook is global; left in place, it could still supply 424242 to a later start-up.
  randomSetStartUpSeedHook(nullptr);
}

TEST(RandomStartUp, SettingIsUsedOnlyWhenPresentAndNonZero) {
  ASSERT_EQ(settingsInit(), 1);
  static const char text[] = "RANDOM_SEED 77\n";
  // The length leaves out the terminating zero.
  settingsSetText(text, sizeof text - 1);
  ASSERT_EQ(settingsParse(), 1);
  // The text is dropped before the seed is read, so 77 has to come from the parsed settings.
  settingsForgetText();
  EXPECT_EQ(randomSeedAtStartUp(), 77u);

  ASSERT_EQ(settingsInit(), 1);
  static const char zero[] = "RANDOM_SEED 0\n";
  settingsSetText(zero, sizeof zero - 1);
  ASSERT_EQ(settingsParse(), 1);
  settingsForgetText();
  // Zero falls back to the millisecond clock; a clock reading of 0 is not plausible.
  EXPECT_NE(randomSeedAtStartUp(), 0u);
  settingsShutdown();
}

} // namespace
