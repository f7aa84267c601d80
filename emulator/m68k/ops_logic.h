// Logical operations: AND, OR, EOR, ANDI, ORI, EORI, NOT (the CCR/SR immediates live with
// the system instructions).
//
// N and Z from the result, V and C cleared, X untouched. Store order against a memory
// destination: AND and ANDI set the flags and then write; OR, ORI, EOR, EORI and NOT write
// and then set the flags. Only an instruction run by a write handler through the delayed
// interrupt can see the difference; the outer instruction's flags are the ones left.
#pragma once

#include "emulator/m68k/ops_modes.h"

namespace emu {

enum M68kLogicOp : int { kLogicAnd, kLogicOr, kLogicEor };

template <int Op>
constexpr uint32_t m68kLogicApply(uint32_t a, uint32_t b) {
  if constexpr (Op == kLogicAnd) return a & b;
  else if constexpr (Op == kLogicOr) return a | b;
  else return a ^ b;
}

// Read-modify-write of a destination (Dn in place or memory) with a second operand src.
template <int Op, int Size, int Mode>
inline void m68kLogicToEa(uint32_t reg, uint32_t src) {
  if constexpr (Mode == kModeDn) {
    const uint32_t res = m68kLogicApply<Op>(m68k.d[reg], src) & kSizeMask<Size>;
    m68kSetDn<Size>(reg, res);
    m68kSetLogicFlags<Size>(res);
  } else {
    const uint32_t address = m68kEaAddress<Mode, Size>(reg);
    const uint32_t res = m68kLogicApply<Op>(m68kReadSized<Size>(address), src) & kSizeMask<Size>;
    if constexpr (Op == kLogicAnd) {
      m68kSetLogicFlags<Size>(res);
      m68kWriteSized<Size>(address, res);
    } else {
      m68kWriteSized<Size>(address, res);
      m68kSetLogicFlags<Size>(res);
    }
  }
}

// AND/OR <ea>,Dn
template <int Op, int Size, int Mode>
void m68kOpLogicEr() {
  const uint32_t ir = m68k.ir;
  const uint32_t dn = (ir >> 9) & 7;
  const uint32_t src = m68kReadEa<Size, Mode>(ir & 7);
  const uint32_t res = m68kLogicApply<Op>(m68k.d[dn], src) & kSizeMask<Size>;
  m68kSetDn<Size>(dn, res);
  m68kSetLogicFlags<Size>(res);
}

// AND/OR/EOR Dn,<ea>: the register operand is taken before the destination is formed.
template <int Op, int Size, int Mode>
void m68kOpLogicRe() {
  const uint32_t ir = m68k.ir;
  const uint32_t src = m68k.d[(ir >> 9) & 7];
  m68kLogicToEa<Op, Size, Mode>(ir & 7, src);
}

// ANDI/ORI/EORI #imm,<ea>: the immediate is fetched before the destination's extension words.
template <int Op, int Size, int Mode>
void m68kOpLogicImm() {
  const uint32_t reg = m68k.ir & 7;
  const uint32_t imm = m68kFetchImm<Size>();
  m68kLogicToEa<Op, Size, Mode>(reg, imm);
}

// NOT <ea>: exclusive OR with all ones; writes before the flags.
template <int Size, int Mode>
void m68kOpNot() {
  m68kLogicToEa<kLogicEor, Size, Mode>(m68k.ir & 7, 0xFFFFFFFFu);
}

template <int Op>
constexpr M68kHandler m68kLogicErPick(int size, int mode) {
  return m68kPickSizeMode(size, mode, []<int S, int M>() -> M68kHandler {
    if constexpr ((M == kModeDn || M == kModeImm || m68kMemMode(M)) && m68kModeFitsSize(S, M))
      return &m68kOpLogicEr<Op, S, M>;
    else return nullptr;
  });
}

// Destination forms: Dn or alterable memory. K 0..2 = AND/OR/EOR Dn,<ea>, 3..5 the
// immediates, 6 NOT.
template <int K>
constexpr M68kHandler m68kLogicDstPick(int size, int mode) {
  return m68kPickSizeMode(size, mode, []<int S, int M>() -> M68kHandler {
    if constexpr ((M == kModeDn || m68kMemAltMode(M)) && m68kModeFitsSize(S, M)) {
      if constexpr (K < 3) return &m68kOpLogicRe<K, S, M>;
      else if constexpr (K < 6) return &m68kOpLogicImm<K - 3, S, M>;
      else return &m68kOpNot<S, M>;
    } else {
      return nullptr;
    }
  });
}

// Registration hook: handlers and names of the logical family.
constexpr bool opsLogicEntry(const M68kInsn& in, M68kOpEntry& out) {
  const char sz = m68kSizeChar(in.size);
  switch (in.kind) {
    case kInsAndEr:
      out.fn = m68kLogicErPick<kLogicAnd>(in.size, in.m1);
      out.name = m68kMakeName("And", sz, in.m1, kModeNone, kCondNone, "Er");
      return true;
    case kInsOrEr:
      out.fn = m68kLogicErPick<kLogicOr>(in.size, in.m1);
      out.name = m68kMakeName("Or", sz, in.m1, kModeNone, kCondNone, "Er");
      return true;
    case kInsAndRe:
      out.fn = m68kLogicDstPick<0>(in.size, in.m2);
      out.name = m68kMakeName("And", sz, in.m2, kModeNone, kCondNone, "Re");
      return true;
    case kInsOrRe:
      out.fn = m68kLogicDstPick<1>(in.size, in.m2);
      out.name = m68kMakeName("Or", sz, in.m2, kModeNone, kCondNone, "Re");
      return true;
    case kInsEor:
      out.fn = m68kLogicDstPick<2>(in.size, in.m2);
      out.name = m68kMakeName("Eor", sz, in.m2);
      return true;
    case kInsAndi:
      out.fn = m68kLogicDstPick<3>(in.size, in.m1);
      out.name = m68kMakeName("Andi", sz, in.m1);
      return true;
    case kInsOri:
      out.fn = m68kLogicDstPick<4>(in.size, in.m1);
      out.name = m68kMakeName("Ori", sz, in.m1);
      return true;
    case kInsEori:
      out.fn = m68kLogicDstPick<5>(in.size, in.m1);
      out.name = m68kMakeName("Eori", sz, in.m1);
      return true;
    case kInsNot:
      out.fn = m68kLogicDstPick<6>(in.size, in.m1);
      out.name = m68kMakeName("Not", sz, in.m1);
      return true;
    default:
      return false;
  }
}

}  // namespace emu
