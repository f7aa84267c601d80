// Table cases of single instructions on the test bus (m68k_test_bus.h): the code at
// kCodeAt, registers, flags and bytes in, the results, time and pc advance expected out.
//
// The set-up: supervisor mode, mask 7, pc at kCodeAt, the supervisor stack at kStackAt and
// the address-error vector at kAddrErrHandler (a NOP there).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/emulator/m68k/m68k_test_bus.h"

namespace emu::test {

constexpr uint32_t kCodeAt = 0x1000;
constexpr uint32_t kStackAt = 0x8000;
constexpr uint32_t kAddrErrHandler = 0x3000;
constexpr uint32_t kDevice = TestBus::kDevice;

// Emulated-address view of the test memory (bypasses the handlers and the log).
inline void poke8(uint32_t a, uint32_t v) { TestBus::byteRef(a) = static_cast<uint8_t>(v); }
inline uint32_t peek8(uint32_t a) { return TestBus::byteRef(a); }
inline void poke16(uint32_t a, uint32_t v) { poke8(a, v >> 8); poke8(a + 1, v); }
inline uint32_t peek16(uint32_t a) { return (peek8(a) << 8) | peek8(a + 1); }
inline void poke32(uint32_t a, uint32_t v) { poke16(a, v >> 16); poke16(a + 2, v); }
inline uint32_t peek32(uint32_t a) { return (peek16(a) << 16) | peek16(a + 2); }

// Fresh processor and bus with the case set-up above.
inline void busReset() {
  freshCore();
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

}  // namespace emu::test
