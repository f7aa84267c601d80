// The console's sound processor: an emulated Z80 with one global register record.
//
// [SECTION] Records      Z80State, Z80BusHandlers
// [SECTION] Entries      z80Init, z80Reset, z80Run, z80SetIrqLine, z80RestoreState
//
// Time is counted in master clocks: one Z80 T-state is 15 master clocks. Everything runs on
// the game thread; nothing here locks or allocates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "register byte layout assumes a little-endian host");

// [SECTION] Records

// Interrupt-acknowledge callback: takes the line number (always 0) and returns the value the
// core uses in modes 0 and 2. The console's function returns 0xFFFFFFFF.
using Z80IrqAckFn = uint32_t (*)(uint32_t line);

// The register record. The first 72 bytes (pc up to and including reserved1) are the Z80
// section of the machine-state image, so field order and widths are fixed.
// Each pair is a 16-bit value in a 32-bit slot whose upper half is always zero; byte 0 of a
// slot is the low register (F, C, E, L, IXl, IYl), byte 1 the high one.
struct Z80State {
  uint32_t pc;
  uint32_t sp;
  uint32_t af;
  uint32_t bc;
  uint32_t de;
  uint32_t hl;
  uint32_t ix;
  uint32_t iy;
  uint32_t wz;       // internal address latch; its high byte shows in BIT n,(HL)
  uint32_t af2;      // alternate set
  uint32_t bc2;
  uint32_t de2;
  uint32_t hl2;
  uint8_t r;         // refresh register, counted as a whole byte per opcode fetch
  uint8_t r2;        // value of the last LD R,A, kept for its bit 7
  uint8_t iff1;      // 0 or 1
  uint8_t iff2;      // 0 or 1
  uint8_t halt;      // 1 while halted (pc stays on the HALT byte)
  uint8_t im;        // 1 and 2 as named; every other value acts as mode 0
  uint8_t i;         // interrupt vector base
  uint8_t reserved0[2];
  uint8_t irqLine;   // level of the maskable interrupt line
  uint8_t afterEi;   // 1 from an EI until the next opcode fetch
  uint8_t pad;
  uint32_t cycles;   // master clocks elapsed in the current frame; 0xFFFFFFFF after a lock-up
  uint32_t reserved1;
  Z80IrqAckFn irqAck;
};

constexpr size_t Z80_STATE_IMAGE_SIZE = 72;
static_assert(offsetof(Z80State, r) == 52 && offsetof(Z80State, irqLine) == 61 && offsetof(Z80State, cycles) == 64,
              "Z80State layout is carried by the machine-state image");
static_assert(offsetof(Z80State, reserved1) + 4 == Z80_STATE_IMAGE_SIZE, "image section ends after reserved1");

// The bus the console attaches. Opcode, displacement and immediate bytes are read from
// readPages[address >> 10][address & 0x3FF] and never through memRead; every data access
// goes through memRead/memWrite one byte at a time. Addresses and ports are 16-bit.
struct Z80BusHandlers {
  uint8_t (*portRead)(uint16_t port);
  void (*portWrite)(uint16_t port, uint8_t value);
  uint8_t (*memRead)(uint16_t address);
  void (*memWrite)(uint16_t address, uint8_t value);
  const uint8_t* readPages[64];  // 1 KB each; never null
};

extern Z80State z80State;
// Until the console fills it, every page reads 0xFF, reads return 0xFF and writes vanish.
extern Z80BusHandlers z80Bus;

// [SECTION] Entries

// Builds the flag tables, clears the whole record, stores ack, sets AF = 0x0040 (A = 0, Z set)
// and the other pairs to 0. Called at every ROM load, before the bus record is filled.
void z80Init(Z80IrqAckFn ack);

// Release from reset: pc, i, im, r, r2, iff1, iff2, halt, afterEi and wz become 0; every other
// register, irqLine and cycles keep their values.
void z80Reset();

// Executes whole instructions while cycles < target (unsigned, master clocks) and returns.
// The last instruction may end past target; the excess stays in cycles. A lock-up (cycles set
// to 0xFFFFFFFF by a bus handler) ends the run: charges saturate at 0xFFFFFFFF. A chain of
// DD/FD prefixes is broken at a prefix once the target is reached, so the call always returns.
void z80Run(uint32_t target);

// Stores the low byte of state as the interrupt line level (level-triggered, not latched).
void z80SetIrqLine(uint32_t state);

// Restores the register record from the 72-byte Z80 section of a state image (read-only,
// unaligned) and installs ack. Untrusted input: returns 0 and changes nothing when size is
// below Z80_STATE_IMAGE_SIZE; otherwise every 16-bit slot is masked to 16 bits, iff1, iff2,
// halt and afterEi become 0 or 1, and it returns 1.
int z80RestoreState(const uint8_t* image, size_t size, Z80IrqAckFn ack);

} // namespace emu
