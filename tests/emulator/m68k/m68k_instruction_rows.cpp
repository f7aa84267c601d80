// One instruction per row: operands and flags in, results, condition codes, pc and the
// time in master clocks out. Times are worked out by hand from the cycle rules (MUL and
// DIV by their bit-pattern algorithms), not taken from the core.
//
#include <gtest/gtest.h>

#include <vector>

#include "tests/emulator/m68k/m68k_test_bus.h"

namespace emu {
namespace {

using test::TestBus;

constexpr uint32_t kCode = 0x1000;
constexpr uint32_t kStack = 0x8000;
// Marks a row whose end pc is not checked. An odd pc is a legal expectation here (kCode + 1 in
// Flow), so the marker is a value that lies far outside the addresses used by the rows.
constexpr uint32_t kAny = 0xFFFFFFFF;
constexpr uint32_t kVectorTarget = 0x4000;  // every exception vector points here

// One instruction with its state before and after. The members up to clocks are positional and
// have no defaults, so a row has to give them all; outPc and stack may be left off. A7 is not part
// of the row: it starts at kStack and its end value is not compared, which is why stack effects
// have their own tests further down.
struct InsnRow {
  const char* name;
  std::vector<uint16_t> code;
  uint32_t d0, d1, a0;
  uint16_t sr;  // SR before (supervisor unless the row says otherwise)
  uint32_t outD0, outD1, outA0;
  uint16_t outCcr;  // X N Z V C after
  // Seven master clocks make one CPU cycle, so 28 is a 4-cycle instruction. Sums such as 28 + 280
  // keep the immediate word's fetch apart from the time of the multiply or divide itself.
  uint32_t clocks;
  uint32_t outPc = kAny;
  std::vector<uint16_t> stack = {};  // words at kStack, where A7 points
};

class M68kInstruction : public ::testing::TestWithParam<InsnRow> {};

// Builds vectors, code, stack and registers on a fresh core, steps once and compares. An exception
// raised by the instruction belongs to the same step, so trap rows expect its time and the
// vector's pc together.
TEST_P(M68kInstruction, ResultFlagsAndTime) {
  const InsnRow& r = GetParam();
  test::freshCore();
  // Vectors 2 to 47 are the longs at 0x08 to 0xBC, which takes in zero divide (5), CHK (6) and
  // TRAPV (7). As they share one target, a row shows that an exception was taken but not which
  // one.
  for (uint32_t v = 2; v < 48; ++v) TestBus::setLong(v * 4, kVectorTarget);
  // 0x60FE is a branch to itself, so the pc stays at kVectorTarget even if the handler is run.
  TestBus::setWords(kVectorTarget, {0x60FE});
  uint32_t at = kCode;
  for (uint16_t w : r.code) TestBus::setWord(at, w), at += 2;
  at = kStack;
  for (uint16_t w : r.stack) TestBus::setWord(at, w), at += 2;
  m68k.pc = kCode;
  m68kSetSr(r.sr);
  // Set after the SR, so A7 is kStack whatever a change of mode does to the active stack pointer.
  m68k.a[7] = kStack;
  m68k.d[0] = r.d0;
  m68k.d[1] = r.d1;
  m68k.a[0] = r.a0;
  // This check also runs the instruction; the comparisons below depend on it coming first.
  EXPECT_EQ(test::m68kStepOne(), r.clocks);
  EXPECT_EQ(m68k.d[0], r.outD0);
  EXPECT_EQ(m68k.d[1], r.outD1);
  EXPECT_EQ(m68k.a[0], r.outA0);
  EXPECT_EQ(m68kGetCcr(), r.outCcr);
  // Rows without outPc prove results and time only; a wrong instruction length would not show in
  // them.
  if (r.outPc != kAny) {
    EXPECT_EQ(m68k.pc, r.outPc);
  }
}

// Rows OR the flags below into this value to form the SR before the instruction. Used alone it
// starts with X clear, which matters to ADDX, SUBX and NEGX.
constexpr uint16_t S = 0x2700;  // supervisor, mask 7, flags clear
constexpr uint16_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;

// Branch displacements count from the word after the opcode: 0x0010 at kCode leads to kCode +
// 0x12, and DBcc's 0xFFFE (-2) leads back to kCode. DBcc counts in the low word only, so
// 0x12340000 becomes 0x1234FFFF and the loop ends. JsrPcIndexed has D0 = 0 as index and no
// displacement, so its target is the extension word itself, kCode + 2.
INSTANTIATE_TEST_SUITE_P(
    Flow, M68kInstruction,
    ::testing::Values(
        InsnRow{"BneShortNotTaken", {0x6602}, 0, 0, 0, S | Z, 0, 0, 0, Z, 56, kCode + 2},
        InsnRow{"BneShortTaken", {0x6602}, 0, 0, 0, S, 0, 0, 0, 0, 70, kCode + 4},
        InsnRow{"BeqWordTaken", {0x6700, 0x0010}, 0, 0, 0, S | Z, 0, 0, 0, Z, 70, kCode + 0x12},
        InsnRow{"BeqWordNotTaken", {0x6700, 0x0010}, 0, 0, 0, S, 0, 0, 0, 0, 84, kCode + 4},
        InsnRow{"BraWordSameAsJmpPcRelative", {0x6000, 0x0010}, 0, 0, 0, S, 0, 0, 0, 0, 70, kCode + 0x12},
        InsnRow{"JmpPcRelative", {0x4EFA, 0x0010}, 0, 0, 0, S, 0, 0, 0, 0, 70, kCode + 0x12},
        // A displacement of -1 leaves an odd pc; nothing is raised.
        InsnRow{"BraShortMinusOne", {0x60FF}, 0, 0, 0, S, 0, 0, 0, 0, 70, kCode + 1},
        InsnRow{"DbfFallsThroughAtMinusOne", {0x51C8, 0xFFFE}, 0x12340000, 0, 0, S, 0x1234FFFF, 0, 0, 0, 98, kCode + 4},
        InsnRow{"DbfBranches", {0x51C8, 0xFFFE}, 0x12340001, 0, 0, S, 0x12340000, 0, 0, 0, 70, kCode},
        InsnRow{"DbeqTrueLeavesCounter", {0x57C8, 0xFFFE}, 7, 0, 0, S | Z, 7, 0, 0, Z, 84, kCode + 4},
        InsnRow{"SneTrue", {0x56C1}, 0, 0x12345600, 0, S, 0, 0x123456FF, 0, 0, 42},
        InsnRow{"SneFalse", {0x56C1}, 0, 0x123456FF, 0, S | Z, 0, 0x12345600, 0, Z, 28},
        InsnRow{"St", {0x50C1}, 0, 0, 0, S, 0, 0xFF, 0, 0, 42},
        InsnRow{"Sf", {0x51C1}, 0, 0xFF, 0, S, 0, 0, 0, 0, 28},
        InsnRow{"JsrPcIndexed", {0x4EBB, 0x0000}, 0, 0, 0, S, 0, 0, 0, 0, 154, kCode + 2},
        InsnRow{"RtrRestoresOnlyCcr", {0x4E77}, 0, 0, 0, S, 0, 0, 0, X | N | Z | V | C, 140, 0x3000,
                {0xFFFF, 0x0000, 0x3000}}),
    [](const auto& row) { return std::string(row.param.name); });

// MULU takes 38 cycles plus 2 for each one bit in the source: 5 has two, giving 266 + 2 * 14. MULS
// counts changes between neighbouring bits with a 0 appended below bit 0: 0xFFFF has one (266 + 14
// = 280), 0x5555 has sixteen (490). Divides leave the remainder in the upper word and the quotient
// in the lower, the remainder taking the dividend's sign: 100 / -7 is -14 remainder 2, 0x0002FFF2.
// On overflow D0 keeps its old value.
INSTANTIATE_TEST_SUITE_P(
    MulDiv, M68kInstruction,
    ::testing::Values(
        InsnRow{"MuluAllOnes", {0xC0C1}, 0xFFFF, 0xFFFF, 0, S, 0xFFFE0001, 0xFFFF, 0, N, 266 + 16 * 14},
        InsnRow{"MulsMinusOneOneTransition", {0xC1FC, 0xFFFF}, 2, 0, 0, S, 0xFFFFFFFE, 0, 0, N, 28 + 280},
        InsnRow{"Muls5555SixteenTransitions", {0xC1FC, 0x5555}, 1, 0, 0, S, 0x5555, 0, 0, 0, 28 + 490},
        InsnRow{"MulsZero", {0xC1FC, 0x0000}, 0x1234, 0, 0, S, 0, 0, 0, Z, 28 + 266},
        InsnRow{"MuluKeepsX", {0xC0C1}, 3, 5, 0, S | X, 15, 5, 0, X, 266 + 2 * 14},
        InsnRow{"DivuOverflow", {0x80FC, 0x0001}, 0x00010000, 0, 0, S, 0x00010000, 0, 0, N | V, 28 + 70},
        InsnRow{"Divu100By7", {0x80FC, 0x0007}, 100, 0, 0, S, 0x0002000E, 0, 0, 0, 28 + 910},
        InsnRow{"DivuFFFFBy1", {0x80FC, 0x0001}, 0xFFFF, 0, 0, S, 0xFFFF, 0, 0, N, 28 + 742},
        InsnRow{"DivuByZero", {0x80FC, 0x0000}, 100, 0, 0, S | C, 100, 0, 0, 0, 28 + 266, kVectorTarget},
        InsnRow{"DivsByZero", {0x81FC, 0x0000}, 100, 0, 0, S | N, 100, 0, 0, N, 28 + 266, kVectorTarget},
        InsnRow{"DivsOverflowTime", {0x81FC, 0x0001}, 0x7FFFFFFF, 0, 0, S, 0x7FFFFFFF, 0, 0, N | V, 28 + 112},
        InsnRow{"DivsMinusOneByOne", {0x81FC, 0x0001}, 0xFFFFFFFF, 0, 0, S, 0x0000FFFF, 0, 0, N, 28 + 1092},
        InsnRow{"DivsMinusSevenByTwo", {0x81FC, 0x0002}, 0xFFFFFFF9, 0, 0, S, 0xFFFFFFFD, 0, 0, N, 28 + 1078},
        InsnRow{"Divs100ByMinusSeven", {0x81FC, 0xFFF9}, 100, 0, 0, S, 0x0002FFF2, 0, 0, N, 28 + 1022},
        // Kept as the processor's result table has it: quotient 0, Z set, no overflow.
        InsnRow{"DivsMinIntByMinusOne", {0x81FC, 0xFFFF}, 0x80000000, 0, 0, S, 0, 0, 0, Z, 28 + 1078}),
    [](const auto& row) { return std::string(row.param.name); });

// ADDQ and SUBQ to An work on all 32 bits and leave the flags alone, even with word size. A data
// field of 0 means 8, hence 1 + 8 = 9 in AddqEight. The X forms can clear Z but not set it, so a
// zero result keeps the Z it started with, and multi-word sums can test Z at the end. Word
// operands for An are sign-extended first: 0x100 - 0xFFFF8000 gives 0x8100.
INSTANTIATE_TEST_SUITE_P(
    AddSubCompare, M68kInstruction,
    ::testing::Values(
        InsnRow{"AddqWordToAnWholeRegister", {0x5248}, 0, 0, 0x0000FFFF, S | N, 0, 0, 0x00010000, N, 56},
        InsnRow{"SubqWordToAnWraps", {0x5348}, 0, 0, 0, S, 0, 0, 0xFFFFFFFF, 0, 56},
        InsnRow{"AddqEight", {0x5040}, 1, 0, 0, S, 9, 0, 0, 0, 28},
        InsnRow{"AddLongImmCarryToZero", {0xD0BC, 0x0000, 0x0001}, 0xFFFFFFFF, 0, 0, S, 0, 0, 0, X | Z | C, 112},
        InsnRow{"AddWordImmOverflow", {0xD07C, 0x0001}, 0x00007FFF, 0, 0, S, 0x00008000, 0, 0, N | V, 56},
        InsnRow{"SubByteSelf", {0x9201}, 0, 0x55, 0, S | X | C, 0, 0, 0, Z, 28},
        InsnRow{"SubWordBorrow", {0x907C, 0x0001}, 0x12340000, 0, 0, S, 0x1234FFFF, 0, 0, X | N | C, 56},
        InsnRow{"SubxByteWithX", {0x9300}, 0, 0, 0, S | X | Z, 0, 0xFF, 0, X | N | C, 28},
        InsnRow{"AddxWordZeroKeepsZ", {0xD141}, 0, 0, 0, S | Z, 0, 0, 0, Z, 28},
        InsnRow{"AddxWordZeroKeepsZClear", {0xD141}, 0, 0, 0, S, 0, 0, 0, 0, 28},
        InsnRow{"AddaWordMinusOne", {0xD0FC, 0xFFFF}, 0, 0, 0x100, S, 0, 0, 0xFF, 0, 84},
        InsnRow{"SubaWord8000", {0x90C0}, 0x00008000, 0, 0x100, S, 0x8000, 0, 0x8100, 0, 56},
        InsnRow{"CmpByteLeavesX", {0xB001}, 0, 1, 0, S | X, 0, 1, 0, X | N | C, 28},
        InsnRow{"CmpLongOverflow", {0xB081}, 0x80000000, 1, 0, S, 0x80000000, 1, 0, V, 42},
        InsnRow{"CmpaWordSignExtends", {0xB0FC, 0xFFFF}, 0, 0, 0xFFFFFFFF, S, 0, 0, 0xFFFFFFFF, Z, 70},
        InsnRow{"CmpaLongWhole", {0xB1FC, 0x0000, 0xFFFF}, 0, 0, 0xFFFFFFFF, S, 0, 0, 0xFFFFFFFF, N, 98},
        InsnRow{"NegByte80", {0x4400}, 0x80, 0, 0, S, 0x80, 0, 0, X | N | V | C, 28},
        InsnRow{"NegZero", {0x4400}, 0, 0, 0, S | X | C, 0, 0, 0, Z, 28},
        InsnRow{"NegxLongZeroKeepsZ", {0x4080}, 0, 0, 0, S | Z, 0, 0, 0, Z, 42},
        InsnRow{"NegxLongZeroWithX", {0x4080}, 0, 0, 0, S | X | Z, 0xFFFFFFFF, 0, 0, X | N | C, 42}),
    [](const auto& row) { return std::string(row.param.name); });

// MOVEA.L (A0)+,A0 both steps and loads A0; the loaded long must be written last or 0x00C0FFEE
// would be lost. ChkNegativeTrapsWithNegativeBound has -1 against a bound of -16: the value is
// above the bound as well as negative, and the N expected afterwards shows that the negative case
// decides the flag.
INSTANTIATE_TEST_SUITE_P(
    MoveAndSystem, M68kInstruction,
    ::testing::Values(
        InsnRow{"MoveqMinusOneKeepsX", {0x70FF}, 0, 0, 0, S | X | Z, 0xFFFFFFFF, 0, 0, X | N, 28},
        InsnRow{"MoveByteKeepsUpperBits", {0x1001}, 0x12345678, 0xAB, 0, S | V | C, 0x123456AB, 0xAB, 0, N, 28},
        InsnRow{"MoveByteImmUsesLowByte", {0x103C, 0x1200}, 0xFFFFFFFF, 0, 0, S, 0xFFFFFF00, 0, 0, Z, 56},
        InsnRow{"MoveaWordSignExtendsNoFlags", {0x307C, 0x8000}, 0, 0, 0, S | Z, 0, 0, 0xFFFF8000, Z, 56},
        InsnRow{"MoveaLongPostincReadWins", {0x2058}, 0, 0, kStack, S, 0, 0, 0x00C0FFEE, 0, 84, kAny, {0x00C0, 0xFFEE}},
        InsnRow{"AndiCcrAllOnes", {0x023C, 0xFFFF}, 0, 0, 0, S | X | V, 0, 0, 0, X | V, 140},
        InsnRow{"EoriCcrTogglesX", {0x0A3C, 0x0010}, 0, 0, 0, S | N, 0, 0, 0, X | N, 140},
        InsnRow{"OriCcrUsesLowFiveBits", {0x003C, 0xFFE1}, 0, 0, 0, S | Z, 0, 0, 0, Z | C, 140},
        InsnRow{"MoveFromSrKeepsUpperWord", {0x40C0}, 0xAAAA5555, 0, 0, S | C, 0xAAAA2701, 0, 0, C, 42},
        InsnRow{"MoveToCcr", {0x44FC, 0xFF15}, 0, 0, 0, S, 0, 0, 0, X | Z | C, 112},
        InsnRow{"ResetSupervisor", {0x4E70}, 0, 0, 0, S, 0, 0, 0, 0, 924},
        InsnRow{"TrapvTaken", {0x4E76}, 0, 0, 0, S | V, 0, 0, 0, V, 266, kVectorTarget},
        InsnRow{"TrapvNotTaken", {0x4E76}, 0, 0, 0, S, 0, 0, 0, 0, 28, kCode + 2},
        InsnRow{"ChkAboveBoundTraps", {0x4181}, 5, 3, 0, S | N, 5, 3, 0, 0, 70 + 280, kVectorTarget},
        InsnRow{"ChkNegativeTrapsWithNegativeBound", {0x4181}, 0xFFFF, 0xFFF0, 0, S, 0xFFFF, 0xFFF0, 0, N, 70 + 280,
                kVectorTarget},
        InsnRow{"ChkZeroInBounds", {0x4181}, 0, 0, 0, S | N | V | C, 0, 0, 0, N | Z, 70, kCode + 2}),
    [](const auto& row) { return std::string(row.param.name); });

// JSR (A7): the target is the stack pointer from before the push.
TEST(M68kInstructionStack, JsrThroughA7) {
  test::freshCore();
  TestBus::setWords(kCode, {0x4E97});
  m68k.pc = kCode;
  m68kSetSr(0x2700);
  m68k.a[7] = kStack;
  test::m68kStepOne();
  // Taking the target after the push would give kStack - 4 here.
  EXPECT_EQ(m68k.pc, kStack);
  EXPECT_EQ(m68k.a[7], kStack - 4);
  // The opcode is a single word, so the return address is kCode + 2.
  EXPECT_EQ(TestBus::longAt(kStack - 4), kCode + 2);
}

// MOVE.W (A0)+,(A0)+ reads at A0 and writes at A0 + 2; ADDX.B -(A0),-(A0) reads A0-1 and
// A0-2 and writes at A0-2.
TEST(M68kInstructionStack, SameRegisterStepsApplyInOrder) {
  test::freshCore();
  TestBus::setWords(kCode, {0x30D8, 0xD108});
  TestBus::setWords(0x3000, {0x1234, 0x0000});
  m68k.pc = kCode;
  // Clears X, and MOVE does not change it, so the ADDX.B in the second step adds no extra one:
  // 0x12 + 0x34 = 0x46.
  m68kSetSr(0x2700);
  m68k.a[0] = 0x3000;
  test::m68kStepOne();
  EXPECT_EQ(m68k.a[0], 0x3004u);
  EXPECT_EQ(TestBus::word(0x3002), 0x1234u);
  // ADDX.B with A0 = 0x3004: source byte 0x34 at 0x3003, destination 0x12 at 0x3002.
  test::m68kStepOne();
  EXPECT_EQ(m68k.a[0], 0x3002u);
  // Only the high byte is replaced; the 0x34 below it is the source byte, left as it was.
  EXPECT_EQ(TestBus::word(0x3002), 0x4634u) << "0x12 + 0x34 stored at 0x3002";
}

// Register steps of the A7 byte forms and of one register used twice.
struct StepRow {
  const char* name;
  uint16_t opcode;
  uint32_t a0, a7;
  uint32_t outA0, outA7;
};

class M68kRegisterSteps : public ::testing::TestWithParam<StepRow> {};

// Checks only where the registers end up, not the data moved. A byte step through A7 is 2, so
// using A7 twice moves it by 4, while the same CMPM.B on A0 moves it by 2. Both steps must be
// applied to the one register; losing either would leave half the distance.
TEST_P(M68kRegisterSteps, EndValues) {
  test::freshCore();
  TestBus::setWords(kCode, {GetParam().opcode});
  m68k.pc = kCode;
  m68kSetSr(0x2700);
  m68k.a[0] = GetParam().a0;
  m68k.a[7] = GetParam().a7;
  test::m68kStepOne();
  EXPECT_EQ(m68k.runMode, 0u);
  EXPECT_EQ(m68k.a[0], GetParam().outA0);
  EXPECT_EQ(m68k.a[7], GetParam().outA7);
}

INSTANTIATE_TEST_SUITE_P(Forms, M68kRegisterSteps,
                         ::testing::Values(StepRow{"MoveLongPredecTwice", 0x2120, 0x3010, kStack, 0x3008, kStack},
                                           StepRow{"AddxBytePredecA7Twice", 0xDF0F, 0x3000, kStack, 0x3000, kStack - 4},
                                           StepRow{"CmpmBytePostincA7Twice", 0xBF0F, 0x3000, kStack, 0x3000, kStack + 4},
                                           StepRow{"CmpmBytePostincA0Twice", 0xB108, 0x3000, kStack, 0x3002, kStack},
                                           StepRow{"SubxLongPredecA0Twice", 0x9188, 0x3010, kStack, 0x3008, kStack}),
                         [](const auto& row) { return std::string(row.param.name); });

// MOVE.L -(A0),-(A0): reads the long at A0-4 and writes it at A0-8.
TEST(M68kInstructionStack, MoveLongPredecrementBothSides) {
  test::freshCore();
  TestBus::setWords(kCode, {0x2120});
  // Only the long at 0x300C is filled, so a source address taken after both decrements (0x3008)
  // would not deliver this value.
  TestBus::setLong(0x300C, 0xA1B2C3D4);
  m68k.pc = kCode;
  m68kSetSr(0x2700);
  m68k.a[0] = 0x3010;
  test::m68kStepOne();
  EXPECT_EQ(TestBus::longAt(0x3008), 0xA1B2C3D4u);
}

// faultAddress is the address expected in the exception frame, which for a predecrement store
// differs from the register's end value in outA1.
struct OddLongRow {
  const char* name;
  uint16_t opcode;
  uint32_t a1;
  uint32_t faultAddress;
  uint32_t outA1;
};

class M68kOddLongWrite : public ::testing::TestWithParam<OddLongRow> {};

// The address test comes before the first word: an odd long store writes neither word.
TEST_P(M68kOddLongWrite, StoresNothing) {
  test::freshCore();
  TestBus::setLong(0x0C, kVectorTarget);
  TestBus::setWords(kVectorTarget, {0x60FE});
  TestBus::setWords(kCode, {GetParam().opcode});
  m68k.pc = kCode;
  m68kSetSr(0x2700);
  m68k.a[7] = kStack;
  m68k.a[1] = GetParam().a1;
  // Neither half is zero, so a store of just one word would be seen by the scan at the end.
  m68k.d[0] = 0x11223344;
  test::m68kStepOne();
  EXPECT_EQ(m68k.pc, kVectorTarget);
  // The access address is the long after the frame's first word.
  EXPECT_EQ(TestBus::longAt(m68k.a[7] + 2), GetParam().faultAddress);
  EXPECT_EQ(m68k.a[1], GetParam().outA1);
  // Covers 0x2FF0 to 0x300F, on both sides of the store addresses, and relies on freshCore leaving
  // this memory zero.
  for (uint32_t a = 0x2FF0; a < 0x3010; a += 2) EXPECT_EQ(TestBus::word(a), 0u) << std::hex << a;
}

// The register step survives the fault. For -(A1), 0x3005 - 4 leaves A1 at 0x3001 while the fault
// is at 0x3003; for (A1)+ the fault is at 0x3001 and A1 still ends at 0x3005.
INSTANTIATE_TEST_SUITE_P(Stores, M68kOddLongWrite,
                         ::testing::Values(OddLongRow{"MoveLongToAi", 0x2280, 0x3001, 0x3001, 0x3001},
                                           // The low word at An + 2 is the first write, so it faults.
                                           OddLongRow{"MoveLongToPd", 0x2300, 0x3005, 0x3003, 0x3001},
                                           OddLongRow{"MoveLongToPi", 0x22C0, 0x3001, 0x3001, 0x3005}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace emu
