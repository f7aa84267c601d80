// 68000 bus decode: I/O area, video ports, the Z80 area granted and not granted, lock-up
// areas and work RAM, each row through the 68000's own access paths.
#include "machine_test_fixture.h"

namespace emu::machinetest {
namespace {

// Access width and direction of a row; R8 and R16 return a value to compare, W8 and W16 are judged
// by their side effects.
enum Op { R8, R16, W8, W16 };

// The reset PC of the images made by makeRom, and the program counter that prepare puts into the
// slice. Open-bus results depend on it, because an undriven read shows the ROM word at the PC.
constexpr uint32_t kPc = 0x000200;
// An undriven byte read takes the half of the word at kPc that matches the address parity. With
// kPc 0x200 the pattern gives (0x200 ^ 2) % 251 = 0x0C for even addresses and 0x0D for odd ones.
uint32_t open8(uint32_t address) { return romPattern(kPc | (address & 1)); }
// Both halves together: 0x0C0D. A register that drives only some bits is expected as this word
// with those bits replaced, so the ungranted bus-request word is (0x0C0D & 0xFEFF) | 0x100 =
// 0x0D0D.
uint32_t open16() { return romWordAt(kPc); }

// One bus access and its outcome. The test body handles the rows by op, lock and expect alone, so
// a new address needs only a new row.
struct BusCase {
  const char* name;
  Op op;
  uint32_t address;
  // Value written; read rows leave it 0 and access does not pass it on.
  uint32_t data;
  // The access must halt the 68000. Such rows carry a null expect, since their result is checked
  // against open bus instead.
  bool lock;
  bool granted;                      // the 68000 holds the Z80 bus
  // Called after the access, so a write row inspects the state it left behind. Null on a row
  // without lock checks only that the 68000 was not halted.
  uint32_t (*expect)(uint32_t addr); // reads: the value; writes: nonzero when the effect shows
};

// Goes through the 68000's own read and write functions rather than the map handlers, so block
// selection is tested too. Writes return 0, which the callers do not compare.
uint32_t access(const BusCase& c) {
  switch (c.op) {
    case R8: return m68kReadByte(c.address);
    case R16: return m68kRead16(c.address);
    case W8: m68kWriteByte(c.address, c.data); return 0;
    case W16: m68kWrite16(c.address, c.data); return 0;
  }
  // Reached only by a value outside the enumerators; it gives every path a return value.
  return 0;
}

// Boots afresh for each row, so no halt, register or RAM content carries over from the row before.
// The function has to return void because ASSERT_EQ leaves it with a plain return.
void prepare(const BusCase& c) {
  bootMachine(makeRom(0x100000));
  if (c.granted) {
    // The state goes 0, 1, 3: releasing the reset gives 1, and the request then gives 3, bus
    // granted. A request made while the reset is still held would stop at state 2, where block
    // 0xA0 stays open bus.
    z80ResetWrite(1, 0);
    z80BusReqWrite(1, 0);
    ASSERT_EQ(zstate, 3);
  }
  // Filled after the boot, which clears Z80 RAM. Neighbouring bytes differ, so a wrong address
  // shows: offset 0x10 holds 0x30 and offset 0x11 holds 0x33.
  for (uint32_t i = 0; i < Z80_RAM_BYTES; ++i) z80Ram[i] = uint8_t(i * 3);
  // Comes last because the boot zeroes the clock. Rows rely on these numbers: a Z80 RAM write
  // costing 14 clocks ends at 1014, an FM write is stamped 1000, and a lock-up moves the clock to
  // 50000.
  enterSlice(1000, 50000, kPc);
}

class BusDecode : public ::testing::TestWithParam<BusCase> {};

TEST_P(BusDecode, Row) {
  const BusCase& c = GetParam();
  prepare(c);
  // The access runs before any expectation is evaluated, and exactly once, since a second one
  // could change the state or the clock being checked.
  const uint32_t got = access(c);
  const bool isRead = c.op == R8 || c.op == R16;
  // A lock-up sets bit 1 of stopped and uses up the slice, so the clock jumps from 1000 to the
  // slice end. A read still has to return a value, and that is the open-bus one.
  if (c.lock) {
    EXPECT_EQ(m68k.stopped & 2, 2u) << "halted";
    EXPECT_EQ(m68k.cycles, 50000u) << "slice ended";
    if (isRead) {
      EXPECT_EQ(got, c.op == R8 ? open8(c.address) : open16());
    }
  } else {
    EXPECT_EQ(m68k.stopped, 0u);
    if (c.expect) {
      if (isRead) {
        EXPECT_EQ(got, c.expect(c.address));
      } else {
        // For writes the callback returns a truth value, not data, so nonzero is the pass
        // condition.
        EXPECT_NE(c.expect(c.address), 0u);
      }
    }
  }
}

constexpr uint32_t kVersion = 0xA0;  // USA | no expansion unit

// Rows without lock give the expected value or effect; rows with lock are used a second time by
// the forced-DTACK test below. Word rows in byte-wide areas show which half counts: 0x1240 written
// to 0xA1000A leaves 0x40 in ioRegs[5], while 0xAB00 written to Z80 RAM stores 0xAB. Work RAM is
// kept in host order, so the high byte of the word at 0x1234 is found at index 0x1235.
const BusCase kBusCases[] = {
        // I/O area
    BusCase{"io_version_odd", R8, 0xA10001, 0, false, false, [](uint32_t) { return kVersion; }},
    BusCase{"io_version_even_mirror", R8, 0xA10000, 0, false, false, [](uint32_t) { return kVersion; }},
    BusCase{"io_data_a_word_both_bytes", R16, 0xA10002, 0, false, false, [](uint32_t) { return 0x7F7Fu; }},
    BusCase{"io_past_registers_open", R8, 0xA10021, 0, false, false, open8},
    BusCase{"io_past_registers_open_word", R16, 0xA10020, 0, false, false, [](uint32_t) { return open16(); }},
    BusCase{"busreq_not_granted_byte", R8, 0xA11100, 0, false, false,
            [](uint32_t a) { return (open8(a) & 0xFE) | 1; }},
    BusCase{"busreq_granted_byte", R8, 0xA11100, 0, false, true, [](uint32_t a) { return open8(a) & 0xFE; }},
    BusCase{"busreq_odd_byte_open", R8, 0xA11101, 0, false, false, open8},
    BusCase{"busreq_not_granted_word", R16, 0xA11100, 0, false, false,
            [](uint32_t) { return (open16() & 0xFEFF) | 0x100; }},
    BusCase{"busreq_granted_word", R16, 0xA11100, 0, false, true, [](uint32_t) { return open16() & 0xFEFF; }},
    BusCase{"reset_reg_reads_open", R8, 0xA11200, 0, false, false, open8},
    BusCase{"cart_regs_read_open", R16, 0xA13000, 0, false, false, [](uint32_t) { return open16(); }},
    BusCase{"io_0x44_open", R8, 0xA14401, 0, false, false, open8},
    BusCase{"io_undecoded_read_locks", R8, 0xA10101, 0, true, false, nullptr},
    BusCase{"io_0x50_read_locks", R8, 0xA15000, 0, true, false, nullptr},
    BusCase{"io_undecoded_word_locks", R16, 0xA14200, 0, true, false, nullptr},
    BusCase{"io_write_odd_reaches_register", W8, 0xA10003, 0x5A, false, false,
            [](uint32_t) { return uint32_t(ioRegs[1] == 0x5A); }},
    BusCase{"io_write_even_ignored", W8, 0xA10002, 0x5A, false, false,
            [](uint32_t) { return uint32_t(ioRegs[1] == 0); }},
    BusCase{"io_write_word_low_byte", W16, 0xA1000A, 0x1240, false, false,
            [](uint32_t) { return uint32_t(ioRegs[5] == 0x40); }},
    BusCase{"io_0x50_byte_write_ignored", W8, 0xA15000, 1, false, false, nullptr},
    BusCase{"io_0x50_word_write_locks", W16, 0xA15000, 1, true, false, nullptr},
    BusCase{"io_undecoded_write_locks", W8, 0xA10101, 1, true, false, nullptr},
    BusCase{"reset_reg_word_releases", W16, 0xA11200, 0x0100, false, false,
            [](uint32_t) { return uint32_t(zstate == 1); }},
    BusCase{"reset_reg_odd_byte_ignored", W8, 0xA11201, 1, false, false,
            [](uint32_t) { return uint32_t(zstate == 0); }},
    BusCase{"busreq_byte_requests", W8, 0xA11100, 1, false, false,
            [](uint32_t) { return uint32_t(zstate == 2); }},
        // Video ports
    BusCase{"vdp_status_high_byte", R8, 0xC00004, 0, false, false,
            [](uint32_t a) { return (open8(a) & 0xFC) | 2; }},  // FIFO empty
    BusCase{"vdp_status_word_top_bits_open", R16, 0xC00006, 0, false, false,
            [](uint32_t) { return (open16() & 0xFC00) | (vdpReadStatus(m68k.cycles) & 0x3FF); }},
    BusCase{"vdp_psg_read_locks", R8, 0xC00011, 0, true, false, nullptr},
    BusCase{"vdp_psg_word_read_locks", R16, 0xC00014, 0, true, false, nullptr},
    BusCase{"vdp_0x1C_read_open", R8, 0xC0001C, 0, false, false, open8},
    BusCase{"vdp_0x18_word_open", R16, 0xC00018, 0, false, false, [](uint32_t) { return open16(); }},
    BusCase{"vdp_above_ports_locks", R16, 0xC00020, 0, true, false, nullptr},
    BusCase{"vdp_mirror_block_c8", R8, 0xC80004, 0, false, false, [](uint32_t a) { return (open8(a) & 0xFC) | 2; }},
    BusCase{"vdp_block_c1_locks", R8, 0xC10004, 0, true, false, nullptr},
    BusCase{"vdp_control_word", W16, 0xC00004, 0x857F, false, false,
            [](uint32_t) { return uint32_t(vdp.reg[5] == 0x7F); }},
    BusCase{"vdp_control_byte_both_halves", W8, 0xC00005, 0x85, false, false,
            [](uint32_t) { return uint32_t(vdp.reg[5] == 0x85); }},
    BusCase{"vdp_psg_odd_byte", W8, 0xC00011, 0x9F, false, false, [](uint32_t) { return uint32_t(psg.latch == 1); }},
    BusCase{"vdp_psg_even_byte_ignored", W8, 0xC00010, 0x9F, false, false,
            [](uint32_t) { return uint32_t(psg.latch == 3); }},
    BusCase{"vdp_psg_word_low_byte", W16, 0xC00014, 0x12DF, false, false,
            [](uint32_t) { return uint32_t(psg.latch == 5); }},
    BusCase{"vdp_hv_write_locks", W8, 0xC00008, 0, true, false, nullptr},
    BusCase{"vdp_0x18_write_ignored", W16, 0xC00018, 0, false, false, nullptr},
        // Z80 area
    BusCase{"z80_area_not_granted_open", R8, 0xA00011, 0, false, false, open8},
    BusCase{"z80_area_not_granted_write_ignored", W8, 0xA00010, 0x77, false, false,
            [](uint32_t) { return uint32_t(z80Ram[0x10] == 0x30); }},
    BusCase{"z80_ram_granted", R8, 0xA00011, 0, false, true, [](uint32_t) { return 0x33u; }},
    BusCase{"z80_ram_mirror_at_2000", R8, 0xA02011, 0, false, true, [](uint32_t) { return 0x33u; }},
    BusCase{"z80_ram_word_both_halves", R16, 0xA00010, 0, false, true, [](uint32_t) { return 0x3030u; }},
    BusCase{"z80_fm_status", R8, 0xA04002, 0, false, true, [](uint32_t) { return 0x42u; }},
    BusCase{"z80_bank_reg_reads_ff", R8, 0xA06000, 0, false, true, [](uint32_t) { return 0xFFu; }},
    BusCase{"z80_vdp_window_read_locks", R8, 0xA07F11, 0, true, true, nullptr},
    BusCase{"z80_ram_write_costs_14", W8, 0xA00010, 0x77, false, true,
            [](uint32_t) { return uint32_t(z80Ram[0x10] == 0x77 && m68k.cycles == 1014); }},
    BusCase{"z80_ram_word_write_high_byte", W16, 0xA00030, 0xAB00, false, true,
            [](uint32_t) { return uint32_t(z80Ram[0x30] == 0xAB); }},
    BusCase{"z80_fm_write_at_68000_clock", W8, 0xA04001, 0x2B, false, true,
            [](uint32_t) { return uint32_t(fmLog.writes == 1 && fmLog.lastTime == 1000 && fmLog.lastPort == 1); }},
    BusCase{"z80_bank_bit", W8, 0xA06000, 1, false, true, [](uint32_t) { return uint32_t(zbank == 0x800000); }},
    BusCase{"z80_vdp_window_write_locks", W8, 0xA07F11, 0, true, true, nullptr},
        // Lock-up areas and work RAM
    BusCase{"block_80_locks", R8, 0x800000, 0, true, false, nullptr},
    BusCase{"block_a2_word_locks", R16, 0xA20000, 0, true, false, nullptr},
    BusCase{"block_b0_write_locks", W16, 0xB00000, 0, true, false, nullptr},
    BusCase{"work_ram_mirror", W16, 0xE01234, 0xBEEF, false, false,
            [](uint32_t) { return uint32_t(m68kRead16(0xFF1234) == 0xBEEF && workRam[0x1235] == 0xBE); }},
};

// The row name becomes the last part of the test name, as in Map/BusDecode.Row/io_version_odd.
// GoogleTest requires these to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Map, BusDecode, ::testing::ValuesIn(kBusCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Repeats the lock rows with forceDtack set: the same accesses must now complete, with reads
// giving the same open-bus values as before.
TEST(MapLockup, ForcedDtackGivesOpenBusInsteadOfLockup) {
  for (const BusCase& c : kBusCases) {
    if (!c.lock) continue;
    // All rows share one test here, so the trace is what names the failing row.
    SCOPED_TRACE(c.name);
    prepare(c);
    // Set after prepare, because the boot inside it starts from emuSetDefaults.
    emuConfig.forceDtack = 1;
    const uint32_t got = access(c);
    EXPECT_EQ(m68k.stopped, 0u);
    // The clock stays at the slice start, so the access neither ends the slice nor adds clocks of
    // its own.
    EXPECT_EQ(m68k.cycles, 1000u);
    if (c.op == R8) {
      EXPECT_EQ(got, open8(c.address));
    } else if (c.op == R16) {
      EXPECT_EQ(got, open16());
    }
  }
}

// Same lock-up as the PSG read row, but reached by an executed instruction, so the run loop has to
// notice the halt as well.
TEST(MapLockup, ProgramReadingThePsgHaltsAndTheRunEnds) {
  std::vector<uint8_t> rom = makeRom(0x10000);
  // 0x200: move.b $C00011,d0 ; move.w #1,$FF0000 ; bra.s *
  const uint8_t code[] = {0x10, 0x39, 0x00, 0xC0, 0x00, 0x11, 0x33, 0xFC, 0x00, 0x01,
                          0x00, 0xFF, 0x00, 0x00, 0x60, 0xFE};
  // Placed at the reset PC, over the pattern bytes, and before the boot because that is when the
  // image is loaded. The bytes are in file order, high byte first.
  std::memcpy(&rom[0x200], code, sizeof code);
  bootMachine(rom);
  m68k.cycles = 0;
  m68kRun(20000);
  EXPECT_EQ(m68k.stopped & 2, 2u);
  // A lower bound: the halted run must still bring the clock up to the requested end, or a caller
  // waiting for that time would not get there.
  EXPECT_GE(m68k.cycles, 20000u);
  EXPECT_EQ(workRam[1], 0) << "the instruction after the lock-up never ran";
  m68kRun(40000);  // still halted: time passes, nothing executes
  EXPECT_EQ(workRam[1], 0);
}

// Video ports from the 68000, byte paths.

struct VdpByteCase {
  const char* name;
  bool write;
  uint32_t address;
  uint8_t data;
  // Read rows receive the byte that was read; write rows receive 0 and look at VRAM instead.
  uint32_t (*expect)(uint32_t got);  // nonzero when the read value or the effect is right
};

class VdpBytePort : public ::testing::TestWithParam<VdpByteCase> {};

// Mode 5 with a VRAM command at address 0 and no auto-increment; VRAM word 0 holds 0x1234.
TEST_P(VdpBytePort, ReadsAndWrites) {
  const VdpByteCase& c = GetParam();
  bootMachine(makeRom(0x100000));
  // A nonzero time inside a long slice; the HV rows compare against the counter at this clock.
  enterSlice(5000, 50000);
  m68kWrite16(0xC00004, 0x8104);  // register 1: mode 5
  // Stored directly rather than through the data port, so the read rows do not depend on the write
  // path.
  vdpVram[0] = 0x1234;
  if (c.write) {
    // A command is two control words sent in order. The top two bits of the first hold the low
    // bits of the access code, so 0x4000 selects a VRAM write and 0x0000 a VRAM read, both at
    // address 0.
    m68kWrite16(0xC00004, 0x4000);  // VRAM write at 0
    m68kWrite16(0xC00004, 0x0000);
    m68kWriteByte(c.address, c.data);
    EXPECT_NE(c.expect(0), 0u);
  } else {
    m68kWrite16(0xC00004, 0x0000);  // VRAM read at 0
    m68kWrite16(0xC00004, 0x0000);
    // The port is read first and the callback runs afterwards, so the HV rows sample the counter
    // again at the clock the read left behind.
    EXPECT_NE(c.expect(m68kReadByte(c.address)), 0u);
  }
  EXPECT_EQ(m68k.stopped, 0u) << "no lock-up";
}

// The counter is one 16-bit value: even port addresses show this upper half, odd ones the lower
// half. Both helpers use the current 68000 clock, so they must be called while the slice of the
// test is still set up.
uint32_t hvHigh() { return vdpReadHvCounter(m68k.cycles) >> 8; }
uint32_t hvLow() { return vdpReadHvCounter(m68k.cycles) & 0xFF; }

// Even and odd addresses pick the halves of 0x1234, so 0xC00000 gives 0x12 and 0xC00001 gives
// 0x34. The callbacks capture nothing, which is what lets them convert to the plain function
// pointer in the row.
INSTANTIATE_TEST_SUITE_P(
    Map, VdpBytePort,
    ::testing::Values(VdpByteCase{"data_even_high_byte", false, 0xC00000, 0, [](uint32_t g) { return uint32_t(g == 0x12); }},
                      VdpByteCase{"data_odd_low_byte", false, 0xC00001, 0, [](uint32_t g) { return uint32_t(g == 0x34); }},
                      VdpByteCase{"data_mirror_high_byte", false, 0xC00002, 0,
                                  [](uint32_t g) { return uint32_t(g == 0x12); }},
                      VdpByteCase{"hv_high", false, 0xC00008, 0, [](uint32_t g) { return uint32_t(g == hvHigh()); }},
                      VdpByteCase{"hv_mirror_high", false, 0xC0000C, 0, [](uint32_t g) { return uint32_t(g == hvHigh()); }},
                      VdpByteCase{"hv_low", false, 0xC00009, 0, [](uint32_t g) { return uint32_t(g == hvLow()); }},
                      VdpByteCase{"hv_mirror_low", false, 0xC0000D, 0, [](uint32_t g) { return uint32_t(g == hvLow()); }},
                      VdpByteCase{"hv_mirror_low_bit1", false, 0xC0000F, 0, [](uint32_t g) { return uint32_t(g == hvLow()); }},
                      // A byte written to the data port is stored in both halves of the word.
                      VdpByteCase{"data_write_both_halves", true, 0xC00001, 0xAB,
                                  [](uint32_t) { return uint32_t(vdpVram[0] == 0xABAB); }},
                      VdpByteCase{"data_write_mirror", true, 0xC00002, 0xCD,
                                  [](uint32_t) { return uint32_t(vdpVram[0] == 0xCDCD); }}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace emu::machinetest
