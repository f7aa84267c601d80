// MOVEM, MOVEP, the address and register operations, CLR, TST and TAS: results, times and
// the access orders device handlers can observe.
#include <set>

#include "emulator/m68k/m68k_decode.h"
#include "tests/emulator/m68k/m68k_cases.h"

namespace emu::test {
namespace {

// Runs single 68000 instructions and compares what they leave behind, then checks how opcodes map
// to handlers. Table rows pair a starting state with the expected registers, flags, memory and
// master clocks, or with a fault address. The bus tests aim A0 at the device block instead and
// compare TestBus::log, because memory contents alone cannot show the order of accesses or a
// needless one. Processor and bus are global, so those tests reset first, then load code and
// registers, and only then step. The last tests execute nothing: they look up names and table
// entries by opcode.
class MoveMultiple : public testing::TestWithParam<CpuCase> {};
// The rows use designated initializers, so their fields must keep the order in which CpuCase
// declares them. Rows that expect an address error give faultAddress in place of clocks.
TEST_P(MoveMultiple, Row) { runCase(GetParam()); }

// Predecrement reverses the mask: in 0x8001 bit 15 is D0 and bit 0 is A7. A7 is therefore stored
// first, at 0x7FFC, with its starting value 0x8000, and D0 lands at 0x7FF8. With postincrement the
// address register is written last: mask 0x0101 loads 0x1234 into A0, but the final 0x2004
// replaces it. A PC-relative base is the address of the displacement word, which follows the mask:
// 0x1004 + 6 = 0x100A. MOVEP moves single bytes two addresses apart, so odd addresses do not fault
// and the bytes between keep their value.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveMultiple,
    testing::Values(
        CpuCase{.name = "MovemL_D0_A7_predecrement_stores_old_A7", .code = {0x48E7, 0x8001},
                .regs = {{D0, 0x11111111}, {A7, 0x8000}}, .regsOut = {{A7, 0x7FF8}},
                .memOut = {{0x7FFC, 0x00}, {0x7FFD, 0x00}, {0x7FFE, 0x80}, {0x7FFF, 0x00}, {0x7FF8, 0x11}, {0x7FFB, 0x11}},
                .clocks = 168},
        CpuCase{.name = "MovemW_postincrement_sign_extends_and_sets_An_last", .code = {0x4C98, 0x0101},
                .regs = {{A0, 0x2000}}, .mem = {{0x2000, 0x80}, {0x2001, 0x01}, {0x2002, 0x12}, {0x2003, 0x34}},
                .regsOut = {{D0, 0xFFFF8001}, {A0, 0x2004}}, .clocks = 140},
        CpuCase{.name = "MovemL_postincrement_eight_registers", .code = {0x4CD8, 0x00FF}, .regs = {{A0, 0x2000}},
                .regsOut = {{A0, 0x2020}}, .clocks = 84 + 8 * 56},
        CpuCase{.name = "MovemW_pc_relative_into_data_registers", .code = {0x4CBA, 0x0003, 0x0006},
                .mem = {{0x100A, 0xFF}, {0x100B, 0xFE}, {0x100C, 0x00}, {0x100D, 0x05}},
                .regsOut = {{D0, 0xFFFFFFFE}, {D1, 0x00000005}}, .clocks = 168},
        CpuCase{.name = "MovemW_predecrement_order", .code = {0x48A0, 0xC000},
                .regs = {{D0, 0x1234}, {D1, 0x5678}, {A0, 0x2004}}, .regsOut = {{A0, 0x2000}},
                .memOut = {{0x2000, 0x12}, {0x2001, 0x34}, {0x2002, 0x56}, {0x2003, 0x78}}, .clocks = 112},
        CpuCase{.name = "MovemL_empty_mask_predecrement", .code = {0x48E0, 0x0000}, .regs = {{A0, 0x2000}},
                .regsOut = {{A0, 0x2000}}, .clocks = 56},
        CpuCase{.name = "MovemL_empty_mask_postincrement", .code = {0x4CD8, 0x0000}, .regs = {{A0, 0x2000}},
                .regsOut = {{A0, 0x2000}}, .clocks = 84},
        CpuCase{.name = "MovemW_odd_address_faults_before_any_write", .code = {0x4890, 0x0003},
                .regs = {{D0, 0x1111}, {A0, 0x2001}}, .mem = {{0x2000, 0xAA}, {0x2001, 0xBB}},
                .memOut = {{0x2000, 0xAA}, {0x2001, 0xBB}}, .faultAddress = 0x2001},
        // The low word at A + 2 goes first, so the fault names A + 2; An is not updated.
        CpuCase{.name = "MovemL_odd_predecrement_faults_on_low_word", .code = {0x48E0, 0xC000}, .regs = {{A0, 0x2005}},
                .regsOut = {{A0, 0x2005}}, .faultAddress = 0x2003},
        CpuCase{.name = "MovemL_odd_postincrement_leaves_An", .code = {0x4CD8, 0x0003}, .regs = {{A0, 0x2001}},
                .regsOut = {{A0, 0x2001}}, .faultAddress = 0x2001},
        CpuCase{.name = "MovepW_to_memory_alternate_bytes", .code = {0x0189, 0x0000},
                .regs = {{D0, 0x1234}, {A1, 0x2000}}, .mem = {{0x2001, 0xAA}},
                .memOut = {{0x2000, 0x12}, {0x2001, 0xAA}, {0x2002, 0x34}}, .clocks = 112},
        CpuCase{.name = "MovepL_from_odd_bytes_no_fault", .code = {0x0549, 0x0001}, .regs = {{A1, 0x2000}},
                .mem = {{0x2001, 0x11}, {0x2003, 0x22}, {0x2005, 0x33}, {0x2007, 0x44}},
                .regsOut = {{D2, 0x11223344}}, .clocks = 168},
        CpuCase{.name = "MovepW_from_memory_keeps_upper_word", .code = {0x0509, 0x0004},
                .regs = {{D2, 0xABCD0000}, {A1, 0x2000}}, .mem = {{0x2004, 0x12}, {0x2006, 0x34}},
                .regsOut = {{D2, 0xABCD1234}}, .clocks = 112},
        CpuCase{.name = "MovepL_to_memory_negative_displacement", .code = {0x07C9, 0xFFFE},
                .regs = {{D3, 0x01020304}, {A1, 0x2002}},
                .memOut = {{0x2000, 0x01}, {0x2002, 0x02}, {0x2004, 0x03}, {0x2006, 0x04}, {0x2001, 0x00}},
                .clocks = 168}),
    caseName);

class AddressOps : public testing::TestWithParam<CpuCase> {};
TEST_P(AddressOps, Row) { runCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, AddressOps,
    testing::Values(
        CpuCase{.name = "Lea_pc_displacement", .code = {0x41FA, 0x0008}, .regsOut = {{A0, 0x100A}}, .clocks = 56},
        CpuCase{.name = "Lea_indexed_word_index", .code = {0x45F0, 0x1004}, .regs = {{D1, 0xFFFFFFFE}, {A0, 0x2000}},
                .regsOut = {{A2, 0x2002}}, .clocks = 84},
        CpuCase{.name = "Pea_A7_pushes_old_A7", .code = {0x4857}, .regs = {{A7, 0x8000}}, .regsOut = {{A7, 0x7FFC}},
                .memOut = {{0x7FFC, 0x00}, {0x7FFD, 0x00}, {0x7FFE, 0x80}, {0x7FFF, 0x00}}, .clocks = 84},
        CpuCase{.name = "Pea_absolute_word_sign_extends", .code = {0x4878, 0x8000}, .regsOut = {{A7, 0x7FFC}},
                .memOut = {{0x7FFC, 0xFF}, {0x7FFD, 0xFF}, {0x7FFE, 0x80}, {0x7FFF, 0x00}}, .clocks = 112},
        CpuCase{.name = "ExtW", .code = {0x4880}, .regs = {{D0, 0x123480}}, .ccr = kX | kV | kC,
                .regsOut = {{D0, 0x12FF80}}, .ccrOut = kX | kN, .clocks = 28},
        CpuCase{.name = "ExtL", .code = {0x48C0}, .regs = {{D0, 0x00008000}}, .regsOut = {{D0, 0xFFFF8000}},
                .ccrOut = kN, .clocks = 28},
        CpuCase{.name = "ExtW_zero_low_word", .code = {0x4880}, .regs = {{D0, 0x55550000}}, .regsOut = {{D0, 0x55550000}},
                .ccrOut = kZ, .clocks = 28},
        CpuCase{.name = "Swap", .code = {0x4840}, .regs = {{D0, 0x0000FFFF}}, .regsOut = {{D0, 0xFFFF0000}},
                .ccrOut = kN, .clocks = 28},
        CpuCase{.name = "Link_A6", .code = {0x4E56, 0xFFF8}, .regs = {{A6, 0x12345678}, {A7, 0x8000}},
                .regsOut = {{A6, 0x7FFC}, {A7, 0x7FF4}},
                .memOut = {{0x7FFC, 0x12}, {0x7FFD, 0x34}, {0x7FFE, 0x56}, {0x7FFF, 0x78}}, .clocks = 112},
        CpuCase{.name = "Link_A7_pushes_lowered_A7", .code = {0x4E57, 0xFFF8}, .regs = {{A7, 0x8000}},
                .regsOut = {{A7, 0x7FF4}}, .memOut = {{0x7FFC, 0x00}, {0x7FFD, 0x00}, {0x7FFE, 0x7F}, {0x7FFF, 0xFC}},
                .clocks = 112},
        CpuCase{.name = "Unlk_A6", .code = {0x4E5E}, .regs = {{A6, 0x7FFC}, {A7, 0x7000}},
                .mem = {{0x7FFC, 0x12}, {0x7FFD, 0x34}, {0x7FFE, 0x56}, {0x7FFF, 0x78}},
                .regsOut = {{A6, 0x12345678}, {A7, 0x8000}}, .clocks = 84},
        CpuCase{.name = "Unlk_A7_loads_A7", .code = {0x4E5F}, .regs = {{A7, 0x7FF0}},
                .mem = {{0x7FF2, 0x60}, {0x7FF3, 0x00}}, .regsOut = {{A7, 0x6000}}, .clocks = 84},
        // The read faults before A7 moves, so the frame goes to the intact stack (no halt).
        CpuCase{.name = "Unlk_odd_An_takes_an_ordinary_address_error", .code = {0x4E5C}, .regs = {{A4, 0x6001}},
                .regsOut = {{A4, 0x6001}}, .faultAddress = 0x6001},
        CpuCase{.name = "ExgDA", .code = {0xC189}, .regs = {{D0, 1}, {A1, 2}}, .regsOut = {{D0, 2}, {A1, 1}}, .clocks = 42},
        CpuCase{.name = "ExgDD", .code = {0xC543}, .regs = {{D2, 3}, {D3, 4}}, .regsOut = {{D2, 4}, {D3, 3}}, .clocks = 42},
        CpuCase{.name = "ExgAA", .code = {0xC54B}, .regs = {{A2, 5}, {A3, 6}}, .regsOut = {{A2, 6}, {A3, 5}}, .clocks = 42},
        CpuCase{.name = "ClrB_Pd7_steps_by_2", .code = {0x4227}, .regs = {{A7, 0x7002}}, .ccr = kX | kN | kV | kC,
                .mem = {{0x7000, 0xFF}, {0x7001, 0xEE}}, .regsOut = {{A7, 0x7000}}, .ccrOut = kX | kZ,
                .memOut = {{0x7000, 0x00}, {0x7001, 0xEE}}, .clocks = 98},
        CpuCase{.name = "ClrL_Dn", .code = {0x4285}, .regs = {{D5, 0xFFFFFFFF}}, .regsOut = {{D5, 0}}, .ccrOut = kZ,
                .clocks = 42},
        CpuCase{.name = "TstL_odd_address_faults", .code = {0x4A90}, .regs = {{A0, 0x2001}}, .faultAddress = 0x2001},
        CpuCase{.name = "TstB_odd_address_is_fine", .code = {0x4A10}, .regs = {{A0, 0x2001}}, .mem = {{0x2001, 0x80}},
                .ccrOut = kN, .clocks = 56},
        CpuCase{.name = "TstW_Dn_zero", .code = {0x4A41}, .regs = {{D1, 0xFFFF0000}}, .ccr = kX | kV | kC,
                .ccrOut = kX | kZ, .clocks = 28},
        CpuCase{.name = "TasB_Dn_sets_bit7", .code = {0x4AC0}, .regs = {{D0, 0x12345600}},
                .regsOut = {{D0, 0x12345680}}, .ccrOut = kZ, .clocks = 28},
        CpuCase{.name = "TasB_memory_leaves_byte", .code = {0x4AD0}, .regs = {{A0, 0x2000}}, .mem = {{0x2000, 0x00}},
                .ccrOut = kZ, .memOut = {{0x2000, 0x00}}, .clocks = 126}),
    caseName);

// Both forms end with the same kind of memory image, so only the device log tells them apart.
// Control modes climb and write the high word of each long first; predecrement descends and writes
// the low word first.
TEST(MoveMultipleBus, LongRegistersToMemoryWordOrder) {
  struct Row {
    const char* name;
    uint16_t opcode;
    uint32_t a0;
    std::vector<uint32_t> addresses;
  };
  const Row rows[] = {
      {"control", 0x48D0, kDevice + 0x100, {kDevice + 0x100, kDevice + 0x102, kDevice + 0x104, kDevice + 0x106}},
      {"predecrement", 0x48E0, kDevice + 0x100, {kDevice + 0xFE, kDevice + 0xFC, kDevice + 0xFA, kDevice + 0xF8}},
  };
  for (const Row& r : rows) {
    busReset();
    // Both masks select D0 and D1: bits 0 and 1 in the normal layout, bits 15 and 14 in the
    // reversed predecrement layout. Loading 0x0003 for predecrement would store A7 and A6 instead.
    busLoad(kCodeAt, {r.opcode, r.opcode == 0x48D0 ? uint16_t{0x0003} : uint16_t{0xC000}});
    m68k.d[0] = 0x11112222;
    m68k.d[1] = 0x33334444;
    m68k.a[0] = r.a0;
    busStep();
    std::vector<uint32_t> got;
    for (const BusEvent& b : TestBus::log) got.push_back(b.address);
    EXPECT_EQ(got, r.addresses) << r.name;
    // Clearing the low two bits turns the first access into the start of its long. Control starts
    // at 0x100 and finds D0 there; predecrement starts at 0xFE, which gives 0xFC, where D1 was
    // stored because the highest register goes first. The two halves of each value differ, so
    // swapped words would show.
    EXPECT_EQ(peek32(r.addresses[0] & ~3u), r.opcode == 0x48D0 ? 0x11112222u : 0x33334444u) << r.name;
  }
}

// The registers fill in ascending order, but within each long the word at +2 is read before the
// word at +0. Comparing the whole list also rules out a fifth read at kDevice + 0x18, past the
// last register, which could disturb a device.
TEST(MoveMultipleBus, LongMemoryToRegistersReadsLowWordFirstAndNothingAfter) {
  busReset();
  busLoad(kCodeAt, {0x4CD0, 0x0003});  // MOVEM.L (A0),D0-D1
  m68k.a[0] = kDevice + 0x10;
  // The expected log holds four reads and nothing else, so this seeding has to bypass the device
  // handlers; a logged write would break the comparison.
  poke32(kDevice + 0x10, 0xAAAABBBB);
  poke32(kDevice + 0x14, 0xCCCCDDDD);
  busStep();
  std::vector<uint32_t> got;
  for (const BusEvent& b : TestBus::log) got.push_back(b.address);
  const std::vector<uint32_t> want = {kDevice + 0x12, kDevice + 0x10, kDevice + 0x16, kDevice + 0x14};
  EXPECT_EQ(got, want);
  EXPECT_EQ(m68k.d[0], 0xAAAABBBBu);
  EXPECT_EQ(m68k.d[1], 0xCCCCDDDDu);
}

// The comparison covers operation, address, data and number of events. CLR must show one write
// with no read before it, and TAS one read with no write after it, although TAS on a data register
// does set bit 7.
TEST(ClrTasBus, ClrWritesWithoutReadingAndTasNeverWrites) {
  struct Row {
    const char* name;
    uint16_t opcode;
    std::vector<BusEvent> log;
  };
  const Row rows[] = {
      {"ClrW", 0x4250, {{kWrite16, kDevice + 0x30, 0}}},
      {"ClrB", 0x4210, {{kWrite8, kDevice + 0x30, 0}}},
      {"TasB", 0x4AD0, {{kRead8, kDevice + 0x30, 0x00}}},
  };
  for (const Row& r : rows) {
    busReset();
    busLoad(kCodeAt, {r.opcode});
    m68k.a[0] = kDevice + 0x30;
    busStep();
    EXPECT_EQ(TestBus::log, r.log) << r.name;
  }
}

TEST(SecondHalfTable, DocumentedHandlerNames) {
  struct Row {
    uint16_t opcode;
    const char* name;
  };
  // The suffix names the operand mode, but for register shifts it names the source of the count:
  // 0xE300 is Imm and 0xE2B0 is Dn. A trailing 7 marks the byte forms that step A7 by 2, so the
  // long MOVEM 0x48E7 is plain Pd. LEA (A0),A0 only copies an address register, which is why
  // 0x41D0 carries the MOVEA name.
  const Row rows[] = {
      {0x4210, "m68kOpClrB_Ai"},       {0x4ADF, "m68kOpTasB_Pi7"},      {0x4CD8, "m68kOpMovemM2rL_Pi"},
      {0x0300, "m68kOpBtstR_Dn"},      {0x08D0, "m68kOpBsetS_Ai"},      {0xE300, "m68kOpAslB_Imm"},
      {0xE2B0, "m68kOpRoxrL_Dn"},      {0xE2E0, "m68kOpLsrMem_Pd"},     {0x4827, "m68kOpNbcd_Pd7"},
      {0x48E7, "m68kOpMovemR2mL_Pd"},  {0x4857, "m68kOpPea_Ai"},        {0x4A90, "m68kOpTstL_Ai"},
      {0xC050, "m68kOpAndErW_Ai"},     {0x8327, "m68kOpOrReB_Pd7"},     {0x0189, "m68kOpMovepR2mW"},
      {0x41D0, "m68kOpMoveaL_An"},
  };
  for (const Row& r : rows) {
    char buf[64];
    m68kOpName(r.opcode, buf, sizeof buf);
    EXPECT_STREQ(buf, r.name) << std::hex << r.opcode;
  }
}

// One handler per instruction, size, mode (and A7 byte step): distinct handlers per family.
// ABCD/SBCD -(Ay),-(Ax) and LINK/UNLK serve A7 from the same handler (the step or order is
// chosen from the register field), so those kinds are counted apart.
TEST(SecondHalfTable, HandlersPerFamily) {
  struct Row {
    const char* name;
    std::vector<uint8_t> kinds;
    size_t handlers;
  };
  // The totals follow from the legal addressing modes. MOVEM to memory has 6 modes and from memory
  // 8, each in two sizes, and MOVEP adds 4: 12 + 16 + 4 = 32. NBCD has 8 modes plus separate (A7)+
  // and -(A7) forms, giving 10. Merging or splitting handlers changes these numbers even when
  // behaviour stays the same.
  const Row rows[] = {
      {"Logic", {kInsAndEr, kInsAndRe, kInsAndi, kInsOrEr, kInsOrRe, kInsOri, kInsEor, kInsEori, kInsNot}, 246},
      {"Bits", {kInsBtstR, kInsBchgR, kInsBclrR, kInsBsetR, kInsBtstS, kInsBchgS, kInsBclrS, kInsBsetS}, 85},
      {"Shifts", {kInsShiftImm, kInsShiftReg, kInsShiftMem}, 104},
      {"MovemMovep", {kInsMovemR2M, kInsMovemM2R, kInsMovepR2M, kInsMovepM2R}, 32},
      // LEA's own 4 and the 3 MOVEA handlers it shares, PEA 7, EXG 3, SWAP, EXT 2.
      {"Address", {kInsLea, kInsPea, kInsExgDD, kInsExgAA, kInsExgDA, kInsSwap, kInsExt}, 4 + 3 + 7 + 3 + 1 + 2},
      {"ClrTstTas", {kInsClr, kInsTst, kInsTas}, 62},
      {"Nbcd", {kInsNbcd}, 10},
      {"AbcdSbcd", {kInsAbcdR, kInsAbcdM, kInsSbcdR, kInsSbcdM}, 4},
      {"LinkUnlk", {kInsLink, kInsUnlk}, 2},
  };
  for (const Row& r : rows) {
    // A set, because many opcodes differ only in register numbers and share one handler, which
    // must count once.
    std::set<M68kHandler> seen;
    // The counter is wider than the opcode on purpose: a 16-bit one would wrap to 0 and never
    // reach 65536.
    for (uint32_t op = 0; op < 65536; ++op) {
      const uint8_t k = m68kDecode(op).kind;
      for (uint8_t want : r.kinds)
        if (k == want) seen.insert(m68kOpTable[op]);
    }
    EXPECT_EQ(seen.size(), r.handlers) << r.name;
  }
}

}  // namespace
}  // namespace emu::test
