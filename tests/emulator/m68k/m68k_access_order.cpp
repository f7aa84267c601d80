// Order and width of the bus accesses as a device sees them, and the memory paths'
// handling of odd offsets, block ends and stray bits from handlers.
#include <gtest/gtest.h>

#include <vector>

#include "tests/emulator/m68k/m68k_test_bus.h"

namespace emu {
namespace {

using test::BusEvent;
using namespace test;
using test::TestBus;

constexpr uint32_t kAccessOrder = 0xE00;  // entry of scenario.s: one instruction per row below
constexpr uint32_t kDev = 0xA00000;

struct OrderRow {
  const char* name;
  uint32_t pc;
  uint32_t reg;  // index into a[] set to the device address
  std::vector<BusEvent> expected;
};

class M68kAccessOrder : public ::testing::TestWithParam<OrderRow> {};

TEST_P(M68kAccessOrder, DeviceSeesAccessesInOrder) {
  test::freshCore();
  ASSERT_TRUE(TestBus::loadImage(M68K_ROM_DIR "/scenario.bin"));
  m68kReset();
  const OrderRow& row = GetParam();
  m68k.pc = row.pc;
  m68k.d[0] = 0x11223344;
  m68k.a[row.reg] = kDev + 0x20;
  TestBus::setLong(0x20, 0);  // device storage is block-relative
  TestBus::log.clear();
  test::m68kStepOne();
  EXPECT_EQ(TestBus::log, row.expected);
}

// Data is what the device receives: words for word writes, bytes for byte writes.
INSTANTIATE_TEST_SUITE_P(
    Instructions, M68kAccessOrder,
    ::testing::Values(
        // MOVE.L to -(An): two word writes, the low word (higher address) first.
        OrderRow{"MoveLongPredecrementLowWordFirst", kAccessOrder, 0, {{kWrite16, kDev + 0x1E, 0x3344}, {kWrite16, kDev + 0x1C, 0x1122}}},
        // Read-modify-write long: the handler read is low word first, the write high word first.
        OrderRow{"AddLongMemory", kAccessOrder + 2, 1,
                 {{kRead16, kDev + 0x22, 0}, {kRead16, kDev + 0x20, 0}, {kWrite16, kDev + 0x20, 0x1122}, {kWrite16, kDev + 0x22, 0x3344}}},
        // Scc to memory writes without reading first.
        OrderRow{"SccWritesWithoutRead", kAccessOrder + 4, 2, {{kWrite8, kDev + 0x20, 0xFF}}},
        // MOVE from SR to memory writes without reading first.
        OrderRow{"MoveFromSrWritesWithoutRead", kAccessOrder + 6, 3, {{kWrite16, kDev + 0x20, 0x2704}}},
        OrderRow{"MoveLongReadLowWordFirst", kAccessOrder + 8, 4, {{kRead16, kDev + 0x22, 0}, {kRead16, kDev + 0x20, 0}}},
        OrderRow{"MoveLongWriteHighWordFirst", kAccessOrder + 10, 5, {{kWrite16, kDev + 0x20, 0x1122}, {kWrite16, kDev + 0x22, 0x3344}}},
        // Unlike MOVE.L, ADD.L to -(An) writes the long high word first.
        OrderRow{"AddLongPredecrementHighWordFirst", kAccessOrder + 12, 6,
                 {{kRead16, kDev + 0x1E, 0}, {kRead16, kDev + 0x1C, 0}, {kWrite16, kDev + 0x1C, 0x1122}, {kWrite16, kDev + 0x1E, 0x3344}}}),
    [](const auto& row) { return std::string(row.param.name); });

class M68kMemoryPaths : public ::testing::Test {
 protected:
  void SetUp() override { test::freshCore(); }
};

// A long at the last word of a handled block: both halves through the first block's
// handler, low word first; the write sends its second half to the next block's own path.
TEST_F(M68kMemoryPaths, LongAcrossHandledBlockEnd) {
  m68kMemoryMap[0xA1] = M68kMemoryMapEntry{TestBus::ram.data(), nullptr, nullptr, nullptr, nullptr};
  m68kRead32(0xA0FFFE);
  const std::vector<BusEvent> reads = {{kRead16, 0xA10000, 0}, {kRead16, 0xA0FFFE, 0}};
  EXPECT_EQ(TestBus::log, reads);
  TestBus::log.clear();
  m68kWrite32(0xA0FFFE, 0xAABBCCDD);
  const std::vector<BusEvent> writes = {{kWrite16, 0xA0FFFE, 0xAABB}};
  EXPECT_EQ(TestBus::log, writes);
  EXPECT_EQ(TestBus::word(0x000000), 0xCCDDu) << "low word stored directly in block 0xA1's storage";
}

TEST_F(M68kMemoryPaths, HandlersSeeAddressesMaskedTo24Bits) {
  m68kRead16(0xFFA00010);
  m68kWriteByte(0x12A00013, 0x5A);
  const std::vector<BusEvent> expected = {{kRead16, 0xA00010, 0}, {kWrite8, 0xA00013, 0x5A}};
  EXPECT_EQ(TestBus::log, expected);
}

// Handlers that return stray upper bits must not reach results or flags.
TEST_F(M68kMemoryPaths, StrayHandlerBitsAreMasked) {
  TestBus::strayBits = 0xDEAD0000;
  TestBus::device[0x11] = 0x7F;  // emulated byte at 0xA00010
  TestBus::device[0x10] = 0x80;  // emulated byte at 0xA00011
  EXPECT_EQ(m68kRead16(0xA00010), 0x7F80u);
  EXPECT_EQ(m68kReadByte(0xA00010), 0x7Fu);
  EXPECT_EQ(m68kRead32(0xA00010), 0x7F800000u);
  // MOVE.W (A0),D0 keeps D0's upper word and takes N and Z from 16 bits only.
  TestBus::setWords(0x1000, {0x3010});
  m68k.pc = 0x1000;
  m68k.a[0] = 0xA00010;
  m68k.d[0] = 0x12340000;
  m68kSetSr(0x2700);
  test::m68kStepOne();
  EXPECT_EQ(m68k.d[0], 0x12347F80u);
  EXPECT_EQ(m68kGetSr() & 0xF, 0u);
}

struct OddRow {
  const char* name;
  uint32_t address;
  uint32_t expected;
};

class M68kOddDirectRead : public ::testing::TestWithParam<OddRow> {};

// An odd direct word read takes the emulated byte at A + 2 as its high half and the byte at
// A - 1 as its low half; at offset 0xFFFF the high byte comes from the next block.
TEST_P(M68kOddDirectRead, ComposesFromBytes) {
  test::freshCore();
  for (uint32_t a = 0; a < 0x20000; ++a) TestBus::ram[a ^ 1] = static_cast<uint8_t>(a * 7 + (a >> 16));
  auto byteAt = [](uint32_t a) { return static_cast<uint32_t>(static_cast<uint8_t>(a * 7 + (a >> 16))); };
  EXPECT_EQ(m68kDirectRead16(GetParam().address), GetParam().expected);
  EXPECT_EQ(GetParam().expected, (byteAt(GetParam().address + 2) << 8) | byteAt(GetParam().address - 1));
}

INSTANTIATE_TEST_SUITE_P(Offsets, M68kOddDirectRead,
                         ::testing::Values(OddRow{"Inside", 0x0101, 0x1500},
                                           OddRow{"BlockEnd", 0x0FFFF, ((0x10001u * 7 + 1) & 0xFF) << 8 | ((0xFFFEu * 7) & 0xFF)}),
                         [](const auto& row) { return std::string(row.param.name); });

// A PC-relative word at an odd address reads the same composed value and never faults.
TEST_F(M68kMemoryPaths, OddPcRelativeReadDoesNotFault) {
  TestBus::setWords(0x1000, {0x303A, 0x0003});  // MOVE.W (3,PC),D0: address 0x1005
  TestBus::setWords(0x1004, {0x1122, 0x3344});   // bytes 0x11 0x22 0x33 0x44 at 0x1004..
  m68k.pc = 0x1000;
  m68kSetSr(0x2700);
  test::m68kStepOne();
  EXPECT_EQ(m68k.runMode, 0u);
  EXPECT_EQ(m68k.d[0] & 0xFFFF, 0x4411u) << "high byte from A + 2 (0x1007), low byte from A - 1 (0x1004)";
}

TEST_F(M68kMemoryPaths, AbsoluteWordReachesTopBlock) {
  TestBus::work[0xFFF0] = 0x5A;  // emulated byte 0xFFFFF1
  TestBus::setWords(0x1000, {0x1038, 0xFFF1});  // MOVE.B (0xFFF1).W,D0
  m68k.pc = 0x1000;
  test::m68kStepOne();
  EXPECT_EQ(m68k.d[0] & 0xFF, 0x5Au);
}

struct StepRow {
  const char* name;
  uint16_t opcode;
  uint32_t a7Before;
  uint32_t expectA6;
  uint32_t expectA7;
  uint32_t writtenAt;
};

class M68kByteStep : public ::testing::TestWithParam<StepRow> {};

// Byte accesses through A7 step by 2 so the stack stays even; other registers step by 1.
TEST_P(M68kByteStep, PredecrementAndPostincrement) {
  test::freshCore();
  const StepRow& r = GetParam();
  TestBus::setWords(0x1000, {r.opcode});
  m68k.pc = 0x1000;
  m68kSetSr(0x2700);
  m68k.a[7] = r.a7Before;
  m68k.a[6] = 0x5000;
  m68k.d[1] = 0xAB;
  test::m68kStepOne();
  EXPECT_EQ(m68k.a[6], r.expectA6);
  EXPECT_EQ(m68k.a[7], r.expectA7);
  if (r.writtenAt) {
    EXPECT_EQ(TestBus::ram[r.writtenAt ^ 1], 0xABu);
  }
}

INSTANTIATE_TEST_SUITE_P(Moves, M68kByteStep,
                         ::testing::Values(StepRow{"ToPredecA7", 0x1F01, 0x4000, 0x5000, 0x3FFE, 0x3FFE},
                                           StepRow{"ToPredecA6", 0x1D01, 0x4000, 0x4FFF, 0x4000, 0x4FFF},
                                           StepRow{"PostincA7ToPredecA7", 0x1F1F, 0x4000, 0x5000, 0x4000, 0},
                                           StepRow{"SeqToPredecA7", 0x57E7, 0x4000, 0x5000, 0x3FFE, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// An address error from a word write through (An)+ leaves the register stepped.
TEST_F(M68kMemoryPaths, FaultKeepsPostincrementStep) {
  TestBus::setLong(0x0C, 0x2000);
  TestBus::setWords(0x2000, {0x60FE});
  TestBus::setWords(0x1000, {0x30C0});  // MOVE.W D0,(A0)+
  m68k.pc = 0x1000;
  m68kSetSr(0x2700);
  m68k.a[7] = 0x8000;
  m68k.a[0] = 0x3001;
  test::m68kStepOne();
  EXPECT_EQ(m68k.a[0], 0x3003u);
  EXPECT_EQ(TestBus::longAt(m68k.a[7] + 2), 0x3001u) << "frame holds the odd address";
}

// Block ends and handler data on hand-written programs.

// A long read at the last word of a plain block takes its low word from the next block.
TEST(M68kMemoryBlocks, DirectLongReadCrossesIntoTheNextBlock) {
  test::freshCore();
  TestBus::setWord(0x000000, 0xAAAA);  // what a wrap inside the first block would read
  TestBus::setWord(0x00FFFE, 0x1234);
  TestBus::setWord(0x010000, 0x5678);
  TestBus::setWords(0x1000, {0x2010});  // MOVE.L (A0),D0
  m68k.pc = 0x1000;
  m68kSetSr(0x2700);
  m68k.a[7] = 0x8000;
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
  TestBus::setWords(0x1000, {GetParam().opcode});
  m68k.pc = 0x1000;
  m68kSetSr(0x2700);
  m68k.a[7] = 0x8000;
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
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace emu
