// CP/M-style harness: memory, the BDOS port trap and the run loop.

#include "tools/z80cpm/z80_cpm.h"

#include <cstring>

#include "emulator/console/z80/z80_internal.h"
#include "foundation/debug/assert.h"
#include "tools/z80test/z80_flat_ram.h"

namespace z80cpm {

namespace {

constexpr uint16_t kBdos = 0x0005;
constexpr uint8_t kTrapPort = 0xFF;

using z80flat::ram;

Z80CpmSink gSink = nullptr;
void* gContext = nullptr;
bool gStopped = false;  // the sink refused output

// Prints through the sink in pieces of a small buffer.
struct Printer {
  char buffer[4096];
  size_t used = 0;
  void put(char c) {
    if (used == sizeof buffer) flush();
    buffer[used++] = c;
  }
  void flush() {
    if (used && !gStopped && !gSink(buffer, used, gContext)) gStopped = true;
    used = 0;
  }
};

void portWrite(uint16_t port, uint8_t) {
  const emu::Z80State& s = emu::z80State;
  // Only the trap's own OUT counts; pc is already past its two bytes.
  if ((port & 0xFF) != kTrapPort || s.pc != kBdos + 2 || gStopped) return;
  const uint8_t fn = uint8_t(s.bc);
  Printer out;
  if (fn == 2) {
    out.put(char(s.de & 0xFF));
  } else if (fn == 9) {
    // Bounded: a string without '$' stops after one pass over memory.
    uint32_t a = s.de;
    for (uint32_t n = 0; n < 65536; ++n, a = (a + 1) & 0xFFFF) {
      if (ram[a] == '$') break;
      out.put(char(ram[a]));
    }
  }
  out.flush();
}

struct StringSink {
  std::string* output;
};

bool appendToString(const char* data, size_t size, void* context) {
  std::string& out = *static_cast<StringSink*>(context)->output;
  if (size > Z80CPM_MAX_KEPT_OUTPUT - out.size()) return false;
  out.append(data, size);
  return true;
}

} // namespace

int z80CpmRun(const uint8_t* program, size_t size, uint64_t maxInstructions, Z80CpmSink sink, void* context) {
  PM_ASSERT(sink && "z80CpmRun: the output needs a sink");
  if (!program || size == 0 || size > Z80CPM_MAX_PROGRAM || !sink) return Z80CPM_BAD_PROGRAM;
  std::memset(ram, 0, sizeof ram);
  std::memcpy(ram + 0x0100, program, size);
  const uint8_t trap[] = {0xD3, kTrapPort, 0xC9};  // OUT (0xFF),A; RET
  std::memcpy(ram + kBdos, trap, sizeof trap);
  ram[0x0000] = 0x76;  // HALT, never reached: the run stops at pc = 0

  z80flat::attach(nullptr, portWrite);
  gSink = sink;
  gContext = context;
  gStopped = false;

  emu::Z80State& s = emu::z80State;
  s.pc = 0x0100;
  s.sp = 0xFFFE;  // holds 0x0000: a top-level RET ends the program
  int result = Z80CPM_LIMIT;
  for (uint64_t n = 0; n < maxInstructions; ++n) {
    s.cycles = 0;  // time does not matter here; keep the counter far from wrapping
    emu::z80Run(1);
    if (gStopped) {
      result = Z80CPM_OUTPUT_STOPPED;
      break;
    }
    if (s.pc == 0x0000) {
      result = Z80CPM_OK;
      break;
    }
  }
  gSink = nullptr;
  gContext = nullptr;
  return result;
}

int z80CpmRun(const uint8_t* program, size_t size, uint64_t maxInstructions, std::string& output) {
  StringSink sink{&output};
  return z80CpmRun(program, size, maxInstructions, appendToString, &sink);
}

} // namespace z80cpm
