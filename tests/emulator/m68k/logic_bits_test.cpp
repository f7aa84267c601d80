// Logical and bit operations: hand-computed results, flags, times and access orders.
#include "tests/emulator/m68k/m68k_cases.h"

namespace emu::test {
namespace {

// One gtest case per table row. The class adds no state of its own, so what a row needs in
// registers, memory and flags has to be stated in the row itself. It is a type separate from
// BitOps so that the two tables form separate suites and may both use the prefix Table and the
// test name Row.
class LogicOps : public testing::TestWithParam<CpuCase> {};
// The single body serves the whole table: GetParam() hands over the current CpuCase and runCase
// does the work, so new coverage means a new row, not a new test.
TEST_P(LogicOps, Row) { runCase(GetParam()); }

// Designated initializers must follow the member order of CpuCase (regs, ccr, mem, regsOut,
// ccrOut, memOut, clocks, faultAddress) or the row does not compile. Clocks count seven per CPU
// cycle, so 28 is a 4-cycle instruction. In the first row 0x78 & 0x0F gives 0x08, the upper 24
// bits of D0 stay, V and C are cleared and X survives. In the odd PC-relative row the displacement
// word is at 0x1002, so A is 0x1005: 0x44 from 0x1007 and 0x11 from 0x1004 form 0x4411. Row names
// must be unique within the suite, because caseName supplies the test suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, LogicOps,
    testing::Values(
        CpuCase{.name = "AndB_changes_low_byte_only", .code = {0xC001}, .regs = {{D0, 0x12345678}, {D1, 0xFFFFFF0F}},
                .ccr = kX | kV | kC, .regsOut = {{D0, 0x12345608}}, .ccrOut = kX, .clocks = 28},
        CpuCase{.name = "OriB_ignores_high_byte_of_immediate", .code = {0x0000, 0x1280}, .regs = {{D0, 0x12345600}},
                .regsOut = {{D0, 0x12345680}}, .ccrOut = kN, .clocks = 56},
        CpuCase{.name = "EorL_self_clears_and_keeps_X", .code = {0xB180}, .regs = {{D0, 0xDEADBEEF}},
                .ccr = kX | kN | kV | kC, .regsOut = {{D0, 0}}, .ccrOut = kX | kZ, .clocks = 56},
        CpuCase{.name = "NotW_low_word_only", .code = {0x4643}, .regs = {{D3, 0x1234F0F0}},
                .regsOut = {{D3, 0x12340F0F}}, .ccrOut = 0, .clocks = 28},
        CpuCase{.name = "NotW_N_from_bit15", .code = {0x4643}, .regs = {{D3, 0xAAAA0FFF}},
                .regsOut = {{D3, 0xAAAAF000}}, .ccrOut = kN, .clocks = 28},
        CpuCase{.name = "AndiL_Dn_98_clocks", .code = {0x0280, 0x0000, 0xFFFF}, .regs = {{D0, 0x12345678}},
                .regsOut = {{D0, 0x5678}}, .ccrOut = 0, .clocks = 98},
        CpuCase{.name = "OriL_Dn_112_clocks", .code = {0x0080, 0x0000, 0xFFFF}, .regs = {{D0, 0x80000000}},
                .regsOut = {{D0, 0x8000FFFF}}, .ccrOut = kN, .clocks = 112},
        CpuCase{.name = "EoriL_Dn_112_clocks", .code = {0x0A80, 0x0000, 0xFFFF}, .regs = {{D0, 0x0000FFFF}},
                .regsOut = {{D0, 0}}, .ccrOut = kZ, .clocks = 112},
        // Odd (d16,PC) word: high byte from A + 2, low byte from A - 1, no fault.
        CpuCase{.name = "AndW_odd_pc_relative_does_not_fault", .code = {0xC07A, 0x0003}, .regs = {{D0, 0xFFFFFFFF}},
                .mem = {{0x1004, 0x11}, {0x1005, 0x22}, {0x1006, 0x33}, {0x1007, 0x44}},
                .regsOut = {{D0, 0xFFFF4411}}, .ccrOut = 0, .clocks = 84},
        CpuCase{.name = "AndW_odd_An_faults", .code = {0xC050}, .regs = {{D0, 0x5555}, {A0, 0x2001}},
                .regsOut = {{D0, 0x5555}}, .faultAddress = 0x2001},
        CpuCase{.name = "OriB_Pi7_steps_by_2", .code = {0x001F, 0x0001}, .regs = {{A7, 0x7000}}, .mem = {{0x7000, 0x40}},
                .regsOut = {{A7, 0x7002}}, .ccrOut = 0, .memOut = {{0x7000, 0x41}}, .clocks = 112},
        CpuCase{.name = "AndL_Dn_to_memory", .code = {0xC390}, .regs = {{D1, 0xF0F0F0F0}, {A0, 0x2000}},
                .mem = {{0x2000, 0xFF}, {0x2001, 0x00}, {0x2002, 0xFF}, {0x2003, 0x00}}, .ccrOut = kN,
                .memOut = {{0x2000, 0xF0}, {0x2001, 0x00}, {0x2002, 0xF0}, {0x2003, 0x00}}, .clocks = 140},
        CpuCase{.name = "OrW_postincrement_source", .code = {0x8458}, .regs = {{D2, 0xFFFF8000}, {A0, 0x2000}},
                .mem = {{0x2001, 0x01}}, .regsOut = {{D2, 0xFFFF8001}, {A0, 0x2002}}, .ccrOut = kN, .clocks = 56},
        CpuCase{.name = "EorB_to_predecrement", .code = {0xB320}, .regs = {{D1, 0xFF}, {A0, 0x2001}},
                .mem = {{0x2000, 0x0F}}, .regsOut = {{A0, 0x2000}}, .ccrOut = kN, .memOut = {{0x2000, 0xF0}},
                .clocks = 98},
        CpuCase{.name = "NotL_displacement", .code = {0x46A8, 0x0004}, .regs = {{A0, 0x2000}},
                .mem = {{0x2004, 0xFF}, {0x2005, 0xFF}, {0x2006, 0xFF}, {0x2007, 0xFF}}, .ccrOut = kZ,
                .memOut = {{0x2004, 0}, {0x2007, 0}}, .clocks = 168},
        CpuCase{.name = "AndiW_memory", .code = {0x0250, 0xFF00}, .regs = {{A0, 0x2000}},
                .mem = {{0x2000, 0x12}, {0x2001, 0x34}}, .ccrOut = 0, .memOut = {{0x2000, 0x12}, {0x2001, 0x00}},
                .clocks = 112},
        CpuCase{.name = "OrL_immediate_source_to_Dn", .code = {0x88BC, 0x8000, 0x0000}, .regs = {{D4, 1}},
                .regsOut = {{D4, 0x80000001}}, .ccrOut = kN, .clocks = 112},
        CpuCase{.name = "OrB_Pd7_steps_by_2", .code = {0x8327}, .regs = {{D1, 0x01}, {A7, 0x7002}},
                .mem = {{0x7000, 0x80}}, .regsOut = {{A7, 0x7000}}, .ccrOut = kN, .memOut = {{0x7000, 0x81}},
                .clocks = 98},
        CpuCase{.name = "NotB_odd_address_is_fine", .code = {0x4610}, .regs = {{A0, 0x2001}}, .mem = {{0x2001, 0x0F}},
                .ccrOut = kN, .memOut = {{0x2001, 0xF0}}, .clocks = 84},
        // The -(An) update stays; nothing is written.
        CpuCase{.name = "EorW_odd_predecrement_faults_after_update", .code = {0xB360}, .regs = {{D1, 0xFFFF}, {A0, 0x2003}},
                .mem = {{0x2001, 0x5A}}, .regsOut = {{A0, 0x2001}}, .memOut = {{0x2001, 0x5A}}, .faultAddress = 0x2001}),
    caseName);

// Kept apart from LogicOps because the flag rule differs: these operations change Z alone, while
// the logical ones also set N and clear V and C.
class BitOps : public testing::TestWithParam<CpuCase> {};
TEST_P(BitOps, Row) { runCase(GetParam()); }

// Z reports the bit as it was before the change. The bit number wraps by operand size: modulo 32
// in a data register, modulo 8 in memory or an immediate. BCHG with D1 = 33 therefore flips bit 1
// and turns 0 into 2, with Z set because the old bit was 0. BSET with 0x27 (39) on memory picks
// bit 7 and turns 0x01 into 0x81. BTST on the immediate 0x80 sees a clear bit 4 for D1 = 12 and a
// set bit 7 for D1 = 15. Byte steps through A7 move it by 2, which keeps the stack pointer even.
INSTANTIATE_TEST_SUITE_P(
    Table, BitOps,
    testing::Values(
        CpuCase{.name = "BchgR_Dn_bit_modulo_32", .code = {0x0340}, .regs = {{D0, 0}, {D1, 33}},
                .ccr = kX | kN | kV | kC, .regsOut = {{D0, 2}}, .ccrOut = kX | kN | kZ | kV | kC, .clocks = 56},
        CpuCase{.name = "BsetS_memory_bit_modulo_8", .code = {0x08D0, 0x0027}, .regs = {{A0, 0x2000}},
                .mem = {{0x2000, 0x01}}, .ccrOut = kZ, .memOut = {{0x2000, 0x81}}, .clocks = 112},
        CpuCase{.name = "BsetS_Dn_bit7", .code = {0x08C0, 0x0007}, .regs = {{D0, 0x100}}, .regsOut = {{D0, 0x180}},
                .ccrOut = kZ, .clocks = 84},
        CpuCase{.name = "BtstR_immediate_bit4_clear", .code = {0x033C, 0x0080}, .regs = {{D1, 12}}, .ccrOut = kZ,
                .clocks = 70},
        CpuCase{.name = "BtstR_immediate_bit7_set", .code = {0x033C, 0x0080}, .regs = {{D1, 15}}, .ccr = kZ,
                .ccrOut = 0, .clocks = 70},
        CpuCase{.name = "BtstR_immediate_high_byte_ignored", .code = {0x033C, 0xFF00}, .regs = {{D1, 8}}, .ccrOut = kZ,
                .clocks = 70},
        CpuCase{.name = "BclrS_Dn_bit3_98_clocks", .code = {0x0880, 0x0003}, .regs = {{D0, 0xFF}},
                .regsOut = {{D0, 0xF7}}, .ccrOut = 0, .clocks = 98},
        CpuCase{.name = "BclrS_Dn_bit19_98_clocks", .code = {0x0880, 0x0013}, .regs = {{D0, 0xFFFFFFFF}},
                .regsOut = {{D0, 0xFFF7FFFF}}, .ccrOut = 0, .clocks = 98},
        CpuCase{.name = "BtstR_memory_bit_modulo_8", .code = {0x0310}, .regs = {{D1, 9}, {A0, 0x2000}},
                .ccr = kZ, .mem = {{0x2000, 0x02}}, .ccrOut = 0, .clocks = 56},
        CpuCase{.name = "BclrR_Dn_bit31", .code = {0x0380}, .regs = {{D0, 0x80000000}, {D1, 31}},
                .regsOut = {{D0, 0}}, .ccrOut = 0, .clocks = 70},
        CpuCase{.name = "BchgS_Pd7_steps_by_2", .code = {0x0867, 0x0002}, .regs = {{A7, 0x7002}},
                .mem = {{0x7000, 0x04}}, .regsOut = {{A7, 0x7000}}, .ccrOut = 0, .memOut = {{0x7000, 0x00}},
                .clocks = 126},
        CpuCase{.name = "BtstS_pc_relative", .code = {0x083A, 0x0001, 0x0004}, .ccr = kZ, .mem = {{0x1008, 0x02}},
                .ccrOut = 0, .clocks = 112},
        CpuCase{.name = "BtstR_Dn", .code = {0x0300}, .regs = {{D0, 0x20}, {D1, 37}}, .ccr = kZ, .ccrOut = 0,
                .clocks = 42}),
    caseName);

// BSET is a read followed by an unconditional write. Skipping the write when the value does not
// change would leave memory the same, so a check of contents could not notice it. The test uses a
// device address, where the log shows each access.
TEST(BitOpsBus, BsetWritesEvenWhenTheBitIsAlreadySet) {
  busReset();
  busLoad(kCodeAt, {0x03D0});  // BSET D1,(A0)
  m68k.d[1] = 3;
  // An odd address is legal here because the memory form of BSET works on a byte.
  m68k.a[0] = kDevice + 0x11;
  // 0x08 already has bit 3 set, the bit D1 selects, so the value read and the value written are
  // equal.
  poke8(kDevice + 0x11, 0x08);
  busStep();
  const std::vector<BusEvent> want = {{kRead8, kDevice + 0x11, 0x08}, {kWrite8, kDevice + 0x11, 0x08}};
  // Comparing the whole log fixes the order, the sizes and the number of accesses: a missing
  // write, an additional read or a word access would fail.
  EXPECT_EQ(TestBus::log, want);
  // Z is clear because the tested bit was 1 before the instruction.
  EXPECT_EQ(m68kGetCcr() & kZ, 0u);
}

// The counterpart of the BSET case: BTST uses the same addressing mode but must stop after the
// read, since a write back could trigger a device's side effects.
TEST(BitOpsBus, BtstNeverWrites) {
  busReset();
  busLoad(kCodeAt, {0x0310});  // BTST D1,(A0)
  // D1 is not set here, since the checks below look at the kind and number of accesses and not at
  // Z.
  m68k.a[0] = kDevice + 0x20;
  busStep();
  // This has to be an ASSERT: with an empty log the next line would index past the end. A write
  // after the read would make the size 2 and fail here.
  ASSERT_EQ(TestBus::log.size(), 1u);
  EXPECT_EQ(TestBus::log[0].op, kRead8);
}

}  // namespace
}  // namespace emu::test
