// System control: the illegal, line-A and line-F traps and the placeholder of families
// not built yet.
#include "emulator/m68k/m68k_internal.h"

namespace emu {

uint32_t m68kUnimplementedCount;

// Exception entry with the opcode's own address as return address; total time `total`
// master clocks whatever the opcode's table time.
static void m68kOpcodeTrap(uint32_t vector, int32_t total) {
  const uint32_t sr = m68kEnterException();
  m68kPushFrame(m68k.pc - 2, sr, vector);
  m68kAddCycles(total - static_cast<int32_t>(m68kCycleTable[m68k.ir & 0xFFFF]));
}

void m68kOpIllegal() {
  const uint32_t sr = m68kEnterException();
  m68k.instrMode = 8;
  m68kPushFrame(m68k.pc - 2, sr, 4);
  m68kAddCycles(238 - static_cast<int32_t>(m68kCycleTable[m68k.ir & 0xFFFF]));
}

void m68kOpLineA() { m68kOpcodeTrap(10, 28); }
void m68kOpLineF() { m68kOpcodeTrap(11, 28); }

void m68kOpUnimplemented() {
  // Behaves as an illegal opcode so a program that reaches one fails visibly.
  ++m68kUnimplementedCount;
  m68kOpIllegal();
}

}  // namespace emu
