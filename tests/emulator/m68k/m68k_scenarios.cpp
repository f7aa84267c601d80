// Reset, run, interrupts, STOP and HALT, address errors, privilege violations, traps and
// the delayed interrupt, run on the assembled scenario program (tests/roms/m68k/scenario.s);
// time scaling and the exception entry on small hand-written programs.
//
// Still wanted: an interrupt taken by m68kSetSr during a state restore with an odd SSP.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/emulator/assert_counter.h"
#include "tests/emulator/m68k/m68k_test_bus.h"

namespace emu {
namespace {

using test::TestBus;

// Addresses of the scenario program.
constexpr uint32_t kLastVec = 0x2000, kCount = 0x2002, kDouble = 0x2004;
constexpr uint32_t kSsp = 0x000F0000;
constexpr uint32_t kResetEntry = 0x400, kUserPrivilege = 0x500, kTrapEntry = 0x600, kOpcodeTraps = 0x700;
constexpr uint32_t kOddWrite = 0x800, kStopEntry = 0x900, kCountLoop = 0xA00, kDelayedWord = 0xB00;
constexpr uint32_t kDelayedLong = 0xB40, kDelayedFault = 0xB80, kLockup = 0xC00, kSrWrite = 0xD00;

class M68kScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    test::freshCore();
    ASSERT_TRUE(TestBus::loadImage(M68K_ROM_DIR "/scenario.bin")) << "scenario program not assembled";
    m68kReset();
  }
  // Continue at `entry` in supervisor mode with the given SR.
  void start(uint32_t entry, uint32_t sr = 0x2700) {
    m68k.pc = entry;
    m68kSetSr(sr);
  }
  void runFor(uint32_t clocks) { m68kRun(m68k.cycles + clocks); }
  uint32_t lastVector() const { return TestBus::word(kLastVec); }
  uint32_t exceptionCount() const { return TestBus::word(kCount); }
};

TEST_F(M68kScenario, ResetLoadsVectorsAndKeepsRegisters) {
  m68k.d[3] = 0x12345678;
  m68k.a[2] = 0x87654321;
  m68k.flagT = 0x8000;
  m68kSetSr(0x0000);  // user mode
  m68k.a[7] = 0x4444;
  const uint32_t before = m68k.cycles;
  m68kReset();
  EXPECT_EQ(m68k.cycles - before, 280u);
  EXPECT_EQ(m68k.flagS, 4u);
  EXPECT_EQ(m68k.intMask, 0x700u);
  EXPECT_EQ(m68k.flagT, 0u);
  EXPECT_EQ(m68k.a[7], kSsp);
  EXPECT_EQ(m68k.sp[0], 0x4444u) << "the user stack pointer is kept";
  EXPECT_EQ(m68k.pc, kResetEntry);
  EXPECT_EQ(m68k.d[3], 0x12345678u);
  EXPECT_EQ(m68k.a[2], 0x87654321u);
  runFor(200);
  EXPECT_EQ(m68k.d[0], 1u);
}

TEST_F(M68kScenario, RunAtOrBelowTheCounterDoesNothing) {
  start(kCountLoop, 0x2000);
  m68kSetIrq(4);
  m68k.cycles = 1000;
  m68kRun(1000);
  m68kRun(10);
  EXPECT_EQ(m68k.pc, kCountLoop);
  EXPECT_EQ(m68k.cycles, 1000u);
  EXPECT_EQ(lastVector(), 0u) << "no interrupt check without a run";
}

TEST_F(M68kScenario, InterruptAtRunStartBuildsFrameAndCosts378) {
  start(kCountLoop, 0x2000);
  m68kSetIrq(4);
  const uint32_t before = m68k.cycles;
  m68kRun(before + 1);  // the interrupt alone reaches the target
  EXPECT_EQ(m68k.cycles - before, 378u);
  EXPECT_EQ(m68k.pc, TestBus::longAt(0x70));
  EXPECT_EQ(m68k.intMask, 0x400u);
  EXPECT_EQ(m68k.intLevel, 0u) << "the default acknowledge clears the level";
  EXPECT_EQ(m68k.instrMode, 8u);
  EXPECT_EQ(TestBus::word(kSsp - 6), 0x2000u) << "SR in the frame";
  EXPECT_EQ(TestBus::longAt(kSsp - 4), kCountLoop) << "return address";
  runFor(500);
  EXPECT_EQ(lastVector(), 28u);
}

