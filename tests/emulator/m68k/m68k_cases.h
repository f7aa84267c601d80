// Test bus and case runner for the logic, bit, shift, decimal, MOVEM/MOVEP and register
// families.
//
// Memory: block 0x00 and block 0xFF are plain RAM; block 0xA0 has logging handlers on a
// storage of its own (every byte and word access is recorded, reads return the stored
// data); every other block reads zero. Programs start at 0x1000, the supervisor stack at
// 0x8000, and the address-error vector points at 0x3000.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "emulator/m68k/m68k_internal.h"

namespace m68k2test {

using namespace emu;

constexpr uint32_t kCodeAt = 0x1000;
constexpr uint32_t kStackAt = 0x8000;
constexpr uint32_t kAddrErrHandler = 0x3000;
constexpr uint32_t kDevice = 0xA00000;  // the handled block

struct BusAccess {
  char kind;  // 'r' byte read, 'R' word read, 'w' byte write, 'W' word write
  uint32_t address;
  uint32_t data;
  bool operator==(const BusAccess&) const = default;
};

inline std::vector<BusAccess>& busLog() {
  static std::vector<BusAccess> log;
  return log;
}

struct BusStore {
  alignas(2) uint8_t low[0x10000];
  alignas(2) uint8_t high[0x10000];
  alignas(2) uint8_t device[0x10000];
  alignas(2) uint8_t empty[0x10000];
};

inline BusStore& busStore() {
  static BusStore* s = new BusStore();
  return *s;
}

// When set, the next device write first runs one more instruction through the delayed
// interrupt (as a video register write that enables a pending interrupt does).
inline bool& busDelayOnNextWrite() {
  static bool armed = false;
  return armed;
}
inline void busMaybeDelay() {
  if (!busDelayOnNextWrite()) return;
  busDelayOnNextWrite() = false;
  m68kSetIrqDelayed(0);
}

inline uint32_t devRead8(uint32_t a) {
  const uint32_t v = busStore().device[(a & 0xFFFF) ^ 1];
  busLog().push_back({'r', a, v});
  return v;
}
inline uint32_t devRead16(uint32_t a) {
  uint16_t w;
  std::memcpy(&w, busStore().device + (a & 0xFFFE), 2);
  busLog().push_back({'R', a, w});
  return w;
}
inline void devWrite8(uint32_t a, uint32_t d) {
  busMaybeDelay();
  busStore().device[(a & 0xFFFF) ^ 1] = static_cast<uint8_t>(d);
  busLog().push_back({'w', a, d});
}
inline void devWrite16(uint32_t a, uint32_t d) {
  busMaybeDelay();
  const uint16_t w = static_cast<uint16_t>(d);
  std::memcpy(busStore().device + (a & 0xFFFE), &w, 2);
  busLog().push_back({'W', a, d});
}

// Emulated-address view of the test memory (bypasses the handlers and the log).
inline uint8_t* busByte(uint32_t a) {
  BusStore& s = busStore();
  const uint32_t block = (a >> 16) & 0xFF;
  uint8_t* base = block == 0 ? s.low : block == 0xFF ? s.high : block == 0xA0 ? s.device : s.empty;
  return base + ((a & 0xFFFF) ^ 1);
}
inline void poke8(uint32_t a, uint32_t v) { *busByte(a) = static_cast<uint8_t>(v); }
inline uint32_t peek8(uint32_t a) { return *busByte(a); }
inline void poke16(uint32_t a, uint32_t v) { poke8(a, v >> 8); poke8(a + 1, v); }
inline uint32_t peek16(uint32_t a) { return (peek8(a) << 8) | peek8(a + 1); }
inline void poke32(uint32_t a, uint32_t v) { poke16(a, v >> 16); poke16(a + 2, v); }
inline uint32_t peek32(uint32_t a) { return (peek16(a) << 16) | peek16(a + 2); }

// Fresh processor and memory: supervisor mode, mask 7, pc at kCodeAt, A7 at kStackAt.
inline void busReset() {
  BusStore& s = busStore();
  std::memset(&s, 0, sizeof(s));
  for (int i = 0; i < 256; ++i) {
    M68kMemoryMapEntry& e = m68kMemoryMap[i];
    e = M68kMemoryMapEntry{};
    e.base = i == 0 ? s.low : i == 0xFF ? s.high : i == 0xA0 ? s.device : s.empty;
  }
  M68kMemoryMapEntry& dev = m68kMemoryMap[0xA0];
  dev.read8 = devRead8;
  dev.read16 = devRead16;
  dev.write8 = devWrite8;
  dev.write16 = devWrite16;
  busLog().clear();
  busDelayOnNextWrite() = false;
  std::memset(&m68k, 0, sizeof(m68k));
  m68k.cycleRatio = 0x100000;
  m68k.addressErrorEnable = 1;
  m68k.flagS = 4;
  m68k.intMask = 0x700;
  m68k.a[7] = kStackAt;
  m68k.pc = kCodeAt;
  poke32(0x0C, kAddrErrHandler);
  poke16(kAddrErrHandler, 0x4E71);
}

inline void busLoad(uint32_t at, const std::vector<uint16_t>& words) {
  for (size_t i = 0; i < words.size(); ++i) poke16(at + 2 * static_cast<uint32_t>(i), words[i]);
}

// Runs exactly one instruction (with any exception it raises); returns master clocks.
inline uint32_t busStep() {
  m68k.cycles = 0;
  m68kRun(1);
  return m68k.cycles;
}

// [SECTION] Table cases

struct CpuCase {
  const char* name = "";
  std::vector<uint16_t> code{};                      // at kCodeAt
  std::vector<std::pair<int, uint32_t>> regs{};        // 0-7 D0-D7, 8-15 A0-A7
  uint32_t ccr = 0;                                  // XNZVC in
  std::vector<std::pair<uint32_t, uint32_t>> mem{};    // bytes in
  std::vector<std::pair<int, uint32_t>> regsOut{};     // registers expected after
  int ccrOut = -1;                                   // XNZVC expected, -1 not checked
  std::vector<std::pair<uint32_t, uint32_t>> memOut{}; // bytes expected after
  uint32_t clocks = 0;                               // master clocks, 0 not checked
  int pcAdvance = -1;                                // bytes, -1 = code size
  uint32_t faultAddress = 0;                         // non-zero: an address error at it
};

inline uint32_t& caseReg(int i) { return i < 8 ? m68k.d[i] : m68k.a[i - 8]; }

inline void runCase(const CpuCase& c) {
  busReset();
  busLoad(kCodeAt, c.code);
  for (auto [r, v] : c.regs) caseReg(r) = v;
  for (auto [a, v] : c.mem) poke8(a, v);
  m68kSetCcr(c.ccr);
  const uint32_t a7 = m68k.a[7];
  const uint32_t clocks = busStep();
  if (c.faultAddress) {
    ASSERT_EQ(m68k.pc, kAddrErrHandler) << "no address error taken";
    EXPECT_EQ(m68k.a[7], a7 - 14);
    EXPECT_EQ(peek32(m68k.a[7] + 2), c.faultAddress) << "frame access address";
    EXPECT_EQ(peek16(m68k.a[7] + 6), c.code[0]) << "frame opcode";
  } else {
    const uint32_t advance = c.pcAdvance >= 0 ? static_cast<uint32_t>(c.pcAdvance) : 2 * static_cast<uint32_t>(c.code.size());
    EXPECT_EQ(m68k.pc, kCodeAt + advance) << "pc";
  }
  for (auto [r, v] : c.regsOut) EXPECT_EQ(caseReg(r), v) << (r < 8 ? "D" : "A") << (r & 7);
  if (c.ccrOut >= 0) {
    EXPECT_EQ(m68kGetCcr(), static_cast<uint32_t>(c.ccrOut)) << "XNZVC";
  }
  for (auto [a, v] : c.memOut) EXPECT_EQ(peek8(a), v) << "byte at " << std::hex << a;
  if (c.clocks) {
    EXPECT_EQ(clocks, c.clocks) << "master clocks";
  }
}

inline std::string caseName(const testing::TestParamInfo<CpuCase>& info) { return info.param.name; }

// Register numbers for the tables.
enum : int { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, A7 };
// CCR bits.
enum : uint32_t { kC = 1, kV = 2, kZ = 4, kN = 8, kX = 16 };

}  // namespace m68k2test
