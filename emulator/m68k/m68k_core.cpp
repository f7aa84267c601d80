// The 68000 core: state, run loop, interrupts, exceptions, reset, register access.
//
// Index
//   [SECTION] State
//   [SECTION] Status register
//   [SECTION] Exceptions and interrupts
//   [SECTION] Run loop
//   [SECTION] Console entry points
//
// State transitions: m68kReset leaves runMode 0 and stopped 0. STOP sets stopped bit 0
// (m68kOpStop); m68kCheckInterrupts clears it when it takes an interrupt. m68kHalt and the
// double address error of m68kRun set bit 1 (HALT), which only m68kReset or a state restore
// clears. runMode goes to 1 at an address error (m68kAddressErrorEntry) and back to 0 at
// RTE (m68kOpRte).
#include <algorithm>

#include "emulator/m68k/m68k_internal.h"
#include "foundation/debug/assert.h"

namespace emu {

// [SECTION] State

M68kState m68k;
uint32_t irqDelayGuard;
uint32_t m68kInRun;
M68kMemoryMapEntry m68kMemoryMap[256];
M68kAckIrq vdpAckIrq = m68kDefaultAckIrq;

uint32_t m68kDefaultAckIrq(uint32_t) {
  m68kSetIrq(0);
  return 0;
}

void emuNop() {}
uint32_t emuNop(uint32_t) { return 0; }
void emuNop(uint32_t, uint32_t) {}

// [SECTION] Status register

uint32_t m68kGetSr() {
  return m68k.flagT | (m68k.flagS << 11) | m68k.intMask | m68kGetCcr();
}

void m68kSetSr(uint32_t v) {
  m68k.flagT = v & 0x8000;
  m68k.intMask = v & 0x700;
  m68kSetCcr(v);
  m68k.sp[m68k.flagS] = m68k.a[7];
  m68k.flagS = (v >> 11) & 4;
  m68k.a[7] = m68k.sp[m68k.flagS];
  m68kCheckInterrupts();
}

// [SECTION] Exceptions and interrupts

uint32_t m68kEnterException() {
  uint32_t sr = m68kGetSr();
  m68k.flagT = 0;
  m68k.sp[m68k.flagS] = m68k.a[7];
  m68k.flagS = 4;
  m68k.a[7] = m68k.sp[4];
  return sr;
}

// The short frame shared by every exception: return PC, then SR below it.
static void m68kPushPcSr(uint32_t returnPc, uint32_t sr) {
  m68k.a[7] -= 4;
  m68kWrite32(m68k.a[7], returnPc);
  m68k.a[7] -= 2;
  m68kWrite16(m68k.a[7], sr);
}

void m68kPushFrame(uint32_t returnPc, uint32_t sr, uint32_t vector) {
  m68kPushPcSr(returnPc, sr);
  m68k.pc = m68kRead32(vector * 4);
}

void m68kTakeException(uint32_t vector) {
  uint32_t sr = m68kEnterException();
  m68kPushFrame(m68k.pc, sr, vector);
  m68kAddCycles(m68kExceptionCycles[vector & 0xFF]);
}

void m68kIllegalTrap(uint32_t vector) {
  uint32_t sr = m68kEnterException();
  m68k.instrMode = 8;
  m68kPushFrame(m68k.pc - 2, sr, vector);
  m68kAddCycles(static_cast<int32_t>(M68K_CLOCKS_ILLEGAL) - static_cast<int32_t>(m68kCycleTable[m68k.ir & 0xFFFF]));
}

void m68kCheckInterrupts() {
  if (m68k.intLevel <= m68k.intMask) return;
  const uint32_t level = (m68k.intLevel >> 8) & 7;
  m68k.stopped &= ~M68K_STOPPED_STOP;
  m68k.instrMode = 8;
  if (m68k.stopped) return;
  uint32_t sr = m68kEnterException();
  m68k.intMask = level << 8;
  vdpAckIrq(level);
  uint32_t newPc = m68kRead32(4 * (M68K_VECTOR_AUTOVECTOR + level));
  if (newPc == 0) newPc = m68kRead32(4 * M68K_VECTOR_UNINITIALISED_INTERRUPT);
  m68kPushPcSr(m68k.pc, sr);
  m68k.pc = newPc;
  m68kAddCycles(m68kExceptionCycles[M68K_VECTOR_AUTOVECTOR + level]);
}

// Group-0 entry after an address error. Returns true when it was a double fault (the
// processor is halted and the run must end now).
static bool m68kAddressErrorEntry() {
  uint32_t sr = m68kEnterException();
  const uint32_t tableTime = m68kCycleTable[m68k.ir & 0xFFFF];
  if (m68k.runMode == 1) {
    m68k.stopped = M68K_STOPPED_HALT;
    // Signed, clamped at 0: cycleEnd may be below the opcode's table time.
    int64_t t = static_cast<int64_t>(m68k.cycleEnd) - static_cast<int64_t>(tableTime);
    m68k.cycles = static_cast<uint32_t>(std::max<int64_t>(t, 0));
    return true;
  }
  m68k.runMode = 1;
  m68kPushPcSr(m68k.pc, sr);
  m68k.a[7] -= 2;
  m68kWrite16(m68k.a[7], m68k.ir);
  m68k.a[7] -= 4;
  m68kWrite32(m68k.a[7], m68k.faultAddress);
  m68k.a[7] -= 2;
  m68kWrite16(m68k.a[7], m68k.faultFc | m68k.instrMode | m68k.faultWrite);
  m68k.pc = m68kRead32(4 * M68K_VECTOR_ADDRESS_ERROR);
  m68kAddCycles(static_cast<int32_t>(M68K_CLOCKS_ADDRESS_ERROR) - static_cast<int32_t>(tableTime));
  return false;
}

// [SECTION] Run loop

// Cold path of the address check.
[[gnu::cold, gnu::noinline]] uint32_t m68kOddAddress(uint32_t address, uint32_t write) {
  if (m68k.addressErrorEnable && m68k.faultArmed) {
    m68k.faultAddress = address;
    m68k.faultWrite = write;
    m68k.faultFc = m68k.flagS | 1;
    throw M68kAddressError{};
  }
  // No recovery point (an interrupt taken from a state restore) or errors disabled: the
  // access is made at the even address below, inside the block.
  return address & ~1u;
}

static inline void m68kStep() {
  const uint32_t op = m68kFetch16();
  m68k.ir = op;
  m68kOpTable[op]();
}

void m68kRun(uint32_t target) {
  if (m68k.cycles >= target) return;
  const uint32_t outerArmed = m68k.faultArmed;
  const uint32_t outerInRun = m68kInRun;
  struct Restore {
    uint32_t armed, inRun;
    ~Restore() {
      m68k.faultArmed = armed;
      m68kInRun = inRun;
    }
  } restore{outerArmed, outerInRun};
  bool fault = false;
  bool first = true;
  for (;;) {
    try {
      m68k.faultArmed = 1;
      if (fault) {
        fault = false;
        if (m68kAddressErrorEntry()) return;
      } else if (first) {
        first = false;
        // The recovery point exists before this check, so an odd supervisor stack pointer
        // while taking an interrupt faults like any other access. cycleEnd is already the
        // new target for that case, but stays the old one when the processor is stopped:
        // it names the last run that reached its loop.
        const uint32_t previousEnd = m68k.cycleEnd;
        m68k.cycleEnd = target;
        m68kCheckInterrupts();
        if (m68k.stopped) {
          m68k.cycleEnd = previousEnd;
          m68k.cycles = target;
          return;
        }
      }
      m68kInRun = 1;
      while (m68k.cycles < target) {
        m68kStep();
        m68k.cycles += static_cast<uint32_t>((static_cast<uint64_t>(m68kCycleTable[m68k.ir & 0xFFFF]) * m68k.cycleRatio) >> 20);
      }
      return;
    } catch (const M68kAddressError&) {
      fault = true;
    }
  }
}

// [SECTION] Console entry points

void m68kInit() { m68k.cycleRatio = 0x100000; }

void m68kReset() {
  m68k.runMode = 1;
  m68k.stopped = 0;
  m68k.flagT = 0;
  m68k.intMask = 0x700;
  m68k.intLevel = 0;
  m68k.sp[m68k.flagS] = m68k.a[7];
  m68k.a[7] = m68k.sp[4];
  m68k.flagS = 4;
  m68k.a[7] = m68kDirectRead32(4 * M68K_VECTOR_RESET_SSP);
  m68k.pc = m68kDirectRead32(4 * M68K_VECTOR_RESET_PC);
  irqDelayGuard = 0;
  m68k.runMode = 0;
  m68kAddCycles(M68K_CLOCKS_RESET);
}

void m68kSetIrq(uint32_t level) { m68k.intLevel = (level & 7) << 8; }

void m68kOrIrq(uint32_t level) { m68k.intLevel |= (level & 7) << 8; }

void m68kSetIrqDelayed(uint32_t level) {
  if (!m68kInRun) {
    // Reached from outside any run (a Z80 write to the video port, the DMA-end replay):
    // store the level only; the next m68kRun takes it at its start.
    m68k.intLevel = (level & 7) << 8;
    return;
  }
  if (irqDelayGuard) {
    m68kCheckInterrupts();
    return;
  }
  if ((m68k.ir & 0xF000) != 0x2000) {
    m68kAddCycles(m68kCycleTable[m68k.ir & 0xFFFF]);
    irqDelayGuard = 1;
    try {
      m68kStep();
    } catch (const M68kAddressError&) {
      // The extra instruction faulted: the guard must not stay set, and the level is due.
      irqDelayGuard = 0;
      m68k.intLevel = (level & 7) << 8;
      throw;
    }
    irqDelayGuard = 0;
  }
  m68k.intLevel = (level & 7) << 8;
  m68kCheckInterrupts();
}

void m68kSetReg(uint32_t index, uint32_t value) {
  PM_ASSERT(index < M68K_REG_COUNT && "m68kSetReg: no such register index (see M68kRegIndex)");
  if (index < M68K_REG_A0) {
    m68k.d[index - M68K_REG_D0] = value;
    return;
  }
  if (index <= M68K_REG_A7) {
    m68k.a[index - M68K_REG_A0] = value;
    return;
  }
  switch (index) {
    case M68K_REG_PC: m68k.pc = value; break;
    case M68K_REG_SR: m68kSetSr(value & 0xFFFF); break;
    case M68K_REG_SP: m68k.a[7] = value; break;
    case M68K_REG_USP:
      if (m68k.flagS) m68k.sp[0] = value;
      else m68k.a[7] = value;
      break;
    case M68K_REG_SSP:
      if (m68k.flagS) m68k.a[7] = value;
      else m68k.sp[4] = value;
      break;
    case M68K_REG_IR: m68k.ir = value & 0xFFFF; break;
    default: break;  // refused (asserted above)
  }
}

void m68kHalt() { m68k.stopped |= M68K_STOPPED_HALT; }

uint32_t m68kCurrentOpCycles() { return m68kCycleTable[m68k.ir & 0xFFFF]; }

}  // namespace emu
