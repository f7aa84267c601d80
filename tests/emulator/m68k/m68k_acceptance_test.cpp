// Time scaling: every charge (run loop, handler corrections, exceptions) goes through
// cycleRatio in 64 bits. At 64.0 a table time of 252 times the ratio needs 34 bits; a
// 32-bit product would wrap and charge almost nothing.
//
// Also: the exception entry in user mode and with the trace bit set, and the reset's clearing
// of the delayed-interrupt guard; a direct long read across a block end and the data that
// device write handlers receive.
#include <gtest/gtest.h>

#include <vector>

#include "tests/emulator/m68k/m68k_test_bus.h"

namespace emu {
namespace {

using test::TestBus;
using namespace test;

constexpr uint32_t kCode = 0x1000;
constexpr uint32_t kStack = 0x8000;
constexpr uint32_t kVectorTarget = 0x4000;
constexpr uint32_t kRatio64 = 64u << 20;

struct ScaledRow {
  const char* name;
  std::vector<uint16_t> code;
  uint32_t d0, d1;
  uint16_t sr;
  uint32_t clocksAtOne;  // hand-computed time at ratio 1.0
};

class M68kScaledTime : public ::testing::TestWithParam<ScaledRow> {
 protected:
  uint32_t stepAt(uint32_t ratio) {
    const ScaledRow& r = GetParam();
    test::freshCore();
    for (uint32_t v = 2; v < 48; ++v) TestBus::setLong(v * 4, kVectorTarget);
    TestBus::setWords(kVectorTarget, {0x60FE});
    uint32_t at = kCode;
    for (uint16_t w : r.code) TestBus::setWord(at, w), at += 2;
    m68k.pc = kCode;
    m68kSetSr(r.sr);
    m68k.a[7] = kStack;
    m68k.d[0] = r.d0;
    m68k.d[1] = r.d1;
    m68k.cycleRatio = ratio;
    return test::m68kStepOne();
  }
};

TEST_P(M68kScaledTime, EveryChargeIsScaledWithoutOverflow) {
  EXPECT_EQ(stepAt(0x100000), GetParam().clocksAtOne) << "ratio 1.0";
  EXPECT_EQ(stepAt(kRatio64), GetParam().clocksAtOne * 64) << "ratio 64.0";
}

INSTANTIATE_TEST_SUITE_P(
    Charges, M68kScaledTime,
    ::testing::Values(ScaledRow{"Nop", {0x4E71}, 0, 0, 0x2700, 28},
                      // MOVE.L (xxx).L,(xxx).L: the largest table entry.
                      ScaledRow{"MoveLongAbsToAbs", {0x23F9, 0x0000, 0x2000, 0x0000, 0x3000}, 0, 0, 0x2700, 252},
                      // Bcc.W not taken: a negative correction, shifted arithmetically.
                      ScaledRow{"BeqWordNotTaken", {0x6700, 0x0010}, 0, 0, 0x2700, 84},
                      // MULU by 0xFFFF: 16 one bits add 16 x 2 cycles in the handler.
                      ScaledRow{"MuluAllOnes", {0xC0C1}, 0xFFFF, 0xFFFF, 0x2700, 266 + 16 * 14},
                      // DIVU by zero: the exception's time on top of the table time.
                      ScaledRow{"DivuByZero", {0x80FC, 0x0000}, 100, 0, 0x2700, 28 + 266},
                      // RESET in user mode: privilege violation.
                      ScaledRow{"PrivilegeViolation", {0x4E70}, 0, 0, 0x0000, 238},
                      // Every TRAP vector has the same total, the last one included.
                      ScaledRow{"TrapEight", {0x4E48}, 0, 0, 0x2700, 266},
                      ScaledRow{"TrapFifteen", {0x4E4F}, 0, 0, 0x2700, 266},
                      ScaledRow{"LineF", {0xF000}, 0, 0, 0x2700, 28}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(M68kScaledTimeIrq, InterruptTimeIsScaled) {
  test::freshCore();
  TestBus::setLong(0x70, kVectorTarget);
  TestBus::setWords(kVectorTarget, {0x60FE});
  TestBus::setWords(kCode, {0x60FE});
  m68k.pc = kCode;
  m68kSetSr(0x2000);
  m68k.a[7] = kStack;
  m68k.cycleRatio = kRatio64;
  m68kSetIrq(4);
  const uint32_t before = m68k.cycles;
  m68kRun(before + 1);
  EXPECT_EQ(m68k.cycles - before, 378u * 64);
  EXPECT_EQ(m68k.pc, kVectorTarget);
}

// [SECTION] Exception entry

// A user-mode data fault: the frame goes to the supervisor stack with function code 1 (user
// data), and the SR it holds shows user mode.
TEST(M68kExceptionEntry, UserModeAddressErrorFrame) {
  test::freshCore();
  TestBus::setLong(0x0C, kVectorTarget);
  TestBus::setWords(kVectorTarget, {0x60FE});
  TestBus::setWords(kCode, {0x3280});  // MOVE.W D0,(A1)
  m68k.pc = kCode;
  m68kSetSr(0x0000);
  m68k.sp[4] = kStack;
  m68k.a[7] = 0x6000;
  m68k.a[1] = 0x3001;
  test::m68kStepOne();
  ASSERT_EQ(m68k.pc, kVectorTarget);
  EXPECT_EQ(m68k.flagS, 4u);
  EXPECT_EQ(m68k.a[7], kStack - 14);
  EXPECT_EQ(m68k.sp[0], 0x6000u) << "the user stack pointer is kept";
  EXPECT_EQ(TestBus::word(kStack - 14), 0x0001u) << "user data, write, instruction";
  EXPECT_EQ(TestBus::longAt(kStack - 12), 0x3001u);
  EXPECT_EQ(TestBus::word(kStack - 6) & 0x2000, 0u) << "SR in the frame is user mode";
}

// Every exception leaves with the trace bit clear; the frame keeps it.
TEST(M68kExceptionEntry, TraceBitClearedOnEntry) {
  test::freshCore();
  TestBus::setLong(0x80, kVectorTarget);  // TRAP #0
  TestBus::setWords(kVectorTarget, {0x60FE});
  TestBus::setWords(kCode, {0x4E40});
  m68k.pc = kCode;
  m68kSetSr(0xA700);
  m68k.a[7] = kStack;
  test::m68kStepOne();
  EXPECT_EQ(m68k.pc, kVectorTarget);
  EXPECT_EQ(m68k.flagT, 0u);
  EXPECT_EQ(TestBus::word(kStack - 6), 0xA700u);
}

// A delayed-interrupt guard left set (a run abandoned inside the extra instruction) is
// cleared by the reset: the next delayed call stores its level and the interrupt is taken.
TEST(M68kExceptionEntry, ResetClearsAStuckDelayGuard) {
  test::freshCore();
  TestBus::setLong(0, kStack);
  TestBus::setLong(4, kCode);
  TestBus::setLong(0x78, kVectorTarget);  // level 6
  TestBus::setWords(kVectorTarget, {0x60FE});
  // MOVE #0x2000,SR ; MOVE.W D0,(0xA00000).L ; MOVEQ #1,D1 ; BRA.S *
  TestBus::setWords(kCode, {0x46FC, 0x2000, 0x33C0, 0x00A0, 0x0000, 0x7201, 0x60FE});
  TestBus::onDeviceWrite = [](uint32_t, uint32_t) { m68kSetIrqDelayed(6); };
  irqDelayGuard = 1;
  m68kReset();
  m68kRun(m68k.cycles + 2000);
  EXPECT_EQ(m68k.pc, kVectorTarget);
  EXPECT_EQ(m68k.d[1], 1u) << "one more instruction ran first";
  EXPECT_EQ(irqDelayGuard, 0u);
}

// [SECTION] Memory paths

// A long read at the last word of a plain block takes its low word from the next block.
TEST(M68kMemoryBlocks, DirectLongReadCrossesIntoTheNextBlock) {
  test::freshCore();
  TestBus::setWord(0x000000, 0xAAAA);  // what a wrap inside the first block would read
  TestBus::setWord(0x00FFFE, 0x1234);
  TestBus::setWord(0x010000, 0x5678);
  TestBus::setWords(kCode, {0x2010});  // MOVE.L (A0),D0
  m68k.pc = kCode;
  m68kSetSr(0x2700);
  m68k.a[7] = kStack;
  m68k.a[0] = 0x00FFFE;
  test::m68kStepOne();
  EXPECT_EQ(m68k.d[0], 0x12345678u);
}

struct WriteDataRow {
  const char* name;
  uint16_t opcode;  // stores D0 at (A0)
  test::BusEvent event;
};

class M68kHandlerWriteData : public ::testing::TestWithParam<WriteDataRow> {};

// Device write handlers receive the operand only, never the register's other bits.
TEST_P(M68kHandlerWriteData, IsMaskedToTheSize) {
  test::freshCore();
  TestBus::setWords(kCode, {GetParam().opcode});
  m68k.pc = kCode;
  m68kSetSr(0x2700);
  m68k.a[7] = kStack;
  m68k.a[0] = 0xA00010;
  m68k.d[0] = 0x12345678;
  test::m68kStepOne();
  ASSERT_FALSE(TestBus::log.empty());
  EXPECT_EQ(TestBus::log.back(), GetParam().event);
}

INSTANTIATE_TEST_SUITE_P(Sizes, M68kHandlerWriteData,
                         ::testing::Values(WriteDataRow{"MoveByte", 0x1080, {kWrite8, 0xA00010, 0x78}},
                                           WriteDataRow{"MoveWord", 0x3080, {kWrite16, 0xA00010, 0x5678}},
                                           WriteDataRow{"MoveLongLowWord", 0x2080, {kWrite16, 0xA00012, 0x5678}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace emu
