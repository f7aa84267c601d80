// Opcode, cycle and name tables: how the 65536 opcodes are spread over the handlers.
#include <gtest/gtest.h>

#include <string>

#include "emulator/m68k/m68k_internal.h"

namespace emu {
namespace {

std::string nameOf(uint32_t op) {
  char buf[64];
  m68kOpName(op, buf, sizeof buf);
  return buf;
}

TEST(M68kTableCensus, SpecialHandlerCounts) {
  int illegal = 0, lineA = 0, lineF = 0;
  for (uint32_t op = 0; op < 65536; ++op) {
    if (m68kOpTable[op] == m68kOpIllegal) ++illegal;
    if (m68kOpTable[op] == m68kOpLineA) ++lineA;
    if (m68kOpTable[op] == m68kOpLineF) ++lineF;
  }
  EXPECT_EQ(illegal, 11529);
  EXPECT_EQ(lineA, 4096);
  EXPECT_EQ(lineF, 4096);
  EXPECT_EQ(m68kOpTable[0x4E71], static_cast<M68kHandler>(emuNop));
  EXPECT_EQ(nameOf(0x4E71), "emuNop");
  EXPECT_EQ(nameOf(0x4AFC), "m68kOpIllegal");
  EXPECT_EQ(nameOf(0xA123), "m68kOpLineA");
}

TEST(M68kTableCensus, EveryEntryHasAHandlerAndAnEvenTime) {
  for (uint32_t op = 0; op < 65536; ++op) {
    ASSERT_NE(m68kOpTable[op], nullptr) << std::hex << op;
    ASSERT_EQ(m68kCycleTable[op] % 14, 0) << std::hex << op;
    ASSERT_LE(m68kCycleTable[op], 252) << std::hex << op;
  }
}

struct CycleRow {
  const char* name;
  uint32_t opcode;
  uint32_t clocks;
};

class M68kCycleSpot : public ::testing::TestWithParam<CycleRow> {};

TEST_P(M68kCycleSpot, TableTime) { EXPECT_EQ(m68kCycleTable[GetParam().opcode], GetParam().clocks); }

INSTANTIATE_TEST_SUITE_P(Spots, M68kCycleSpot,
                         ::testing::Values(CycleRow{"MoveLAbsLAbsL", 0x23F9, 252}, CycleRow{"MoveLPiPi", 0x22D8, 140},
                                           CycleRow{"Nop", 0x4E71, 28}, CycleRow{"MoveBDnDn", 0x1200, 28},
                                           CycleRow{"MoveWAiAi", 0x3290, 84}, CycleRow{"MoveLDnPd", 0x2300, 84},
                                           CycleRow{"MoveLPdPd", 0x2320, 154}, CycleRow{"MoveaWDn", 0x3040, 28},
                                           CycleRow{"MoveaLImm", 0x207C, 84}, CycleRow{"Moveq", 0x7001, 28},
                                           CycleRow{"JsrPcix", 0x4EBB, 154}, CycleRow{"MovemLPiToRegs", 0x4CD8, 84},
                                           CycleRow{"DivuDn", 0x80C1, 0}, CycleRow{"Reset", 0x4E70, 0},
                                           CycleRow{"Illegal", 0x4AFC, 28}, CycleRow{"UndefinedOpcode", 0x4AFA, 0},
                                           CycleRow{"LineA", 0xA000, 28}, CycleRow{"Bne8", 0x6602, 70},
                                           CycleRow{"Bsr8", 0x6102, 126}, CycleRow{"Dbf", 0x51C8, 84},
                                           CycleRow{"StDn", 0x50C0, 42}, CycleRow{"SneDn", 0x56C0, 28},
                                           CycleRow{"AddqWAn", 0x5248, 56}, CycleRow{"Trap", 0x4E40, 28}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace emu