// Device writes raise level 5 while the loop runs; nothing takes it until the next run.
TEST_F(M68kScenario, LevelRaisedDuringRunWaitsForNextRun) {
  TestBus::onDeviceWrite = [](uint32_t, uint32_t) { m68kSetIrq(5); };
  start(kDelayedWord, 0x2000);
  runFor(1000);
  EXPECT_EQ(m68k.intLevel, 0x500u);
  EXPECT_EQ(lastVector(), 0u);
  runFor(1000);
  EXPECT_EQ(lastVector(), 29u);
}

TEST_F(M68kScenario, SrWriteTakesPendingLevelInsideTheRun) {
  start(kSrWrite, 0x2700);
  m68kSetIrq(6);
  runFor(60);  // MOVE #0x2700,SR: still masked
  EXPECT_EQ(lastVector(), 0u);
  runFor(1000);
  EXPECT_EQ(lastVector(), 30u);
  EXPECT_EQ(TestBus::longAt(kSsp - 4), kSrWrite + 10) << "taken right after MOVE #0x2000,SR";
  EXPECT_EQ(m68k.d[4], 2u);
}

TEST_F(M68kScenario, LevelSevenIsMaskedByMaskSeven) {
  start(kCountLoop, 0x2700);
  m68kSetIrq(7);
  runFor(1000);
  EXPECT_EQ(lastVector(), 0u);
}

TEST_F(M68kScenario, ZeroAutovectorContinuesAtVectorFifteen) {
  start(kCountLoop, 0x2000);
  m68kSetIrq(7);  // vector 31 holds 0
  const uint32_t before = m68k.cycles;
  m68kRun(before + 1);
  EXPECT_EQ(m68k.cycles - before, 378u) << "the time of level 7";
  EXPECT_EQ(m68k.pc, TestBus::longAt(0x3C));
  runFor(500);
  EXPECT_EQ(lastVector(), 15u);
}

TEST_F(M68kScenario, StopEndsRunsUntilAnInterrupt) {
  start(kStopEntry, 0x2700);
  m68k.cycles = 0;
  m68kRun(5000);
  EXPECT_EQ(m68k.cycles, 5000u) << "the run ends exactly at its target";
  EXPECT_EQ(m68k.stopped, 1u);
  m68kRun(9000);
  EXPECT_EQ(m68k.cycles, 9000u);
  EXPECT_EQ(m68k.d[3], 0u);
  m68kSetIrq(6);
  m68kRun(12000);
  EXPECT_EQ(m68k.stopped, 0u);
  EXPECT_EQ(lastVector(), 30u);
  EXPECT_EQ(m68k.d[3], 9u) << "resumes after the STOP";
}

TEST_F(M68kScenario, HaltBlocksExecutionAndInterruptsUntilReset) {
  start(kCountLoop, 0x2000);
  m68kHalt();
  m68kSetIrq(6);
  m68k.cycles = 0;
  m68kRun(3000);
  EXPECT_EQ(m68k.cycles, 3000u);
  EXPECT_EQ(m68k.pc, kCountLoop);
  EXPECT_EQ(lastVector(), 0u);
  EXPECT_EQ(m68k.instrMode, 8u) << "a pending level is still seen";
  m68kReset();
  EXPECT_EQ(m68k.stopped, 0u);
}

TEST_F(M68kScenario, LockUpAreaHaltsAndEndsTheRun) {
  start(kLockup);
  m68k.cycles = 0;
  m68kRun(100000);
  EXPECT_EQ(m68k.stopped & 2, 2u);
  EXPECT_LT(m68k.cycles, 100000u + 200) << "ended early";
  m68kRun(200000);
  EXPECT_EQ(m68k.d[7], 0u) << "nothing runs after the lock-up";
}

