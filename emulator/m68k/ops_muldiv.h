// MULU.W, MULS.W, DIVU.W and DIVS.W. The table holds only the source's address time; the
// handlers add the data-dependent time (m68k_timing.cpp). X is never changed.
#pragma once

#include <bit>

#include "emulator/m68k/m68k_decode.h"
#include "emulator/m68k/m68k_internal.h"

namespace emu {

// Each handler reads its word source first, since that read may step an address register or fetch
// extension words, and then works on Dn through a reference. The divides branch off for a zero
// divisor and for a quotient too wide for 16 bits, and both paths leave Dn as it was. Results go
// into the split flag fields, where notZ holds the value itself and Z means it is zero.
template <int Mode>
void m68kOpMulu() {
  const uint32_t s = m68kReadEa<2, Mode>(m68kRegLow());
  uint32_t& dn = m68k.d[m68kRegHigh()];
  // 14 master clocks per set source bit: 0x0003 gives 266 + 28 = 294 before the 20-bit fixed-point
  // scaling.
  m68k.cycles += static_cast<uint32_t>((static_cast<uint64_t>(266 + 14 * std::popcount(s)) * m68k.cycleRatio) >> 20);
  const uint32_t r = s * (dn & 0xFFFF);
  dn = r;
  m68kSetLogicFlags<4>(r);
}

template <int Mode>
void m68kOpMuls() {
  const uint32_t s = m68kReadEa<2, Mode>(m68kRegLow());
  uint32_t& dn = m68k.d[m68kRegHigh()];
  m68kMulsCycles(s);
  // The product of two sign-extended words always fits 32 bits; computed unsigned.
  const uint32_t r = m68kSext16(s) * m68kSext16(dn);
  dn = r;
  m68kSetLogicFlags<4>(r);
}

template <int Mode>
void m68kOpDivu() {
  const uint32_t s = m68kReadEa<2, Mode>(m68kRegLow());
  uint32_t& dn = m68k.d[m68kRegHigh()];
  if (s == 0) {
    m68k.flagC = 0;
    m68kTakeException(M68K_VECTOR_ZERO_DIVIDE);
    return;
  }
  const uint32_t q = dn / s;
  // Dividing 0x00010000 by 1 gives 0x10000 and lands here; notZ keeps its earlier value.
  if (q > 0xFFFF) {
    m68k.flagV = 0x80;
    m68k.flagN = 0x80;
    m68k.flagC = 0;
    m68kAddCycles(70);
    return;
  }
  const uint32_t r = dn % s;
  // Must run before the store below, because dn refers to the register and the timing needs the
  // old dividend.
  m68kDivuCycles(dn, s);
  // Remainder high, quotient low: 100007 / 10 stores 0x00072710.
  dn = (r << 16) | q;
  m68k.flagN = q >> 8;
  m68k.notZ = q;
  m68k.flagV = 0;
  m68k.flagC = 0;
}

template <int Mode>
void m68kOpDivs() {
  const uint32_t s16 = m68kReadEa<2, Mode>(m68kRegLow());
  uint32_t& dn = m68k.d[m68kRegHigh()];
  if (s16 == 0) {
    m68k.flagC = 0;
    m68kTakeException(M68K_VECTOR_ZERO_DIVIDE);
    return;
  }
  const int32_t divisor = static_cast<int16_t>(s16);
  const int32_t dividend = static_cast<int32_t>(dn);
  // Charged ahead of the overflow tests, so overflowing divides pay it too.
  m68kDivsCycles(dividend, static_cast<int16_t>(divisor));
  m68k.flagC = 0;
  if (dn == 0x80000000u && divisor == -1) {
    // Kept as a result of 0 (not an overflow); tested before the host division, which
    // would overflow.
    dn = 0;
    m68k.notZ = 0;
    m68k.flagN = 0;
    m68k.flagV = 0;
    return;
  }
  // C++ division truncates toward zero and the remainder takes the dividend's sign: -7 / 2 gives
  // -3 and -1.
  const int32_t q = dividend / divisor;
  const int32_t r = dividend % divisor;
  if (q < -32768 || q > 32767) {
    m68k.flagV = 0x80;
    m68k.flagN = 0x80;
    return;
  }
  // Without the mask a negative quotient's sign bits would overwrite the remainder half; -3
  // becomes 0xFFFD.
  const uint32_t uq = static_cast<uint32_t>(q) & 0xFFFF;
  dn = (static_cast<uint32_t>(r) << 16) | uq;
  m68k.flagN = uq >> 8;
  m68k.notZ = uq;
  m68k.flagV = 0;
}

constexpr bool opsMulDivEntry(const M68kInsn& in, M68kOpEntry& e) {
  const char* mnem = nullptr;
  switch (in.kind) {
    case kInsMulu: mnem = "Mulu"; break;
    case kInsMuls: mnem = "Muls"; break;
    case kInsDivu: mnem = "Divu"; break;
    case kInsDivs: mnem = "Divs"; break;
    default: return false;
  }
  const uint8_t kind = in.kind;
  // Excluded modes get a null handler, yet the entry is still named and claimed.
  e.fn = m68kPick<kModeCount>(in.m1, [&]<int M>() -> M68kHandler {
    if constexpr (M != kModeAn && M != kModePi7 && M != kModePd7) {
      switch (kind) {
        case kInsMulu: return m68kOpMulu<M>;
        case kInsMuls: return m68kOpMuls<M>;
        case kInsDivu: return m68kOpDivu<M>;
        default: return m68kOpDivs<M>;
      }
    } else {
      return nullptr;
    }
  });
  e.name = m68kMakeName(mnem, 'W', in.m1);
  return true;
}

}  // namespace emu
