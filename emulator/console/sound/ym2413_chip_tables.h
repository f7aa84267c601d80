// Fixed YM2413 tables that both the table core and the cycle core read: the frequency
// multiples, the envelope increment patterns and the AM depth pattern.
#pragma once

#include <cstdint>

namespace emu {

// Twice the documented multiple (so MUL 0 = 0.5 stays an integer).
inline constexpr uint8_t ym2413Multiple[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Envelope increments: rows 0-3 for the slow rates (one step per 2^shift samples in an
// 8-step pattern), 4-12 for the fast ones, 13 all 8 (unused), 14 none.
inline constexpr uint8_t ym2413EnvIncrement[15][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2},
    {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2},
    {2, 2, 2, 4, 2, 2, 2, 4}, {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4}, {8, 8, 8, 8, 8, 8, 8, 8}, {0, 0, 0, 0, 0, 0, 0, 0}};

// AM depth pattern: 210 steps of 64 samples, 0-26 in 0.1875 dB (a triangle that holds 0
// for 7 steps, climbs in fours, holds the peak for 3 and falls back in fours).
inline constexpr int YM2413_AM_STEPS = 210;
struct Ym2413AmPattern {
  uint8_t v[YM2413_AM_STEPS];
};
constexpr Ym2413AmPattern buildYm2413AmPattern() {
  Ym2413AmPattern t{};
  int n = 0;
  for (int i = 0; i < 7; ++i) t.v[n++] = 0;
  for (int v = 1; v <= 25; ++v)
    for (int i = 0; i < 4; ++i) t.v[n++] = static_cast<uint8_t>(v);
  for (int i = 0; i < 3; ++i) t.v[n++] = 26;
  for (int v = 25; v >= 1; --v)
    for (int i = 0; i < 4; ++i) t.v[n++] = static_cast<uint8_t>(v);
  return t;
}
inline constexpr Ym2413AmPattern ym2413AmPattern = buildYm2413AmPattern();
static_assert(ym2413AmPattern.v[209] == 1 && ym2413AmPattern.v[6] == 0 && ym2413AmPattern.v[107] == 26);

}  // namespace emu
