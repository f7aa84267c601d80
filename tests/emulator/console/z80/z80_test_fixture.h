// Test machine for the Z80 core: a flat 64 KB RAM behind readPages and memRead/memWrite,
// a port log, and counters that show which bus path each access took.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "emulator/console/z80/z80_internal.h"

namespace z80test {

struct PortAccess {
  uint16_t port;
  uint8_t value;
};

struct Machine {
  uint8_t mem[65536];
  std::vector<PortAccess> portWrites;
  std::vector<uint16_t> portReadsAt;
  std::vector<uint8_t> portInput;  // values returned by port reads, in order (then 0xFF)
  size_t portInputPos = 0;
  std::vector<uint16_t> memReadsAt;
  std::vector<uint16_t> memWritesAt;
  void (*onWrite)(uint16_t, uint8_t) = nullptr;  // test hook after each memory write
  uint32_t ackValue = 0xFFFFFFFFu;
  int ackCalls = 0;
};

inline Machine* gMachine = nullptr;

inline uint8_t fxMemRead(uint16_t a) {
  gMachine->memReadsAt.push_back(a);
  return gMachine->mem[a];
}
inline void fxMemWrite(uint16_t a, uint8_t v) {
  gMachine->memWritesAt.push_back(a);
  gMachine->mem[a] = v;
  if (gMachine->onWrite) gMachine->onWrite(a, v);
}
inline uint8_t fxPortRead(uint16_t p) {
  gMachine->portReadsAt.push_back(p);
  if (gMachine->portInputPos < gMachine->portInput.size()) return gMachine->portInput[gMachine->portInputPos++];
  return 0xFF;
}
inline void fxPortWrite(uint16_t p, uint8_t v) { gMachine->portWrites.push_back({p, v}); }
inline uint32_t fxAck(uint32_t line) {
  EXPECT_EQ(line, 0u);
  ++gMachine->ackCalls;
  return gMachine->ackValue;
}

class Z80Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m = new Machine();
    std::memset(m->mem, 0, sizeof m->mem);
    gMachine = m;
    emu::z80Init(fxAck);
    emu::z80Bus.memRead = fxMemRead;
    emu::z80Bus.memWrite = fxMemWrite;
    emu::z80Bus.portRead = fxPortRead;
    emu::z80Bus.portWrite = fxPortWrite;
    for (int k = 0; k < 64; ++k) emu::z80Bus.readPages[k] = m->mem + k * 1024;
  }
  void TearDown() override {
    gMachine = nullptr;
    delete m;
  }

  // Bytes at address, then pc there.
  void load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    uint32_t a = at;
    for (uint8_t b : bytes) m->mem[a++ & 0xFFFF] = b;
  }
  void program(std::initializer_list<uint8_t> bytes, uint16_t at = 0x0100) {
    load(at, bytes);
    s().pc = at;
  }
  // Runs exactly one instruction (no interrupt pending) and returns its T-states.
  uint32_t step() {
    uint32_t before = s().cycles;
    emu::z80Run(before + 1);
    return (s().cycles - before) / emu::Z80_CLOCKS_PER_TSTATE;
  }
  static emu::Z80State& s() { return emu::z80State; }
  static uint8_t A() { return uint8_t(s().af >> 8); }
  static uint8_t F() { return uint8_t(s().af); }
  static uint8_t B() { return uint8_t(s().bc >> 8); }

  Machine* m = nullptr;
};

} // namespace z80test
