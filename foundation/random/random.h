// The engine's one pseudo-random stream: SFMT-19937 over 624 32-bit words.
//  - randomSeed fills the state and leaves the read index at RANDOM_STATE_WORDS, so the
//    first draw regenerates; every 624 draws regenerate again.
//  - Not locked: only the main thread draws.
//  - Results: the drawn values (no failures).
#pragma once

#include <cstdint>

constexpr int32_t RANDOM_STATE_WORDS = 624; // 156 128-bit words

// init_gen_rand: word i = 1812433253 * (w[i-1] ^ (w[i-1] >> 30)) + i; then the period
// certification. The read index becomes 624.
void randomSeed(uint32_t seed);
// Makes the period full: flips bit 0 of word 0 when the parity of the certification
// words is even.
void randomCertifyPeriod();
// Regenerates all 156 128-bit words in place (gen_rand_all).
void randomRegenerate();

// The state words and the read index, for callers that draw inline.
uint32_t* randomState();
int32_t& randomReadIndex();
// Words handed out since start-up (every draw, inline or not, counts one).
uint64_t& randomDrawCount();

// One 32-bit word: regenerates first when the read index has reached 624.
inline uint32_t randomNextWord() {
  int32_t& index = randomReadIndex();
  if (index >= RANDOM_STATE_WORDS || index < 0) {
    randomRegenerate();
    index = 0;
  }
  ++randomDrawCount();
  return randomState()[index++];
}

// a + (b - a) * word * 2^-32, each step in single precision. The word's conversion to
// float can round up to 2^32, so the result can equal b.
float randomFloat(float a, float b);
// 0 without drawing when n is 0; else (word mod 0x7FFFFFFF) mod n as a signed remainder,
// so the result lies in 0..|n|-1.
int32_t randomInt(int32_t n);

// The start-up seed: the installed seed hook's value when there is one; else the number
// of the setting RANDOM_SEED when it exists and is non-zero at that moment (start-up
// seeds before project.ini is parsed, so in practice it never is); else the millisecond
// clock. Seeds the stream with it and returns it.
uint32_t randomSeedAtStartUp();
// Tests fix the start-up seed with this; null removes the hook.
void randomSetStartUpSeedHook(uint32_t (*hook)());
