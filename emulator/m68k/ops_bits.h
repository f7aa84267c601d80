// Bit operations: BTST, BCHG, BCLR, BSET with the bit number in a data register (R) or in an
// extension word (S).
//
// A data-register operand is 32 bits wide (bit number modulo 32), every other operand one
// byte (modulo 8). Only Z changes: notZ keeps the tested bit. BCHG, BCLR and BSET always
// write the operand back, also when it is unchanged, so a write handler sees the write.
#pragma once

#include "emulator/m68k/ops_modes.h"

namespace emu {

enum M68kBitOp : int { kBitTst, kBitChg, kBitClr, kBitSet };

template <int Op>
constexpr uint32_t m68kBitApply(uint32_t v, uint32_t mask) {
  if constexpr (Op == kBitChg) return v ^ mask;
  else if constexpr (Op == kBitClr) return v & ~mask;
  else return v | mask;
}

// Static forms fetch the bit-number word before the operand's extension words.
template <int Op, bool Static, int Mode>
void m68kOpBit() {
  const uint32_t ir = m68k.ir;
  const uint32_t reg = ir & 7;
  const uint32_t bit = Static ? m68kFetch16() : m68k.d[(ir >> 9) & 7];
  if constexpr (Mode == kModeDn) {
    const uint32_t mask = 1u << (bit & 31);
    const uint32_t v = m68k.d[reg];
    m68k.notZ = v & mask;
    if constexpr (Op != kBitTst) m68k.d[reg] = m68kBitApply<Op>(v, mask);
  } else if constexpr (Op == kBitTst) {
    // PC-relative and immediate operands come straight from block storage.
    const uint32_t mask = 1u << (bit & 7);
    m68k.notZ = m68kReadEa<1, Mode>(reg) & mask;
  } else {
    const uint32_t mask = 1u << (bit & 7);
    const uint32_t address = m68kEaAddress<Mode, 1>(reg);
    const uint32_t v = m68kReadByte(address);
    m68k.notZ = v & mask;
    m68kWriteByte(address, m68kBitApply<Op>(v, mask));
  }
}

template <int Op, bool Static>
constexpr M68kHandler m68kBitPick(int mode) {
  return m68kPickMode(mode, []<int M>() -> M68kHandler {
    if constexpr (M == kModeDn) return &m68kOpBit<Op, Static, M>;
    else if constexpr (Op == kBitTst && (m68kMemMode(M) || (M == kModeImm && !Static))) return &m68kOpBit<Op, Static, M>;
    else if constexpr (Op != kBitTst && m68kMemAltMode(M)) return &m68kOpBit<Op, Static, M>;
    else return nullptr;
  });
}

// Registration hook: handlers and names of the bit family (no size letter in the names).
constexpr bool opsBitsEntry(const M68kInsn& in, M68kOpEntry& out) {
  struct Row { uint8_t kind; const char* mnem; bool isStatic; int op; };
  constexpr Row rows[] = {
      {kInsBtstR, "Btst", false, kBitTst}, {kInsBchgR, "Bchg", false, kBitChg},
      {kInsBclrR, "Bclr", false, kBitClr}, {kInsBsetR, "Bset", false, kBitSet},
      {kInsBtstS, "Btst", true, kBitTst},  {kInsBchgS, "Bchg", true, kBitChg},
      {kInsBclrS, "Bclr", true, kBitClr},  {kInsBsetS, "Bset", true, kBitSet},
  };
  for (const Row& r : rows) {
    if (r.kind != in.kind) continue;
    const int m = in.m1;
    switch (r.op + (r.isStatic ? 4 : 0)) {
      case 0: out.fn = m68kBitPick<kBitTst, false>(m); break;
      case 1: out.fn = m68kBitPick<kBitChg, false>(m); break;
      case 2: out.fn = m68kBitPick<kBitClr, false>(m); break;
      case 3: out.fn = m68kBitPick<kBitSet, false>(m); break;
      case 4: out.fn = m68kBitPick<kBitTst, true>(m); break;
      case 5: out.fn = m68kBitPick<kBitChg, true>(m); break;
      case 6: out.fn = m68kBitPick<kBitClr, true>(m); break;
      default: out.fn = m68kBitPick<kBitSet, true>(m); break;
    }
    out.name = m68kMakeName(r.mnem, 0, in.m1, kModeNone, kCondNone, r.isStatic ? "S" : "R");
    return true;
  }
  return false;
}

}  // namespace emu
