// Internals of the band-limited sample buffer, for its own file and the tests.
#pragma once

#include "emulator/console/sound/blip_buffer.h"

#include <cstdint>

namespace emu {

inline constexpr int BLIP_PHASES = 32;
inline constexpr int BLIP_HALF_TAPS = 8;
inline constexpr int BLIP_EXTRA = 18;  // kernel entries beyond the capacity

// The difference arrays and integrators are 64-bit: FM and PSG peaks together overflow
// 32-bit products and sums. Whenever nothing would have overflowed the results are
// bit-identical to 32-bit arithmetic.
struct BlipBuffer {
  uint64_t factor;   // output samples per input clock, 52 fraction bits
  uint64_t offset;   // frame start; top 12 bits = samples available
  int32_t size;      // capacity in samples
  int64_t integratorLeft;
  int64_t integratorRight;
  int64_t* samplesLeft;   // size + BLIP_EXTRA entries, entry 0 the oldest unread
  int64_t* samplesRight;
};

// Row r: first half of the step response for phase r; the second half of phase r is
// row 32 - r read backwards. Each phase's 16 taps sum to 32768.
extern const int16_t blipStep[BLIP_PHASES + 1][BLIP_HALF_TAPS];

} // namespace emu