TEST_F(M68kScenario, AddressErrorPushesFourteenByteFrame) {
  start(kOddWrite, 0x2700);
  m68k.a[1] = 0x00001235;
  m68k.d[0] = 0x8000;
  const uint32_t clocks = test::m68kStepOne();
  EXPECT_EQ(clocks, 350u - m68kCycleTable[0x3280]);
  EXPECT_EQ(m68k.runMode, 1u);
  const uint32_t sp = m68k.a[7];
  EXPECT_EQ(sp, kSsp - 14);
  EXPECT_EQ(TestBus::word(sp), 0x0005u) << "supervisor data, write, instruction";
  EXPECT_EQ(TestBus::longAt(sp + 2), 0x1235u) << "access address";
  EXPECT_EQ(TestBus::word(sp + 6), 0x3280u) << "opcode";
  EXPECT_EQ(TestBus::word(sp + 8), 0x2708u) << "SR with the flags of the move already stored";
  EXPECT_EQ(TestBus::longAt(sp + 10), kOddWrite + 2u) << "pc past the opcode";
  EXPECT_EQ(TestBus::word(0x1234), 0u) << "nothing written";
  runFor(400);
  EXPECT_EQ(lastVector(), 3u);
}

TEST_F(M68kScenario, ReadFaultAfterInterruptSetsReadAndInstructionBits) {
  // The I/N bit follows instrMode (8 after an interrupt), R/W is 0x10 for a read.
  start(kOddWrite, 0x2700);
  m68k.instrMode = 8;
  TestBus::setWords(kOddWrite, {0x3011});  // MOVE.W (A1),D0
  m68k.a[1] = 0x3001;
  test::m68kStepOne();
  EXPECT_EQ(TestBus::word(m68k.a[7]), 0x0005u | 0x10u | 8u);
}

TEST_F(M68kScenario, SecondAddressErrorBeforeRteHalts) {
  TestBus::setWord(kDouble, 1);
  start(kOddWrite, 0x2700);
  m68k.a[1] = 0x1235;
  m68k.cycles = 0;
  m68kRun(10000);
  EXPECT_EQ(m68k.stopped, 2u);
  EXPECT_LT(m68k.cycles, 10000u) << "the run returns at once";
  const uint32_t pc = m68k.pc;
  m68kRun(20000);
  EXPECT_EQ(m68k.cycles, 20000u);
  EXPECT_EQ(m68k.pc, pc);
}

// cycleEnd below the faulting opcode's table time: the halt time must not wrap.
TEST_F(M68kScenario, DoubleFaultTimeClampsAtZero) {
  start(kOddWrite, 0x2700);
  m68k.a[1] = 0x1235;
  m68k.runMode = 1;
  m68k.cycles = 0;
  m68kRun(10);
  EXPECT_EQ(m68k.stopped, 2u);
  EXPECT_EQ(m68k.cycles, 0u);
}

TEST_F(M68kScenario, RteClosesAnAddressErrorEpisode) {
  start(kTrapEntry, 0x2700);
  m68k.runMode = 1;
  runFor(1000);
  EXPECT_EQ(lastVector(), 35u);
  EXPECT_EQ(m68k.runMode, 0u);
  EXPECT_EQ(m68k.instrMode, 0u);
}

TEST_F(M68kScenario, PrivilegeViolationInUserMode) {
  start(kUserPrivilege, 0x2700);
  m68k.sp[0] = 0x8000;
  test::m68kStepOne();  // ANDI #0xDFFF,SR
  EXPECT_EQ(m68k.flagS, 0u);
  EXPECT_EQ(m68k.a[7], 0x8000u);
  EXPECT_EQ(test::m68kStepOne(), 238u) << "RESET in user mode";
  EXPECT_EQ(m68k.instrMode, 8u);
  EXPECT_EQ(TestBus::longAt(kSsp - 4), kUserPrivilege + 4) << "the opcode's own address";
  runFor(1000);
  EXPECT_EQ(lastVector(), 8u);
  EXPECT_EQ(m68k.d[1], 5u);
  EXPECT_EQ(m68k.flagS, 0u) << "RTE back to user mode";
}

