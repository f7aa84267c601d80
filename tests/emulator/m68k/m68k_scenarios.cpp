// Reset, run, interrupts, STOP and HALT, address errors, privilege violations, traps and
// the delayed interrupt, run on the assembled scenario program (tests/roms/m68k/scenario.s).
//
// Still wanted: an interrupt taken by m68kSetSr during a state restore with an odd SSP.
#include <gtest/gtest.h>

#include <vector>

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
  m68kSetReg(17, row.sr);
  m68kSetReg(row.index, 0xCAFEBABE);
  uint32_t got;
  if (row.index == 16) got = m68k.pc;
  else if (row.index == 21) got = m68k.ir;
  else if (row.index <= 7) got = m68k.d[row.index];
  else if (row.index <= 15) got = m68k.a[row.index - 8];
  else got = row.slot >= 0 ? (row.slot == 7 ? m68k.a[7] : m68k.sp[row.slot]) : 0;
  EXPECT_EQ(got, row.index == 21 ? 0xBABEu : 0xCAFEBABEu);
}

INSTANTIATE_TEST_SUITE_P(
    Indices, M68kSetReg,
    ::testing::Values(SetRegRow{"D5", 0x2700, 5, nullptr, -1}, SetRegRow{"A6", 0x2700, 14, nullptr, -1},
                      SetRegRow{"A7", 0x2700, 15, nullptr, -1}, SetRegRow{"Pc", 0x2700, 16, nullptr, -1},
                      SetRegRow{"Ir", 0x2700, 21, nullptr, -1}, SetRegRow{"SpSupervisor", 0x2700, 18, nullptr, 7},
                      SetRegRow{"UspInUserModeIsA7", 0x0000, 19, nullptr, 7},
                      SetRegRow{"UspInSupervisorMode", 0x2700, 19, nullptr, 0},
                      SetRegRow{"SspInSupervisorModeIsA7", 0x2700, 20, nullptr, 7},
                      SetRegRow{"SspInUserMode", 0x0000, 20, nullptr, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(M68kSetRegSr, SwitchesStacks) {
  test::freshCore();
  m68kSetSr(0x2700);
  m68k.a[7] = 0x1000;
  m68k.sp[0] = 0x2000;
  m68kSetReg(17, 0x0700);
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
                         [](const auto& info) { return std::string(info.param.name); });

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

}  // namespace
}  // namespace emu
