// Cartridge RAM: where the header puts it, the default behind small ROMs, its byte order,
// the RAM control register and the bank registers around it.
#include "machine_test_fixture.h"

namespace emu::machinetest {
namespace {

// Block numbers run from 0 to 255, so this value can't be mistaken for a real block in the
// comparison with mappedBlock.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Rows with on 0 leave wantStart and wantEnd at 0, because the test compares the range only when
// RAM is expected.
struct SramCase {
  const char* name;
  uint32_t romSize;
  bool marker;
  uint32_t start, end;  // declared range when marker
  uint8_t on;
  uint32_t wantStart, wantEnd;
  uint32_t mappedBlock;  // kNone: no block maps the RAM after the load
};

class SramPlacement : public ::testing::TestWithParam<SramCase> {};

TEST_P(SramPlacement, FromTheHeaderAndRomSize) {
  const SramCase& c = GetParam();
  std::vector<uint8_t> rom = makeRom(c.romSize);
  if (c.marker) addSramMarker(rom, c.start, c.end);
  bootMachine(rom);
  EXPECT_EQ(sram.on, c.on);
  if (c.on) {
    EXPECT_EQ(sram.start, c.wantStart);
    EXPECT_EQ(sram.end, c.wantEnd);
  }
  uint32_t mapped = kNone;
  // Finds the RAM by its base pointer instead of trusting sram.start. The null check matters for
  // rows without RAM: a null buffer would otherwise match any block whose base is null too.
  for (uint32_t b = 0; b < 256; ++b)
    if (sram.buffer && m68kMemoryMap[b].base == sram.buffer) mapped = b;
  EXPECT_EQ(mapped, c.mappedBlock);
  if (mapped != kNone) {
    // Both processors must reach the same RAM, so one handler is checked in the 68000's map and
    // one in the Z80's.
    EXPECT_EQ(m68kMemoryMap[mapped].read8, sramRead8);
    EXPECT_EQ(z80Map[mapped].write, sramWrite8);
  }
}

// The block is the start address shifted right by 16 within the 24-bit bus: 0x200001 gives 0x20,
// and 0x7F200000 also gives 0x20, although sram.start keeps the full value. An unusable end
// becomes start + 0xFFFF, so 0x300000 with end 0x2FFFFF turns into 0x300000-0x30FFFF. A 4 MB ROM
// fills blocks 0x00-0x3F, so RAM declared at 0x200000 is on but stays unmapped.
INSTANTIATE_TEST_SUITE_P(
    Sram, SramPlacement,
    ::testing::Values(
        SramCase{"mb1_default_at_2mb", 0x100000, false, 0, 0, 1, 0x200000, 0x20FFFF, 0x20},
        SramCase{"mb2_default_at_2mb", 0x200000, false, 0, 0, 1, 0x200000, 0x20FFFF, 0x20},
        SramCase{"mb4_none", 0x400000, false, 0, 0, 0, 0, 0, kNone},
        SramCase{"declared_odd_start", 0x100000, true, 0x200001, 0x203FFF, 1, 0x200001, 0x203FFF, 0x20},
        SramCase{"end_below_start", 0x100000, true, 0x300000, 0x2FFFFF, 1, 0x300000, 0x30FFFF, 0x30},
        SramCase{"range_too_long", 0x100000, true, 0x200000, 0x220000, 1, 0x200000, 0x20FFFF, 0x20},
        SramCase{"work_ram_range_ignored", 0x100000, true, 0xFF0000, 0xFFFFFF, 0, 0, 0, kNone},
        SramCase{"inside_rom_not_mapped", 0x400000, true, 0x200000, 0x20FFFF, 1, 0x200000, 0x20FFFF, kNone},
        // A start above the 24-bit bus used to index past the 256-entry map.
        SramCase{"start_above_24_bits", 0x100000, true, 0x7F200000, 0x7F20FFFF, 1, 0x7F200000, 0x7F20FFFF, 0x20},
        SramCase{"rom_above_8mb_has_none", 0x900000, true, 0x200000, 0x20FFFF, 0, 0, 0, kNone}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Sram, StoresInPlainByteOrderAndStartsFilledWithFf) {
  std::vector<uint8_t> rom = makeRom(0x100000);
  addSramMarker(rom, 0x200001, 0x203FFF);
  bootMachine(rom);
  enterSlice(0, 1000);
  EXPECT_EQ(m68kReadByte(0x200001), 0xFFu);
  m68kWriteByte(0x200001, 0xA5);
  // The declared start is odd, yet the index is the offset within the 64 KB block: 0x200001 lands
  // in buffer[1], not buffer[0].
  EXPECT_EQ(sram.buffer[0x0001], 0xA5);
  m68kWrite16(0x200010, 0x1234);
  EXPECT_EQ(sram.buffer[0x10], 0x12);
  EXPECT_EQ(sram.buffer[0x11], 0x34);
  EXPECT_EQ(m68kRead16(0x200010), 0x1234u);
  // Word accesses at odd addresses use the even address below them.
  EXPECT_EQ(sramRead16(0x200011), 0x1234u);
  sramWrite16(0x200021, 0xBEEF);
  EXPECT_EQ(sram.buffer[0x20], 0xBE);
  EXPECT_EQ(sram.buffer[0x21], 0xEF);
}

// The three resets must leave the buffer alone; only loading an image fills it with 0xFF again,
// even when the image is the same size.
TEST(Sram, ContentsSurviveTheResetButNotTheNextLoad) {
  bootMachine(makeRom(0x100000));
  sram.buffer[5] = 0x42;
  z80BusReset();
  ioReset();
  cartReset(1);
  EXPECT_EQ(sram.buffer[5], 0x42);
  bootMachine(makeRom(0x100000));
  EXPECT_EQ(sram.buffer[5], 0xFF);
}

// Bit 0 of the control value maps the RAM and bit 1 protects it, so 3 reads RAM but drops writes,
// while 2 has nothing mapped to protect.
struct ControlCase {
  const char* name;
  uint8_t control;
  bool ram;       // block 0x20 reads the RAM
  bool writable;  // and keeps writes
};

class SramControl : public ::testing::TestWithParam<ControlCase> {};

TEST_P(SramControl, RegisterSwitchesBlock20) {
  const ControlCase& c = GetParam();
  std::vector<uint8_t> rom = makeRom(0x400000);
  addSramMarker(rom, 0x200000, 0x20FFFF);  // inside the ROM: mapped only on request
  bootMachine(rom);
  enterSlice(0, 1000);
  // Filled directly, since the ROM still covers block 0x20 and a bus write would not reach the
  // RAM.
  sram.buffer[0x11] = 0x77;
  ASSERT_EQ(m68kReadByte(0x200011), romPattern(0x200011));
  m68kWriteByte(0xA130F1, c.control);
  EXPECT_EQ(m68kReadByte(0x200011), c.ram ? 0x77u : romPattern(0x200011));
  m68kWriteByte(0x200011, 0x55);
  // A dropped write leaves the 0x77 from above, whether the RAM is protected or the ROM is showing
  // there.
  EXPECT_EQ(sram.buffer[0x11], c.writable ? 0x55 : 0x77);
  EXPECT_EQ(z80Map[0x20].write == sramWrite8, c.writable);
  EXPECT_EQ(m68k.stopped, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sram, SramControl,
                         ::testing::Values(ControlCase{"on", 1, true, true}, ControlCase{"protected", 3, true, false},
                                           ControlCase{"off", 0, false, false},
                                           ControlCase{"protect_bit_alone_is_off", 2, false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Sram, ControlOffReturnsAllUpperBlocksToRom) {
  std::vector<uint8_t> rom = makeRom(0x400000);
  addSramMarker(rom, 0x200000, 0x20FFFF);
  bootMachine(rom);
  enterSlice(0, 1000);
  m68kWriteByte(0xA130F1, 1);
  // The register of slot n is 0xA130F1 + 2n, so slot 5 is at 0xA130FB. Switching the RAM off below
  // also undoes this bank choice: 0x280010 must read its own offset again, not bank 0.
  m68kWriteByte(0xA130FB, 0);  // slot 5 (0x280000) shows bank 0
  EXPECT_EQ(m68kReadByte(0x280010), romPattern(0x000010));
  m68kWriteByte(0xA130F1, 0);
  EXPECT_EQ(m68kReadByte(0x200010), romPattern(0x200010));
  EXPECT_EQ(m68kReadByte(0x280010), romPattern(0x280010));
  EXPECT_EQ(m68kReadByte(0x3F0010), romPattern(0x3F0010));
}

TEST(Sram, ControlOnWithoutRamChangesNothing) {
  bootMachine(makeRom(0x400000));
  ASSERT_EQ(sram.on, 0);
  enterSlice(0, 1000);
  m68kWriteByte(0xA130F1, 1);
  EXPECT_EQ(m68kMemoryMap[0x20].read8, nullptr);
  EXPECT_EQ(m68kReadByte(0x200011), romPattern(0x200011));
}

TEST(Sram, BankSwitchingInHalfMegabyteSlots) {
  bootMachine(makeRom(0x400000));
  enterSlice(0, 1000);
  // Starts at slot 1 because the address for slot 0 would be the RAM control register itself. The
  // banks are assigned in reverse: slot 1 gets bank 6 and slot 7 gets bank 0, while slot 0 keeps
  // bank 0.
  for (uint32_t slot = 1; slot < 8; ++slot) m68kWriteByte(0xA130F1 + 2 * slot, uint8_t(7 - slot));
  for (uint32_t slot = 0; slot < 8; ++slot) {
    const uint32_t bank = slot == 0 ? 0 : 7 - slot;
    // The two offsets fall in the first and the last of the slot's eight 64 KB blocks, so a switch
    // that moved only some of them would show.
    EXPECT_EQ(m68kReadByte(slot * 0x80000 + 0x1235), romPattern(bank * 0x80000 + 0x1235)) << "slot " << slot;
    EXPECT_EQ(m68kReadByte(slot * 0x80000 + 0x7FFFF), romPattern(bank * 0x80000 + 0x7FFFF)) << "slot " << slot;
  }
}

} // namespace
} // namespace emu::machinetest
