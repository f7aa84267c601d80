// What the Z80 reads and changes through its bank window onto the I/O and video areas (not
// only whether it locks up), the four-way adapter's selection rule bit by bit, and the
// 68000's byte accesses to the video data port and HV counter, restored ROM pages, and the
// Z80 bus registers' catch-up, release and lock-up paths, and two TH rules of the pads.
#include "machine_test_fixture.h"

namespace emu::machinetest {
namespace {

// [SECTION] Z80 bank window: values and effects

struct Z80WindowEffectCase {
  const char* name;
  bool write;
  uint32_t address;  // 68000 address reached through the bank window
  uint8_t data;
  bool lock;
  uint32_t (*expect)();  // reads: the byte read; writes: nonzero when the effect shows
};

class Z80WindowEffect : public ::testing::TestWithParam<Z80WindowEffectCase> {};

TEST_P(Z80WindowEffect, ReadsAndWrites) {
  const Z80WindowEffectCase& c = GetParam();
  bootMachine(makeRom(0x100000));
  z80State.cycles = 100;
  zstate = 1;
  const Z80MapEntry& e = z80Map[c.address >> 16];
  uint32_t got = 0;
  if (c.write) e.write(c.address, c.data);
  else got = e.read(c.address);
  if (c.lock) {
    EXPECT_EQ(z80State.cycles, 0xFFFFFFFFu) << "the Z80 stops";
    EXPECT_EQ(zstate, 0);
    if (!c.write) {
      EXPECT_EQ(got, 0xFFu);
    }
    return;
  }
  EXPECT_NE(z80State.cycles, 0xFFFFFFFFu) << "no lock-up";
  if (c.write) {
    EXPECT_NE(c.expect(), 0u);
  } else {
    EXPECT_EQ(got, c.expect());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Z80Bus, Z80WindowEffect,
    ::testing::Values(
        Z80WindowEffectCase{"io_version", false, 0xA10001, 0, false, [] { return uint32_t(0xA0); }},
        // Only 0xA10000-0xA1001F hold registers; above them the window reads 0xFF.
        Z80WindowEffectCase{"io_past_registers_reads_ff", false, 0xA10021, 0, false, [] { return uint32_t(0xFF); }},
        Z80WindowEffectCase{"io_0x13_read_locks", false, 0xA11300, 0, true, nullptr},
        Z80WindowEffectCase{"io_0x44_read_ff", false, 0xA14400, 0, false, [] { return uint32_t(0xFF); }},
        Z80WindowEffectCase{"io_write_odd_reaches_data_a", true, 0xA10003, 0x40, false,
                            [] { return uint32_t(ioRegs[1] == 0x40); }},
        Z80WindowEffectCase{"io_write_even_ignored", true, 0xA10002, 0x40, false,
                            [] { return uint32_t(ioRegs[1] == 0); }},
        Z80WindowEffectCase{"reset_reg_even_holds_reset", true, 0xA11200, 0, false, [] { return uint32_t(zstate == 0); }},
        Z80WindowEffectCase{"reset_reg_odd_ignored", true, 0xA11201, 0, false, [] { return uint32_t(zstate == 1); }},
        Z80WindowEffectCase{"busreq_odd_ignored", true, 0xA11101, 1, false, [] { return uint32_t(zstate == 1); }},
        // After the reset the FIFO is empty (status bit 9): bits 2-7 read as ones.
        Z80WindowEffectCase{"vdp_status_high_byte", false, 0xC00004, 0, false, [] { return uint32_t(0xFE); }},
        Z80WindowEffectCase{"vdp_status_high_byte_mirror", false, 0xC00006, 0, false, [] { return uint32_t(0xFE); }},
        // A byte to the control port arrives in both halves: 0x81 makes the register
        // write 0x8181.
        Z80WindowEffectCase{"vdp_control_byte_both_halves", true, 0xC00005, 0x81, false,
                            [] { return uint32_t(vdp.reg[1] == 0x81); }}),
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Four-way adapter selection

constexpr uint32_t kDataB = 0xA10005, kCtrlB = 0xA1000B;

struct TapSelectCase {
  const char* name;
  uint8_t ctrlB, dataB;
  uint8_t selection;  // after pad 2 was selected first
};

class TapSelect : public ::testing::TestWithParam<TapSelectCase> {};

// Bits 0 and 1 of port B must both be outputs driven low for a new selection.
TEST_P(TapSelect, NeedsBothLowBitsDrivenLow) {
  const TapSelectCase& c = GetParam();
  bootMachine(makeRom(0x10000), 1);
  enterSlice(0, 100000);
  m68kWriteByte(kCtrlB, 0x7F);
  m68kWriteByte(kDataB, 0x2C);
  ASSERT_EQ(multitapSelection, 2);
  m68kWriteByte(kCtrlB, c.ctrlB);
  m68kWriteByte(kDataB, c.dataB);
  EXPECT_EQ(multitapSelection, c.selection);
}

INSTANTIATE_TEST_SUITE_P(Io, TapSelect,
                         ::testing::Values(TapSelectCase{"both_low_selects", 0x7F, 0x3C, 3},
                                           TapSelectCase{"bit1_high_keeps", 0x7F, 0x3E, 2},
                                           TapSelectCase{"bit0_high_keeps", 0x7F, 0x3D, 2},
                                           TapSelectCase{"bit1_input_keeps", 0x7D, 0x3C, 2},
                                           TapSelectCase{"bit0_input_keeps", 0x7E, 0x3C, 2},
                                           // Bits 4-6 come from the data register whatever
                                           // their direction.
                                           TapSelectCase{"only_low_bits_outputs", 0x03, 0x3C, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Video ports from the 68000, byte paths

struct VdpByteCase {
  const char* name;
  bool write;
  uint32_t address;
  uint8_t data;
  uint32_t (*expect)(uint32_t got);  // nonzero when the read value or the effect is right
};

class VdpBytePort : public ::testing::TestWithParam<VdpByteCase> {};

// Mode 5 with a VRAM command at address 0 and no auto-increment; VRAM word 0 holds 0x1234.
TEST_P(VdpBytePort, ReadsAndWrites) {
  const VdpByteCase& c = GetParam();
  bootMachine(makeRom(0x100000));
  enterSlice(5000, 50000);
  m68kWrite16(0xC00004, 0x8104);  // register 1: mode 5
  vdpVram[0] = 0x1234;
  if (c.write) {
    m68kWrite16(0xC00004, 0x4000);  // VRAM write at 0
    m68kWrite16(0xC00004, 0x0000);
    m68kWriteByte(c.address, c.data);
    EXPECT_NE(c.expect(0), 0u);
  } else {
    m68kWrite16(0xC00004, 0x0000);  // VRAM read at 0
    m68kWrite16(0xC00004, 0x0000);
    EXPECT_NE(c.expect(m68kReadByte(c.address)), 0u);
  }
  EXPECT_EQ(m68k.stopped, 0u) << "no lock-up";
}

uint32_t hvHigh() { return vdpReadHvCounter(m68k.cycles) >> 8; }
uint32_t hvLow() { return vdpReadHvCounter(m68k.cycles) & 0xFF; }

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
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] State restore of the ROM pages

// A page beyond a small image maps its mirror, as the load does, and never the bytes an
// earlier, larger image left in the buffer.
TEST(CartRestorePages, PageBeyondTheImageMapsItsMirror) {
  bootMachine(makeRom(0x200000));
  bootMachine(makeRom(0x100000));
  uint8_t section[CART_STATE_BYTES] = {};
  for (uint32_t b = 0; b < 0x40; ++b) section[b] = uint8_t(b & 0x0F);
  section[0x10] = 0x15;
  ASSERT_NE(romPattern(0x150010), romPattern(0x050010));
  EXPECT_EQ(cartRestoreState(section, sizeof section), CART_STATE_BYTES);
  enterSlice(0, 1000);
  EXPECT_EQ(m68kReadByte(0x100010), romPattern(0x050010));
}

// [SECTION] Z80 bus registers

class Z80BusRegisters : public ::testing::Test {
 protected:
  void SetUp() override {
    bootMachine(makeRom(0x100000));
    enterSlice(0, 0);
    m68kWrite16(0xA11200, 0x0100);  // release the Z80's reset at time 0
    ASSERT_EQ(zstate, 1);
  }
};

// Holding the reset first runs the Z80 up to the 68000's time.
TEST_F(Z80BusRegisters, HoldingResetCatchesTheZ80UpFirst) {
  loadZ80({0x3E, 0x55, 0x32, 0x00, 0x10, 0x76});  // LD A,0x55 ; LD (0x1000),A ; HALT
  m68k.cycles = 10000;
  m68kWrite16(0xA11200, 0);
  EXPECT_EQ(zstate, 0);
  EXPECT_EQ(z80Ram[0x1000], 0x55);
  EXPECT_GE(z80State.cycles, 10000u);
}

// Giving the bus back puts block 0xA0 back to open bus and ignored writes.
TEST_F(Z80BusRegisters, ReleasingTheBusRestoresOpenBus) {
  z80Ram[0x0011] = 0x77;
  m68k.cycles = 1000;
  m68kWrite16(0xA11100, 0x0100);
  ASSERT_EQ(zstate, 3);
  EXPECT_EQ(m68kReadByte(0xA00011), 0x77u);
  m68k.cycles = 2000;
  m68kWrite16(0xA11100, 0);
  EXPECT_EQ(zstate, 1);
  EXPECT_EQ(m68kMemoryMap[0xA0].read8, mapOpenBusRead8);
  EXPECT_EQ(m68kReadByte(0xA00011), romPattern(0x200 | 1)) << "the open-bus byte";
  m68kWriteByte(0xA00011, 0x12);
  EXPECT_EQ(z80Ram[0x0011], 0x77) << "the write is ignored";
}

// A lock-up parks the counter at 0xFFFFFFFF; a further window access of the same instruction
// must not wrap it to a small value and let the Z80 go on. LD HL,(0x7FFF) reads 0x7FFF (the
// video window, undecoded: lock-up) and then 0x8000 (the bank window onto ROM).
TEST_F(Z80BusRegisters, LockedCounterStaysLockedThroughTheNextAccess) {
  loadZ80({0x2A, 0xFF, 0x7F, 0x3E, 0x55, 0x32, 0x00, 0x10, 0x76});
  z80BusRun(3000);
  EXPECT_EQ(zstate, 0);
  EXPECT_EQ(z80State.cycles, 0xFFFFFFFFu);
  EXPECT_EQ(z80Ram[0x1000], 0) << "nothing after the lock-up ran";
}

// [SECTION] Pads

constexpr uint32_t kDataA = 0xA10003, kCtrlA = 0xA10009;

// Driving TH again ends the slow rise of a released TH at once.
TEST(PadTh, DrivingThHighAgainEndsTheReleaseDelay) {
  bootMachine(makeRom(0x10000));
  enterSlice(1000, 100000);
  emuPadWords[0] = 0x40 | 0x10;  // A and B held
  m68kWriteByte(kCtrlA, 0x40);
  m68kWriteByte(kDataA, 0x00);  // TH driven low
  m68kWriteByte(kCtrlA, 0x00);  // released: reads low for 172 clocks
  m68k.cycles = 1010;
  m68kWriteByte(kDataA, 0x40);
  m68kWriteByte(kCtrlA, 0x40);  // driven high again
  m68k.cycles = 1020;
  EXPECT_EQ(m68kReadByte(kDataA), 0x6Fu) << "Up Down Left Right B C, B pressed";
}

// The six-button sequence stops at its last step however many TH edges follow within the
// time-out: the extra groups never come back in the same burst.
TEST(PadTh, SixButtonSequenceStopsAtItsEnd) {
  bootSixButtonPad(makeRom(0x10000));
  if (HasFatalFailure()) return;
  emuPadWords[0] = 0x40;  // A held
  m68kWriteByte(kDataA, 0x40);
  m68kWriteByte(kCtrlA, 0x40);
  for (int edge = 0; edge < 200; ++edge) {
    m68kWriteByte(kDataA, 0x00);
    const uint8_t low = uint8_t(m68kReadByte(kDataA));
    m68kWriteByte(kDataA, 0x40);
    if (edge >= 4) {
      ASSERT_EQ(low, 0x23) << "edge " << edge << ": Up Down 0 0 A Start";
    }
  }
}

}  // namespace
}  // namespace emu::machinetest
