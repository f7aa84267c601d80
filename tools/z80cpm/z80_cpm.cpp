// CP/M-style harness: memory, the BDOS port trap and the run loop.

#include "tools/z80cpm/z80_cpm.h"

#include <cstring>

#include "emulator/console/z80/z80_internal.h"
#include "tools/z80test/z80_flat_ram.h"

namespace z80cpm {

namespace {

constexpr uint16_t kBdos = 0x0005;
constexpr uint8_t kTrapPort = 0xFF;

using z80flat::ram;
std::string* gOut = nullptr;

void portWrite(uint16_t port, uint8_t) {
  const emu::Z80State& s = emu::z80State;
  // Only the trap's own OUT counts; pc is already past its two bytes.
  if ((port & 0xFF) != kTrapPort || s.pc != kBdos + 2) return;
  uint8_t fn = uint8_t(s.bc);
  if (fn == 2) {
    gOut->push_back(char(s.de & 0xFF));
  } else if (fn == 9) {
    // Bounded: a string without '$' stops after one pass over memory.
    uint32_t a = s.de;
    for (uint32_t n = 0; n < 65536; ++n, a = (a + 1) & 0xFFFF) {
      if (ram[a] == '$') break;
      gOut->push_back(char(ram[a]));
    }
  }
}

} // namespace

int z80CpmRun(const uint8_t* program, size_t size, uint64_t maxInstructions, std::string& output) {
  if (!program || size == 0 || size > Z80CPM_MAX_PROGRAM) return Z80CPM_BAD_PROGRAM;
  std::memset(ram, 0, sizeof ram);
  std::memcpy(ram + 0x0100, program, size);
  const uint8_t trap[] = {0xD3, kTrapPort, 0xC9};  // OUT (0xFF),A; RET
  std::memcpy(ram + kBdos, trap, sizeof trap);
  ram[0x0000] = 0x76;  // HALT, never reached: the run stops at pc = 0

  z80flat::attach(nullptr, portWrite);
  gOut = &output;

  emu::Z80State& s = emu::z80State;
  s.pc = 0x0100;
  s.sp = 0xFFFE;  // holds 0x0000: a top-level RET ends the program
  for (uint64_t n = 0; n < maxInstructions; ++n) {
    s.cycles = 0;  // time does not matter here; keep the counter far from wrapping
    emu::z80Run(1);
    if (s.pc == 0x0000) {
      gOut = nullptr;
      return Z80CPM_OK;
    }
  }
  gOut = nullptr;
  return Z80CPM_LIMIT;
}

} // namespace z80cpm
