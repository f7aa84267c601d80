// Internals of the Z80 core, for the core's own files and its tests. No promise to anyone else.
//
// [SECTION] Flag bits and tables
// [SECTION] Cycle tables (master clocks, 15 per T-state)
// [SECTION] Opcode pages
// [SECTION] Bus and register helpers
#pragma once

#include <array>
#include <cstdint>

#include "emulator/console/z80/z80.h"

namespace emu {

// [SECTION] Flag bits and tables

constexpr uint8_t Z80_FLAG_C = 0x01;
constexpr uint8_t Z80_FLAG_N = 0x02;
constexpr uint8_t Z80_FLAG_PV = 0x04;
constexpr uint8_t Z80_FLAG_X = 0x08;  // bit 3
constexpr uint8_t Z80_FLAG_H = 0x10;
constexpr uint8_t Z80_FLAG_Y = 0x20;  // bit 5
constexpr uint8_t Z80_FLAG_Z = 0x40;
constexpr uint8_t Z80_FLAG_S = 0x80;
constexpr uint8_t Z80_FLAGS_YX = Z80_FLAG_Y | Z80_FLAG_X;

// Built by z80BuildFlagTables (called from z80Init); read-only afterwards.
extern uint8_t z80FlagsSZ[256];
extern uint8_t z80FlagsSZBit[256];
extern uint8_t z80FlagsSZP[256];
extern uint8_t z80FlagsInc[256];
extern uint8_t z80FlagsDec[256];
// Indexed carry * 65536 + old value * 256 + result.
extern uint8_t z80FlagsAdd[2 * 256 * 256];
extern uint8_t z80FlagsSub[2 * 256 * 256];

void z80BuildFlagTables();

// [SECTION] Cycle tables (master clocks, 15 per T-state)

constexpr uint32_t Z80_CLOCKS_PER_TSTATE = 15;

extern const uint16_t z80CyclesOp[256];
extern const uint16_t z80CyclesCb[256];
extern const uint16_t z80CyclesEd[256];
extern const uint16_t z80CyclesXy[256];
extern const uint16_t z80CyclesXycb[256];
extern const uint16_t z80CyclesEx[256];

// 20-bit fixed point, 0x100000 = 1.0; z80Init sets 1.0 and nothing changes it.
extern uint32_t z80CycleRatio;
// Op, Cb, Ed, Xy, Xycb, Ex, in that order; set by z80Init.
extern const uint16_t* z80CycleTables[6];

// [SECTION] Opcode pages

using Z80Handler = void (*)();
constexpr int Z80_PAGE_CB = 0;
constexpr int Z80_PAGE_DD = 1;
constexpr int Z80_PAGE_ED = 2;
constexpr int Z80_PAGE_FD = 3;
constexpr int Z80_PAGE_XYCB = 4;
// Five pages of 256: CB, DD, ED, FD, DDCB/FDCB. The unprefixed page is the switch in z80Run.
extern const std::array<Z80Handler, 1280> z80OpTable;

// Effective address of the (IX+d)/(IY+d) and (nn) forms; the DDCB/FDCB page works only here.
extern uint32_t z80EffAddr;

// Handler name of a page entry by the naming rule (z80OpCb3F, z80OpDdE5, z80OpXycb46); the
// BIT entries of the DDCB/FDCB page share one handler per bit number. out holds 16 chars.
void z80OpName(int page, int opcode, char out[16]);

// The maskable interrupt: leaves HALT, clears the IFFs, pushes pc and jumps as im says.
void z80TakeInterrupt();

// [SECTION] Bus and register helpers

inline void z80Charge(uint32_t tableUnits) {
  // A lock-up sets cycles to 0xFFFFFFFF inside an instruction: saturate so that the
  // remaining charges cannot wrap the counter back below the target.
  uint32_t add = (tableUnits * z80CycleRatio) >> 20;
  uint32_t sum = z80State.cycles + add;
  z80State.cycles = sum < add ? 0xFFFFFFFFu : sum;
}

inline uint8_t z80FetchByte() {
  // Masked so that a record written by anyone else (a raw state copy) cannot index past the
  // 64 pages.
  uint32_t pc = z80State.pc & 0xFFFF;
  z80State.pc = (pc + 1) & 0xFFFF;
  return z80Bus.readPages[pc >> 10][pc & 0x3FF];
}

inline uint32_t z80FetchWord() {
  uint32_t lo = z80FetchByte();
  return lo | (uint32_t(z80FetchByte()) << 8);
}

inline uint8_t z80Read(uint32_t address) { return z80Bus.memRead(uint16_t(address)); }
inline void z80Write(uint32_t address, uint8_t value) { z80Bus.memWrite(uint16_t(address), value); }

inline uint32_t z80ReadWord(uint32_t address) {
  uint32_t lo = z80Read(address);
  return lo | (uint32_t(z80Read((address + 1) & 0xFFFF)) << 8);
}

inline void z80WriteWord(uint32_t address, uint32_t value) {
  z80Write(address, uint8_t(value));
  z80Write((address + 1) & 0xFFFF, uint8_t(value >> 8));
}

inline void z80Push(uint32_t value) {
  uint32_t sp = (z80State.sp - 2) & 0xFFFF;
  z80State.sp = sp;
  z80WriteWord(sp, value);
}

inline uint32_t z80Pop() {
  uint32_t sp = z80State.sp;
  uint32_t value = z80ReadWord(sp);
  z80State.sp = (sp + 2) & 0xFFFF;
  return value;
}

inline uint8_t z80Hi(uint32_t slot) { return uint8_t(slot >> 8); }
inline uint8_t z80Lo(uint32_t slot) { return uint8_t(slot); }
inline void z80SetHi(uint32_t& slot, uint8_t v) { slot = (slot & 0x00FF) | (uint32_t(v) << 8); }
inline void z80SetLo(uint32_t& slot, uint8_t v) { slot = (slot & 0xFF00) | v; }

inline uint8_t z80A() { return z80Hi(z80State.af); }
inline uint8_t z80F() { return z80Lo(z80State.af); }
inline void z80SetA(uint8_t v) { z80SetHi(z80State.af, v); }
inline void z80SetF(uint8_t v) { z80SetLo(z80State.af, v); }

} // namespace emu
