// Store order against a device write that runs one more instruction (TST.W D6 with D6 = 0:
// Z set, N V C clear, X kept) through the delayed interrupt. Flags stored before the write
// are overwritten by that instruction; flags stored after it are the outer instruction's.
// Handlers also must not read the opcode again after their first write.
#include "tests/emulator/m68k/m68k_cases.h"

namespace emu::test {
namespace {

struct OrderRow {
  const char* name;
  std::vector<uint16_t> code;  // outer instruction; TST.W D6 follows it
  uint32_t ccrIn;
  uint16_t deviceWord;  // at kDevice + 0x50
  uint32_t ccrOut;
  uint16_t wordOut;
  uint32_t a0 = kDevice + 0x50;  // A1 is 0x2002, with the byte 0x05 below it, for ABCD
};

class StoreOrder : public testing::TestWithParam<OrderRow> {};

TEST_P(StoreOrder, FlagsAroundTheWrite) {
  const OrderRow& r = GetParam();
  busReset();
  std::vector<uint16_t> code = r.code;
  code.push_back(0x4A46);  // TST.W D6
  busLoad(kCodeAt, code);
  m68k.d[1] = 0x8000;
  m68k.d[6] = 0;
  m68k.a[0] = r.a0;
  m68k.a[1] = 0x2002;
  poke8(0x2001, 0x05);
  poke16(kDevice + 0x50, r.deviceWord);
  m68kSetCcr(r.ccrIn);
  TestBus::delayOnNextWrite = true;
  busStep();
  EXPECT_FALSE(TestBus::delayOnNextWrite) << "no device write happened";
  EXPECT_EQ(m68k.pc, kCodeAt + 2 * static_cast<uint32_t>(code.size())) << "the extra instruction ran";
  EXPECT_EQ(m68kGetCcr(), r.ccrOut);
  EXPECT_EQ(peek16(kDevice + 0x50) & 0xFFFF, r.wordOut);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoreOrder,
    testing::Values(
        OrderRow{"AndW_flags_before_write", {0xC350}, kX, 0xFFFF, kX | kZ, 0x8000},
        OrderRow{"AndiW_flags_before_write", {0x0250, 0x8000}, 0, 0xFFFF, kZ, 0x8000},
        OrderRow{"OrW_flags_after_write", {0x8350}, kX, 0x0001, kX | kN, 0x8001},
        OrderRow{"EorW_flags_after_write", {0xB350}, 0, 0x0001, kN, 0x8001},
        OrderRow{"NotW_flags_after_write", {0x4650}, 0, 0x0001, kN, 0xFFFE},
        OrderRow{"LslMem_all_flags_after_write", {0xE3D0}, 0, 0xC000, kX | kN | kC, 0x8000},
        // C and X go before the write (the extra TST clears C), N Z V after it.
        OrderRow{"RoxlMem_carry_before_write", {0xE5D0}, 0, 0x8000, kX | kZ, 0x0000},
        // All flags before the byte write: the extra TST's Z and cleared C remain.
        // V before the write (cleared by the extra TST), Z N C X after it.
        OrderRow{"Nbcd_V_before_write_rest_after", {0x4810}, 0, 0x3000, kX | kC, 0x7000},
        // Z is stored before the write: the extra TST's Z remains although the bit was 1.
        OrderRow{"BsetS_Z_before_write", {0x08D0, 0x0000}, 0, 0x0100, kZ, 0x0100},
        OrderRow{"AbcdMem_flags_before_write", {0xC109}, kX | kC, 0x0900, kZ, 0x1500, kDevice + 0x51}),
    [](const testing::TestParamInfo<OrderRow>& row) { return std::string(row.param.name); });

TEST(StoreOrderRegisters, MovemPredecrementKeepsItsRegisterAfterTheExtraInstruction) {
  busReset();
  busLoad(kCodeAt, {0x48E0, 0xC000, 0x4845});  // MOVEM.L D0-D1,-(A0); SWAP D5
  m68k.d[0] = 0x11112222;
  m68k.d[1] = 0x33334444;
  m68k.d[5] = 0x0000FFFF;
  m68k.a[0] = kDevice + 0x100;
  m68k.a[5] = 0x5555;
  TestBus::delayOnNextWrite = true;
  busStep();
  EXPECT_EQ(m68k.a[0], kDevice + 0xF8);
  EXPECT_EQ(m68k.a[5], 0x5555u);
  EXPECT_EQ(m68k.d[5], 0xFFFF0000u);
  EXPECT_EQ(peek32(kDevice + 0xF8), 0x11112222u);
  EXPECT_EQ(peek32(kDevice + 0xFC), 0x33334444u);
  EXPECT_EQ(TestBus::log.size(), 4u);
}

}  // namespace
}  // namespace emu::test
