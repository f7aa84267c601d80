// Z80 bus: the serial bank register, the banked window, the bus-request and reset
// registers from both processors, the PSG and FM at the Z80's clock, and lock-up.
#include "machine_test_fixture.h"

namespace emu::machinetest {
namespace {

constexpr uint32_t T = 15;  // master clocks per Z80 T-state

class Z80Bus : public ::testing::Test {
 protected:
  void SetUp() override {
    bootMachine(makeRom(0x100000));
    enterSlice(0, 0);
  }
  // The 68000 releases the Z80's reset at its time `t`.
  void startZ80(uint32_t t = 0) {
    m68k.cycles = t;
    m68kWrite16(0xA11200, 0x0100);
    ASSERT_EQ(zstate, 1);
  }
};

struct BankCase {
  const char* name;
  std::vector<uint8_t> bits;
  uint32_t bank;
};

class Z80BankRegister : public ::testing::TestWithParam<BankCase> {};

TEST_P(Z80BankRegister, SerialWritesLoadTheBank) {
  bootMachine(makeRom(0x100000));
  for (uint8_t b : GetParam().bits) z80BankWrite(b);
  EXPECT_EQ(zbank, GetParam().bank);
}

INSTANTIATE_TEST_SUITE_P(
    Z80Bus, Z80BankRegister,
    ::testing::Values(BankCase{"low_bits_first", {1, 1, 0, 0, 0, 0, 0, 0, 0}, 0x018000},
                      BankCase{"last_write_is_bit_23", {0, 0, 0, 0, 0, 0, 0, 0, 1}, 0x800000},
                      BankCase{"all_ones", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 0xFF8000},
                      BankCase{"older_bits_shift_out", {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
                      BankCase{"only_bit_0_counts", {3, 2, 0, 0, 0, 0, 0, 0, 0}, 0x008000}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Z80Bus, BankedReadReachesTheRomByteAndCosts45Clocks) {
  // The 68000 loads the bank through 0xA06000 while it holds the bus.
  startZ80();
  m68kWrite16(0xA11100, 0x0100);
  for (uint8_t b : {1, 1, 0, 0, 0, 0, 0, 0, 0}) m68kWriteByte(0xA06000, b);
  ASSERT_EQ(zbank, 0x018000u);
  // LD A,(0x8000) ; LD (0x1000),A ; HALT
  loadZ80({0x3A, 0x00, 0x80, 0x32, 0x00, 0x10, 0x76});
  m68k.cycles = 3000;
  m68kWrite16(0xA11100, 0x0000);
  const uint32_t start = z80State.cycles;
  EXPECT_EQ(start, 3000u);
  z80BusRun(start + 1);  // one instruction
  EXPECT_EQ(z80State.cycles, start + 13 * T + Z80_BANK_ACCESS_CLOCKS);
  z80BusRun(start + 2000);
  EXPECT_EQ(z80Ram[0x1000], romPattern(0x018000));
}

TEST_F(Z80Bus, BankedWindowReachesWorkRamAndCartridgeRam) {
  startZ80();
  setZ80Bank(0xFF8000);
  // LD A,0x5A ; LD (0x8010),A ; LD A,(0x8010) ; LD (0x1000),A ; HALT
  loadZ80({0x3E, 0x5A, 0x32, 0x10, 0x80, 0x3A, 0x10, 0x80, 0x32, 0x00, 0x10, 0x76});
  z80BusRun(5000);
  EXPECT_EQ(workRam[0x8010 ^ 1], 0x5A) << "writes reach work RAM";
  EXPECT_EQ(z80Ram[0x1000], 0xFF) << "work RAM reads as unmapped from the Z80";

  setZ80Bank(0x200000);
  std::memset(z80Ram + 0x1000, 0, 4);
  z80ResetWrite(0, z80State.cycles);
  z80ResetWrite(1, z80State.cycles);
  z80BusRun(z80State.cycles + 5000);
  EXPECT_EQ(sram.buffer[0x0010], 0x5A) << "cartridge RAM in plain byte order";
  EXPECT_EQ(z80Ram[0x1000], 0x5A);
}

TEST_F(Z80Bus, BusRequestCatchesTheZ80UpFirst) {
  startZ80();
  loadZ80({0x3C, 0x32, 0x00, 0x10, 0x18, 0xFA});  // loop: INC A ; LD (0x1000),A ; JR loop
  m68k.cycles = 30000;
  m68kWrite16(0xA11100, 0x0100);
  EXPECT_GE(z80State.cycles, 30000u);
  EXPECT_LT(z80State.cycles, 30000u + 13 * T);
  EXPECT_EQ(zstate, 3);
  EXPECT_NE(z80Ram[0x1000], 0);
  EXPECT_EQ(m68kRead16(0xA11100) & 0x100, 0u);
  // Granted: the Z80 does not run, whatever the scheduler asks.
  const uint32_t held = z80State.cycles;
  z80BusRun(90000);
  EXPECT_EQ(z80State.cycles, held);
  // Release: the Z80 continues from the 68000's time on a Z80 cycle boundary.
  m68k.cycles = 40001;
  m68kWrite16(0xA11100, 0);
  EXPECT_EQ(z80State.cycles, 40005u);
  EXPECT_EQ(zstate, 1);
  EXPECT_EQ(m68kRead16(0xA11100) & 0x100, 0x100u);
}

TEST_F(Z80Bus, ReleasingTheRequestWhileResetIsHeldLeavesTheCounter) {
  z80State.cycles = 777;
  m68k.cycles = 5000;
  m68kWrite16(0xA11100, 0x0100);
  EXPECT_EQ(zstate, 2);
  EXPECT_EQ(m68kMemoryMap[0xA0].read8, mapOpenBusRead8) << "requested while held: not granted";
  m68kWrite16(0xA11100, 0);
  EXPECT_EQ(zstate, 0);
  EXPECT_EQ(z80State.cycles, 777u);
  EXPECT_EQ(m68kMemoryMap[0xA0].read8, mapOpenBusRead8);
}

TEST_F(Z80Bus, ReleasingResetWhileRequestedGrantsAndResetsTheChips) {
  m68kWrite16(0xA11100, 0x0100);
  z80State.pc = 0x1234;
  m68k.cycles = 6000;
  m68kWrite16(0xA11200, 0x0100);
  EXPECT_EQ(zstate, 3);
  EXPECT_EQ(z80State.pc, 0u);
  EXPECT_EQ(fmLog.resets, 1u);
  EXPECT_EQ(fmLog.lastTime, 6000u);
  EXPECT_EQ(m68kMemoryMap[0xA0].read8, mapZ80Read8);
  // Holding the reset again resets the FM chip as well and takes the bus away.
  m68kWrite16(0xA11200, 0);
  EXPECT_EQ(zstate, 2);
  EXPECT_EQ(fmLog.resets, 2u);
  EXPECT_EQ(m68kMemoryMap[0xA0].read8, mapOpenBusRead8);
}

TEST_F(Z80Bus, PsgWriteFromTheZ80HappensAtTheZ80Clock) {
  startZ80();
  // LD A,0x9F ; LD (0x7F10),A ; LD (0x7F11),A ; HALT
  loadZ80({0x3E, 0x9F, 0x32, 0x10, 0x7F, 0x32, 0x11, 0x7F, 0x76});
  m68k.cycles = 500000;  // far from the Z80's time
  z80BusRun(7 * T + 13 * T + 1);
  EXPECT_EQ(psg.latch, 3u) << "the even address is ignored";
  z80BusRun(3000);
  EXPECT_EQ(psg.latch, 1u);
  const uint32_t writeTime = 7 * T + 2 * (13 * T + Z80_BANK_ACCESS_CLOCKS);
  EXPECT_LE(psg.clocks, writeTime + PSG_CLOCKS_PER_STEP);
  EXPECT_GT(psg.clocks + PSG_CLOCKS_PER_STEP, writeTime);
}

TEST_F(Z80Bus, FmAccessUsesTheZ80Clock) {
  startZ80();
  // LD A,(0x4000) ; LD (0x4001),A ; HALT
  loadZ80({0x3A, 0x00, 0x40, 0x32, 0x01, 0x40, 0x76});
  m68k.cycles = 500000;
  z80BusRun(3000);
  EXPECT_EQ(fmLog.reads, 1u);
  EXPECT_EQ(fmLog.writes, 1u);
  EXPECT_EQ(fmLog.lastTime, 26 * T);
  EXPECT_EQ(fmLog.lastPort, 1u);
  EXPECT_EQ(fmLog.lastData, 0x40);
}

TEST_F(Z80Bus, BankAccessToItsOwnAreaLocksTheZ80AndThe68000GoesOn) {
  startZ80();
  setZ80Bank(0xA00000);
  // LD A,(0x8000) ; LD (0x1000),A ; HALT
  loadZ80({0x3A, 0x00, 0x80, 0x32, 0x00, 0x10, 0x76});
  z80Ram[0x1000] = 0x11;
  z80BusRun(3000);
  EXPECT_EQ(z80State.cycles, 0xFFFFFFFFu);
  EXPECT_EQ(zstate, 0);
  EXPECT_EQ(z80Ram[0x1000], 0x11) << "nothing after the lock-up ran";
  z80BusRun(6000);
  EXPECT_EQ(z80State.pc, 3u);
  // The 68000 is not affected: it still reads the bus and runs.
  EXPECT_EQ(m68k.stopped, 0u);
  EXPECT_EQ(m68kReadByte(0x000300), romPattern(0x300));
  // Releasing the reset restarts the Z80 at the 68000's time.
  m68k.cycles = 8000;
  m68kWrite16(0xA11200, 0x0100);
  EXPECT_EQ(z80State.cycles, 8010u);
  EXPECT_EQ(z80State.pc, 0u);
}

struct SelfStopCase {
  const char* name;
  uint16_t windowAddress;  // Z80 address of the register inside the 0xA10000 bank
  uint8_t value;
  uint8_t state;  // bus state after the write
};

class Z80SelfStop : public ::testing::TestWithParam<SelfStopCase> {};

// The Z80 writing its own bus-request or reset register used to re-enter z80Run from
// inside the run; now the slice ends at that write.
TEST_P(Z80SelfStop, SliceEndsAtTheWrite) {
  const SelfStopCase& c = GetParam();
  bootMachine(makeRom(0x100000));
  enterSlice(0, 0);
  m68kWrite16(0xA11200, 0x0100);
  setZ80Bank(0xA10000);
  // LD A,value ; LD (window),A ; LD A,0x55 ; LD (0x1000),A ; HALT
  loadZ80({0x3E, c.value, 0x32, uint8_t(c.windowAddress), uint8_t(c.windowAddress >> 8), 0x3E, 0x55, 0x32, 0x00,
           0x10, 0x76});
  z80BusRun(100000);
  EXPECT_EQ(zstate, c.state);
  EXPECT_EQ(z80State.cycles, 7 * T + 13 * T + Z80_BANK_ACCESS_CLOCKS);
  EXPECT_EQ(z80Ram[0x1000], 0) << "the Z80 stopped after its write";
  EXPECT_EQ(z80State.pc, 5u);
}

INSTANTIATE_TEST_SUITE_P(Z80Bus, Z80SelfStop,
                         ::testing::Values(SelfStopCase{"requests_its_own_bus", 0x9100, 1, 3},
                                           SelfStopCase{"holds_its_own_reset", 0x9200, 0, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Z80Bus, SelfRequestedBusIsGrantedToThe68000UntilReleased) {
  startZ80();
  setZ80Bank(0xA10000);
  loadZ80({0x3E, 0x01, 0x32, 0x00, 0x91, 0x3E, 0x55, 0x32, 0x00, 0x10, 0x76});
  z80BusRun(100000);
  ASSERT_EQ(zstate, 3);
  EXPECT_EQ(m68kReadByte(0xA00001), 0x01u) << "the 68000 reads Z80 RAM";
  m68k.cycles = 200000;
  m68kWrite16(0xA11100, 0);
  z80BusRun(300000);
  EXPECT_EQ(z80Ram[0x1000], 0x55);
}

struct WindowCase {
  const char* name;
  bool write;
  uint32_t address;  // 68000 address reached through the bank window
  bool lock;
};

class Z80Window : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Z80Window, DecodeOfTheIoAndVideoWindows) {
  const WindowCase& c = GetParam();
  bootMachine(makeRom(0x100000));
  z80State.cycles = 100;
  zstate = 1;
  const Z80MapEntry& e = z80Map[c.address >> 16];
  uint32_t got = 0;
  if (c.write) e.write(c.address, 0);
  else got = e.read(c.address);
  if (c.lock) {
    EXPECT_EQ(z80State.cycles, 0xFFFFFFFFu);
    EXPECT_EQ(zstate, 0);
    if (!c.write) {
      EXPECT_EQ(got, 0xFFu);
    }
  } else {
    EXPECT_EQ(z80State.cycles, 100u);
    EXPECT_EQ(zstate, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Z80Bus, Z80Window,
    ::testing::Values(WindowCase{"io_version", false, 0xA10001, false}, WindowCase{"io_0x50_read", false, 0xA15000, false},
                      WindowCase{"io_0x51_read_locks", false, 0xA15100, true},
                      WindowCase{"io_0x13_write_locks", true, 0xA11300, true},
                      WindowCase{"io_0x10_write_ignored", true, 0xA11000, false},
                      WindowCase{"vdp_status", false, 0xC00005, false}, WindowCase{"vdp_psg_read_locks", false, 0xC00011, true},
                      WindowCase{"vdp_0x1C_read", false, 0xC0001C, false},
                      WindowCase{"vdp_hv_write_locks", true, 0xC00008, true},
                      WindowCase{"block_a0_read_locks", false, 0xA00000, true},
                      WindowCase{"block_80_write_locks", true, 0x800000, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Z80Bus, ForcedDtackKeepsTheZ80Running) {
  emuConfig.forceDtack = 1;
  z80State.cycles = 100;
  zstate = 1;
  EXPECT_EQ(z80Map[0xA0].read(0xA00000), 0xFFu);
  EXPECT_EQ(z80State.cycles, 100u);
  EXPECT_EQ(zstate, 1);
}

TEST_F(Z80Bus, FetchesSeeTheRamMirroredAndPortsReadFf) {
  z80Ram[0x0123] = 0xAB;
  EXPECT_EQ(z80Bus.readPages[0xE123 >> 10][0xE123 & 0x3FF], 0xAB);
  EXPECT_EQ(z80Bus.portRead(0x12), 0xFF);
  EXPECT_EQ(z80MemRead(0x6000), 0xFF);
  z80MemWrite(0x6100, 1);
  EXPECT_EQ(zbank, 0u) << "0x6100 is not the bank register";
  EXPECT_EQ(z80State.irqAck(0), 0xFFFFFFFFu);
}

TEST_F(Z80Bus, RestoreInstallsTheMatchingArea) {
  z80BusRestore(3, 0x1234567);
  EXPECT_EQ(m68kMemoryMap[0xA0].read8, mapZ80Read8);
  EXPECT_EQ(zbank, 0x230000u & 0xFF8000u);
  z80BusRestore(0xFD, 0);
  EXPECT_EQ(zstate, 1);
  EXPECT_EQ(m68kMemoryMap[0xA0].read8, mapOpenBusRead8);
}

// Z80 bank window: values and effects.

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
    [](const auto& row) { return std::string(row.param.name); });

// Z80 bus registers.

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

} // namespace
} // namespace emu::machinetest
