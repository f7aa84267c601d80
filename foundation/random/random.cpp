// SFMT-19937 with plain 32-bit operations. A 128-bit word is four 32-bit lanes, the
// first one lowest; its byte shifts move bits across lanes.

#include "foundation/random/random.h"

#include "foundation/settings/settings.h"
#include "platform/clock.h"

namespace {

constexpr int32_t kN = RANDOM_STATE_WORDS / 4; // 156
constexpr int32_t kPos1 = 122;
constexpr int kSl1 = 18;      // bits, per lane
constexpr int kSl2Bytes = 1;  // whole-word left shift
constexpr int kSr1 = 11;      // bits, per lane
constexpr int kSr2Bytes = 1;  // whole-word right shift
constexpr uint32_t kMask[4] = {0xDFFFFFEFu, 0xDDFECB7Fu, 0xBFFAFFFFu, 0xBFFFFFF6u};
constexpr uint32_t kParity[4] = {0x00000001u, 0x00000000u, 0x00000000u, 0x13C9E684u};

alignas(16) uint32_t gState[RANDOM_STATE_WORDS];
// Starting at the end forces a regeneration on the first draw. Seeding must still come first: the
// recursion turns an all-zero state into zeros again.
int32_t gReadIndex = RANDOM_STATE_WORDS;
uint64_t gDrawCount = 0;
uint32_t (*gSeedHook)() = nullptr;

// `bytes` must be 1 to 7, because a count of 0 would shift by 64, which is undefined. With 1 byte,
// 0xAB000000 in lane 1 carries into lane 2 as 0xAB.
inline void shiftLeft128(uint32_t out[4], const uint32_t in[4], int bytes) {
  const uint64_t high = (static_cast<uint64_t>(in[3]) << 32) | in[2];
  const uint64_t low = (static_cast<uint64_t>(in[1]) << 32) | in[0];
  const int bits = bytes * 8;
  const uint64_t outHigh = (high << bits) | (low >> (64 - bits));
  const uint64_t outLow = low << bits;
  out[0] = static_cast<uint32_t>(outLow);
  out[1] = static_cast<uint32_t>(outLow >> 32);
  out[2] = static_cast<uint32_t>(outHigh);
  out[3] = static_cast<uint32_t>(outHigh >> 32);
}

// The mirror case, with the same limits on `bytes`: 0xAB in lane 2 moves down into lane 1 as
// 0xAB000000.
inline void shiftRight128(uint32_t out[4], const uint32_t in[4], int bytes) {
  const uint64_t high = (static_cast<uint64_t>(in[3]) << 32) | in[2];
  const uint64_t low = (static_cast<uint64_t>(in[1]) << 32) | in[0];
  const int bits = bytes * 8;
  const uint64_t outLow = (low >> bits) | (high << (64 - bits));
  const uint64_t outHigh = high >> bits;
  out[0] = static_cast<uint32_t>(outLow);
  out[1] = static_cast<uint32_t>(outLow >> 32);
  out[2] = static_cast<uint32_t>(outHigh);
  out[3] = static_cast<uint32_t>(outHigh >> 32);
}

// r = a ^ (a << 8 bits) ^ ((b >> 11 per lane) & mask) ^ (c >> 8 bits) ^ (d << 18 per lane)
inline void recursion(uint32_t r[4], const uint32_t a[4], const uint32_t b[4], const uint32_t c[4], const uint32_t d[4]) {
  uint32_t x[4], y[4];
  shiftLeft128(x, a, kSl2Bytes);
  shiftRight128(y, c, kSr2Bytes);
  for (int lane = 0; lane < 4; ++lane)
    r[lane] = a[lane] ^ x[lane] ^ ((b[lane] >> kSr1) & kMask[lane]) ^ y[lane] ^ (d[lane] << kSl1);
}

} // namespace

void randomSeed(uint32_t seed) {
  gState[0] = seed;
  // Arithmetic wraps modulo 2^32. Seed 0 still gives a non-zero state, since adding i makes word 1
  // equal to 1. The draw count is not reset by reseeding.
  for (uint32_t i = 1; i < static_cast<uint32_t>(RANDOM_STATE_WORDS); ++i)
    gState[i] = 1812433253u * (gState[i - 1] ^ (gState[i - 1] >> 30)) + i;
  gReadIndex = RANDOM_STATE_WORDS;
  randomCertifyPeriod();
}

void randomCertifyPeriod() {
  uint32_t inner = 0;
  for (int lane = 0; lane < 4; ++lane) inner ^= gState[lane] & kParity[lane];
  // Folds the parity of all 32 bits into bit 0. For inner = 5 the shifts by 16, 8 and 4 change
  // nothing, the shift by 2 gives 4 and the shift by 1 gives 6: bit 0 is clear, so the parity is
  // even.
  for (int shift = 16; shift > 0; shift >>= 1) inner ^= inner >> shift;
  if (inner & 1) return;
  // The lowest set parity bit is bit 0 of word 0.
  gState[0] ^= 1u;
}

// Leaves the read index alone; the caller sets it to 0, as randomNextWord does.
void randomRegenerate() {
  uint32_t (*w)[4] = reinterpret_cast<uint32_t (*)[4]>(gState);
  const uint32_t* c = w[kN - 2];
  const uint32_t* d = w[kN - 1];
  for (int32_t i = 0; i < kN; ++i) {
    uint32_t r[4];
    // c and d are the two words produced just before this one, or the last two old words at the
    // start. For i up to 33 the second operand is an old word (122 to 155); from i = 34 the index
    // wraps to words already renewed in this pass, so the order matters.
    recursion(r, w[i], w[(i + kPos1) % kN], c, d);
    for (int lane = 0; lane < 4; ++lane) w[i][lane] = r[lane];
    c = d;
    d = w[i];
  }
}

uint32_t* randomState() { return gState; }
int32_t& randomReadIndex() { return gReadIndex; }
uint64_t& randomDrawCount() { return gDrawCount; }

float randomFloat(float a, float b) {
  const uint32_t word = randomNextWord();
  // The step through double is exact, so the word is rounded once, to float. Word 0x80000000 gives
  // t = 0.5, and randomFloat(2, 6) then returns 4.
  const auto asFloat = static_cast<float>(static_cast<double>(word));
  float t = asFloat * 2.3283064e-10f;
  t = t * (b - a);
  return t + a;
}

int32_t randomInt(int32_t n) {
  if (n == 0) return 0;
  const uint32_t word = randomNextWord();
  // At most 0x7FFFFFFE, so the cast stays non-negative. Word 0x80000005 reduces to 6, and n = 4
  // then gives 2; n = -4 gives 2 as well.
  const auto reduced = static_cast<int32_t>(word % 0x7FFFFFFFu);
  // reduced is non-negative, so the signed remainder lies in 0..|n|-1 (n = INT32_MIN
  // included: reduced < 2^31 already).
  if (n == INT32_MIN) return reduced;
  return reduced % n;
}

// A hook's value is used even when it is 0, whereas a setting of 0 counts as absent. Passing the
// returned seed to randomSeed repeats the same sequence.
uint32_t randomSeedAtStartUp() {
  uint32_t seed;
  if (gSeedHook) {
    seed = gSeedHook();
  } else {
    const SettingsEntry* entry = settingsFind("RANDOM_SEED");
    seed = entry && entry->number != 0 ? static_cast<uint32_t>(entry->number)
                                       : static_cast<uint32_t>(platformMilliseconds());
  }
  randomSeed(seed);
  return seed;
}

void randomSetStartUpSeedHook(uint32_t (*hook)()) { gSeedHook = hook; }
