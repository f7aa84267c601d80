// Shifts, rotates and decimal arithmetic: count rules, per-step times, flags for every
// count class, and the decimal algorithms with invalid digits.
#include "tests/emulator/m68k/m68k_cases.h"

namespace emu::test {
namespace {

// Runs shifts, rotates and decimal instructions and compares results, condition codes and master
// clocks with tables of worked cases. The rows concentrate on counts at or beyond the operand
// width, on the part X plays, and on decimal input with invalid digits. Two further tests cover
// what a single row does not show: whether a device sees a write, and how Z carries across
// consecutive ABCD instructions. They work on the global processor and bus, so they reset, load
// code and set state before running.
class ShiftOps : public testing::TestWithParam<CpuCase> {};
// A register count is taken modulo 64: 0x13F acts as 63, and 64 as zero, which leaves the operand
// and X alone and clears C, except that ROXL and ROXR copy X into C. LSL.L by 32 still carries bit
// 0 out, for 56 + 32 * 14 = 504 clocks, while by 33 both C and X end clear. Rotates through X span
// one bit more than the operand, so ROXL.B by 10 equals a rotate by 1. ASL sets V if the sign
// changes at any step: 0xF0000001 by 3 keeps it throughout, so V stays clear.
TEST_P(ShiftOps, Row) { runCase(GetParam()); }

// Register forms cost 42 (byte, word) or 56 (long) master clocks plus 14 per count step.
INSTANTIATE_TEST_SUITE_P(
    Table, ShiftOps,
    testing::Values(
        CpuCase{.name = "LslL_by_32_carries_bit0", .code = {0xE3A8}, .regs = {{D0, 0x80000001}, {D1, 32}},
                .regsOut = {{D0, 0}}, .ccrOut = kX | kZ | kC, .clocks = 504},
        CpuCase{.name = "LslL_by_33_carries_nothing", .code = {0xE3A8}, .regs = {{D0, 0x80000001}, {D1, 33}},
                .ccr = kX, .regsOut = {{D0, 0}}, .ccrOut = kZ, .clocks = 518},
        CpuCase{.name = "AsrW_by_40_negative_fills_ones", .code = {0xE260}, .regs = {{D0, 0x12348000}, {D1, 40}},
                .regsOut = {{D0, 0x1234FFFF}}, .ccrOut = kX | kN | kC, .clocks = 602},
        CpuCase{.name = "AsrB_by_8_positive_gives_zero", .code = {0xE000}, .regs = {{D0, 0x7F}}, .ccr = kX | kC,
                .regsOut = {{D0, 0}}, .ccrOut = kZ, .clocks = 154},
        CpuCase{.name = "AslB_1_sets_V", .code = {0xE300}, .regs = {{D0, 0x40}}, .regsOut = {{D0, 0x80}},
                .ccrOut = kN | kV, .clocks = 56},
        CpuCase{.name = "AslB_8_of_all_ones", .code = {0xE100}, .regs = {{D0, 0xFF}}, .regsOut = {{D0, 0}},
                .ccrOut = kX | kZ | kV | kC, .clocks = 154},
        CpuCase{.name = "AslW_by_16_of_one", .code = {0xE360}, .regs = {{D0, 0x0001}, {D1, 16}}, .regsOut = {{D0, 0}},
                .ccrOut = kX | kZ | kV | kC, .clocks = 266},
        CpuCase{.name = "AslL_1_sets_V", .code = {0xE3A0}, .regs = {{D0, 0x40000000}, {D1, 1}},
                .regsOut = {{D0, 0x80000000}}, .ccrOut = kN | kV, .clocks = 70},
        CpuCase{.name = "AslL_3_equal_top_bits_no_V", .code = {0xE3A0}, .regs = {{D0, 0xF0000001}, {D1, 3}},
                .regsOut = {{D0, 0x80000008}}, .ccrOut = kX | kN | kC, .clocks = 98},
        CpuCase{.name = "AsrB_2_sign_fill", .code = {0xE400}, .regs = {{D0, 0x81}}, .regsOut = {{D0, 0xE0}},
                .ccrOut = kN, .clocks = 70},
        CpuCase{.name = "AsrL_by_31", .code = {0xE2A0}, .regs = {{D0, 0x80000000}, {D1, 31}},
                .regsOut = {{D0, 0xFFFFFFFF}}, .ccrOut = kN, .clocks = 490},
        CpuCase{.name = "RoxlL_by_33_keeps_operand_C_is_X", .code = {0xE3B0}, .regs = {{D0, 0x12345678}, {D1, 33}},
                .ccr = kX, .regsOut = {{D0, 0x12345678}}, .ccrOut = kX | kC, .clocks = 518},
        CpuCase{.name = "RolB_by_8_keeps_operand_C_is_bit0", .code = {0xE338}, .regs = {{D0, 0x01}, {D1, 8}},
                .regsOut = {{D0, 0x01}}, .ccrOut = kC, .clocks = 154},
        CpuCase{.name = "LsrW_count_register_64_is_zero", .code = {0xE268}, .regs = {{D0, 0x8000}, {D1, 64}},
                .ccr = kX | kV | kC, .regsOut = {{D0, 0x8000}}, .ccrOut = kX | kN, .clocks = 42},
        CpuCase{.name = "RoxrW_count_register_64_C_is_X", .code = {0xE270}, .regs = {{D0, 0}, {D1, 64}}, .ccr = kX,
                .regsOut = {{D0, 0}}, .ccrOut = kX | kZ | kC, .clocks = 42},
        CpuCase{.name = "LslB_count_register_0x13F_is_63", .code = {0xE328}, .regs = {{D0, 0xFF}, {D1, 0x13F}},
                .regsOut = {{D0, 0}}, .ccrOut = kZ, .clocks = 42 + 63 * 14},
        CpuCase{.name = "RorW_4_keeps_X", .code = {0xE858}, .regs = {{D0, 0xFFFF1234}}, .ccr = kX,
                .regsOut = {{D0, 0xFFFF4123}}, .ccrOut = kX, .clocks = 98},
        CpuCase{.name = "RoxrB_1_shifts_X_in", .code = {0xE210}, .regs = {{D0, 0x00}}, .ccr = kX,
                .regsOut = {{D0, 0x80}}, .ccrOut = kN, .clocks = 56},
        CpuCase{.name = "RorL_by_36_rotates_4", .code = {0xE2B8}, .regs = {{D0, 0x0000000F}, {D1, 36}},
                .regsOut = {{D0, 0xF0000000}}, .ccrOut = kN | kC, .clocks = 560},
        CpuCase{.name = "RolL_8", .code = {0xE198}, .regs = {{D0, 0x12345678}}, .regsOut = {{D0, 0x34567812}},
                .ccrOut = 0, .clocks = 168},
        CpuCase{.name = "RoxlB_by_9_keeps_operand", .code = {0xE330}, .regs = {{D0, 0x55}, {D1, 9}}, .ccr = kX,
                .regsOut = {{D0, 0x55}}, .ccrOut = kX | kC, .clocks = 168},
        CpuCase{.name = "RoxlB_by_10_rotates_1", .code = {0xE330}, .regs = {{D0, 0x80}, {D1, 10}},
                .regsOut = {{D0, 0x00}}, .ccrOut = kX | kZ | kC, .clocks = 182},
        CpuCase{.name = "RoxrL_3_through_X", .code = {0xE690}, .regs = {{D0, 0x00000005}}, .ccr = kX,
                .regsOut = {{D0, 0x60000000}}, .ccrOut = kX | kC, .clocks = 98},
        CpuCase{.name = "LsrL_1", .code = {0xE288}, .regs = {{D0, 3}}, .regsOut = {{D0, 1}}, .ccrOut = kX | kC,
                .clocks = 70},
        CpuCase{.name = "LslB_by_9_upper_bits_kept", .code = {0xE328}, .regs = {{D0, 0xFFFFFFFF}, {D1, 9}},
                .regsOut = {{D0, 0xFFFFFF00}}, .ccrOut = kZ, .clocks = 168},
        // Memory forms: one step on a word, no per-step time.
        CpuCase{.name = "LsrMem_odd_postincrement_faults_after_update", .code = {0xE2D8}, .regs = {{A0, 0x2001}},
                .mem = {{0x2001, 0x77}}, .regsOut = {{A0, 0x2003}}, .memOut = {{0x2001, 0x77}},
                .faultAddress = 0x2001},
        CpuCase{.name = "RoxlMem_shifts_X_in", .code = {0xE5D0}, .regs = {{A0, 0x2000}}, .ccr = kX,
                .mem = {{0x2000, 0x80}, {0x2001, 0x00}}, .ccrOut = kX | kC,
                .memOut = {{0x2000, 0x00}, {0x2001, 0x01}}, .clocks = 84},
        CpuCase{.name = "AsrMem_displacement", .code = {0xE0E8, 0x0002}, .regs = {{A0, 0x2000}},
                .mem = {{0x2002, 0x80}, {0x2003, 0x01}}, .ccrOut = kX | kN | kC,
                .memOut = {{0x2002, 0xC0}, {0x2003, 0x00}}, .clocks = 112},
        CpuCase{.name = "RolMem_predecrement_keeps_X", .code = {0xE7E0}, .regs = {{A0, 0x2002}},
                .mem = {{0x2000, 0x80}, {0x2001, 0x01}}, .regsOut = {{A0, 0x2000}}, .ccrOut = kC,
                .memOut = {{0x2000, 0x00}, {0x2001, 0x03}}, .clocks = 98},
        CpuCase{.name = "AslMem_sets_V", .code = {0xE1D0}, .regs = {{A0, 0x2000}}, .mem = {{0x2000, 0x40}},
                .ccrOut = kN | kV, .memOut = {{0x2000, 0x80}, {0x2001, 0x00}}, .clocks = 84}),
    caseName);

class DecimalOps : public testing::TestWithParam<CpuCase> {};
TEST_P(DecimalOps, Row) { runCase(GetParam()); }

// Each digit is corrected after a binary operation. 0x45 + 0x38 + X gives 0x7E; the low digit
// exceeds 9, so 6 is added for 0x84, and V is set because the correction turned bit 7 on. 0x10 -
// 0x0F gives 0x01; the low digit borrowed, so subtracting 6 leaves 0xFB with carry, but the high
// digit gets no correction of its own. Z is only ever cleared by a nonzero result, never set by a
// zero one. With -(Ay),-(Ax) on one register the source is fetched first: 0x2001, then 0x2000.
INSTANTIATE_TEST_SUITE_P(
    Table, DecimalOps,
    testing::Values(
        CpuCase{.name = "Abcd_99_plus_01_keeps_Z_set", .code = {0xC101}, .regs = {{D0, 0x99}, {D1, 0x01}}, .ccr = kZ,
                .regsOut = {{D0, 0x00}}, .ccrOut = kX | kZ | kC, .clocks = 42},
        CpuCase{.name = "Abcd_99_plus_01_never_sets_Z", .code = {0xC101}, .regs = {{D0, 0xFFFFFF99}, {D1, 0x01}},
                .regsOut = {{D0, 0xFFFFFF00}}, .ccrOut = kX | kC, .clocks = 42},
        CpuCase{.name = "Abcd_45_plus_38_plus_X", .code = {0xC101}, .regs = {{D0, 0x45}, {D1, 0x38}}, .ccr = kX | kZ,
                .regsOut = {{D0, 0x84}}, .ccrOut = kN | kV, .clocks = 42},
        CpuCase{.name = "Abcd_invalid_FF_plus_FF_plus_X", .code = {0xC101}, .regs = {{D0, 0xFF}, {D1, 0xFF}}, .ccr = kX,
                .regsOut = {{D0, 0x65}}, .ccrOut = kX | kC, .clocks = 42},
        CpuCase{.name = "Sbcd_00_minus_01", .code = {0x8101}, .regs = {{D0, 0x00}, {D1, 0x01}},
                .regsOut = {{D0, 0x99}}, .ccrOut = kX | kN | kC, .clocks = 42},
        CpuCase{.name = "Sbcd_10_minus_0F_invalid_no_A0", .code = {0x8101}, .regs = {{D0, 0x10}, {D1, 0x0F}},
                .regsOut = {{D0, 0xFB}}, .ccrOut = kX | kN | kC, .clocks = 42},
        CpuCase{.name = "Sbcd_42_minus_17_minus_X", .code = {0x8101}, .regs = {{D0, 0x42}, {D1, 0x17}}, .ccr = kX,
                .regsOut = {{D0, 0x24}}, .ccrOut = 0, .clocks = 42},
        CpuCase{.name = "Nbcd_zero_X_clear_changes_only_flags", .code = {0x4800}, .regs = {{D0, 0x1200}},
                .ccr = kN | kZ | kV | kC, .regsOut = {{D0, 0x1200}}, .ccrOut = kZ, .clocks = 42},
        CpuCase{.name = "Nbcd_zero_X_set", .code = {0x4800}, .regs = {{D0, 0x00}}, .ccr = kX, .regsOut = {{D0, 0x99}},
                .ccrOut = kX | kN | kC, .clocks = 42},
        CpuCase{.name = "Nbcd_10", .code = {0x4800}, .regs = {{D0, 0x10}}, .regsOut = {{D0, 0x90}},
                .ccrOut = kX | kN | kC, .clocks = 42},
        CpuCase{.name = "Nbcd_invalid_9A_gives_zero_Z_kept", .code = {0x4800}, .regs = {{D0, 0x9A}}, .ccr = kZ,
                .regsOut = {{D0, 0x00}}, .ccrOut = kX | kZ | kC, .clocks = 42},
        CpuCase{.name = "Abcd_memory_both_A7_step_2", .code = {0xCF0F}, .regs = {{A7, 0x8000}},
                .mem = {{0x7FFE, 0x12}, {0x7FFC, 0x34}}, .regsOut = {{A7, 0x7FFC}}, .ccrOut = 0,
                .memOut = {{0x7FFC, 0x46}, {0x7FFE, 0x12}}, .clocks = 126},
        CpuCase{.name = "Sbcd_memory", .code = {0x8109}, .regs = {{A0, 0x3002}, {A1, 0x2002}},
                .mem = {{0x2001, 0x01}, {0x3001, 0x10}}, .regsOut = {{A0, 0x3001}, {A1, 0x2001}}, .ccrOut = 0,
                .memOut = {{0x3001, 0x09}}, .clocks = 126},
        CpuCase{.name = "Abcd_memory_same_register_two_bytes", .code = {0xC108}, .regs = {{A0, 0x2002}},
                .mem = {{0x2001, 0x05}, {0x2000, 0x07}}, .regsOut = {{A0, 0x2000}}, .ccrOut = 0,
                .memOut = {{0x2000, 0x12}, {0x2001, 0x05}}, .clocks = 126},
        CpuCase{.name = "Nbcd_memory", .code = {0x4810}, .regs = {{A0, 0x2000}}, .mem = {{0x2000, 0x01}},
                .ccrOut = kX | kN | kC, .memOut = {{0x2000, 0x99}}, .clocks = 84},
        CpuCase{.name = "Nbcd_Pd7_steps_by_2", .code = {0x4827}, .regs = {{A7, 0x7002}}, .ccr = kX,
                .mem = {{0x7000, 0x00}}, .regsOut = {{A7, 0x7000}}, .ccrOut = kX | kN | kC,
                .memOut = {{0x7000, 0x99}}, .clocks = 98}),
    caseName);

// Zero minus zero without X leaves the operand as it was, so a single read is all the device may
// see. The case depends on X being clear and the device byte being zero after the reset: with X
// set the result would be 0x99, as in the table row Nbcd_zero_X_set, and would have to be written.
TEST(DecimalOpsBus, NbcdOfZeroWithXClearReadsButNeverWrites) {
  busReset();
  busLoad(kCodeAt, {0x4810});  // NBCD (A0)
  m68k.a[0] = kDevice + 0x40;
  busStep();
  const std::vector<BusEvent> want = {{kRead8, kDevice + 0x40, 0}};
  EXPECT_EQ(TestBus::log, want);
}

// A multi-byte decimal add ends with Z set only when every byte of the result is zero.
TEST(DecimalOpsBus, ZeroFlagSpansAMultiByteLoop) {
  struct Row {
    // The two operands are four-digit decimal numbers, and zAfter is the masked flag itself, kZ or
    // 0, not a boolean.
    uint32_t a, b, zAfter;
  };
  // 0x0100 clears Z on the second, high byte. 0x0001 clears it on the first, and the zero high
  // byte must not set it again. 0x9999 + 0x0001 gives 00 with X set, then 99 + 00 + X gives 00
  // again, so Z survives; if X were lost between the two instructions, the high byte would be 0x99
  // and Z would be clear.
  for (const Row& r : {Row{0x0000, 0x0000, kZ}, Row{0x0100, 0x0000, 0}, Row{0x0001, 0x0000, 0},
                      Row{0x9999, 0x0001, kZ}}) {
    busReset();
    busLoad(kCodeAt, {0xC308, 0xC308});  // ABCD -(A0),-(A1) twice
    poke16(0x2000, r.a);
    poke16(0x3000, r.b);
    // Both pointers start just past their word, so predecrement reaches the low byte at 0x2001 and
    // 0x3001 first and the high byte second, the order in which the decimal carry has to travel.
    m68k.a[0] = 0x2002;
    m68k.a[1] = 0x3002;
    // Z has to be set beforehand, since ABCD can only clear it; starting clear, the two rows that
    // expect kZ would fail. Writing kZ alone also leaves X clear, so no stray carry enters the
    // first byte.
    m68kSetCcr(kZ);
    m68k.cycles = 0;
    // The limit is an absolute cycle count, which is why cycles is zeroed first. One memory ABCD
    // takes 126 clocks, so 252 is reached exactly as the second one ends and no third instruction
    // starts.
    m68kRun(2 * 126);
    // Two one-word opcodes put the program counter 4 bytes on; any other value means the run did
    // not cover exactly this pair, and the flag below would prove nothing.
    EXPECT_EQ(m68k.pc, kCodeAt + 4);
    // Masked to Z because the other flags differ between rows: the 0x9999 row also ends with X and
    // C set.
    EXPECT_EQ(m68kGetCcr() & kZ, r.zAfter) << std::hex << r.a << "+" << r.b;
  }
}

}  // namespace
}  // namespace emu::test
