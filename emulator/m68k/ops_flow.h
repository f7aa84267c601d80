// Bcc, BRA, BSR, DBcc, Scc, JMP, JSR, RTS and RTR. On entry pc is the address after the
// opcode word, the base of every displacement. No target address is checked: an odd pc
// is simply loaded.
#pragma once

#include "emulator/m68k/m68k_decode.h"
#include "emulator/m68k/m68k_internal.h"

namespace emu {

// Not taken: 8 cycles instead of the table's 10.
template <int Cond>
void m68kOpBcc8() {
  if (m68kTestCond<Cond>()) m68k.pc += m68kSext8(m68k.ir & 0xFF);
  else m68kAddCycles(-14);
}

// Not taken: skips the displacement, 12 cycles.
template <int Cond>
void m68kOpBcc16() {
  if (m68kTestCond<Cond>()) {
    m68k.pc += m68kSext16(m68kDirectRead16(m68k.pc));
  } else {
    m68k.pc += 2;
    m68kAddCycles(14);
  }
}

inline void m68kOpBsr8() {
  m68k.a[7] -= 4;
  m68kWrite32(m68k.a[7], m68k.pc);
  m68k.pc += m68kSext8(m68k.ir & 0xFF);
}

inline void m68kOpBsr16() {
  const uint32_t base = m68k.pc;
  const uint32_t disp = m68kSext16(m68kFetch16());
  m68k.a[7] -= 4;
  m68kWrite32(m68k.a[7], m68k.pc);
  m68k.pc = base + disp;
}

// True: 12 cycles from the table. False: the counter in the low word of Dn counts down;
// branch (10 cycles) unless it wrapped to 0xFFFF (falls through, 14 cycles).
template <int Cond>
void m68kOpDbcc() {
  if constexpr (Cond != kCondF) {
    if (m68kTestCond<Cond>()) {
      m68k.pc += 2;
      return;
    }
  }
  if constexpr (Cond != kCondT) {
    uint32_t& dn = m68k.d[m68kRegLow()];
    const uint32_t count = (dn - 1) & 0xFFFF;
    dn = (dn & 0xFFFF0000u) | count;
    if (count != 0xFFFF) {
      m68k.pc += m68kSext16(m68kDirectRead16(m68k.pc));
      m68kAddCycles(-14);
    } else {
      m68k.pc += 2;
      m68kAddCycles(14);
    }
  }
}

// To memory: the byte is written without a read, in the same time either way.
template <int Cond, int Mode>
void m68kOpScc() {
  const bool c = m68kTestCond<Cond>();
  const uint32_t v = c ? 0xFF : 0;
  if constexpr (Mode == kModeDn) {
    m68kSetDn<1>(m68kRegLow(), v);
    if constexpr (Cond != kCondT) {
      if (c) m68kAddCycles(14);
    }
  } else {
    m68kWriteByte(m68kEaAddress<Mode, 1>(m68kRegLow()), v);
  }
}

template <int Mode>
void m68kOpJmp() {
  m68k.pc = m68kEaAddress<Mode, 4>(m68kRegLow());
}

// The address is formed before the push, so (d8,A7,Xn) uses the stack pointer from before.
template <int Mode>
void m68kOpJsr() {
  const uint32_t target = m68kEaAddress<Mode, 4>(m68kRegLow());
  m68k.a[7] -= 4;
  m68kWrite32(m68k.a[7], m68k.pc);
  m68k.pc = target;
}

inline void m68kOpRts() {
  const uint32_t sp = m68k.a[7];
  m68k.a[7] = sp + 4;
  m68k.pc = m68kRead32(sp);
}

// The condition codes are set before the return address is read.
inline void m68kOpRtr() {
  uint32_t sp = m68k.a[7];
  m68k.a[7] = sp + 2;
  m68kSetCcr(m68kRead16(sp));
  sp = m68k.a[7];
  m68k.a[7] = sp + 4;
  m68k.pc = m68kRead32(sp);
}

constexpr bool opsFlowEntry(const M68kInsn& in, M68kOpEntry& e) {
  switch (in.kind) {
    case kInsBcc:
      e.fn = m68kPick<16>(in.cond, [&]<int C>() -> M68kHandler {
        if (in.size == 1) return m68kOpBcc8<C>;
        return m68kOpBcc16<C>;
      });
      e.name = m68kMakeName("B", 0, kModeNone, kModeNone, in.cond, in.size == 1 ? "8" : "16");
      return true;
    case kInsBra:
      if (in.size == 1) {
        e.fn = m68kOpBcc8<kCondT>;
        e.name = m68kMakeName("Bra", 0, kModeNone, kModeNone, kCondNone, "8");
      } else {
        // Same address as JMP (d16,PC); the handler is shared and named after JMP.
        e.fn = m68kOpJmp<kModePcdi>;
        e.name = m68kMakeName("Jmp", 0, kModePcdi);
      }
      return true;
    case kInsBsr:
      e.fn = in.size == 1 ? m68kOpBsr8 : m68kOpBsr16;
      e.name = m68kMakeName("Bsr", 0, kModeNone, kModeNone, kCondNone, in.size == 1 ? "8" : "16");
      return true;
    case kInsDbcc:
      e.fn = m68kPick<16>(in.cond, [&]<int C>() -> M68kHandler { return m68kOpDbcc<C>; });
      e.name = m68kMakeName("Db", 0, kModeNone, kModeNone, in.cond);
      return true;
    case kInsScc:
      e.fn = m68kPick<16>(in.cond, [&]<int C>() {
        return m68kPick<kModeCount>(in.m1, [&]<int M>() -> M68kHandler {
          if constexpr (M != kModeAn && M != kModePcdi && M != kModePcix && M != kModeImm) return m68kOpScc<C, M>;
          else return nullptr;
        });
      });
      e.name = m68kMakeName("S", 0, in.m1, kModeNone, in.cond);
      return true;
    case kInsJmp: case kInsJsr: {
      const bool jsr = in.kind == kInsJsr;
      e.fn = m68kPick<kModeCount>(in.m1, [&]<int M>() -> M68kHandler {
        if constexpr (M == kModeAi || M == kModeDi || M == kModeIx || M == kModeAw || M == kModeAl ||
                      M == kModePcdi || M == kModePcix)
          return jsr ? m68kOpJsr<M> : m68kOpJmp<M>;
        else return nullptr;
      });
      e.name = m68kMakeName(jsr ? "Jsr" : "Jmp", 0, in.m1);
      return true;
    }
    case kInsRts: e.fn = m68kOpRts; e.name = m68kMakeName("Rts"); return true;
    case kInsRtr: e.fn = m68kOpRtr; e.name = m68kMakeName("Rtr"); return true;
    default: return false;
  }
}

}  // namespace emu
