// Instruction bodies of the Z80 core, shared by the unprefixed switch (z80.cpp) and the
// prefixed pages (z80_pages.cpp). Internal to the core.
//
// Every body is a template over the index mode X (0 = HL, 1 = IX, 2 = IY) and the opcode,
// so the unprefixed switch inlines z80Exec<0, op> and the DD/FD pages take z80Exec<1|2, op>
// only for the opcodes that involve the index register; all other DD/FD entries are the
// very z80Exec<0, op> functions.
//
// [SECTION] Operand access
// [SECTION] Arithmetic helpers
// [SECTION] Unprefixed page (and its DD/FD forms)
// [SECTION] CB and DDCB/FDCB pages
// [SECTION] ED page
#pragma once

#include "emulator/console/z80/z80_internal.h"

namespace emu {

// [SECTION] Operand access

constexpr int Z80_X_HL = 0;
constexpr int Z80_X_IX = 1;
constexpr int Z80_X_IY = 2;

template <int X>
inline uint32_t& z80XyReg() {
  if constexpr (X == Z80_X_IX) return z80State.ix;
  else if constexpr (X == Z80_X_IY) return z80State.iy;
  else return z80State.hl;
}

// Register field of an opcode: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A (6, memory, is the caller's).
template <int X, int R>
inline uint8_t z80GetR() {
  static_assert(R >= 0 && R < 8 && R != 6);
  if constexpr (R == 0) return z80Hi(z80State.bc);
  else if constexpr (R == 1) return z80Lo(z80State.bc);
  else if constexpr (R == 2) return z80Hi(z80State.de);
  else if constexpr (R == 3) return z80Lo(z80State.de);
  else if constexpr (R == 4) return z80Hi(z80XyReg<X>());
  else if constexpr (R == 5) return z80Lo(z80XyReg<X>());
  else return z80A();
}

template <int X, int R>
inline void z80SetR(uint8_t v) {
  static_assert(R >= 0 && R < 8 && R != 6);
  if constexpr (R == 0) z80SetHi(z80State.bc, v);
  else if constexpr (R == 1) z80SetLo(z80State.bc, v);
  else if constexpr (R == 2) z80SetHi(z80State.de, v);
  else if constexpr (R == 3) z80SetLo(z80State.de, v);
  else if constexpr (R == 4) z80SetHi(z80XyReg<X>(), v);
  else if constexpr (R == 5) z80SetLo(z80XyReg<X>(), v);
  else z80SetA(v);
}

// Pair field: 0 BC, 1 DE, 2 HL/IX/IY, 3 SP (AF for PUSH/POP when Af is set).
template <int X, int P, bool Af = false>
inline uint32_t& z80Pair() {
  if constexpr (P == 0) return z80State.bc;
  else if constexpr (P == 1) return z80State.de;
  else if constexpr (P == 2) return z80XyReg<X>();
  else if constexpr (Af) return z80State.af;
  else return z80State.sp;
}

// Address of the (HL) or (IX+d) operand. The index forms fetch d and latch the address in
// wz and z80EffAddr.
template <int X>
inline uint32_t z80MemOperand() {
  if constexpr (X == Z80_X_HL) {
    return z80State.hl;
  } else {
    int8_t d = int8_t(z80FetchByte());
    uint32_t a = (z80XyReg<X>() + uint32_t(int32_t(d))) & 0xFFFF;
    z80State.wz = a;
    z80EffAddr = a;
    return a;
  }
}

template <int CC>
inline bool z80Cond() {
  uint8_t f = z80F();
  if constexpr (CC == 0) return !(f & Z80_FLAG_Z);
  else if constexpr (CC == 1) return f & Z80_FLAG_Z;
  else if constexpr (CC == 2) return !(f & Z80_FLAG_C);
  else if constexpr (CC == 3) return f & Z80_FLAG_C;
  else if constexpr (CC == 4) return !(f & Z80_FLAG_PV);
  else if constexpr (CC == 5) return f & Z80_FLAG_PV;
  else if constexpr (CC == 6) return !(f & Z80_FLAG_S);
  else return f & Z80_FLAG_S;
}

// [SECTION] Arithmetic helpers

inline void z80SetAF(uint32_t a, uint32_t f) { z80State.af = (a << 8) | f; }

// ADD, ADC, SUB, SBC, AND, XOR, OR, CP on A; flags looked up by old A and result.
template <int K>
inline void z80Alu(uint8_t v) {
  uint32_t a = z80A();
  uint32_t c = z80F() & Z80_FLAG_C;
  if constexpr (K == 0) {
    uint32_t r = (a + v) & 0xFF;
    z80SetAF(r, z80FlagsAdd[a * 256 + r]);
  } else if constexpr (K == 1) {
    uint32_t r = (a + v + c) & 0xFF;
    z80SetAF(r, z80FlagsAdd[c * 65536 + a * 256 + r]);
  } else if constexpr (K == 2) {
    uint32_t r = (a - v) & 0xFF;
    z80SetAF(r, z80FlagsSub[a * 256 + r]);
  } else if constexpr (K == 3) {
    uint32_t r = (a - v - c) & 0xFF;
    z80SetAF(r, z80FlagsSub[c * 65536 + a * 256 + r]);
  } else if constexpr (K == 4) {
    uint32_t r = a & v;
    z80SetAF(r, z80FlagsSZP[r] | Z80_FLAG_H);
  } else if constexpr (K == 5) {
    uint32_t r = a ^ v;
    z80SetAF(r, z80FlagsSZP[r]);
  } else if constexpr (K == 6) {
    uint32_t r = a | v;
    z80SetAF(r, z80FlagsSZP[r]);
  } else {
    // CP: bits 5 and 3 come from the operand, not the result.
    uint32_t r = (a - v) & 0xFF;
    z80SetAF(a, (z80FlagsSub[a * 256 + r] & ~Z80_FLAGS_YX) | (v & Z80_FLAGS_YX));
  }
}

inline uint8_t z80Inc8(uint8_t v) {
  uint8_t r = uint8_t(v + 1);
  z80SetF((z80F() & Z80_FLAG_C) | z80FlagsInc[r]);
  return r;
}

inline uint8_t z80Dec8(uint8_t v) {
  uint8_t r = uint8_t(v - 1);
  z80SetF((z80F() & Z80_FLAG_C) | z80FlagsDec[r]);
  return r;
}

// ADD HL/IX/IY,rr: S, Z, P/V kept; bits 5 and 3 from the result's high byte.
inline void z80Add16(uint32_t& dst, uint32_t v) {
  uint32_t d = dst;
  uint32_t r = d + v;
  uint32_t f = (z80F() & (Z80_FLAG_S | Z80_FLAG_Z | Z80_FLAG_PV)) | ((r >> 8) & Z80_FLAGS_YX) |
               (((d ^ v ^ r) >> 8) & Z80_FLAG_H) | ((r >> 16) & Z80_FLAG_C);
  z80State.wz = (d + 1) & 0xFFFF;
  dst = r & 0xFFFF;
  z80SetF(uint8_t(f));
}

inline void z80Adc16(uint32_t v) {
  uint32_t d = z80State.hl;
  uint32_t r = d + v + (z80F() & Z80_FLAG_C);
  uint32_t f = ((r >> 8) & (Z80_FLAG_S | Z80_FLAGS_YX)) | ((r & 0xFFFF) == 0 ? Z80_FLAG_Z : 0) |
               (((d ^ v ^ r) >> 8) & Z80_FLAG_H) | ((((~(d ^ v)) & (d ^ r)) >> 13) & Z80_FLAG_PV) |
               ((r >> 16) & Z80_FLAG_C);
  z80State.wz = (d + 1) & 0xFFFF;
  z80State.hl = r & 0xFFFF;
  z80SetF(uint8_t(f));
}

inline void z80Sbc16(uint32_t v) {
  uint32_t d = z80State.hl;
  uint32_t r = d - v - (z80F() & Z80_FLAG_C);
  uint32_t f = ((r >> 8) & (Z80_FLAG_S | Z80_FLAGS_YX)) | ((r & 0xFFFF) == 0 ? Z80_FLAG_Z : 0) |
               (((d ^ v ^ r) >> 8) & Z80_FLAG_H) | ((((d ^ v) & (d ^ r)) >> 13) & Z80_FLAG_PV) |
               ((r >> 16) & Z80_FLAG_C) | Z80_FLAG_N;
  z80State.wz = (d + 1) & 0xFFFF;
  z80State.hl = r & 0xFFFF;
  z80SetF(uint8_t(f));
}

inline void z80Daa() {
  uint32_t a = z80A();
  uint32_t f = z80F();
  uint32_t r = a;
  if (f & Z80_FLAG_N) {
    if ((f & Z80_FLAG_H) || (a & 0x0F) > 9) r -= 6;
    if ((f & Z80_FLAG_C) || a > 0x99) r -= 0x60;
  } else {
    if ((f & Z80_FLAG_H) || (a & 0x0F) > 9) r += 6;
    if ((f & Z80_FLAG_C) || a > 0x99) r += 0x60;
  }
  r &= 0xFF;
  uint32_t nf = (f & (Z80_FLAG_N | Z80_FLAG_C)) | (a > 0x99 ? Z80_FLAG_C : 0) | ((a ^ r) & Z80_FLAG_H) |
                z80FlagsSZP[r];
  z80SetAF(r, nf);
}

// RLC, RRC, RL, RR, SLA, SRA, SLL, SRL; sets F = SZP[result] | carry out.
template <int K>
inline uint8_t z80Rot(uint8_t v) {
  uint32_t c;
  uint32_t r;
  uint32_t cin = z80F() & Z80_FLAG_C;
  if constexpr (K == 0) { c = v >> 7; r = (v << 1) | c; }
  else if constexpr (K == 1) { c = v & 1; r = (v >> 1) | (c << 7); }
  else if constexpr (K == 2) { c = v >> 7; r = (v << 1) | cin; }
  else if constexpr (K == 3) { c = v & 1; r = (v >> 1) | (cin << 7); }
  else if constexpr (K == 4) { c = v >> 7; r = v << 1; }
  else if constexpr (K == 5) { c = v & 1; r = (v >> 1) | (v & 0x80); }
  else if constexpr (K == 6) { c = v >> 7; r = (v << 1) | 1; }  // SLL: the undocumented shift
  else { c = v & 1; r = v >> 1; }
  r &= 0xFF;
  z80SetF(uint8_t(z80FlagsSZP[r] | c));
  return uint8_t(r);
}

// [SECTION] Unprefixed page (and its DD/FD forms)

// True for the opcodes whose DD/FD form involves IX/IY; the DD/FD pages use z80Exec<0, op>
// for all others (LD IXh,IXh and LD IXl,IXl are no-ops and count among the others).
constexpr bool z80UsesXy(int op) {
  switch (op) {
    case 0x09: case 0x19: case 0x29: case 0x39:
    case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26:
    case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E:
    case 0x34: case 0x35: case 0x36:
    case 0xCB: case 0xE1: case 0xE3: case 0xE5: case 0xE9: case 0xF9:
      return true;
    default: break;
  }
  if (op >= 0x40 && op < 0x80) {
    int y = (op >> 3) & 7;
    int z = op & 7;
    if (op == 0x76 || op == 0x64 || op == 0x6D) return false;
    return y == 4 || y == 5 || y == 6 || z == 4 || z == 5 || z == 6;
  }
  if (op >= 0x80 && op < 0xC0) {
    int z = op & 7;
    return z == 4 || z == 5 || z == 6;
  }
  return false;
}

// The prefix bytes CB, DD, ED and FD are dispatched by the callers and do nothing here.
template <int X, int OP>
inline void z80Exec() {
  Z80State& s = z80State;
  constexpr int Y = (OP >> 3) & 7;
  constexpr int Z = OP & 7;
  constexpr int P = (OP >> 4) & 3;
  constexpr int Q = (OP >> 3) & 1;

  if constexpr (OP >= 0x40 && OP < 0x80) {
    if constexpr (OP == 0x76) {
      // HALT: pc stays on the HALT byte, so the loop repeats it (4 T-states a pass).
      s.pc = (s.pc - 1) & 0xFFFF;
      s.halt = 1;
    } else if constexpr (Z == 6) {
      uint32_t a = z80MemOperand<X>();
      z80SetR<Z80_X_HL, Y>(z80Read(a));  // LD H,(IX+d) loads H, not IXh
    } else if constexpr (Y == 6) {
      uint32_t a = z80MemOperand<X>();
      z80Write(a, z80GetR<Z80_X_HL, Z>());
    } else if constexpr (Y != Z) {
      z80SetR<X, Y>(z80GetR<X, Z>());
    }
  } else if constexpr (OP >= 0x80 && OP < 0xC0) {
    if constexpr (Z == 6) z80Alu<Y>(z80Read(z80MemOperand<X>()));
    else z80Alu<Y>(z80GetR<X, Z>());
  } else if constexpr (OP < 0x40) {
    if constexpr (Z == 0) {
      if constexpr (Y == 1) {
        uint32_t t = s.af; s.af = s.af2; s.af2 = t;
      } else if constexpr (Y == 2) {
        uint8_t b = uint8_t(z80Hi(s.bc) - 1);
        z80SetHi(s.bc, b);
        int8_t d = int8_t(z80FetchByte());
        if (b != 0) {
          s.pc = (s.pc + uint32_t(int32_t(d))) & 0xFFFF;
          s.wz = s.pc;
          z80Charge(z80CyclesEx[OP]);
        }
      } else if constexpr (Y == 3) {
        int8_t d = int8_t(z80FetchByte());
        s.pc = (s.pc + uint32_t(int32_t(d))) & 0xFFFF;
        s.wz = s.pc;
      } else if constexpr (Y >= 4) {
        int8_t d = int8_t(z80FetchByte());
        if (z80Cond<Y - 4>()) {
          s.pc = (s.pc + uint32_t(int32_t(d))) & 0xFFFF;
          s.wz = s.pc;
          z80Charge(z80CyclesEx[OP]);
        }
      }
    } else if constexpr (Z == 1) {
      if constexpr (Q == 0) z80Pair<X, P>() = z80FetchWord();
      else z80Add16(z80XyReg<X>(), z80Pair<X, P>());
    } else if constexpr (Z == 2) {
      if constexpr (OP == 0x02 || OP == 0x12) {
        uint32_t a = OP == 0x02 ? s.bc : s.de;
        z80Write(a, z80A());
        s.wz = ((a + 1) & 0xFF) | (uint32_t(z80A()) << 8);
      } else if constexpr (OP == 0x0A || OP == 0x1A) {
        uint32_t a = OP == 0x0A ? s.bc : s.de;
        z80SetA(z80Read(a));
        s.wz = (a + 1) & 0xFFFF;
      } else if constexpr (OP == 0x22) {
        uint32_t a = z80FetchWord();
        z80EffAddr = a;
        z80WriteWord(a, z80XyReg<X>());
        s.wz = (a + 1) & 0xFFFF;
      } else if constexpr (OP == 0x2A) {
        uint32_t a = z80FetchWord();
        z80EffAddr = a;
        z80XyReg<X>() = z80ReadWord(a);
        s.wz = (a + 1) & 0xFFFF;
      } else if constexpr (OP == 0x32) {
        uint32_t a = z80FetchWord();
        z80EffAddr = a;
        z80Write(a, z80A());
        s.wz = ((a + 1) & 0xFF) | (uint32_t(z80A()) << 8);
      } else {
        uint32_t a = z80FetchWord();
        z80EffAddr = a;
        z80SetA(z80Read(a));
        s.wz = (a + 1) & 0xFFFF;
      }
    } else if constexpr (Z == 3) {
      uint32_t& rr = z80Pair<X, P>();
      rr = (Q == 0 ? rr + 1 : rr - 1) & 0xFFFF;
    } else if constexpr (Z == 4 || Z == 5) {
      if constexpr (Y == 6) {
        uint32_t a = z80MemOperand<X>();
        uint8_t v = z80Read(a);
        z80Write(a, Z == 4 ? z80Inc8(v) : z80Dec8(v));
      } else {
        z80SetR<X, Y>(Z == 4 ? z80Inc8(z80GetR<X, Y>()) : z80Dec8(z80GetR<X, Y>()));
      }
    } else if constexpr (Z == 6) {
      if constexpr (Y == 6) {
        uint32_t a = z80MemOperand<X>();  // d comes before n
        z80Write(a, z80FetchByte());
      } else {
        z80SetR<X, Y>(z80FetchByte());
      }
    } else {
      uint32_t a = z80A();
      uint32_t f = z80F();
      constexpr uint32_t keep = Z80_FLAG_S | Z80_FLAG_Z | Z80_FLAG_PV;
      if constexpr (Y == 0) {  // RLCA
        uint32_t r = ((a << 1) | (a >> 7)) & 0xFF;
        z80SetAF(r, (f & keep) | (r & Z80_FLAGS_YX) | (a >> 7));
      } else if constexpr (Y == 1) {  // RRCA
        uint32_t r = ((a >> 1) | (a << 7)) & 0xFF;
        z80SetAF(r, (f & keep) | (r & Z80_FLAGS_YX) | (a & 1));
      } else if constexpr (Y == 2) {  // RLA
        uint32_t r = ((a << 1) | (f & Z80_FLAG_C)) & 0xFF;
        z80SetAF(r, (f & keep) | (r & Z80_FLAGS_YX) | (a >> 7));
      } else if constexpr (Y == 3) {  // RRA
        uint32_t r = ((a >> 1) | ((f & Z80_FLAG_C) << 7)) & 0xFF;
        z80SetAF(r, (f & keep) | (r & Z80_FLAGS_YX) | (a & 1));
      } else if constexpr (Y == 4) {
        z80Daa();
      } else if constexpr (Y == 5) {  // CPL
        uint32_t r = a ^ 0xFF;
        z80SetAF(r, (f & (keep | Z80_FLAG_C)) | Z80_FLAG_H | Z80_FLAG_N | (r & Z80_FLAGS_YX));
      } else if constexpr (Y == 6) {  // SCF: bits 5 and 3 = (old F | A) & 0x28, see KNOWN_DIFFERENCES.md
        z80SetF(uint8_t((f & keep) | Z80_FLAG_C | ((f | a) & Z80_FLAGS_YX)));
      } else {  // CCF
        z80SetF(uint8_t((f & keep) | ((f & Z80_FLAG_C) << 4) | ((f & Z80_FLAG_C) ^ Z80_FLAG_C) |
                        ((f | a) & Z80_FLAGS_YX)));
      }
    }
  } else {
    if constexpr (Z == 0) {
      if (z80Cond<Y>()) {
        s.pc = z80Pop();
        s.wz = s.pc;
        z80Charge(z80CyclesEx[OP]);
      }
    } else if constexpr (Z == 1) {
      if constexpr (Q == 0) {
        z80Pair<X, P, true>() = z80Pop();
      } else if constexpr (P == 0) {
        s.pc = z80Pop();
        s.wz = s.pc;
      } else if constexpr (P == 1) {
        uint32_t t;
        t = s.bc; s.bc = s.bc2; s.bc2 = t;
        t = s.de; s.de = s.de2; s.de2 = t;
        t = s.hl; s.hl = s.hl2; s.hl2 = t;
      } else if constexpr (P == 2) {
        s.pc = z80XyReg<X>();
      } else {
        s.sp = z80XyReg<X>();
      }
    } else if constexpr (Z == 2) {
      uint32_t nn = z80FetchWord();
      s.wz = nn;
      if (z80Cond<Y>()) s.pc = nn;
    } else if constexpr (Z == 3) {
      if constexpr (Y == 0) {
        s.pc = z80FetchWord();
        s.wz = s.pc;
      } else if constexpr (Y == 2) {  // OUT (n),A
        uint32_t n = z80FetchByte();
        uint32_t a = z80A();
        z80Bus.portWrite(uint16_t((a << 8) | n), uint8_t(a));
        s.wz = ((n + 1) & 0xFF) | (a << 8);
      } else if constexpr (Y == 3) {  // IN A,(n); F unchanged
        uint32_t port = (uint32_t(z80A()) << 8) | z80FetchByte();
        s.wz = (port + 1) & 0xFFFF;
        z80SetA(z80Bus.portRead(uint16_t(port)));
      } else if constexpr (Y == 4) {  // EX (SP),HL: both reads first, then both writes
        uint32_t sp = s.sp;
        uint32_t lo = z80Read(sp);
        uint32_t hi = z80Read((sp + 1) & 0xFFFF);
        uint32_t& rr = z80XyReg<X>();
        z80Write(sp, z80Lo(rr));
        z80Write((sp + 1) & 0xFFFF, z80Hi(rr));
        rr = lo | (hi << 8);
        s.wz = rr;
      } else if constexpr (Y == 5) {  // EX DE,HL is never affected by DD/FD
        uint32_t t = s.de; s.de = s.hl; s.hl = t;
      } else if constexpr (Y == 6) {
        s.iff1 = s.iff2 = 0;
      } else if constexpr (Y == 7) {
        s.iff1 = s.iff2 = 1;
        s.afterEi = 1;
      }
    } else if constexpr (Z == 4) {
      uint32_t nn = z80FetchWord();
      s.wz = nn;
      if (z80Cond<Y>()) {
        z80Push(s.pc);
        s.pc = nn;
        z80Charge(z80CyclesEx[OP]);
      }
    } else if constexpr (Z == 5) {
      if constexpr (Q == 0) {
        z80Push(z80Pair<X, P, true>());
      } else if constexpr (P == 0) {
        uint32_t nn = z80FetchWord();
        s.wz = nn;
        z80Push(s.pc);
        s.pc = nn;
      }
    } else if constexpr (Z == 6) {
      z80Alu<Y>(z80FetchByte());
    } else {
      z80Push(s.pc);
      s.pc = uint32_t(Y * 8);
      s.wz = s.pc;
    }
  }
}

// [SECTION] CB and DDCB/FDCB pages

template <int OP>
void z80OpCb() {
  constexpr int Y = (OP >> 3) & 7;
  constexpr int Z = OP & 7;
  if constexpr (OP < 0x40) {
    if constexpr (Z == 6) {
      uint32_t a = z80State.hl;
      z80Write(a, z80Rot<Y>(z80Read(a)));
    } else {
      z80SetR<Z80_X_HL, Z>(z80Rot<Y>(z80GetR<Z80_X_HL, Z>()));
    }
  } else if constexpr (OP < 0x80) {
    uint8_t v;
    uint8_t yx;
    if constexpr (Z == 6) {
      v = z80Read(z80State.hl);
      yx = uint8_t(z80State.wz >> 8);  // BIT n,(HL) shows the latch's high byte
    } else {
      v = z80GetR<Z80_X_HL, Z>();
      yx = v;
    }
    z80SetF(uint8_t((z80F() & Z80_FLAG_C) | Z80_FLAG_H | (z80FlagsSZBit[v & (1 << Y)] & ~Z80_FLAGS_YX) |
                    (yx & Z80_FLAGS_YX)));
  } else {
    constexpr uint8_t bit = uint8_t(1 << Y);
    auto apply = [](uint8_t v) -> uint8_t { return OP < 0xC0 ? uint8_t(v & ~bit) : uint8_t(v | bit); };
    if constexpr (Z == 6) {
      uint32_t a = z80State.hl;
      z80Write(a, apply(z80Read(a)));
    } else {
      z80SetR<Z80_X_HL, Z>(apply(z80GetR<Z80_X_HL, Z>()));
    }
  }
}

// DDCB/FDCB: works on the byte at z80EffAddr; the register forms also copy the result into
// B, C, D, E, H, L or A (never IXh/IXl).
template <int OP>
void z80OpXycb() {
  constexpr int Y = (OP >> 3) & 7;
  constexpr int Z = OP & 7;
  uint32_t a = z80EffAddr;
  if constexpr (OP >= 0x40 && OP < 0x80) {
    uint8_t v = z80Read(a);
    z80SetF(uint8_t((z80F() & Z80_FLAG_C) | Z80_FLAG_H | (z80FlagsSZBit[v & (1 << Y)] & ~Z80_FLAGS_YX) |
                    ((a >> 8) & Z80_FLAGS_YX)));
  } else {
    uint8_t v = z80Read(a);
    uint8_t r;
    if constexpr (OP < 0x40) r = z80Rot<Y>(v);
    else if constexpr (OP < 0xC0) r = uint8_t(v & ~(1 << Y));
    else r = uint8_t(v | (1 << Y));
    z80Write(a, r);
    if constexpr (Z != 6) z80SetR<Z80_X_HL, Z>(r);
  }
}

// [SECTION] ED page

constexpr bool z80EdDefined(int op) {
  if (op >= 0x40 && op < 0x80) return op != 0x77 && op != 0x7F;
  int k = op & 0xE4;
  return k == 0xA0 && (op & 0x04) == 0 && op < 0xC0;  // A0-A3, A8-AB, B0-B3, B8-BB
}

// ED codes that repeat another code's instruction map to that code's handler (NEG, RETN and
// the IM codes); everything else is its own.
constexpr int z80EdCanonical(int op) {
  if (op < 0x40 || op >= 0x80) return op;
  switch (op & 7) {
    case 4: return 0x44;  // NEG
    case 5: return 0x45;  // RETN, RETI
    case 6: {
      constexpr int im[8] = {0x46, 0x46, 0x56, 0x5E, 0x46, 0x46, 0x56, 0x5E};
      return im[(op >> 3) & 7];
    }
    default: return op;
  }
}

template <int OP>
void z80OpEd() {
  Z80State& s = z80State;
  constexpr int Y = (OP >> 3) & 7;
  constexpr int Z = OP & 7;
  constexpr int P = (OP >> 4) & 3;
  constexpr int Q = (OP >> 3) & 1;
  if constexpr (OP >= 0x40 && OP < 0x80) {
    if constexpr (Z == 0) {  // IN r,(C); ED 70 sets the flags only
      uint8_t v = z80Bus.portRead(uint16_t(s.bc));
      z80SetF(uint8_t((z80F() & Z80_FLAG_C) | z80FlagsSZP[v]));
      if constexpr (Y != 6) z80SetR<Z80_X_HL, Y>(v);
      if constexpr (Y == 7) s.wz = (s.bc + 1) & 0xFFFF;  // only the A form, see KNOWN_DIFFERENCES.md
    } else if constexpr (Z == 1) {  // OUT (C),r; ED 71 writes 0
      uint8_t v;
      if constexpr (Y == 6) v = 0;
      else v = z80GetR<Z80_X_HL, Y>();
      z80Bus.portWrite(uint16_t(s.bc), v);
      if constexpr (Y == 7) s.wz = (s.bc + 1) & 0xFFFF;
    } else if constexpr (Z == 2) {
      if constexpr (Q == 0) z80Sbc16(z80Pair<Z80_X_HL, P>());
      else z80Adc16(z80Pair<Z80_X_HL, P>());
    } else if constexpr (Z == 3) {
      uint32_t nn = z80FetchWord();
      z80EffAddr = nn;
      if constexpr (Q == 0) z80WriteWord(nn, z80Pair<Z80_X_HL, P>());
      else z80Pair<Z80_X_HL, P>() = z80ReadWord(nn);
      s.wz = (nn + 1) & 0xFFFF;
    } else if constexpr (Z == 4) {  // NEG
      uint32_t r = (0u - z80A()) & 0xFF;
      z80SetAF(r, z80FlagsSub[r]);
    } else if constexpr (Z == 5) {  // RETN; RETI behaves the same
      s.pc = z80Pop();
      s.wz = s.pc;
      s.iff1 = s.iff2;
    } else if constexpr (Z == 6) {
      constexpr uint8_t modes[4] = {0, 0, 1, 2};
      s.im = modes[Y & 3];
    } else {
      if constexpr (Y == 0) {
        s.i = z80A();
      } else if constexpr (Y == 1) {
        s.r = z80A();
        s.r2 = z80A() & 0x80;
      } else if constexpr (Y == 2 || Y == 3) {
        uint8_t v = Y == 2 ? s.i : uint8_t((s.r & 0x7F) | (s.r2 & 0x80));
        z80SetAF(v, z80FlagsSZ[v] | uint32_t(s.iff2 << 2) | (z80F() & Z80_FLAG_C));
      } else if constexpr (Y == 4 || Y == 5) {
        uint32_t hl = s.hl;
        uint32_t m = z80Read(hl);
        uint32_t a = z80A();
        s.wz = (hl + 1) & 0xFFFF;
        if constexpr (Y == 4) {  // RRD
          z80Write(hl, uint8_t((m >> 4) | (a << 4)));
          a = (a & 0xF0) | (m & 0x0F);
        } else {  // RLD
          z80Write(hl, uint8_t((m << 4) | (a & 0x0F)));
          a = (a & 0xF0) | (m >> 4);
        }
        z80SetAF(a, (z80F() & Z80_FLAG_C) | z80FlagsSZP[a]);
      }
    }
  } else if constexpr (z80EdDefined(OP)) {
    constexpr bool down = (OP & 0x08) != 0;
    constexpr bool repeat = (OP & 0x10) != 0;
    constexpr int kind = OP & 3;  // 0 LD, 1 CP, 2 IN, 3 OUT
    constexpr uint32_t step = down ? 0xFFFFu : 1u;
    if constexpr (kind == 0) {
      uint8_t n = z80Read(s.hl);
      z80Write(s.de, n);
      s.hl = (s.hl + step) & 0xFFFF;
      s.de = (s.de + step) & 0xFFFF;
      s.bc = (s.bc - 1) & 0xFFFF;
      uint32_t t = n + z80A();
      z80SetF(uint8_t((z80F() & (Z80_FLAG_S | Z80_FLAG_Z | Z80_FLAG_C)) | ((t & 0x02) << 4) | (t & Z80_FLAG_X) |
                      (s.bc != 0 ? Z80_FLAG_PV : 0)));
      if (repeat && s.bc != 0) {
        s.pc = (s.pc - 2) & 0xFFFF;
        s.wz = (s.pc + 1) & 0xFFFF;
        z80Charge(z80CyclesEx[OP]);
      }
    } else if constexpr (kind == 1) {
      uint32_t a = z80A();
      uint32_t n = z80Read(s.hl);
      uint32_t res = (a - n) & 0xFF;
      s.wz = (s.wz + step) & 0xFFFF;
      s.hl = (s.hl + step) & 0xFFFF;
      s.bc = (s.bc - 1) & 0xFFFF;
      uint32_t f = (z80F() & Z80_FLAG_C) | (z80FlagsSZ[res] & ~Z80_FLAGS_YX) | ((a ^ n ^ res) & Z80_FLAG_H) |
                   Z80_FLAG_N;
      uint32_t m = (f & Z80_FLAG_H) ? res - 1 : res;
      f |= ((m & 0x02) << 4) | (m & Z80_FLAG_X) | (s.bc != 0 ? Z80_FLAG_PV : 0);
      z80SetF(uint8_t(f));
      if (repeat && s.bc != 0 && !(f & Z80_FLAG_Z)) {
        s.pc = (s.pc - 2) & 0xFFFF;
        s.wz = (s.pc + 1) & 0xFFFF;
        z80Charge(z80CyclesEx[OP]);
      }
    } else {
      uint32_t n;
      uint32_t t;
      if constexpr (kind == 2) {
        n = z80Bus.portRead(uint16_t(s.bc));
        s.wz = (s.bc + step) & 0xFFFF;
        z80Charge(z80CyclesEx[down ? 0xAA : 0xA2]);  // 4 T-states more than OUTI, on purpose
        z80SetHi(s.bc, uint8_t(z80Hi(s.bc) - 1));
        z80Write(s.hl, uint8_t(n));
        s.hl = (s.hl + step) & 0xFFFF;
        t = ((z80Lo(s.bc) + step) & 0xFF) + n;
      } else {
        n = z80Read(s.hl);
        z80SetHi(s.bc, uint8_t(z80Hi(s.bc) - 1));
        s.wz = (s.bc + step) & 0xFFFF;
        z80Bus.portWrite(uint16_t(s.bc), uint8_t(n));
        s.hl = (s.hl + step) & 0xFFFF;
        t = z80Lo(s.hl) + n;
      }
      uint32_t b = z80Hi(s.bc);
      uint32_t f = z80FlagsSZ[b] | ((n >> 6) & Z80_FLAG_N) | (t > 0xFF ? (Z80_FLAG_H | Z80_FLAG_C) : 0) |
                   (z80FlagsSZP[(t & 7) ^ b] & Z80_FLAG_PV);
      z80SetF(uint8_t(f));
      if (repeat && b != 0) {
        s.pc = (s.pc - 2) & 0xFFFF;
        z80Charge(z80CyclesEx[OP]);
      }
    }
  }
}

// Unassigned ED codes: eight T-states, nothing else.
inline void z80OpEdNone() {}

} // namespace emu
