// Shifts and rotates: ASL, ASR, LSL, LSR, ROL, ROR, ROXL, ROXR on a data register (count 1-8
// immediate, or 0-63 from a register) and one-bit word shifts in memory.
//
// The register forms never loop over the count: a zero count, counts below the width and
// counts at or above it each take their own path, and rotations reduce the count modulo the
// width (ROL/ROR) or the width plus one (ROXL/ROXR, done in 64 bits). Each step of the count
// costs 2 CPU cycles (14 master clocks) on top of the table time, charged for the full count
// 1-63 even where a rotation reduces it.
#pragma once

#include "emulator/m68k/ops_modes.h"

namespace emu {

enum M68kShiftType : int { kShiftAs, kShiftLs, kShiftRox, kShiftRo };

// Top min(n, width) bits set, n = 0-64: sign fill of ASR and the overflow test of ASL.
template <typename T, int Width>
constexpr std::array<T, 65> m68kMakeShiftMask() {
  std::array<T, 65> t{};
  for (int n = 0; n <= 64; ++n) {
    uint64_t m = 0;
    for (int b = 0; b < n && b < Width; ++b) m |= uint64_t{1} << (Width - 1 - b);
    t[n] = static_cast<T>(m);
  }
  return t;
}

inline constexpr std::array<uint8_t, 65> m68kShiftMask8 = m68kMakeShiftMask<uint8_t, 8>();
inline constexpr std::array<uint16_t, 65> m68kShiftMask16 = m68kMakeShiftMask<uint16_t, 16>();
inline constexpr std::array<uint32_t, 65> m68kShiftMask32 = m68kMakeShiftMask<uint32_t, 32>();

template <int Size>
constexpr uint32_t m68kShiftMask(uint32_t n) {
  if constexpr (Size == 1) return m68kShiftMask8[n];
  else if constexpr (Size == 2) return m68kShiftMask16[n];
  else return m68kShiftMask32[n];
}

// Result and flags of one register shift or rotate by count 1-63.
template <int Type, bool Left, int Size>
inline uint32_t m68kShiftCount(uint32_t v, uint32_t count) {
  constexpr uint32_t kWidth = Size * 8;
  constexpr uint32_t kMask = kSizeMask<Size>;
  constexpr uint32_t kSign = kSignBit<Size>;
  uint32_t res;
  if constexpr (Type == kShiftRo) {
    const uint32_t n = count & (kWidth - 1);
    if (n == 0) {
      res = v;
    } else if constexpr (Left) {
      res = ((v << n) | (v >> (kWidth - n))) & kMask;
    } else {
      res = ((v >> n) | (v << (kWidth - n))) & kMask;
    }
    // Last bit rotated out: it lands in bit 0 (left) or the sign bit (right).
    if constexpr (Left) m68k.flagC = (res & 1) << 8;
    else m68k.flagC = (res & kSign) ? 0x100 : 0;
    m68k.flagV = 0;
  } else if constexpr (Type == kShiftRox) {
    const uint32_t n = count % (kWidth + 1);
    if (n == 0) {
      res = v;
      m68k.flagC = m68k.flagX;
    } else {
      constexpr uint64_t kMask33 = (uint64_t{1} << (kWidth + 1)) - 1;
      const uint64_t x = (m68k.flagX >> 8) & 1;
      const uint64_t val = (x << kWidth) | v;
      uint64_t r;
      if constexpr (Left) r = ((val << n) | (val >> (kWidth + 1 - n))) & kMask33;
      else r = ((val >> n) | (val << (kWidth + 1 - n))) & kMask33;
      res = static_cast<uint32_t>(r) & kMask;
      m68k.flagC = m68k.flagX = static_cast<uint32_t>((r >> kWidth) & 1) << 8;
    }
    m68k.flagV = 0;
  } else if (count < kWidth) {
    if constexpr (Left) {
      res = static_cast<uint32_t>(static_cast<uint64_t>(v) << count) & kMask;
      m68k.flagC = m68k.flagX = ((v >> (kWidth - count)) & 1) << 8;
      if constexpr (Type == kShiftAs) {
        // V: the top count+1 bits of the operand were not all equal.
        const uint32_t m = m68kShiftMask<Size>(count + 1);
        const uint32_t top = v & m;
        m68k.flagV = (top == 0 || top == m) ? 0 : 0x80;
      } else {
        m68k.flagV = 0;
      }
    } else {
      res = v >> count;
      if constexpr (Type == kShiftAs) {
        if (v & kSign) res |= m68kShiftMask<Size>(count);
      }
      m68k.flagC = m68k.flagX = ((v >> (count - 1)) & 1) << 8;
      m68k.flagV = 0;
    }
  } else {
    if constexpr (Type == kShiftAs && !Left) {
      const bool neg = v & kSign;
      res = neg ? kMask : 0;
      m68k.flagC = m68k.flagX = neg ? 0x100 : 0;
    } else {
      res = 0;
      uint32_t last = 0;
      if (count == kWidth) last = Left ? (v & 1) : ((v & kSign) ? 1 : 0);
      m68k.flagC = m68k.flagX = last << 8;
    }
    m68k.flagV = (Type == kShiftAs && Left && v != 0) ? 0x80 : 0;
  }
  m68k.flagN = m68kNFrom<Size>(res);
  m68k.notZ = res;
  return res;
}

// Register form; CountReg selects the count from a data register (else 1-8 immediate).
template <int Type, bool Left, int Size, bool CountReg>
void m68kOpShiftReg() {
  const uint32_t ir = m68k.ir;
  const uint32_t reg = ir & 7;
  const uint32_t field = (ir >> 9) & 7;
  uint32_t count;
  if constexpr (CountReg) count = m68k.d[field] & 63;
  else count = field ? field : 8;
  const uint32_t v = m68k.d[reg] & kSizeMask<Size>;
  if (count == 0) {
    m68k.flagC = Type == kShiftRox ? m68k.flagX : 0;
    m68k.flagV = 0;
    m68k.flagN = m68kNFrom<Size>(v);
    m68k.notZ = v;
    return;
  }
  m68k.cycles += (count * 14 * m68k.cycleRatio) >> 20;
  m68kSetDn<Size>(reg, m68kShiftCount<Type, Left, Size>(v, count));
}

// Memory form: one-bit shift of a word. Store order against the write: ASx, LSx and ROx
// write and then set their flags; ROXx store C and X before the write, N, Z and V after.
template <int Type, bool Left, int Mode>
void m68kOpShiftMem() {
  const uint32_t address = m68kEaAddress<Mode, 2>(m68k.ir & 7);
  const uint32_t v = m68kRead16(address);
  uint32_t res;
  uint32_t carry;  // bit 8
  uint32_t overflow = 0;
  if constexpr (Left) {
    carry = (v >> 7) & 0x100;
    res = (v << 1) & 0xFFFF;
    if constexpr (Type == kShiftAs) overflow = ((v ^ res) & 0x8000) ? 0x80 : 0;
    if constexpr (Type == kShiftRo) res |= v >> 15;
    if constexpr (Type == kShiftRox) res |= (m68k.flagX >> 8) & 1;
  } else {
    carry = (v & 1) << 8;
    res = v >> 1;
    if constexpr (Type == kShiftAs) res |= v & 0x8000;
    if constexpr (Type == kShiftRo) res |= (v & 1) << 15;
    if constexpr (Type == kShiftRox) res |= (m68k.flagX & 0x100) << 7;
  }
  if constexpr (Type == kShiftRox) {
    m68k.flagC = m68k.flagX = carry;
    m68kWrite16(address, res);
  } else {
    m68kWrite16(address, res);
    m68k.flagC = carry;
    if constexpr (Type != kShiftRo) m68k.flagX = carry;
  }
  m68k.flagN = res >> 8;
  m68k.notZ = res;
  m68k.flagV = overflow;
}

constexpr const char* m68kShiftMnem(int type, bool left) {
  constexpr const char* names[4][2] = {{"Asr", "Asl"}, {"Lsr", "Lsl"}, {"Roxr", "Roxl"}, {"Ror", "Rol"}};
  return names[type & 3][left ? 1 : 0];
}

constexpr M68kHandler m68kShiftRegPick(int type, bool left, int size, bool countReg) {
  const int key = ((type & 3) << 1 | (left ? 1 : 0)) << 1 | (countReg ? 1 : 0);
  return m68kPick<16>(key, [size]<int K>() {
    return m68kPick<3>(m68kSizeIndex(size), []<int S>() -> M68kHandler {
      return &m68kOpShiftReg<(K >> 2), ((K >> 1) & 1) != 0, m68kSizeOfIndex(S), (K & 1) != 0>;
    });
  });
}

constexpr M68kHandler m68kShiftMemPick(int type, bool left, int mode) {
  const int key = (type & 3) << 1 | (left ? 1 : 0);
  return m68kPick<8>(key, [mode]<int K>() {
    return m68kPickMode(mode, []<int M>() -> M68kHandler {
      if constexpr (m68kMemAltMode(M)) return &m68kOpShiftMem<(K >> 1), (K & 1) != 0, M>;
      else return nullptr;
    });
  });
}

// Registration hook. The decoder keeps the type in cond and the direction (1 left) in m2.
constexpr bool opsShiftEntry(const M68kInsn& in, M68kOpEntry& out) {
  const bool left = in.m2 == 1;
  const int type = in.cond & 3;
  switch (in.kind) {
    case kInsShiftImm:
    case kInsShiftReg: {
      const bool countReg = in.kind == kInsShiftReg;
      out.fn = m68kShiftRegPick(type, left, in.size, countReg);
      out.name = m68kMakeName(m68kShiftMnem(type, left), m68kSizeChar(in.size), countReg ? kModeDn : kModeImm);
      return true;
    }
    case kInsShiftMem:
      out.fn = m68kShiftMemPick(type, left, in.m1);
      out.name = m68kMakeName(m68kShiftMnem(type, left), 0, in.m1, kModeNone, kCondNone, "Mem");
      return true;
    default:
      return false;
  }
}

}  // namespace emu
