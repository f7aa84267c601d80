// ADD, ADDA, ADDI, ADDQ, ADDX and their subtracting twins. Sub selects the twin.
//
// Order common to every handler: extension words and immediates before the operand they
// belong to, all reads, then the flags, then the write. The read-modify-write forms form
// their address once, so only the read can fault.
#pragma once

#include "emulator/m68k/m68k_decode.h"
#include "emulator/m68k/m68k_internal.h"

namespace emu {

// res = dst +/- src (+/- X when WithX), operands already masked; stores the flags.
template <bool Sub, int Size, bool WithX = false>
inline uint32_t m68kArith(uint32_t src, uint32_t dst) {
  const uint32_t x = WithX ? (m68k.flagX >> 8) & 1 : 0;
  if constexpr (Sub) {
    const uint32_t res = dst - src - x;
    m68kSetSubFlags<Size, WithX>(src, dst, res);
    return res;
  } else {
    const uint32_t res = dst + src + x;
    m68kSetAddFlags<Size, WithX>(src, dst, res);
    return res;
  }
}

// Read-modify-write of a data-alterable destination with source src.
template <bool Sub, int Size, int Mode>
inline void m68kArithToEa(uint32_t src, uint32_t reg) {
  if constexpr (Mode == kModeDn) {
    m68kSetDn<Size>(reg, m68kArith<Sub, Size>(src, m68k.d[reg] & kSizeMask<Size>));
  } else {
    const uint32_t a = m68kEaAddress<Mode, Size>(reg);
    const uint32_t dst = m68kReadSized<Size>(a);
    m68kWriteSized<Size>(a, m68kArith<Sub, Size>(src, dst));
  }
}

template <bool Sub, int Size, int Mode>
void m68kOpAddEr() {
  const uint32_t src = m68kReadEa<Size, Mode>(m68kRegLow());
  const uint32_t rx = m68kRegHigh();
  m68kSetDn<Size>(rx, m68kArith<Sub, Size>(src, m68k.d[rx] & kSizeMask<Size>));
}

template <bool Sub, int Size, int Mode>
void m68kOpAddRe() {
  m68kArithToEa<Sub, Size, Mode>(m68k.d[m68kRegHigh()] & kSizeMask<Size>, m68kRegLow());
}

// The step of a source through the destination register happens first: ADDA.L (A0)+,A0
// adds the long read to the increased A0.
template <bool Sub, int Size, int Mode>
void m68kOpAdda() {
  uint32_t src = m68kReadEa<Size, Mode>(m68kRegLow());
  if constexpr (Size == 2) src = m68kSext16(src);
  uint32_t& an = m68k.a[m68kRegHigh()];
  an = Sub ? an - src : an + src;
}

template <bool Sub, int Size, int Mode>
void m68kOpAddi() {
  const uint32_t imm = m68kFetchImm<Size>();
  m68kArithToEa<Sub, Size, Mode>(imm, m68kRegLow());
}

inline uint32_t m68kQuickData() { return ((m68kRegHigh() - 1) & 7) + 1; }

template <bool Sub, int Size, int Mode>
void m68kOpAddq() {
  m68kArithToEa<Sub, Size, Mode>(m68kQuickData(), m68kRegLow());
}

// Word and long alike change the whole register; no flag.
template <bool Sub>
void m68kOpAddqAn() {
  uint32_t& an = m68k.a[m68kRegLow()];
  an = Sub ? an - m68kQuickData() : an + m68kQuickData();
}

template <bool Sub, int Size>
void m68kOpAddxR() {
  const uint32_t rx = m68kRegHigh();
  const uint32_t src = m68k.d[m68kRegLow()] & kSizeMask<Size>;
  m68kSetDn<Size>(rx, m68kArith<Sub, Size, true>(src, m68k.d[rx] & kSizeMask<Size>));
}

// -(Ay),-(Ax): source first, each register stepped before its read; the same register
// for both takes both steps.
template <bool Sub, int Size, int ModeY, int ModeX>
void m68kOpAddxM() {
  const uint32_t src = m68kReadSized<Size>(m68kEaAddress<ModeY, Size>(m68kRegLow()));
  const uint32_t a = m68kEaAddress<ModeX, Size>(m68kRegHigh());
  const uint32_t dst = m68kReadSized<Size>(a);
  m68kWriteSized<Size>(a, m68kArith<Sub, Size, true>(src, dst));
}

namespace arith {

template <bool Sub>
constexpr bool entry(const M68kInsn& in, M68kOpEntry& e) {
  const char s = m68kSizeChar(in.size);
  switch (in.kind) {
    case kInsAddEr: case kInsSubEr:
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m1, [&]<int M>() -> M68kHandler {
          if constexpr (!(S == 1 && M == kModeAn) && m68kModeFitsSize(S, M)) return m68kOpAddEr<Sub, S, M>;
          else return nullptr;
        });
      });
      e.name = m68kMakeName(Sub ? "SubEr" : "AddEr", s, in.m1);
      return true;
    case kInsAddRe: case kInsSubRe:
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m2, [&]<int M>() -> M68kHandler {
          if constexpr (m68kDataAlterableOfSize(S, M) && M != kModeDn) return m68kOpAddRe<Sub, S, M>;
          else return nullptr;
        });
      });
      e.name = m68kMakeName(Sub ? "SubRe" : "AddRe", s, in.m2);
      return true;
    case kInsAdda: case kInsSuba:
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m1, [&]<int M>() -> M68kHandler {
          if constexpr (S != 1 && m68kModeFitsSize(S, M)) return m68kOpAdda<Sub, S, M>;
          else return nullptr;
        });
      });
      e.name = m68kMakeName(Sub ? "Suba" : "Adda", s, in.m1);
      return true;
    case kInsAddi: case kInsSubi:
    case kInsAddq: case kInsSubq: {
      const bool quick = in.kind == kInsAddq || in.kind == kInsSubq;
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m1, [&]<int M>() -> M68kHandler {
          if constexpr (m68kDataAlterableOfSize(S, M)) return quick ? m68kOpAddq<Sub, S, M> : m68kOpAddi<Sub, S, M>;
          else return nullptr;
        });
      });
      e.name = m68kMakeName(quick ? (Sub ? "Subq" : "Addq") : (Sub ? "Subi" : "Addi"), s, in.m1);
      return true;
    }
    case kInsAddqAn: case kInsSubqAn:
      e.fn = m68kOpAddqAn<Sub>;
      e.name = m68kMakeName(Sub ? "Subq" : "Addq", 'W', kModeAn);
      return true;
    case kInsAddxR: case kInsSubxR:
      e.fn = m68kPickSize(in.size, [&]<int S>() -> M68kHandler { return m68kOpAddxR<Sub, S>; });
      e.name = m68kMakeName(Sub ? "Subx" : "Addx", s, kModeDn);
      return true;
    case kInsAddxM: case kInsSubxM:
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m1, [&]<int MY>() {
          return m68kPick<kModeCount>(in.m2, [&]<int MX>() -> M68kHandler {
            if constexpr ((MY == kModePd || (MY == kModePd7 && S == 1)) && (MX == kModePd || (MX == kModePd7 && S == 1)))
              return m68kOpAddxM<Sub, S, MY, MX>;
            else return nullptr;
          });
        });
      });
      // Byte forms through A7 are told apart by their two modes (Ay first).
      e.name = in.m1 == kModePd && in.m2 == kModePd ? m68kMakeName(Sub ? "Subx" : "Addx", s, kModePd)
                                                    : m68kMakeName(Sub ? "Subx" : "Addx", s, in.m1, in.m2);
      return true;
    default: return false;
  }
}

}  // namespace arith

constexpr bool opsArithEntry(const M68kInsn& in, M68kOpEntry& e) {
  switch (in.kind) {
    case kInsAddEr: case kInsAddRe: case kInsAdda: case kInsAddi: case kInsAddq: case kInsAddqAn:
    case kInsAddxR: case kInsAddxM:
      return arith::entry<false>(in, e);
    case kInsSubEr: case kInsSubRe: case kInsSuba: case kInsSubi: case kInsSubq: case kInsSubqAn:
    case kInsSubxR: case kInsSubxM:
      return arith::entry<true>(in, e);
    default: return false;
  }
}

}  // namespace emu
