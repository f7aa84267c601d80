// The emulated 68000: state, memory map and the entry points the console uses.
//
// Time is counted in master clocks of the console; one 68000 cycle is 7 master clocks.
// Everything runs on the emulator's one thread; nothing here locks.
#pragma once

#include <cstdint>

namespace emu {

// [SECTION] Processor state
// [SECTION] Exception vectors and times
// [SECTION] Memory map
// [SECTION] Entry points

// [SECTION] Processor state

// The one global processor record. Flags are kept unpacked (see m68k_internal.h for the
// stored forms); SR is composed on demand.
struct M68kState {
  uint32_t cycles;     // master clocks since the start of the frame
  uint32_t cycleEnd;   // end time of the run in progress; bus-locking handlers set cycles = cycleEnd
  uint32_t d[8];       // D0-D7
  uint32_t a[8];       // A0-A7; a[7] is always the active stack pointer
  uint32_t pc;         // all 32 bits kept; bits 0-23 reach memory
  uint32_t sp[5];      // [0] USP, [4] SSP, indexed by flagS; the active one is stale
  uint32_t ir;         // opcode word of the instruction in progress
  uint32_t flagT;      // 0x8000 or 0; kept, never acted on
  uint32_t flagS;      // 0 user, 4 supervisor
  uint32_t flagX;      // bit 8
  uint32_t flagN;      // bit 7
  uint32_t notZ;       // zero when Z is set
  uint32_t flagV;      // bit 7
  uint32_t flagC;      // bit 8
  uint32_t intMask;    // mask level << 8
  uint32_t intLevel;   // pending level << 8
  uint32_t stopped;    // M68K_STOPPED_STOP | M68K_STOPPED_HALT
  uint32_t instrMode;  // 0 or 8: the I/N bit of an address-error frame
  uint32_t runMode;    // 1 from an address error until RTE (a second one halts), and in reset
  uint32_t addressErrorEnable;  // non-zero: odd word/long data addresses fault
  uint32_t faultArmed;          // non-zero while a run's recovery point exists
  uint32_t faultAddress;        // address of the faulting access, all 32 bits
  uint32_t faultWrite;          // 0x10 read, 0 write (R/W bit of the frame)
  uint32_t faultFc;             // flagS | 1
  uint32_t cycleRatio;          // time scale, 20 fraction bits; 0x100000 = 1.0
};

extern M68kState m68k;

// Bits of M68kState::stopped.
inline constexpr uint32_t M68K_STOPPED_STOP = 1;  // STOP: cleared when an interrupt is taken
inline constexpr uint32_t M68K_STOPPED_HALT = 2;  // halt line: cleared by reset or state restore

// Register indexes of m68kSetReg.
enum M68kRegIndex : uint32_t {
  M68K_REG_D0 = 0,   // D0-D7: M68K_REG_D0 + n
  M68K_REG_A0 = 8,   // A0-A6: M68K_REG_A0 + n
  M68K_REG_A7 = 15,  // the active stack pointer
  M68K_REG_PC = 16,
  M68K_REG_SR = 17,  // switches stacks and checks interrupts
  M68K_REG_SP = 18,  // the active stack pointer, as A7
  M68K_REG_USP = 19,
  M68K_REG_SSP = 20,
  M68K_REG_IR = 21,  // low 16 bits kept
  M68K_REG_COUNT = 22,
};

// [SECTION] Exception vectors and times
//
// Vector numbers; the handler address is the long at 4 x vector. Interrupt level n (1-7)
// uses the autovector M68K_VECTOR_AUTOVECTOR + n.
inline constexpr uint32_t M68K_VECTOR_RESET_SSP = 0;
inline constexpr uint32_t M68K_VECTOR_RESET_PC = 1;
inline constexpr uint32_t M68K_VECTOR_BUS_ERROR = 2;
inline constexpr uint32_t M68K_VECTOR_ADDRESS_ERROR = 3;
inline constexpr uint32_t M68K_VECTOR_ILLEGAL = 4;
inline constexpr uint32_t M68K_VECTOR_ZERO_DIVIDE = 5;
inline constexpr uint32_t M68K_VECTOR_CHK = 6;
inline constexpr uint32_t M68K_VECTOR_TRAPV = 7;
inline constexpr uint32_t M68K_VECTOR_PRIVILEGE = 8;
inline constexpr uint32_t M68K_VECTOR_TRACE = 9;
inline constexpr uint32_t M68K_VECTOR_LINE_A = 10;
inline constexpr uint32_t M68K_VECTOR_LINE_F = 11;
// Taken when an autovector holds 0.
inline constexpr uint32_t M68K_VECTOR_UNINITIALISED_INTERRUPT = 15;
inline constexpr uint32_t M68K_VECTOR_SPURIOUS = 24;
inline constexpr uint32_t M68K_VECTOR_AUTOVECTOR = 24;  // + level
inline constexpr uint32_t M68K_VECTOR_TRAP = 32;        // + n for TRAP #n
inline constexpr uint32_t M68K_VECTORS = 256;

// Exception times, master clocks (the exception-time table agrees; m68k_timing.cpp checks
// it). The traps that take the place of an instruction (address error, ILLEGAL and the
// privilege violation, line A and line F) take these in all, the instruction's table time
// included; the reset and an interrupt add theirs.
inline constexpr uint32_t M68K_CLOCKS_RESET = 280;
inline constexpr uint32_t M68K_CLOCKS_ADDRESS_ERROR = 350;
inline constexpr uint32_t M68K_CLOCKS_ILLEGAL = 238;    // ILLEGAL and privilege violation
inline constexpr uint32_t M68K_CLOCKS_LINE_TRAP = 28;   // line A and line F
inline constexpr uint32_t M68K_CLOCKS_INTERRUPT = 378;

// Set to 1 while m68kSetIrqDelayed executes its extra instruction.
extern uint32_t irqDelayGuard;

// [SECTION] Memory map
//
// 256 blocks of 64 KB, indexed by address bits 16-23 (bits 24-31 are ignored). Storage is
// 16-bit words in host order: the word at even address A is the host uint16 at offset
// (A & 0xFFFF); the byte at A is the host byte at (A & 0xFFFF) ^ 1. A null handler means
// direct access through `base`. Handlers receive the address masked to 24 bits and must
// return zero-extended values (the core masks them again). `base` must be valid for every
// block, handled or not: opcode fetches and PC-relative reads always use it.

using M68kRead = uint32_t (*)(uint32_t address);
using M68kWrite = void (*)(uint32_t address, uint32_t data);

struct M68kMemoryMapEntry {
  uint8_t* base;
  M68kRead read8;
  M68kRead read16;
  M68kWrite write8;
  M68kWrite write16;
};

extern M68kMemoryMapEntry m68kMemoryMap[256];

// [SECTION] Entry points

// Sets cycleRatio to 1.0 and nothing else; the opcode and cycle tables are compile-time.
void m68kInit();

// Processor reset: supervisor mode, mask 7, SSP and PC from the first 8 bytes of block 0,
// +M68K_CLOCKS_RESET master clocks. Data and address registers A0-A6 keep their values.
void m68kReset();

// Executes instructions until cycles >= target (master clocks). A stopped or halted
// processor only moves cycles to target.
void m68kRun(uint32_t target);

// Pending interrupt level (0-7; higher bits are ignored). Taken at the next interrupt check:
// the start of a run, an SR write, or m68kSetIrqDelayed.
void m68kSetIrq(uint32_t level);
void m68kOrIrq(uint32_t level);

// Sets the level after one more instruction (none while a MOVE.L is in progress), then
// checks. Outside a run it only stores the level; the next m68kRun takes it.
void m68kSetIrqDelayed(uint32_t level);

// Register write for state restore; index is an M68kRegIndex (USP and SSP reach A7 when
// they are the active stack). An index from M68K_REG_COUNT on is a caller's mistake: it
// asserts and is ignored.
void m68kSetReg(uint32_t index, uint32_t value);

// Composed status register.
uint32_t m68kGetSr();

// Halt line: set by bus lock-up handlers (which also set cycles = cycleEnd). Cleared only by
// m68kReset or a state restore.
void m68kHalt();

// Table time of the instruction in progress, unscaled master clocks.
uint32_t m68kCurrentOpCycles();

// Interrupt acknowledge of the video chip: called once per interrupt taken, with the level,
// after the mask is raised and before the vector is read. It must leave the still pending
// level in intLevel (through m68kSetIrq). The result is ignored (autovectors only).
// The default clears the pending level.
using M68kAckIrq = uint32_t (*)(uint32_t level);
extern M68kAckIrq vdpAckIrq;
uint32_t m68kDefaultAckIrq(uint32_t level);

// Empty functions, one per signature (handlers, read handlers, write handlers).
void emuNop();
uint32_t emuNop(uint32_t address);
void emuNop(uint32_t address, uint32_t data);

}  // namespace emu