TEST_F(M68kScenario, TrapPushesNextInstruction) {
  start(kTrapEntry, 0x2700);
  EXPECT_EQ(test::m68kStepOne(), 266u);
  EXPECT_EQ(TestBus::longAt(kSsp - 4), kTrapEntry + 2);
  runFor(1000);
  EXPECT_EQ(lastVector(), 35u);
  EXPECT_EQ(m68k.d[2], 7u);
}

TEST_F(M68kScenario, LineAAndLineFCost28AndIllegal238) {
  start(kOpcodeTraps, 0x2700);
  EXPECT_EQ(test::m68kStepOne(), 28u);
  EXPECT_EQ(TestBus::longAt(kSsp - 4), kOpcodeTraps);
  EXPECT_EQ(m68k.instrMode, 0u) << "line A leaves instrMode";
  runFor(200);
  EXPECT_EQ(lastVector(), 10u);
  // Back at the line-F opcode.
  for (int i = 0; i < 100 && m68k.pc != kOpcodeTraps + 2; ++i) test::m68kStepOne();
  EXPECT_EQ(test::m68kStepOne(), 28u);
  for (int i = 0; i < 100 && m68k.pc != kOpcodeTraps + 4; ++i) test::m68kStepOne();
  EXPECT_EQ(lastVector(), 11u);
  EXPECT_EQ(test::m68kStepOne(), 238u);
  EXPECT_EQ(m68k.instrMode, 8u);
  runFor(1000);
  EXPECT_EQ(lastVector(), 4u);
  EXPECT_EQ(exceptionCount(), 3u);
  EXPECT_EQ(m68k.d[2], 8u);
}

// The video chip's acknowledge sees the level being taken, after the mask is raised, and
// leaves the still pending level.
TEST_F(M68kScenario, AcknowledgeHookSeesLevelAndLeavesPendingOne) {
  static std::vector<uint32_t> levels, masks;
  levels.clear();
  masks.clear();
  vdpAckIrq = [](uint32_t level) -> uint32_t {
    levels.push_back(level);
    masks.push_back(m68k.intMask);
    m68kSetIrq(level == 6 ? 2 : 0);
    return 0xFF;  // ignored: autovectors only
  };
  start(kCountLoop, 0x2000);
  m68kSetIrq(6);
  runFor(4000);
  // Level 6 first; its RTE lowers the mask and takes the level 2 the acknowledge left.
  EXPECT_EQ(levels, (std::vector<uint32_t>{6, 2}));
  EXPECT_EQ(masks, (std::vector<uint32_t>{0x600, 0x200}));
  EXPECT_EQ(m68k.intLevel, 0u);
  EXPECT_EQ(lastVector(), 26u);
}

// A device access made during an instruction can ask for that instruction's table time.
TEST_F(M68kScenario, CurrentOpCyclesDuringAnAccess) {
  static uint32_t seen;
  seen = 0;
  TestBus::onDeviceWrite = [](uint32_t, uint32_t) { seen = m68kCurrentOpCycles(); };
  start(kDelayedWord, 0x2700);
  test::m68kStepOne();
  EXPECT_EQ(seen, m68kCycleTable[0x33C0]);
  EXPECT_EQ(seen, 112u) << "MOVE.W D0,(xxx).L is 16 cycles";
}

// [SECTION] Delayed interrupt

TEST_F(M68kScenario, DelayedIrqDuringMoveWordRunsOneMoreInstruction) {
  TestBus::onDeviceWrite = [](uint32_t, uint32_t) { m68kSetIrqDelayed(6); };
  start(kDelayedWord, 0x2000);
  runFor(2000);
  EXPECT_EQ(lastVector(), 30u);
  EXPECT_EQ(TestBus::longAt(kSsp - 4), kDelayedWord + 8) << "after the one extra MOVEQ";
  EXPECT_EQ(irqDelayGuard, 0u);
}

