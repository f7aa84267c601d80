// MOVE, MOVEA and MOVEQ: one handler per size and operand modes, register numbers from ir.
//
// Order inside every MOVE: source (extension words, step, read), destination address
// (extension words, step), flags, write. So a fault in the destination write leaves the
// flags stored, and a fault in the source read leaves them as they were.
#pragma once

#include "emulator/m68k/m68k_decode.h"
#include "emulator/m68k/m68k_internal.h"

namespace emu {

template <int Size, int Src, int Dst>
void m68kOpMove() {
  const uint32_t v = m68kReadEa<Size, Src>(m68kRegLow());
  const uint32_t rx = m68kRegHigh();
  if constexpr (Dst == kModeDn) {
    m68kSetLogicFlags<Size>(v);
    m68kSetDn<Size>(rx, v);
  } else if constexpr (Size == 4 && Dst == kModePd) {
    // The long store to -(An) is two word writes, low word (higher address) first.
    const uint32_t a = m68kEaAddress<Dst, Size>(rx);
    m68kSetLogicFlags<Size>(v);
    m68kWrite16(a + 2, v & 0xFFFF);
    m68kWrite16(a, v >> 16);
  } else {
    const uint32_t a = m68kEaAddress<Dst, Size>(rx);
    m68kSetLogicFlags<Size>(v);
    m68kWriteSized<Size>(a, v);
  }
}

// The value read wins over a step of the same register: MOVEA.L (A0)+,A0 leaves the long.
template <int Size, int Src>
void m68kOpMovea() {
  uint32_t v = m68kReadEa<Size, Src>(m68kRegLow());
  if constexpr (Size == 2) v = m68kSext16(v);
  m68k.a[m68kRegHigh()] = v;
}

inline void m68kOpMoveq() {
  const uint32_t v = m68kSext8(m68k.ir & 0xFF);
  m68k.d[m68kRegHigh()] = v;
  m68kSetLogicFlags<4>(v);
}

// Also claims LEA (An), LEA (xxx).W and LEA (xxx).L, which share the MOVEA handlers of the
// same effect (MOVEA.L An, MOVEA.W #imm and MOVEA.L #imm) and keep their names.
constexpr bool opsMoveEntry(const M68kInsn& in, M68kOpEntry& e) {
  switch (in.kind) {
    case kInsMove:
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m1, [&]<int M1>() {
          return m68kPick<kModeCount>(in.m2, [&]<int M2>() -> M68kHandler {
            constexpr bool srcOk = M1 != kModeNone && !(S == 1 && M1 == kModeAn) &&
                                   ((M1 != kModePi7 && M1 != kModePd7) || S == 1);
            constexpr bool dstOk = M2 != kModeAn && M2 != kModePcdi && M2 != kModePcix && M2 != kModeImm &&
                                   ((M2 != kModePi7 && M2 != kModePd7) || S == 1);
            if constexpr (srcOk && dstOk) return m68kOpMove<S, M1, M2>;
            else return nullptr;
          });
        });
      });
      e.name = m68kMakeName("Move", m68kSizeChar(in.size), in.m1, in.m2);
      return true;
    case kInsMovea:
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m1, [&]<int M1>() -> M68kHandler {
          if constexpr (S != 1 && M1 != kModePi7 && M1 != kModePd7) return m68kOpMovea<S, M1>;
          else return nullptr;
        });
      });
      e.name = m68kMakeName("Movea", m68kSizeChar(in.size), in.m1);
      return true;
    case kInsMoveq:
      e.fn = m68kOpMoveq;
      e.name = m68kMakeName("Moveq");
      return true;
    case kInsLea:
      if (in.m1 == kModeAi) {
        e.fn = m68kOpMovea<4, kModeAn>;
        e.name = m68kMakeName("Movea", 'L', kModeAn);
        return true;
      }
      if (in.m1 == kModeAw || in.m1 == kModeAl) {
        e.fn = in.m1 == kModeAw ? m68kOpMovea<2, kModeImm> : m68kOpMovea<4, kModeImm>;
        e.name = m68kMakeName("Movea", in.m1 == kModeAw ? 'W' : 'L', kModeImm);
        return true;
      }
      return false;
    default: return false;
  }
}

}  // namespace emu
