// Machine-state restore: the cartridge pages of the image (ROM banks and cartridge RAM in
// the 68000 map and the Z80 window), the Z80 bus state (who runs, who holds the bus) and
// the stored processor counters.
#include <cstring>

#include "emulator/console/cart.h"
#include "emulator/console/cart_ram.h"
#include "emulator/console/machine.h"
#include "tests/emulator/console/machine/machine_run_fixture.h"
#include "tests/emulator/console/machine/machine_state_builder.h"

namespace emu::machinetest {
namespace {

// A read through the 68000 map as the processor makes it: the block's handler, or the
// host-order word at the block's base.
uint32_t mapRead16(uint32_t address) {
  const M68kMemoryMapEntry& e = m68kMemoryMap[(address >> 16) & 0xFF];
  if (e.read16) return e.read16(address) & 0xFFFF;
  uint16_t w;
  std::memcpy(&w, e.base + (address & 0xFFFE), 2);
  return w;
}
uint32_t mapRead8(uint32_t address) {
  const M68kMemoryMapEntry& e = m68kMemoryMap[(address >> 16) & 0xFF];
  if (e.read8) return e.read8(address) & 0xFF;
  return e.base[(address & 0xFFFF) ^ 1];
}
void mapWrite16(uint32_t address, uint32_t v) { m68kMemoryMap[(address >> 16) & 0xFF].write16(address, v); }
void mapWrite8(uint32_t address, uint32_t v) { m68kMemoryMap[(address >> 16) & 0xFF].write8(address, v); }

// Image that keeps the 68000 idle: stopped with every interrupt masked.
StateImageBuilder idleImage() {
  StateImageBuilder b;
  b.pc(0x200).sr(0x2700).ssp(0x00FFFE00).stopped(1);
  return b;
}

enum class Page { Rom, Ram };

struct PageCase {
  const char* name;
  uint32_t block;
  uint8_t page;
  Page kind;
  uint32_t romOffset;  // ROM kind: the image offset the block must show
};

class MachineStatePages : public MachineRun, public ::testing::WithParamInterface<PageCase> {
 protected:
  // The cartridge test program declares RAM at 0x200001-0x20FFFF (odd bytes); past its
  // code every ROM word is distinct.
  bool loadCart() {
    rom = readRomFile("machine_cart.bin");
    if (rom.empty()) return false;
    const size_t code = rom.size();
    rom.resize(0x100000);
    for (size_t a = (code + 0xFFFF) & ~size_t(0xFFFF); a < rom.size(); a += 2) {
      const uint32_t w = uint32_t(a >> 1) * 40503u;
      rom[a] = uint8_t(w >> 8);
      rom[a + 1] = uint8_t(w ^ (a >> 16));
    }
    return loadImage();
  }
  uint32_t romWord(uint32_t a) const { return uint32_t(rom[a]) << 8 | rom[a + 1]; }
};

TEST_P(MachineStatePages, BlockShowsItsPage) {
  if (!loadCart()) GTEST_SKIP() << "test program machine_cart.bin was not built";
  const PageCase& c = GetParam();
  ASSERT_TRUE(sram.buffer) << "the cartridge declares RAM";
  ASSERT_EQ(m68kMemoryMap[0x20].base, sram.buffer) << "the load maps the RAM at 0x200000";
  StateImageBuilder b = idleImage();
  // The builder maps every block to its own bank; for the RAM rows 0x200000 keeps the RAM.
  if (c.kind == Page::Ram) b.cartPage(0x20, 0xFF);
  b.cartPage(c.block, c.page);
  ASSERT_EQ(emuLoadState(b.bytes().data(), uint32_t(b.bytes().size())), 1);
  const uint32_t at = c.block << 16;
  if (c.kind == Page::Rom) {
    for (uint32_t k : {0u, 2u, 0x1234u, 0xFFFEu}) {
      EXPECT_EQ(mapRead16(at + k), romWord(c.romOffset + k)) << std::hex << at + k;
    }
    // ROM ignores writes, from either side.
    const uint32_t before = mapRead16(at + 0x100);
    mapWrite16(at + 0x100, ~before & 0xFFFF);
    mapWrite8(at + 0x101, ~before & 0xFF);
    EXPECT_EQ(mapRead16(at + 0x100), before);
    EXPECT_EQ(z80Map[c.block].read, nullptr) << "the Z80 window reads the ROM directly";
  } else {
    mapWrite8(at + 0x41, 0x77);
    EXPECT_EQ(mapRead8(at + 0x41), 0x77u);
    EXPECT_EQ(mapRead8(0x200041), 0x77u) << "the one cartridge RAM, seen at both places";
    EXPECT_NE(z80Map[c.block].read, nullptr) << "the Z80 window reaches the RAM through its handlers";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, MachineStatePages,
    ::testing::Values(PageCase{"Bank5AtBlock10", 0x10, 0x05, Page::Rom, 0x050000},
                      PageCase{"BankFAtBlock1", 0x01, 0x0F, Page::Rom, 0x0F0000},
                      // The block that held the RAM at load goes back to ROM (mirrored
                      // in the 1 MB image).
                      PageCase{"RamBlockBackToRom", 0x20, 0x28, Page::Rom, 0x080000},
                      PageCase{"RamAtBlock30", 0x30, 0xFF, Page::Ram, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BusCase {
  uint8_t state;
  bool z80Runs;
  bool granted;
};

class MachineStateBus : public MachineRun, public ::testing::WithParamInterface<BusCase> {};

TEST_P(MachineStateBus, OnlyAReleasedFreeZ80Runs) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  const BusCase& c = GetParam();
  StateImageBuilder b = idleImage();
  // 0x0000: LD HL,0x1F00; loop: INC (HL); JR loop.
  const uint8_t prog[] = {0x21, 0x00, 0x1F, 0x34, 0x18, 0xFD};
  for (uint32_t i = 0; i < sizeof(prog); ++i) b.z80RamByte(i, prog[i]);
  b.z80Bus(c.state, 0).z80Slot(0, 0x0000).z80Slot(4, 0x1E00).z80Slot(64, 0);
  ASSERT_EQ(emuLoadState(b.bytes().data(), uint32_t(b.bytes().size())), 1);
  EXPECT_EQ(zstate, c.state);
  EXPECT_EQ(z80BusGranted(), c.granted ? 1u : 0u);
  // The 68000 sees Z80 RAM at 0xA00000 only while it holds the bus; otherwise open bus.
  EXPECT_EQ(mapRead8(0xA00000) == 0x21, c.granted);
  frameRun();
  frameRun();
  EXPECT_EQ(z80Ram[0x1F00] != 0, c.z80Runs) << "the count the Z80 program keeps";
  EXPECT_EQ(z80State.pc != 0, c.z80Runs);
  EXPECT_EQ(zstate, c.state) << "the idle 68000 leaves the bus as the image set it";
}

INSTANTIATE_TEST_SUITE_P(States, MachineStateBus,
                         ::testing::Values(BusCase{0, false, false}, BusCase{1, true, false}, BusCase{2, false, false},
                                           BusCase{3, false, true}),
                         [](const auto& info) { return "State" + std::to_string(info.param.state); });

// The machine continues from the image's counters, not from the reset's start clock.
TEST_F(MachineRun, RestoredCountersStandAsStored) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  StateImageBuilder b = idleImage();
  b.m68kCycles(123452).z80Bus(1, 0).z80Slot(64, 98760);
  ASSERT_EQ(emuLoadState(b.bytes().data(), uint32_t(b.bytes().size())), 1);
  EXPECT_EQ(m68k.cycles, 123452u);
  EXPECT_EQ(z80State.cycles, 98760u);
  frameRun();
  EXPECT_LT(m68k.cycles, 3420u);
  EXPECT_LT(z80State.cycles, 3420u);
}

// A second load starts over: RAM cleared, the reset's start clock, the size reported again.
TEST_F(MachineRun, SecondLoadStartsOver) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  for (int f = 0; f < 4; ++f) frameRun();
  ASSERT_EQ(ramWord(0xFF0000), 0x600D);
  ASSERT_TRUE(loadImage());
  EXPECT_EQ(ramWord(0xFF0000), 0);
  EXPECT_EQ(m68k.cycles, 784182u + 280u);
  frameRun();
  EXPECT_EQ(width, 256);
  EXPECT_EQ(height, 192);
  EXPECT_EQ(ramWord(0xFF0002), 0) << "the first frame after the load raises no vertical interrupt";
}

// After a stop the sample buffer is gone: a restore, a rate trim and frames must not reach
// it, and frames report no samples until the next load.
TEST_F(MachineRun, NothingRunsOnAStoppedMachine) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  for (int f = 0; f < 3; ++f) frameRun();
  emuStop();
  StateImageBuilder b = idleImage();
  b.m68kCycles(1400);  // a frame would take it to the frame end and rebase it to 0
  emuLoadState(b.bytes().data(), uint32_t(b.bytes().size()));
  emuSetAudioRateTrim(0.25f);
  const uint32_t cycles = m68k.cycles;
  for (int f = 0; f < 2; ++f) EXPECT_EQ(frameRun(), 0);
  EXPECT_EQ(m68k.cycles, cycles) << "the stopped machine does not run";
  ASSERT_TRUE(loadImage());
  // The trim is the host's and outlives a load.
  emuSetAudioRateTrim(0.5f);
  for (int f = 0; f < 3; ++f) frameRun();
  EXPECT_NEAR(frameRun(), 801, 1) << "a new load brings the sound back";
}

} // namespace
} // namespace emu::machinetest
