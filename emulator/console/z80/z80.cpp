// Z80 run loop, the unprefixed page, the maskable interrupt and the lifecycle entries.
//
// [SECTION] Globals and the idle bus
// [SECTION] Lifecycle: z80Init, z80Reset, z80RestoreState, z80SetIrqLine
// [SECTION] Interrupt
// [SECTION] Prefix entries
// [SECTION] Run loop
//
// States: running; halted (halt = 1, set by HALT, left by z80TakeInterrupt or z80Reset);
// stopped by the console (reset held or bus requested), which the core never sees because
// its callers simply do not call z80Run then.

#include <cstring>

#include "emulator/console/state_reader.h"
#include "emulator/console/z80/z80_ops.h"

namespace emu {

// [SECTION] Globals and the idle bus

namespace {

// An unattached bus reads 0xFF everywhere, like a floating data bus with pull-ups.
constinit const uint8_t kIdlePage[1024] = {
#define Z80_FF8 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF
#define Z80_FF64 Z80_FF8, Z80_FF8, Z80_FF8, Z80_FF8, Z80_FF8, Z80_FF8, Z80_FF8, Z80_FF8
#define Z80_FF512 Z80_FF64, Z80_FF64, Z80_FF64, Z80_FF64, Z80_FF64, Z80_FF64, Z80_FF64, Z80_FF64
    Z80_FF512, Z80_FF512
#undef Z80_FF512
#undef Z80_FF64
#undef Z80_FF8
};

uint8_t idleRead(uint16_t) { return 0xFF; }
void idleWrite(uint16_t, uint8_t) {}
uint32_t idleAck(uint32_t) { return 0xFFFFFFFFu; }

} // namespace

constinit Z80State z80State = {};
constinit Z80BusHandlers z80Bus = {
    idleRead, idleWrite, idleRead, idleWrite,
    {kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage,
     kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage,
     kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage,
     kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage,
     kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage,
     kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage,
     kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage,
     kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage, kIdlePage}};
constinit uint32_t z80EffAddr = 0;

// [SECTION] Lifecycle: z80Init, z80Reset, z80RestoreState, z80SetIrqLine

void z80Init(Z80IrqAckFn ack) {
  z80BuildFlagTables();
  std::memset(&z80State, 0, sizeof z80State);
  z80State.irqAck = ack;
  z80CycleRatio = 0x100000;
  z80State.af = 0x0040;
  z80CycleTables[0] = z80CyclesOp;
  z80CycleTables[1] = z80CyclesCb;
  z80CycleTables[2] = z80CyclesEd;
  z80CycleTables[3] = z80CyclesXy;
  z80CycleTables[4] = z80CyclesXycb;
  z80CycleTables[5] = z80CyclesEx;
  z80EffAddr = 0;
}

void z80Reset() {
  Z80State& s = z80State;
  s.pc = 0;
  s.i = 0;
  s.im = 0;
  s.r = 0;
  s.r2 = 0;
  s.iff1 = 0;
  s.iff2 = 0;
  s.halt = 0;
  s.afterEi = 0;
  s.wz = 0;
}

int z80RestoreState(const uint8_t* image, size_t size, Z80IrqAckFn ack) {
  if (!image || size < Z80_STATE_IMAGE_SIZE) return int(stateImageCorrupt("Z80 section too short"));
  Z80State& s = z80State;
  StateReader r{image, Z80_STATE_IMAGE_SIZE};
  // The image is untrusted: a slot with a non-zero upper half would index past the 64 fetch
  // pages and break the carry-from-bit-16 rule of the 16-bit arithmetic.
  uint32_t* slots[13] = {&s.pc, &s.sp, &s.af, &s.bc, &s.de, &s.hl, &s.ix,
                         &s.iy, &s.wz, &s.af2, &s.bc2, &s.de2, &s.hl2};
  for (uint32_t* slot : slots) *slot = r.u32() & 0xFFFF;
  s.r = r.u8();
  s.r2 = r.u8();
  s.iff1 = r.u8() ? 1 : 0;
  s.iff2 = r.u8() ? 1 : 0;
  s.halt = r.u8() ? 1 : 0;
  s.im = r.u8();
  s.i = r.u8();
  s.reserved0[0] = r.u8();
  s.reserved0[1] = r.u8();
  s.irqLine = r.u8();
  s.afterEi = r.u8() ? 1 : 0;
  s.pad = r.u8();
  s.cycles = r.u32();
  s.reserved1 = r.u32();
  s.irqAck = ack;
  return 1;
}

void z80SetIrqLine(uint32_t state) { z80State.irqLine = uint8_t(state); }

// [SECTION] Interrupt

void z80TakeInterrupt() {
  Z80State& s = z80State;
  if (s.halt) {
    s.pc = (s.pc + 1) & 0xFFFF;  // resume after the HALT byte
    s.halt = 0;
  }
  s.iff1 = 0;
  s.iff2 = 0;
  if (s.im == 1) {
    z80Push(s.pc);
    s.pc = 0x0038;
    z80Charge(uint32_t(z80CyclesOp[0xFF]) + z80CyclesEx[0xFF]);  // 13 T-states
  } else {
    uint32_t v = (s.irqAck ? s.irqAck : idleAck)(0);
    if (s.im == 2) {
      uint32_t address = (uint32_t(s.i) << 8) | (v & 0xFF);
      z80Push(s.pc);
      s.pc = z80ReadWord(address);
      z80Charge(uint32_t(z80CyclesOp[0xCD]) + z80CyclesEx[0xFF]);  // 19 T-states
    } else {
      uint32_t op = (v >> 16) & 0xFF;
      if (op == 0xC3) {
        s.pc = v & 0xFFFF;
        z80Charge(uint32_t(z80CyclesOp[0xC3]) + z80CyclesEx[0xFF]);  // 12 T-states
      } else if (op == 0xCD) {
        z80Push(s.pc);
        s.pc = v & 0xFFFF;
        z80Charge(uint32_t(z80CyclesOp[0xCD]) + z80CyclesEx[0xFF]);
      } else {
        z80Push(s.pc);
        s.pc = v & 0x38;
        z80Charge(uint32_t(z80CyclesOp[0xFF]) + z80CyclesEx[0xFF]);
      }
    }
  }
  s.wz = s.pc;
}

// [SECTION] Prefix entries

namespace {

inline void runCb() {
  z80State.r = uint8_t(z80State.r + 1);
  uint8_t op = z80FetchByte();
  z80Charge(z80CyclesCb[op]);
  z80OpTable[Z80_PAGE_CB * 256 + op]();
}

inline void runEd() {
  z80State.r = uint8_t(z80State.r + 1);
  uint8_t op = z80FetchByte();
  z80Charge(z80CyclesEd[op]);
  z80OpTable[Z80_PAGE_ED * 256 + op]();
}

// DD or FD, with any chain of further DD/FD bytes handled here in a loop: a memory full of
// 0xDD must not recurse, and must not hold the caller past its target. Once the target is
// reached at a DD/FD byte, pc is left on that byte so the next call starts it as a fresh
// prefix (DD DD xx acts as DD xx, so only R sees the split: one extra increment).
void runXy(int page, uint32_t target) {
  Z80State& s = z80State;
  s.r = uint8_t(s.r + 1);
  uint8_t op = z80FetchByte();
  z80Charge(z80CyclesXy[op]);
  while (op == 0xDD || op == 0xFD) {
    if (s.cycles >= target) {
      s.pc = (s.pc - 1) & 0xFFFF;
      return;
    }
    page = op == 0xDD ? Z80_PAGE_DD : Z80_PAGE_FD;
    op = z80FetchByte();  // no R increment inside a chain
    z80Charge(z80CyclesXy[op]);
  }
  if (op == 0xED) {
    runEd();
    return;
  }
  z80OpTable[page * 256 + op]();
}

} // namespace

// [SECTION] Run loop

void z80Run(uint32_t target) {
  Z80State& s = z80State;
  while (s.cycles < target) {
    if (s.irqLine && s.iff1 && !s.afterEi) {
      z80TakeInterrupt();
      if (s.cycles >= target) return;
    }
    s.r = uint8_t(s.r + 1);
    s.afterEi = 0;
    uint8_t op = z80FetchByte();
    z80Charge(z80CyclesOp[op]);
    switch (op) {
#define Z80_CASE(n) \
  case n: z80Exec<Z80_X_HL, n>(); break;
      Z80_CASE(0x00) Z80_CASE(0x01) Z80_CASE(0x02) Z80_CASE(0x03) Z80_CASE(0x04) Z80_CASE(0x05)
      Z80_CASE(0x06) Z80_CASE(0x07) Z80_CASE(0x08) Z80_CASE(0x09) Z80_CASE(0x0A) Z80_CASE(0x0B)
      Z80_CASE(0x0C) Z80_CASE(0x0D) Z80_CASE(0x0E) Z80_CASE(0x0F) Z80_CASE(0x10) Z80_CASE(0x11)
      Z80_CASE(0x12) Z80_CASE(0x13) Z80_CASE(0x14) Z80_CASE(0x15) Z80_CASE(0x16) Z80_CASE(0x17)
      Z80_CASE(0x18) Z80_CASE(0x19) Z80_CASE(0x1A) Z80_CASE(0x1B) Z80_CASE(0x1C) Z80_CASE(0x1D)
      Z80_CASE(0x1E) Z80_CASE(0x1F) Z80_CASE(0x20) Z80_CASE(0x21) Z80_CASE(0x22) Z80_CASE(0x23)
      Z80_CASE(0x24) Z80_CASE(0x25) Z80_CASE(0x26) Z80_CASE(0x27) Z80_CASE(0x28) Z80_CASE(0x29)
      Z80_CASE(0x2A) Z80_CASE(0x2B) Z80_CASE(0x2C) Z80_CASE(0x2D) Z80_CASE(0x2E) Z80_CASE(0x2F)
      Z80_CASE(0x30) Z80_CASE(0x31) Z80_CASE(0x32) Z80_CASE(0x33) Z80_CASE(0x34) Z80_CASE(0x35)
      Z80_CASE(0x36) Z80_CASE(0x37) Z80_CASE(0x38) Z80_CASE(0x39) Z80_CASE(0x3A) Z80_CASE(0x3B)
      Z80_CASE(0x3C) Z80_CASE(0x3D) Z80_CASE(0x3E) Z80_CASE(0x3F) Z80_CASE(0x40) Z80_CASE(0x41)
      Z80_CASE(0x42) Z80_CASE(0x43) Z80_CASE(0x44) Z80_CASE(0x45) Z80_CASE(0x46) Z80_CASE(0x47)
      Z80_CASE(0x48) Z80_CASE(0x49) Z80_CASE(0x4A) Z80_CASE(0x4B) Z80_CASE(0x4C) Z80_CASE(0x4D)
      Z80_CASE(0x4E) Z80_CASE(0x4F) Z80_CASE(0x50) Z80_CASE(0x51) Z80_CASE(0x52) Z80_CASE(0x53)
      Z80_CASE(0x54) Z80_CASE(0x55) Z80_CASE(0x56) Z80_CASE(0x57) Z80_CASE(0x58) Z80_CASE(0x59)
      Z80_CASE(0x5A) Z80_CASE(0x5B) Z80_CASE(0x5C) Z80_CASE(0x5D) Z80_CASE(0x5E) Z80_CASE(0x5F)
      Z80_CASE(0x60) Z80_CASE(0x61) Z80_CASE(0x62) Z80_CASE(0x63) Z80_CASE(0x64) Z80_CASE(0x65)
      Z80_CASE(0x66) Z80_CASE(0x67) Z80_CASE(0x68) Z80_CASE(0x69) Z80_CASE(0x6A) Z80_CASE(0x6B)
      Z80_CASE(0x6C) Z80_CASE(0x6D) Z80_CASE(0x6E) Z80_CASE(0x6F) Z80_CASE(0x70) Z80_CASE(0x71)
      Z80_CASE(0x72) Z80_CASE(0x73) Z80_CASE(0x74) Z80_CASE(0x75) Z80_CASE(0x76) Z80_CASE(0x77)
      Z80_CASE(0x78) Z80_CASE(0x79) Z80_CASE(0x7A) Z80_CASE(0x7B) Z80_CASE(0x7C) Z80_CASE(0x7D)
      Z80_CASE(0x7E) Z80_CASE(0x7F) Z80_CASE(0x80) Z80_CASE(0x81) Z80_CASE(0x82) Z80_CASE(0x83)
      Z80_CASE(0x84) Z80_CASE(0x85) Z80_CASE(0x86) Z80_CASE(0x87) Z80_CASE(0x88) Z80_CASE(0x89)
      Z80_CASE(0x8A) Z80_CASE(0x8B) Z80_CASE(0x8C) Z80_CASE(0x8D) Z80_CASE(0x8E) Z80_CASE(0x8F)
      Z80_CASE(0x90) Z80_CASE(0x91) Z80_CASE(0x92) Z80_CASE(0x93) Z80_CASE(0x94) Z80_CASE(0x95)
      Z80_CASE(0x96) Z80_CASE(0x97) Z80_CASE(0x98) Z80_CASE(0x99) Z80_CASE(0x9A) Z80_CASE(0x9B)
      Z80_CASE(0x9C) Z80_CASE(0x9D) Z80_CASE(0x9E) Z80_CASE(0x9F) Z80_CASE(0xA0) Z80_CASE(0xA1)
      Z80_CASE(0xA2) Z80_CASE(0xA3) Z80_CASE(0xA4) Z80_CASE(0xA5) Z80_CASE(0xA6) Z80_CASE(0xA7)
      Z80_CASE(0xA8) Z80_CASE(0xA9) Z80_CASE(0xAA) Z80_CASE(0xAB) Z80_CASE(0xAC) Z80_CASE(0xAD)
      Z80_CASE(0xAE) Z80_CASE(0xAF) Z80_CASE(0xB0) Z80_CASE(0xB1) Z80_CASE(0xB2) Z80_CASE(0xB3)
      Z80_CASE(0xB4) Z80_CASE(0xB5) Z80_CASE(0xB6) Z80_CASE(0xB7) Z80_CASE(0xB8) Z80_CASE(0xB9)
      Z80_CASE(0xBA) Z80_CASE(0xBB) Z80_CASE(0xBC) Z80_CASE(0xBD) Z80_CASE(0xBE) Z80_CASE(0xBF)
      Z80_CASE(0xC0) Z80_CASE(0xC1) Z80_CASE(0xC2) Z80_CASE(0xC3) Z80_CASE(0xC4) Z80_CASE(0xC5)
      Z80_CASE(0xC6) Z80_CASE(0xC7) Z80_CASE(0xC8) Z80_CASE(0xC9) Z80_CASE(0xCA) Z80_CASE(0xCC)
      Z80_CASE(0xCD) Z80_CASE(0xCE) Z80_CASE(0xCF) Z80_CASE(0xD0) Z80_CASE(0xD1) Z80_CASE(0xD2)
      Z80_CASE(0xD3) Z80_CASE(0xD4) Z80_CASE(0xD5) Z80_CASE(0xD6) Z80_CASE(0xD7) Z80_CASE(0xD8)
      Z80_CASE(0xD9) Z80_CASE(0xDA) Z80_CASE(0xDB) Z80_CASE(0xDC) Z80_CASE(0xDE) Z80_CASE(0xDF)
      Z80_CASE(0xE0) Z80_CASE(0xE1) Z80_CASE(0xE2) Z80_CASE(0xE3) Z80_CASE(0xE4) Z80_CASE(0xE5)
      Z80_CASE(0xE6) Z80_CASE(0xE7) Z80_CASE(0xE8) Z80_CASE(0xE9) Z80_CASE(0xEA) Z80_CASE(0xEB)
      Z80_CASE(0xEC) Z80_CASE(0xEE) Z80_CASE(0xEF) Z80_CASE(0xF0) Z80_CASE(0xF1) Z80_CASE(0xF2)
      Z80_CASE(0xF3) Z80_CASE(0xF4) Z80_CASE(0xF5) Z80_CASE(0xF6) Z80_CASE(0xF7) Z80_CASE(0xF8)
      Z80_CASE(0xF9) Z80_CASE(0xFA) Z80_CASE(0xFB) Z80_CASE(0xFC) Z80_CASE(0xFE) Z80_CASE(0xFF)
#undef Z80_CASE
      case 0xCB: runCb(); break;
      case 0xDD: runXy(Z80_PAGE_DD, target); break;
      case 0xED: runEd(); break;
      case 0xFD: runXy(Z80_PAGE_FD, target); break;
    }
  }
}

} // namespace emu
