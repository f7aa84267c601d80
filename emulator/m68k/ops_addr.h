// Address and register operations: LEA, PEA, EXG, SWAP, EXT, LINK, UNLK. All take their
// time from the opcode table alone.
#pragma once

#include "emulator/m68k/ops_modes.h"

namespace emu {

// LEA <ea>,An
template <int Mode>
void m68kOpLea() {
  const uint32_t ir = m68k.ir;
  const uint32_t an = (ir >> 9) & 7;
  m68k.a[an] = m68kEaAddress<Mode, 4>(ir & 7);
}

// PEA <ea>: the address is formed before A7 moves, so PEA (A7) pushes the old A7.
template <int Mode>
void m68kOpPea() {
  const uint32_t address = m68kEaAddress<Mode, 4>(m68k.ir & 7);
  m68k.a[7] -= 4;
  m68kWrite32(m68k.a[7], address);
}

// EXG: 0 Dx,Dy; 1 Ax,Ay; 2 Dx,Ay.
template <int Form>
void m68kOpExg() {
  const uint32_t ir = m68k.ir;
  uint32_t& x = Form == 1 ? m68k.a[(ir >> 9) & 7] : m68k.d[(ir >> 9) & 7];
  uint32_t& y = Form == 0 ? m68k.d[ir & 7] : m68k.a[ir & 7];
  const uint32_t t = x;
  x = y;
  y = t;
}

inline void m68kOpSwap() {
  const uint32_t reg = m68k.ir & 7;
  const uint32_t v = m68k.d[reg];
  const uint32_t res = (v << 16) | (v >> 16);
  m68k.d[reg] = res;
  m68kSetLogicFlags<4>(res);
}

template <int Size>
void m68kOpExt() {
  const uint32_t reg = m68k.ir & 7;
  if constexpr (Size == 2) {
    const uint32_t res = m68kSext8(m68k.d[reg]) & 0xFFFF;
    m68kSetDn<2>(reg, res);
    m68kSetLogicFlags<2>(res);
  } else {
    const uint32_t res = m68kSext16(m68k.d[reg]);
    m68k.d[reg] = res;
    m68kSetLogicFlags<4>(res);
  }
}

// LINK An,#d16. For A7 the already lowered A7 is pushed; the same steps give that.
inline void m68kOpLink() {
  const uint32_t an = m68k.ir & 7;
  const uint32_t disp = m68kSext16(m68kFetch16());
  m68k.a[7] -= 4;
  m68kWrite32(m68k.a[7], m68k.a[an]);
  m68k.a[an] = m68k.a[7];
  m68k.a[7] += disp;
}

// UNLK An: A7 = An + 4 and An = the long at the old An. The long is read before either
// register changes: moving A7 to an odd An + 4 first would make the address error of that
// read push its frame at an odd stack pointer and halt the processor, where the hardware
// takes an ordinary address error. UNLK A7 loads A7 from (A7).
inline void m68kOpUnlk() {
  const uint32_t an = m68k.ir & 7;
  const uint32_t old = m68k.a[an];
  const uint32_t v = m68kRead32(old);
  m68k.a[7] = old + 4;
  m68k.a[an] = v;
}

// PEA takes every control mode, LEA only the ones whose address needs an extension word
// and an addition: LEA (An), (xxx).W and (xxx).L compute what MOVEA.L An,An, MOVEA.W #imm,An
// and MOVEA.L #imm,An compute, and share those handlers (claimed by the MOVE family).
constexpr bool m68kLeaOwnMode(int m) { return m == kModeDi || m == kModeIx || m == kModePcdi || m == kModePcix; }

template <int K>
constexpr M68kHandler m68kAddrModePick(int mode) {
  return m68kPickMode(mode, []<int M>() -> M68kHandler {
    if constexpr (K == 0 && m68kLeaOwnMode(M)) return &m68kOpLea<M>;
    else if constexpr (K == 1 && m68kIsControl(M)) return &m68kOpPea<M>;
    else return nullptr;
  });
}

// Registration hook: handlers and names of the address and register operations.
constexpr bool opsAddrEntry(const M68kInsn& in, M68kOpEntry& out) {
  switch (in.kind) {
    case kInsLea:
      if (!m68kLeaOwnMode(in.m1)) return false;
      out.fn = m68kAddrModePick<0>(in.m1);
      out.name = m68kMakeName("Lea", 0, in.m1);
      return true;
    case kInsPea: out.fn = m68kAddrModePick<1>(in.m1); out.name = m68kMakeName("Pea", 0, in.m1); return true;
    case kInsExgDD: out.fn = &m68kOpExg<0>; out.name = m68kMakeName("Exg", 0, kModeDn, kModeDn); return true;
    case kInsExgAA: out.fn = &m68kOpExg<1>; out.name = m68kMakeName("Exg", 0, kModeAn, kModeAn); return true;
    case kInsExgDA: out.fn = &m68kOpExg<2>; out.name = m68kMakeName("Exg", 0, kModeDn, kModeAn); return true;
    case kInsSwap: out.fn = &m68kOpSwap; out.name = m68kMakeName("Swap", 0, kModeDn); return true;
    case kInsExt:
      out.fn = in.size == 2 ? &m68kOpExt<2> : &m68kOpExt<4>;
      out.name = m68kMakeName("Ext", m68kSizeChar(in.size), kModeDn);
      return true;
    case kInsLink: out.fn = &m68kOpLink; out.name = m68kMakeName("Link", 0, kModeAn); return true;
    case kInsUnlk: out.fn = &m68kOpUnlk; out.name = m68kMakeName("Unlk", 0, kModeAn); return true;
    default: return false;
  }
}

}  // namespace emu
