// CMP, CMPA, CMPI, CMPM, NEG and NEGX. The compares store N, Z, V, C and leave X; NEG and
// NEGX store X like C; NEGX can only clear Z.
#pragma once

#include "emulator/m68k/m68k_decode.h"
#include "emulator/m68k/m68k_internal.h"

namespace emu {

// The difference goes only to the flags; neither operand is stored. It is passed unmasked: a byte
// compare of src 0x20 with dst 0x10 hands over 0xFFFFFFF0. The final false is what leaves X alone.
template <int Size>
inline void m68kCompare(uint32_t src, uint32_t dst) {
  m68kSetSubFlags<Size, false, false>(src, dst, dst - src);
}

template <int Size, int Mode>
void m68kOpCmp() {
  const uint32_t src = m68kReadEa<Size, Mode>(m68kRegLow());
  m68kCompare<Size>(src, m68k.d[m68kRegHigh()] & kSizeMask<Size>);
}

// CMPA.W compares all 32 bits of An with the sign-extended source.
template <int Size, int Mode>
void m68kOpCmpa() {
  uint32_t src = m68kReadEa<Size, Mode>(m68kRegLow());
  // A word source of 0x8000 becomes 0xFFFF8000 before the long compare.
  if constexpr (Size == 2) src = m68kSext16(src);
  // An is read after the source, so CMPA.L (A0)+,A0 compares against the already increased A0.
  m68kCompare<4>(src, m68k.a[m68kRegHigh()]);
}

template <int Size, int Mode>
void m68kOpCmpi() {
  // The immediate comes before the operand's extension words in the instruction stream; reading
  // the operand first would take immediate words as its displacement or address.
  const uint32_t imm = m68kFetchImm<Size>();
  const uint32_t dst = m68kReadEa<Size, Mode>(m68kRegLow());
  m68kCompare<Size>(imm, dst);
}

// (Ay)+ first, with its step, then (Ax)+.
template <int Size, int ModeY, int ModeX>
void m68kOpCmpm() {
  // Two separate statements fix the order. With the same register for both, CMPM.W (A0)+,(A0)+
  // from A0 = 0x1000 reads the source at 0x1000 and the destination at 0x1002.
  const uint32_t src = m68kReadSized<Size>(m68kEaAddress<ModeY, Size>(m68kRegLow()));
  const uint32_t dst = m68kReadSized<Size>(m68kEaAddress<ModeX, Size>(m68kRegHigh()));
  m68kCompare<Size>(src, dst);
}

// Computes 0 - v - X, with v already masked to the size. The result is returned unmasked: byte
// 0x01 with X set gives 0xFFFFFFFE, whose low byte 0xFE is the answer.
template <int Size, bool WithX>
inline uint32_t m68kNegate(uint32_t v) {
  // X must be picked up before the flag store below replaces it.
  const uint32_t x = WithX ? (m68k.flagX >> 8) & 1 : 0;
  const uint32_t res = 0u - v - x;
  m68kSetSubFlags<Size, WithX>(v, 0, res);
  return res;
}

template <int Size, int Mode, bool WithX>
void m68kOpNeg() {
  const uint32_t r = m68kRegLow();
  if constexpr (Mode == kModeDn) {
    m68kSetDn<Size>(r, m68kNegate<Size, WithX>(m68k.d[r] & kSizeMask<Size>));
  } else {
    // The address is formed once and used for both read and write, so (An)+ and -(An) step the
    // register a single time.
    const uint32_t a = m68kEaAddress<Mode, Size>(r);
    const uint32_t v = m68kReadSized<Size>(a);
    m68kWriteSized<Size>(a, m68kNegate<Size, WithX>(v));
  }
}

// Returns false, with e untouched, for kinds outside this family. The pickers turn the run-time
// size and modes into template arguments; combinations without a handler yield nullptr.
constexpr bool opsCompareEntry(const M68kInsn& in, M68kOpEntry& e) {
  const char s = m68kSizeChar(in.size);
  switch (in.kind) {
    case kInsCmp:
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m1, [&]<int M>() -> M68kHandler {
          if constexpr (!(S == 1 && M == kModeAn) && m68kModeFitsSize(S, M)) return m68kOpCmp<S, M>;
          else return nullptr;
        });
      });
      e.name = m68kMakeName("Cmp", s, in.m1);
      return true;
    case kInsCmpa:
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m1, [&]<int M>() -> M68kHandler {
          if constexpr (S != 1 && m68kModeFitsSize(S, M)) return m68kOpCmpa<S, M>;
          else return nullptr;
        });
      });
      e.name = m68kMakeName("Cmpa", s, in.m1);
      return true;
    case kInsCmpi:
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m1, [&]<int M>() -> M68kHandler {
          if constexpr (m68kDataAlterableOfSize(S, M)) return m68kOpCmpi<S, M>;
          else return nullptr;
        });
      });
      e.name = m68kMakeName("Cmpi", s, in.m1);
      return true;
    case kInsCmpm:
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m1, [&]<int MY>() {
          return m68kPick<kModeCount>(in.m2, [&]<int MX>() -> M68kHandler {
            // Byte accesses through A7 have their own mode, so byte size accepts four pairings
            // while word and long accept one.
            if constexpr ((MY == kModePi || (MY == kModePi7 && S == 1)) && (MX == kModePi || (MX == kModePi7 && S == 1)))
              return m68kOpCmpm<S, MY, MX>;
            else return nullptr;
          });
        });
      });
      e.name = in.m1 == kModePi && in.m2 == kModePi ? m68kMakeName("Cmpm", s, kModePi)
                                                    : m68kMakeName("Cmpm", s, in.m1, in.m2);
      return true;
    case kInsNeg: case kInsNegx: {
      const bool x = in.kind == kInsNegx;
      e.fn = m68kPickSize(in.size, [&]<int S>() {
        return m68kPick<kModeCount>(in.m1, [&]<int M>() -> M68kHandler {
          // x is known only at run time, so both variants are instantiated and one is chosen here.
          if constexpr (m68kDataAlterableOfSize(S, M)) return x ? m68kOpNeg<S, M, true> : m68kOpNeg<S, M, false>;
          else return nullptr;
        });
      });
      e.name = m68kMakeName(x ? "Negx" : "Neg", s, in.m1);
      return true;
    }
    default: return false;
  }
}

}  // namespace emu
