// System control handlers that are not templates and the opcode traps.
#include "emulator/m68k/ops_system.h"

namespace emu {

// [SECTION] Opcode traps

void m68kOpIllegal() { m68kIllegalTrap(M68K_VECTOR_ILLEGAL); }

// Line A and line F: M68K_CLOCKS_LINE_TRAP in all, instrMode unchanged.
static void m68kLineTrap(uint32_t vector) {
  const uint32_t sr = m68kEnterException();
  m68kPushFrame(m68k.pc - 2, sr, vector);
  m68kAddCycles(static_cast<int32_t>(M68K_CLOCKS_LINE_TRAP) - static_cast<int32_t>(m68kCycleTable[m68k.ir & 0xFFFF]));
}

void m68kOpLineA() { m68kLineTrap(M68K_VECTOR_LINE_A); }
void m68kOpLineF() { m68kLineTrap(M68K_VECTOR_LINE_F); }

void m68kOpTrap() {
  const uint32_t vector = M68K_VECTOR_TRAP + (m68k.ir & 15);
  const uint32_t sr = m68kEnterException();
  m68kPushFrame(m68k.pc, sr, vector);
  m68kAddCycles(m68kExceptionCycles[vector]);
}

void m68kOpTrapv() {
  if (m68k.flagV & 0x80) m68kTakeException(M68K_VECTOR_TRAPV);
}

// [SECTION] Condition codes and status register

// Only bits 0-4 of the combined value count.
void m68kOpOriCcr() { m68kSetCcr(m68kGetCcr() | m68kFetch16()); }
void m68kOpAndiCcr() { m68kSetCcr(m68kGetCcr() & m68kFetch16()); }
void m68kOpEoriCcr() { m68kSetCcr(m68kGetCcr() ^ m68kFetch16()); }

void m68kOpOriSr() {
  if (!m68k.flagS) return m68kPrivilegeViolation();
  m68kSetSr(m68kGetSr() | m68kFetch16());
}

void m68kOpAndiSr() {
  if (!m68k.flagS) return m68kPrivilegeViolation();
  m68kSetSr(m68kGetSr() & m68kFetch16());
}

void m68kOpEoriSr() {
  if (!m68k.flagS) return m68kPrivilegeViolation();
  m68kSetSr(m68kGetSr() ^ m68kFetch16());
}

void m68kOpMoveToUsp() {
  if (!m68k.flagS) return m68kPrivilegeViolation();
  m68k.sp[0] = m68k.a[m68kRegLow()];
}

void m68kOpMoveFromUsp() {
  if (!m68k.flagS) return m68kPrivilegeViolation();
  m68k.a[m68kRegLow()] = m68k.sp[0];
}

// [SECTION] Return, reset, stop

// Both reads use the supervisor stack before SR changes; closes an address-error episode.
void m68kOpRte() {
  if (!m68k.flagS) return m68kPrivilegeViolation();
  uint32_t sp = m68k.a[7];
  const uint32_t sr = m68kRead16(sp);
  m68k.a[7] = sp += 2;
  m68k.pc = m68kRead32(sp);
  m68k.a[7] = sp + 4;
  m68kSetSr(sr);
  m68k.instrMode = 0;
  m68k.runMode = 0;
}

// Resets no device; 132 cycles.
void m68kOpReset() {
  if (!m68k.flagS) return m68kPrivilegeViolation();
  m68kAddCycles(924);
}

// Leaves the run ending exactly at its target (the loop adds the table time of 28 master
// clocks after this); later runs consume their slices until an interrupt is taken.
void m68kOpStop() {
  if (!m68k.flagS) return m68kPrivilegeViolation();
  const uint32_t sr = m68kFetch16();
  m68k.stopped |= M68K_STOPPED_STOP;
  m68kSetSr(sr);
  if (m68k.stopped) m68k.cycles = m68k.cycleEnd - 28;
}

}  // namespace emu