TEST_F(M68kScenario, DelayedIrqDuringMoveLongRunsNone) {
  TestBus::onDeviceWrite = [](uint32_t, uint32_t) { m68kSetIrqDelayed(6); };
  start(kDelayedLong, 0x2000);
  runFor(2000);
  EXPECT_EQ(lastVector(), 30u);
  EXPECT_EQ(TestBus::longAt(kSsp - 4), kDelayedLong + 6) << "right after the MOVE.L";
}

TEST_F(M68kScenario, DelayedIrqOutsideARunOnlyStoresTheLevel) {
  start(kCountLoop, 0x2000);
  const uint32_t cycles = m68k.cycles;
  m68kSetIrqDelayed(6);
  EXPECT_EQ(m68k.intLevel, 0x600u);
  EXPECT_EQ(m68k.pc, kCountLoop) << "no instruction outside a run";
  EXPECT_EQ(m68k.cycles, cycles);
  EXPECT_EQ(lastVector(), 0u);
  runFor(1000);
  EXPECT_EQ(lastVector(), 30u);
}

// The extra instruction faults: the guard must not stay set and the level is applied.
TEST_F(M68kScenario, DelayedIrqWhoseExtraInstructionFaults) {
  TestBus::onDeviceWrite = [](uint32_t, uint32_t) { m68kSetIrqDelayed(6); };
  start(kDelayedFault, 0x2000);
  m68k.a[1] = 0x1235;
  runFor(2000);
  EXPECT_EQ(irqDelayGuard, 0u);
  EXPECT_EQ(m68k.intLevel, 0x600u);
  EXPECT_EQ(lastVector(), 3u);
  // A later delayed call works normally again.
  m68k.runMode = 0;
  start(kDelayedWord, 0x2000);
  runFor(2000);
  EXPECT_EQ(lastVector(), 30u);
}

TEST_F(M68kScenario, DelayedIrqFromInsideTheExtraInstructionOnlyChecks) {
  static int calls;
  calls = 0;
  TestBus::onDeviceWrite = [](uint32_t, uint32_t) { m68kSetIrqDelayed(++calls == 1 ? 6 : 2); };
  start(kDelayedWord, 0x2000);
  // The extra instruction writes to the device too; then a loop.
  TestBus::setWords(kDelayedWord + 6, {0x33C0, 0x00A0, 0x0000, 0x60FE});
  runFor(2000);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(lastVector(), 30u) << "the inner call did not store level 2";
}

// [SECTION] Register access and levels

struct SetRegRow {
  const char* name;
  uint32_t sr;
  uint32_t index;
  uint32_t M68kState::*field;
  int slot;  // index into the field's array, or -1 for a plain field
};

class M68kSetReg : public ::testing::TestWithParam<SetRegRow> {};

TEST_P(M68kSetReg, WritesTheNamedRegister) {
  test::freshCore();
  const SetRegRow& row = GetParam();
  m68kSetReg(M68K_REG_SR, row.sr);
  m68kSetReg(row.index, 0xCAFEBABE);
  uint32_t got;
  if (row.index == M68K_REG_PC) got = m68k.pc;
  else if (row.index == M68K_REG_IR) got = m68k.ir;
  else if (row.index < M68K_REG_A0) got = m68k.d[row.index - M68K_REG_D0];
  else if (row.index <= M68K_REG_A7) got = m68k.a[row.index - M68K_REG_A0];
  else got = row.slot >= 0 ? (row.slot == 7 ? m68k.a[7] : m68k.sp[row.slot]) : 0;
  EXPECT_EQ(got, row.index == M68K_REG_IR ? 0xBABEu : 0xCAFEBABEu);
}

