// Opcode, cycle and name tables: how the 65536 opcodes are spread over the handlers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "emulator/m68k/m68k_decode.h"
#include "emulator/m68k/m68k_internal.h"

namespace emu {
namespace {

// Scans the opcode tables from the outside and pins their shape, so that a change in decoding,
// handler choice or timing shows up as a changed number or name. Some tests walk all 65536 opcode
// words and count or check entries; the parameterized ones look up single opcodes or count the
// distinct handlers of a group of decoded kinds. Handlers are compared by function pointer, so two
// opcodes count as shared when their entries hold the same address. The tests only read the tables
// and depend on no order between them.
std::string nameOf(uint32_t op) {
  char buf[64];
  m68kOpName(op, buf, sizeof buf);
  // The conversion to std::string copies the text before buf goes out of scope; returning a char
  // pointer here would dangle.
  return buf;
}

TEST(M68kTableCensus, SpecialHandlerCounts) {
  int illegal = 0, lineA = 0, lineF = 0;
  for (uint32_t op = 0; op < 65536; ++op) {
    if (m68kOpTable[op] == m68kOpIllegal) ++illegal;
    if (m68kOpTable[op] == m68kOpLineA) ++lineA;
    if (m68kOpTable[op] == m68kOpLineF) ++lineF;
  }
  // This total includes the ILLEGAL instruction itself, 0x4AFC, since it uses the same handler as
  // the undefined words. Making one more word valid lowers the count by one.
  EXPECT_EQ(illegal, 11529);
  // One sixteenth of the opcode space: the words 0xA000 to 0xAFFF, and likewise 0xF000 to 0xFFFF
  // for line F.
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
    // A 68000 cycle is 7 clocks here, so a multiple of 14 means an even number of cycles. Zero
    // passes too, and some entries are zero, such as DIVU and RESET.
    ASSERT_EQ(m68kCycleTable[op] % 14, 0) << std::hex << op;
    // 252 clocks are 36 cycles, the time of MOVE.L (xxx).L,(xxx).L. ASSERT stops at the first bad
    // opcode instead of reporting thousands.
    ASSERT_LE(m68kCycleTable[op], 252) << std::hex << op;
  }
}

struct CycleRow {
  // Becomes the suffix of the test name, so it must be unique within the suite and hold only
  // letters, digits or underscores.
  const char* name;
  uint32_t opcode;
  uint32_t clocks;
};

class M68kCycleSpot : public ::testing::TestWithParam<CycleRow> {};

TEST_P(M68kCycleSpot, TableTime) { EXPECT_EQ(m68kCycleTable[GetParam().opcode], GetParam().clocks); }

// Entries are the fixed part of the time, in clocks. MOVEM.L (A0)+ holds 84, which is 12 cycles
// with no register counted, and TRAP holds 28 although a whole TRAP step takes 266. ST to Dn holds
// 42 against 28 for SNE, because a true condition costs 6 cycles and a false one 4.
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
                                           CycleRow{"AddqWAn", 0x5248, 56}, CycleRow{"Trap", 0x4E40, 28},
                                           // TAS on memory: the manual's 14 cycles plus the address.
                                           CycleRow{"TasAi", 0x4AD0, 126}, CycleRow{"TasAbsL", 0x4AF9, 182},
                                           CycleRow{"TasDn", 0x4AC0, 28}, CycleRow{"BtstDnImm", 0x013C, 70},
                                           CycleRow{"MulsImm", 0xC1FC, 28}, CycleRow{"ChkDn", 0x4181, 70},
                                           CycleRow{"MovemLRegsToPd", 0x48E0, 56}, CycleRow{"Stop", 0x4E72, 28}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace emu

namespace emu {
namespace {

struct NameRow {
  const char* name;
  uint32_t opcode;
  const char* handler;
};

class M68kHandlerName : public ::testing::TestWithParam<NameRow> {};

// nameOf returns a std::string, so this compares the text and not two pointers.
TEST_P(M68kHandlerName, FollowsTheNamingRule) { EXPECT_EQ(nameOf(GetParam().opcode), GetParam().handler); }

// The size letter follows the operation, then source and destination modes. Byte moves through
// (A7)+ and -(A7) have handlers of their own because A7 steps by 2 there to stay even. A shared
// handler reports one name for all its opcodes: SUBQ.L to An shows as SubqW_An.
INSTANTIATE_TEST_SUITE_P(
    Spots, M68kHandlerName,
    ::testing::Values(NameRow{"MoveLPdDn", 0x2020, "m68kOpMoveL_Pd_Dn"}, NameRow{"MoveaWPcdi", 0x307A, "m68kOpMoveaW_Pcdi"},
                      NameRow{"MoveBPi7Pd7", 0x1F1F, "m68kOpMoveB_Pi7_Pd7"}, NameRow{"Moveq", 0x7E80, "m68kOpMoveq"},
                      NameRow{"AddErWPi", 0xD058, "m68kOpAddErW_Pi"}, NameRow{"SubReLPd", 0x93A1, "m68kOpSubReL_Pd"},
                      NameRow{"AddaWImm", 0xD0FC, "m68kOpAddaW_Imm"}, NameRow{"SubqLAnShared", 0x5388, "m68kOpSubqW_An"},
                      NameRow{"AddxBMemory", 0xD109, "m68kOpAddxB_Pd"}, NameRow{"AddxBRegister", 0xD101, "m68kOpAddxB_Dn"},
                      NameRow{"Bne8", 0x6602, "m68kOpBne8"}, NameRow{"Dbf", 0x51C8, "m68kOpDbf"},
                      NameRow{"SeqDn", 0x57C0, "m68kOpSeq_Dn"}, NameRow{"BraWordIsJmp", 0x6000, "m68kOpJmp_Pcdi"},
                      NameRow{"LeaAiIsMovea", 0x43D0, "m68kOpMoveaL_An"}, NameRow{"MuluWImm", 0xC0FC, "m68kOpMuluW_Imm"},
                      NameRow{"ChkPcix", 0x41BB, "m68kOpChk_Pcix"}, NameRow{"Rte", 0x4E73, "m68kOpRte"}),
    [](const auto& row) { return std::string(row.param.name); });

// Each pair has the same effect on registers. LEA (xxx).W and MOVEA.W #imm both sign-extend one
// extension word into An, and SUBQ to An changes all 32 bits whatever its size. Times are looked
// up by opcode, so sharing a handler does not force equal table times.
TEST(M68kTableCensus, SharedHandlers) {
  EXPECT_EQ(m68kOpTable[0x6000], m68kOpTable[0x4EFA]) << "BRA.W and JMP (d16,PC)";
  EXPECT_EQ(m68kOpTable[0x43D0], m68kOpTable[0x2248]) << "LEA (A0),A1 and MOVEA.L A0,A1";
  EXPECT_EQ(m68kOpTable[0x43F8], m68kOpTable[0x327C]) << "LEA (xxx).W and MOVEA.W #imm";
  EXPECT_EQ(m68kOpTable[0x43F9], m68kOpTable[0x227C]) << "LEA (xxx).L and MOVEA.L #imm";
  EXPECT_EQ(m68kOpTable[0x5348], m68kOpTable[0x5388]) << "SUBQ.W and SUBQ.L to An";
}

// Distinct handlers per family: one per size and mode combination, as the families are cut.
struct FamilyRow {
  const char* name;
  std::vector<uint8_t> kinds;
  size_t handlers;
};

class M68kFamilyCensus : public ::testing::TestWithParam<FamilyRow> {};

// The set keeps one copy of each handler, so opcodes that differ only in register number add
// nothing, and a handler shared by two listed kinds counts once.
TEST_P(M68kFamilyCensus, HandlerCount) {
  std::set<M68kHandler> seen;
  for (uint32_t op = 0; op < 65536; ++op) {
    const M68kInsn in = m68kDecode(op);
    for (uint8_t k : GetParam().kinds)
      if (in.kind == k) seen.insert(m68kOpTable[op]);
  }
  EXPECT_EQ(seen.size(), GetParam().handlers);
}

// MulDiv's 44 is 4 operations times 11 source modes. In Flow, 160 Scc handlers are 16 conditions
// times 10 operand forms, and the sum comes to 223. Splitting or merging handlers changes these
// totals even when behaviour stays the same.
INSTANTIATE_TEST_SUITE_P(
    Families, M68kFamilyCensus,
    ::testing::Values(FamilyRow{"Move", {kInsMove, kInsMovea, kInsMoveq}, 347},
                      FamilyRow{"AddSub",
                                {kInsAddEr, kInsAddRe, kInsAdda, kInsAddi, kInsAddq, kInsAddqAn, kInsAddxR, kInsAddxM,
                                 kInsSubEr, kInsSubRe, kInsSuba, kInsSubi, kInsSubq, kInsSubqAn, kInsSubxR, kInsSubxM},
                                292},
                      FamilyRow{"CompareNegate", {kInsCmp, kInsCmpa, kInsCmpi, kInsCmpm, kInsNeg, kInsNegx}, 145},
                      FamilyRow{"MulDiv", {kInsMulu, kInsMuls, kInsDivu, kInsDivs}, 44},
                      // 14 Bcc.B + 14 Bcc.W + BRA.B + BSR x2 + 16 DBcc + 160 Scc + 7 JMP + 7 JSR + RTS + RTR;
                      // BRA.W is JMP (d16,PC).
                      FamilyRow{"Flow", {kInsBcc, kInsBra, kInsBsr, kInsDbcc, kInsScc, kInsJmp, kInsJsr, kInsRts, kInsRtr},
                                14 + 14 + 1 + 2 + 16 + 160 + 7 + 7 + 1 + 1}),
    [](const auto& row) { return std::string(row.param.name); });

// Every valid opcode reaches a handler of its family, never one of the traps of invalid
// words (the table builder refuses to compile an unclaimed instruction; this pins that the
// traps stay for the invalid words only).
TEST(M68kTableCensus, ValidOpcodesNeverReachTheTraps) {
  for (uint32_t op = 0; op < 65536; ++op) {
    const uint8_t k = m68kDecode(op).kind;
    const M68kHandler h = m68kOpTable[op];
    const bool trap = h == m68kOpIllegal || h == m68kOpLineA || h == m68kOpLineF;
    const bool invalid = k == kInsIllegal || k == kInsIllegalOp || k == kInsLineA || k == kInsLineF;
    // Equality checks both directions: a valid opcode on a trap fails, and so does an invalid word
    // on an ordinary handler. The int cast keeps the uint8_t kind from printing as a character;
    // std::hex still applies, so the kind is shown in hex.
    ASSERT_EQ(trap, invalid) << std::hex << op << " kind " << int(k);
  }
}

}  // namespace
}  // namespace emu
