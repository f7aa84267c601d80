// Exception times and the data-dependent times of multiply and divide, in master clocks.
#include <bit>

#include "emulator/m68k/m68k_internal.h"

namespace emu {

// Indexed by vector number (M68K_VECTOR_AUTOVECTOR + level for interrupts).
constexpr uint16_t m68kExceptionCycles[M68K_VECTORS] = {
#define R28x8 28, 28, 28, 28, 28, 28, 28, 28
    280, 28, 350, 350, 238, 266, 280, 238, 238, 238, 28, 28, 28, 28, 28, 308,
    R28x8,
    308, 378, 378, 378, 378, 378, 378, 378,
    238, 238, 238, 238, 238, 238, 238, 238, 238, 238, 238, 238, 238, 238, 238, 238,
    R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8,
    R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8, R28x8,
#undef R28x8
};

static_assert(sizeof(m68kExceptionCycles) / sizeof(m68kExceptionCycles[0]) == M68K_VECTORS);
// The named totals are the table's entries for their vectors.
static_assert(m68kExceptionCycles[M68K_VECTOR_RESET_SSP] == M68K_CLOCKS_RESET);
static_assert(m68kExceptionCycles[M68K_VECTOR_ADDRESS_ERROR] == M68K_CLOCKS_ADDRESS_ERROR);
static_assert(m68kExceptionCycles[M68K_VECTOR_ILLEGAL] == M68K_CLOCKS_ILLEGAL &&
              m68kExceptionCycles[M68K_VECTOR_PRIVILEGE] == M68K_CLOCKS_ILLEGAL);
static_assert(m68kExceptionCycles[M68K_VECTOR_LINE_A] == M68K_CLOCKS_LINE_TRAP &&
              m68kExceptionCycles[M68K_VECTOR_LINE_F] == M68K_CLOCKS_LINE_TRAP);
static_assert(m68kExceptionCycles[M68K_VECTOR_AUTOVECTOR + 1] == M68K_CLOCKS_INTERRUPT &&
              m68kExceptionCycles[M68K_VECTOR_AUTOVECTOR + 7] == M68K_CLOCKS_INTERRUPT);

// Unsigned charge; the time is never negative.
static inline void m68kAddCyclesU(uint32_t t) {
  m68k.cycles += static_cast<uint32_t>((static_cast<uint64_t>(t) * m68k.cycleRatio) >> 20);
}

void m68kMulsCycles(uint32_t source) {
  // Counts the 0-1 and 1-0 transitions of the source with a 0 appended below bit 0.
  const uint32_t s = m68kSext16(source);
  const uint32_t x = ((s << 1) ^ s) & 0xFFFF;
  m68kAddCyclesU(266 + 14 * static_cast<uint32_t>(std::popcount(x)));
}

void m68kDivuCycles(uint32_t dividend, uint32_t divisor) {
  uint32_t t = 266;
  const uint32_t h = (divisor & 0xFFFF) << 16;
  for (int i = 0; i < 15; ++i) {
    if (dividend & 0x80000000u) {
      dividend = dividend * 2 - h;
    } else {
      dividend *= 2;
      t += 14;
      if (dividend >= h) {
        dividend -= h;
        t -= 7;
      }
    }
  }
  m68kAddCyclesU(2 * t);
}

void m68kDivsCycles(int32_t dividend, int16_t divisor) {
  const uint32_t n = dividend < 0 ? 7 : 0;
  // Absolute values in two's complement without host overflow: 0x80000000 stays itself.
  const uint32_t ad = dividend < 0 ? 0u - static_cast<uint32_t>(dividend) : static_cast<uint32_t>(dividend);
  const int32_t av = divisor < 0 ? -static_cast<int32_t>(divisor) : divisor;
  if ((static_cast<int32_t>(ad) >> 16) >= av) {
    m68kAddCyclesU(2 * (56 + n));
    return;
  }
  uint32_t t = 427 + n;
  // Signed, as the dividend 0x80000000 reads as INT32_MIN here; av >= 1, so no overflow.
  const uint32_t q = static_cast<uint32_t>(static_cast<int32_t>(ad) / av);
  if (divisor >= 0) {
    if (dividend >= 0) t -= 7;
    else t += 7;
  }
  for (int bit = 1; bit <= 15; ++bit) {
    if (!(q & (1u << bit))) t += 7;
  }
  m68kAddCyclesU(2 * t);
}

}  // namespace emu