INSTANTIATE_TEST_SUITE_P(
    Indices, M68kSetReg,
    ::testing::Values(SetRegRow{"D5", 0x2700, M68K_REG_D0 + 5, nullptr, -1},
                      SetRegRow{"A6", 0x2700, M68K_REG_A0 + 6, nullptr, -1},
                      SetRegRow{"A7", 0x2700, M68K_REG_A7, nullptr, -1}, SetRegRow{"Pc", 0x2700, M68K_REG_PC, nullptr, -1},
                      SetRegRow{"Ir", 0x2700, M68K_REG_IR, nullptr, -1},
                      SetRegRow{"SpSupervisor", 0x2700, M68K_REG_SP, nullptr, 7},
                      SetRegRow{"UspInUserModeIsA7", 0x0000, M68K_REG_USP, nullptr, 7},
                      SetRegRow{"UspInSupervisorMode", 0x2700, M68K_REG_USP, nullptr, 0},
                      SetRegRow{"SspInSupervisorModeIsA7", 0x2700, M68K_REG_SSP, nullptr, 7},
                      SetRegRow{"SspInUserMode", 0x0000, M68K_REG_SSP, nullptr, 4}),
    [](const auto& row) { return std::string(row.param.name); });

// An index no register has is the caller's mistake: it asserts and writes nothing.
TEST(M68kSetRegIndex, UnknownIndexAssertsAndChangesNothing) {
  test::freshCore();
  m68kSetSr(0x2700);
  const M68kState before = m68k;
  test::AssertCounter asserts;
  m68kSetReg(M68K_REG_COUNT, 0xCAFEBABE);
  m68kSetReg(0xFFFFFFFF, 0xCAFEBABE);
  EXPECT_EQ(asserts.hits(), test::AssertCounter::expected(2));
  EXPECT_EQ(std::memcmp(&before, &m68k, sizeof m68k), 0);
}

TEST(M68kSetRegSr, SwitchesStacks) {
  test::freshCore();
  m68kSetSr(0x2700);
  m68k.a[7] = 0x1000;
  m68k.sp[0] = 0x2000;
  m68kSetReg(M68K_REG_SR, 0x0700);
  EXPECT_EQ(m68k.a[7], 0x2000u);
  EXPECT_EQ(m68k.sp[4], 0x1000u);
  EXPECT_EQ(m68kGetSr(), 0x0700u);
}

// Levels are kept to 0-7, so they cannot index past the exception-time table.
struct LevelRow {
  const char* name;
  uint32_t set;
  uint32_t orWith;
  uint32_t stored;
};

class M68kIrqLevel : public ::testing::TestWithParam<LevelRow> {};

TEST_P(M68kIrqLevel, IsMaskedToThreeBits) {
  test::freshCore();
  m68kSetIrq(GetParam().set);
  m68kOrIrq(GetParam().orWith);
  EXPECT_EQ(m68k.intLevel, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Levels, M68kIrqLevel,
                         ::testing::Values(LevelRow{"Plain", 4, 0, 0x400}, LevelRow{"OrAddsBits", 4, 2, 0x600},
                                           LevelRow{"SetAbove7", 0x0F, 0, 0x700}, LevelRow{"Set256", 0x100, 0, 0},
                                           LevelRow{"OrAbove7", 1, 0x12, 0x300}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(M68kIrqLevel, HugeLevelTakesLevelSeven) {
  test::freshCore();
  TestBus::setLong(0x7C, 0x1000);  // vector 31
  TestBus::setWords(0x1000, {0x4E71});
  m68k.a[7] = 0x8000;
  m68k.pc = 0x3000;
  m68kSetSr(0x2000);
  m68kSetIrq(0xFFFFFFFF);
  m68kRun(m68k.cycles + 1);
  EXPECT_EQ(m68k.intMask, 0x700u);
  EXPECT_EQ(m68k.pc, 0x1000u);
}

// [SECTION] Time scaling
//
// Every charge (run loop, handler corrections, exceptions) goes through cycleRatio in 64
// bits. At 64.0 a table time of 252 times the ratio needs 34 bits; a 32-bit product would
// wrap and charge almost nothing.

// Addresses of the hand-written programs below.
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
    [](const auto& row) { return std::string(row.param.name); });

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

}  // namespace
}  // namespace emu
