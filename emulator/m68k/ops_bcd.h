// Decimal arithmetic: ABCD, SBCD, NBCD on packed bytes.
//
// The algorithms are fixed for every operand, invalid digits 0xA-0xF included, and give N
// and V values the manual leaves undefined. Z is only ever cleared (the result byte is ORed
// into notZ) so multi-byte loops keep Z across bytes. C and X are stored together.
#pragma once

#include "emulator/m68k/ops_modes.h"

namespace emu {

struct M68kBcdResult {
  uint32_t byte;   // result byte
  uint32_t carry;  // 0x100 or 0
  uint32_t n;      // bit 7 meaningful
  uint32_t v;      // bit 7 meaningful
};

inline M68kBcdResult m68kAbcd(uint32_t dst, uint32_t src, uint32_t x) {
  const int32_t lo = static_cast<int32_t>((dst & 0x0F) + (src & 0x0F) + x);
  const int32_t sum = static_cast<int32_t>((dst & 0xF0) + (src & 0xF0)) + lo;
  int32_t res = lo > 9 ? sum + 6 : sum;
  uint32_t carry = 0;
  if (res > 0x9F) {
    carry = 0x100;
    res -= 0xA0;
  }
  const uint32_t r = static_cast<uint32_t>(res);
  return {r & 0xFF, carry, r, ~static_cast<uint32_t>(sum) & r};
}

inline M68kBcdResult m68kSbcd(uint32_t dst, uint32_t src, uint32_t x) {
  const int32_t lo = static_cast<int32_t>(dst & 0x0F) - static_cast<int32_t>(src & 0x0F) - static_cast<int32_t>(x);
  const int32_t corr = lo < 0 ? 6 : 0;
  const int32_t diff = static_cast<int32_t>(dst & 0xF0) - static_cast<int32_t>(src & 0xF0) + lo;
  int32_t res = diff;
  uint32_t carry = 0;
  if (diff < 0) {
    res = diff + 0xA0;
    carry = 0x100;
  } else if (diff < corr) {
    // Reachable only with invalid digits: the borrow is set but no 0xA0 is added.
    carry = 0x100;
  }
  res -= corr;
  const uint32_t byte = static_cast<uint32_t>(res) & 0xFF;
  return {byte, carry, byte, static_cast<uint32_t>(diff) & ~byte};
}

inline uint32_t m68kXBit() { return (m68k.flagX >> 8) & 1; }

// ABCD/SBCD Dy,Dx: the low byte of Dx receives the result.
template <bool Add>
void m68kOpBcdReg() {
  const uint32_t ir = m68k.ir;
  const uint32_t rx = (ir >> 9) & 7;
  const uint32_t src = m68k.d[ir & 7] & 0xFF;
  const uint32_t dst = m68k.d[rx] & 0xFF;
  const M68kBcdResult r = Add ? m68kAbcd(dst, src, m68kXBit()) : m68kSbcd(dst, src, m68kXBit());
  m68k.flagC = m68k.flagX = r.carry;
  m68k.flagN = r.n;
  m68k.flagV = r.v;
  m68k.notZ |= r.byte;
  m68kSetDn<1>(rx, r.byte);
}

// ABCD/SBCD -(Ay),-(Ax): source first; A7 steps by 2. With Ax = Ay the two decrements apply
// one after the other. All flags are stored before the write.
template <bool Add>
void m68kOpBcdMem() {
  const uint32_t ir = m68k.ir;
  const uint32_t ry = ir & 7;
  const uint32_t rx = (ir >> 9) & 7;
  m68k.a[ry] -= ry == 7 ? 2 : 1;
  const uint32_t src = m68kReadByte(m68k.a[ry]);
  m68k.a[rx] -= rx == 7 ? 2 : 1;
  const uint32_t address = m68k.a[rx];
  const uint32_t dst = m68kReadByte(address);
  const M68kBcdResult r = Add ? m68kAbcd(dst, src, m68kXBit()) : m68kSbcd(dst, src, m68kXBit());
  m68k.flagC = m68k.flagX = r.carry;
  m68k.flagN = r.n;
  m68k.flagV = r.v;
  m68k.notZ |= r.byte;
  m68kWriteByte(address, r.byte);
}

// NBCD <ea>. 0 - 0 - 0 writes nothing at all (neither register nor memory) and clears N, V,
// C and X. On memory, V is stored before the write and the other flags after it.
template <int Mode>
void m68kOpNbcd() {
  const uint32_t reg = m68k.ir & 7;
  uint32_t address = 0;
  uint32_t dst;
  if constexpr (Mode == kModeDn) {
    dst = m68k.d[reg] & 0xFF;
  } else {
    address = m68kEaAddress<Mode, 1>(reg);
    dst = m68kReadByte(address);
  }
  const int32_t t = -static_cast<int32_t>(dst + m68kXBit());
  if (t == 0) {
    m68k.flagN = m68k.flagV = m68k.flagC = m68k.flagX = 0;
    return;
  }
  int32_t u = t;
  if (((static_cast<uint32_t>(t) | dst) & 0x0F) == 0) u = (t & 0xF0) + 6;
  const uint32_t byte = static_cast<uint32_t>(u - 0x66) & 0xFF;
  m68k.flagV = static_cast<uint32_t>(t) & ~byte;
  if constexpr (Mode == kModeDn) m68kSetDn<1>(reg, byte);
  else m68kWriteByte(address, byte);
  m68k.notZ |= byte;
  m68k.flagN = byte;
  m68k.flagC = m68k.flagX = 0x100;
}

constexpr M68kHandler m68kNbcdPick(int mode) {
  return m68kPickMode(mode, []<int M>() -> M68kHandler {
    if constexpr (M == kModeDn || m68kMemAltMode(M)) return &m68kOpNbcd<M>;
    else return nullptr;
  });
}

// Registration hook: handlers and names of the decimal family.
constexpr bool opsBcdEntry(const M68kInsn& in, M68kOpEntry& out) {
  switch (in.kind) {
    case kInsAbcdR: out.fn = &m68kOpBcdReg<true>; out.name = m68kMakeName("Abcd", 0, kModeDn); return true;
    case kInsSbcdR: out.fn = &m68kOpBcdReg<false>; out.name = m68kMakeName("Sbcd", 0, kModeDn); return true;
    case kInsAbcdM: out.fn = &m68kOpBcdMem<true>; out.name = m68kMakeName("Abcd", 0, kModePd); return true;
    case kInsSbcdM: out.fn = &m68kOpBcdMem<false>; out.name = m68kMakeName("Sbcd", 0, kModePd); return true;
    case kInsNbcd: out.fn = m68kNbcdPick(in.m1); out.name = m68kMakeName("Nbcd", 0, in.m1); return true;
    default: return false;
  }
}

}  // namespace emu
