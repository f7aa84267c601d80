// MOVEM and MOVEP. Neither changes the condition codes.
//
// MOVEM fetches its register mask before the operand's extension words and charges 28
// (word) or 56 (long) master clocks per register moved once every transfer is done; a fault
// part-way leaves what was already moved and An un-updated, and charges nothing per
// register. The access order is observable by device handlers:
//   registers to memory: D0..A7 upward; -(An) A7..D0 downward, each long low word first,
//     with An stored as its value from before the instruction;
//   memory to registers: D0..A7 upward, words sign-extended into data registers too, no
//     access after the last register; (An)+ then overrides any value loaded into An.
// MOVEP moves bytes at A, A+2, ... most significant first through the byte paths, so it
// never raises an address error.
#pragma once

#include <bit>

#include "emulator/m68k/ops_modes.h"

namespace emu {

template <int Size>
inline void m68kMovemCharge(uint32_t mask) {
  m68k.cycles += (static_cast<uint32_t>(std::popcount(mask & 0xFFFF)) * (Size == 4 ? 56u : 28u) * m68k.cycleRatio) >> 20;
}

template <int Size, int Mode>
void m68kOpMovemR2m() {
  const uint32_t reg = m68k.ir & 7;
  const uint32_t mask = m68kFetch16();
  if constexpr (Mode == kModePd) {
    uint32_t address = m68k.a[reg];
    for (uint32_t i = 0; i < 16; ++i) {
      if (!(mask & (1u << i))) continue;
      const uint32_t v = m68kReg16(15 - i);
      address -= Size;
      if constexpr (Size == 4) {
        m68kWrite16(address + 2, v & 0xFFFF);
        m68kWrite16(address, v >> 16);
      } else {
        m68kWrite16(address, v);
      }
    }
    m68k.a[reg] = address;
  } else {
    uint32_t address = m68kEaAddress<Mode, Size>(reg);
    for (uint32_t i = 0; i < 16; ++i) {
      if (!(mask & (1u << i))) continue;
      m68kWriteSized<Size>(address, Size == 4 ? m68kReg16(i) : m68kReg16(i) & 0xFFFF);
      address += Size;
    }
  }
  m68kMovemCharge<Size>(mask);
}

template <int Size, int Mode>
void m68kOpMovemM2r() {
  const uint32_t reg = m68k.ir & 7;
  const uint32_t mask = m68kFetch16();
  uint32_t address = Mode == kModePi ? m68k.a[reg] : m68kEaAddress<Mode == kModePi ? kModeAi : Mode, Size>(reg);
  for (uint32_t i = 0; i < 16; ++i) {
    if (!(mask & (1u << i))) continue;
    uint32_t v;
    if constexpr (m68kPcMode(Mode)) v = m68kReadDirectSized<Size>(address);
    else v = m68kReadSized<Size>(address);
    m68kReg16(i) = Size == 2 ? m68kSext16(v) : v;
    address += Size;
  }
  if constexpr (Mode == kModePi) m68k.a[reg] = address;
  m68kMovemCharge<Size>(mask);
}

// MOVEP (d16,Ay),Dx and Dx,(d16,Ay).
template <int Size, bool ToMemory>
void m68kOpMovep() {
  const uint32_t ir = m68k.ir;
  const uint32_t dx = (ir >> 9) & 7;
  const uint32_t address = m68k.a[ir & 7] + m68kSext16(m68kFetch16());
  constexpr uint32_t kBytes = Size;
  if constexpr (ToMemory) {
    const uint32_t v = m68k.d[dx];
    for (uint32_t k = 0; k < kBytes; ++k) m68kWriteByte(address + 2 * k, v >> (8 * (kBytes - 1 - k)));
  } else {
    uint32_t v = 0;
    for (uint32_t k = 0; k < kBytes; ++k) v = (v << 8) | m68kReadByte(address + 2 * k);
    m68kSetDn<Size>(dx, v);
  }
}

template <bool ToMemory>
constexpr M68kHandler m68kMovemPick(int size, int mode) {
  return m68kPickSizeMode(size, mode, []<int S, int M>() -> M68kHandler {
    if constexpr (S == 1) {
      return nullptr;
    } else if constexpr (ToMemory) {
      if constexpr (M == kModePd || (m68kMemAltMode(M) && M != kModePi && M != kModePi7 && M != kModePd7))
        return &m68kOpMovemR2m<S, M>;
      else return nullptr;
    } else {
      if constexpr (m68kMemMode(M) && M != kModePd && M != kModePi7 && M != kModePd7) return &m68kOpMovemM2r<S, M>;
      else return nullptr;
    }
  });
}

// Registration hook: handlers and names of MOVEM and MOVEP.
constexpr bool opsMovemEntry(const M68kInsn& in, M68kOpEntry& out) {
  const char sz = m68kSizeChar(in.size);
  const bool isLong = in.size == 4;
  switch (in.kind) {
    case kInsMovemR2M:
      out.fn = m68kMovemPick<true>(in.size, in.m1);
      out.name = m68kMakeName("Movem", sz, in.m1, kModeNone, kCondNone, "R2m");
      return true;
    case kInsMovemM2R:
      out.fn = m68kMovemPick<false>(in.size, in.m1);
      out.name = m68kMakeName("Movem", sz, in.m1, kModeNone, kCondNone, "M2r");
      return true;
    case kInsMovepR2M:
      out.fn = isLong ? &m68kOpMovep<4, true> : &m68kOpMovep<2, true>;
      out.name = m68kMakeName("Movep", sz, kModeNone, kModeNone, kCondNone, "R2m");
      return true;
    case kInsMovepM2R:
      out.fn = isLong ? &m68kOpMovep<4, false> : &m68kOpMovep<2, false>;
      out.name = m68kMakeName("Movep", sz, kModeNone, kModeNone, kCondNone, "M2r");
      return true;
    default:
      return false;
  }
}

}  // namespace emu
