// Machine-state images: what a restore applies, what it refuses, and that random images
// of the right length never fault or hang.
#include <cstring>
#include <random>

#include "emulator/console/cart.h"
#include "emulator/console/cart_ram.h"
#include "emulator/console/io.h"
#include "emulator/console/machine.h"
#include "emulator/console/video/vdp.h"
#include "tests/emulator/console/machine/machine_run_fixture.h"
#include "tests/emulator/console/machine/machine_state_builder.h"
#include "tests/support/ci_skip.h"

namespace emu::machinetest {
namespace {

// The inherited load puts machine_boot.bin in before every test body, so images are restored over
// a running machine that has not yet run a frame. The inherited TearDown stops it again and clears
// the host hooks.
class MachineState : public MachineRun {
 protected:
  void SetUp() override {
    if (!load("machine_boot.bin")) return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  }
  int32_t restore(StateImageBuilder& b) { return emuLoadState(b.bytes().data(), uint32_t(b.bytes().size())); }
};

// Bit 13 of the status register decides which stored stack pointer becomes A7. With sr 0x2700 it
// is set, so A7 takes the SSP value 0x00FFFE00 and the USP value waits in sp[0]. With sr 0x0000,
// A7 takes the USP value 0x00FFF000 and the SSP value waits in sp[4].
struct StackCase {
  uint16_t sr;
  uint32_t activeStack;  // what A7 holds after the restore
  uint32_t otherStack;   // the inactive one, in sp[0] (USP) or sp[4] (SSP)
  uint32_t otherSlot;
};

class MachineStateStacks : public MachineState, public ::testing::WithParamInterface<StackCase> {};

TEST_P(MachineStateStacks, RestoresRamsRegistersAndStacks) {
  const StackCase& c = GetParam();
  StateImageBuilder b;
  // I/O register 0 is stored as zero on purpose: the later check on it can then pass only if the
  // restore computes the register and ignores the stored byte.
  b.workRamWord(0xFFFC22, 0xBEEF).z80RamByte(0x0123, 0x5A).ioReg(3, 0x40).ioReg(0, 0x00);
  for (uint32_t i = 0; i < 8; ++i) b.d(i, 0x11111111u * (i + 1));
  // A7 is left out because it is not stored here as a register of its own; the restore derives it
  // from usp, ssp and sr.
  for (uint32_t i = 0; i < 7; ++i) b.a(i, 0x00FF0000u + 0x100 * i);
  b.pc(0x200).sr(c.sr).usp(0x00FFF000).ssp(0x00FFFE00).vdpReg(1, 0x04).vdpReg(12, 0x81).cram(1, 0x0E0E);
  ASSERT_EQ(restore(b), 1);
  EXPECT_EQ(ramWord(0xFFFC22), 0xBEEF);
  EXPECT_EQ(emuGetWorkRam()[0xFC22], 0xEF) << "host byte 0xFC22 is the emulated byte 0xFFFC23";
  EXPECT_EQ(z80Ram[0x0123], 0x5A);
  EXPECT_EQ(ioRegs[3], 0x40);
  EXPECT_EQ(ioRegs[0], cartRegionCode | 0x20) << "the version register is rebuilt";
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(m68k.d[i], 0x11111111u * (i + 1));
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(m68k.a[i], 0x00FF0000u + 0x100 * i);
  EXPECT_EQ(m68k.pc, 0x200u);
  // The mask keeps the status bits a 68000 implements: trace (15), supervisor (13), interrupt mask
  // (8 to 10) and the five condition flags (0 to 4).
  EXPECT_EQ(m68kGetSr() & 0xA71F, c.sr & 0xA71F);
  EXPECT_EQ(m68k.a[7], c.activeStack);
  EXPECT_EQ(m68k.sp[c.otherSlot], c.otherStack);
  EXPECT_NE(vdp.reg[1] & 0x04, 0) << "register 1 switched the chip to mode 5";
  // Colours keep nine bits, so the stored 0x0E0E must come back as 0x00E.
  EXPECT_EQ(vdpCram[1], 0x0E0E & 0x1FF);
}

INSTANTIATE_TEST_SUITE_P(Modes, MachineStateStacks,
                         ::testing::Values(StackCase{0x2700, 0x00FFFE00, 0x00FFF000, 0},
                                           StackCase{0x0000, 0x00FFF000, 0x00FFFE00, 4}),
                         [](const auto& row) { return std::string(row.param.sr ? "Supervisor" : "User"); });

TEST_F(MachineState, SupervisorImageRunsOnFromItsPc) {
  StateImageBuilder b;
  b.pc(0x200).sr(0x2700).ssp(0x00FFFE00).m68kCycles(0);
  ASSERT_EQ(restore(b), 1);
  for (int f = 0; f < 3; ++f) frameRun();
  EXPECT_EQ(ramWord(0xFF0000), 0x600D);
  // frameRun puts kUntouched back before each frame, so this speaks for the third frame alone: it
  // reported no width.
  EXPECT_EQ(width, kUntouched);
}

TEST_F(MachineState, Z80ResumesFromItsStoredPc) {
  StateImageBuilder b;
  b.pc(0x200).sr(0x2700).ssp(0x00FFFE00);
  // 0x0000: HALT. 0x0100: LD HL,0x1F00; loop: INC (HL); JR loop.
  b.z80RamByte(0x0000, 0x76);
  const uint8_t prog[] = {0x21, 0x00, 0x1F, 0x34, 0x18, 0xFD};
  // The program fills 0x0100 to 0x0105. The jump's displacement 0xFD is -3, counted from 0x0106,
  // so it lands on the INC at 0x0103, and after the load the program counter stays within 0x0103
  // to 0x0105. A Z80 started from address 0 would meet the HALT and leave the counter at zero.
  for (uint32_t i = 0; i < sizeof(prog); ++i) b.z80RamByte(0x0100 + i, prog[i]);
  b.z80Bus(1, 0).z80Slot(0, 0x0100).z80Slot(4, 0x1E00).z80Slot(64, 0);
  ASSERT_EQ(restore(b), 1);
  EXPECT_EQ(z80State.pc, 0x0100u);
  frameRun();
  EXPECT_NE(z80Ram[0x1F00], 0);
  EXPECT_GE(z80State.pc, 0x0103u);
  EXPECT_LE(z80State.pc, 0x0105u);
}

// Each field is stored with more bits set than the machine can use, and the restore must cut it to
// its range: bus state 0xFF becomes 3, the bank keeps bits 15 to 23, and the Z80 program counter
// keeps 16 bits.
TEST_F(MachineState, FieldsUsedAsIndicesAreMasked) {
  StateImageBuilder b;
  b.pc(0x200).sr(0x2700).ssp(0x00FFFE00).z80Bus(0xFF, 0xFFFFFFFF).intLevel(0xFFFFFFFF).stopped(0xFFFFFFFF);
  b.fifoIndex(0xFFFFFFFF).cram(5, 0xFFFF).z80Slot(0, 0xFFFFFFFF).z80Byte(54, 0xFF);
  ASSERT_EQ(restore(b), 1);
  EXPECT_EQ(zstate, 3);
  EXPECT_EQ(z80BusGranted(), 1u) << "state 3: the 68000 holds the Z80 bus";
  EXPECT_EQ(zbank, 0xFF8000u);
  EXPECT_EQ(m68k.intLevel, 0x700u);
  EXPECT_EQ(m68k.stopped, 3u);
  EXPECT_LT(vdp.fifoIndex, 4u);
  EXPECT_EQ(vdpCram[5], 0x1FF);
  EXPECT_EQ(z80State.pc, 0xFFFFu);
  EXPECT_LE(z80State.iff1, 1);
  // No expectation follows these frames; they show that the machine can run on with the masked
  // values.
  for (int f = 0; f < 2; ++f) frameRun();
}

struct RejectCase {
  const char* name;
  bool cycleLayout;   // sound-layout flag of the image
  int64_t sizeDelta;  // bytes added to (or taken from) the layout's length
  bool nullImage;
  bool expectApplied;
};

class MachineStateReject : public MachineState, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(MachineStateReject, RefusedImagesChangeNothing) {
  const RejectCase& c = GetParam();
  // These frames move the results word and the clocks away from their values at load, so an image
  // that was wrongly applied would show.
  for (int f = 0; f < 3; ++f) frameRun();
  StateImageBuilder b(c.cycleLayout);
  b.workRamWord(0xFF0000, 0x1234).pc(0x200).sr(0x2700).ssp(0x00FFFE00);
  std::vector<uint8_t>& img = b.bytes();
  // The sum is signed because most refused cases take bytes away. The buffer itself only ever
  // grows, so a short case passes a smaller length over a complete image, and the refusal must
  // come from the length alone.
  const size_t size = size_t(int64_t(img.size()) + c.sizeDelta);
  img.resize(std::max(img.size(), size), 0);
  const uint32_t pc = m68k.pc, cycles = m68k.cycles;
  const uint16_t sig = ramWord(0xFF0000);
  const int32_t r = emuLoadState(c.nullImage ? nullptr : img.data(), uint32_t(size));
  EXPECT_EQ(r, c.expectApplied ? 1 : 0);
  if (!c.expectApplied) {
    EXPECT_EQ(m68k.pc, pc);
    EXPECT_EQ(m68k.cycles, cycles);
    EXPECT_EQ(ramWord(0xFF0000), sig);
  } else {
    EXPECT_EQ(ramWord(0xFF0000), 0x1234);
  }
}

// The required length depends on the layout flag inside the image, hence exact and one-short rows
// for both layouts. NoSoundFlag ends just before that flag, so the layout cannot be read at all.
// Extra bytes are accepted up to STATE_MAX_BYTES, and one more is refused.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MachineStateReject,
    ::testing::Values(RejectCase{"Exact", false, 0, false, true},
                      RejectCase{"OneShort", false, -1, false, false},
                      RejectCase{"NoSoundFlag", false, -int64_t(STATE_IMAGE_BYTES_TABLE - STATE_SOUND), false, false},
                      RejectCase{"Empty", false, -int64_t(STATE_IMAGE_BYTES_TABLE), false, false},
                      RejectCase{"Null", false, 0, true, false},
                      RejectCase{"LongestAccepted", false, int64_t(STATE_MAX_BYTES - STATE_IMAGE_BYTES_TABLE), false, true},
                      RejectCase{"TooLong", false, int64_t(STATE_MAX_BYTES - STATE_IMAGE_BYTES_TABLE) + 1, false, false},
                      RejectCase{"CycleLayoutExact", true, 0, false, true},
                      RejectCase{"CycleLayoutOneShort", true, -1, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

// This uses a plain TEST because the fixture would load a program first. The null load makes sure
// no ROM is left running from an earlier test.
TEST(MachineStateUnloaded, RefusedBeforeAnyRom) {
  emuLoadRom(nullptr);
  StateImageBuilder b;
  b.workRamWord(0xFF0000, 0x4321);
  const uint16_t before = ramWord(0xFF0000);
  EXPECT_EQ(emuLoadState(b.bytes().data(), uint32_t(b.bytes().size())), 0);
  EXPECT_EQ(ramWord(0xFF0000), before);
}

TEST_F(MachineState, RandomImagesRestoreAndRun) {
  // The fixed seed gives the same images on every run, so the index printed on a failure is enough
  // to find the image again.
  std::mt19937 rng(0x5EED);
  std::vector<uint8_t> img(STATE_IMAGE_BYTES_TABLE);
  const int kImages = 10000;
  for (int i = 0; i < kImages; ++i) {
    for (size_t j = 0; j < img.size(); j += 4) {
      const uint32_t r = rng();
      // The last copy is cut short when the image length is not a multiple of four, which keeps it
      // inside the buffer.
      std::memcpy(&img[j], &r, std::min<size_t>(4, img.size() - j));
    }
    // Both sound layouts; a cycle-layout image is shorter than the buffer and still valid.
    img[STATE_SOUND] = uint8_t(i & 1);
    ASSERT_EQ(emuLoadState(img.data(), uint32_t(img.size())), 1) << i;
    int32_t w = 0, h = 0, n = 0;
    emuRunFrame(&w, &h, &n);
    emuRunFrame(&w, &h, &n);
    // The sample buffer is sized from this maximum, so a larger count would mean writing beyond
    // one frame's share. Only the second frame's count is checked, as it overwrites the first.
    ASSERT_LE(n, EMU_MAX_FRAME_SAMPLES);
  }
}

// Cartridge pages, Z80 bus state and counters of the image.

// A read through the 68000 map as the processor makes it: the block's handler, or the
// host-order word at the block's base.
uint32_t mapRead16(uint32_t address) {
  // Bits 16 to 23 of the address pick one of 256 blocks of 64 KB.
  const M68kMemoryMapEntry& e = m68kMemoryMap[(address >> 16) & 0xFF];
  if (e.read16) return e.read16(address) & 0xFFFF;
  uint16_t w;
  std::memcpy(&w, e.base + (address & 0xFFFE), 2);
  return w;
}
uint32_t mapRead8(uint32_t address) {
  const M68kMemoryMapEntry& e = m68kMemoryMap[(address >> 16) & 0xFF];
  if (e.read8) return e.read8(address) & 0xFF;
  // Words are kept in host order, so the two bytes of each emulated word are swapped in memory:
  // emulated byte 0x41 lies at host offset 0x40.
  return e.base[(address & 0xFFFF) ^ 1];
}
// Unlike the reads, the writes have no fallback to the block's base, so the block addressed must
// have a write handler.
void mapWrite16(uint32_t address, uint32_t v) { m68kMemoryMap[(address >> 16) & 0xFF].write16(address, v); }
void mapWrite8(uint32_t address, uint32_t v) { m68kMemoryMap[(address >> 16) & 0xFF].write8(address, v); }

// Image that keeps the 68000 idle: stopped with every interrupt masked.
StateImageBuilder idleImage() {
  // The mask level 7 in sr keeps the frame's interrupts from waking the stopped processor, so no
  // 68000 code changes what the image has set up.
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
    // The pattern starts at the next 64 KB boundary after the code; a length already on a boundary
    // stays as it is.
    for (size_t a = (code + 0xFFFF) & ~size_t(0xFFFF); a < rom.size(); a += 2) {
      // The odd multiplier makes all words within one 64 KB block differ. The product's low 16
      // bits repeat every 128 KB, and mixing in the block number separates those repeats: the word
      // at 0x010000 is 0x8001, the one at 0x050000 is 0x8005.
      const uint32_t w = uint32_t(a >> 1) * 40503u;
      rom[a] = uint8_t(w >> 8);
      rom[a + 1] = uint8_t(w ^ (a >> 16));
    }
    return loadImage();
  }
  uint32_t romWord(uint32_t a) const { return uint32_t(rom[a]) << 8 | rom[a + 1]; }
};

TEST_P(MachineStatePages, BlockShowsItsPage) {
  if (!loadCart()) return testsupport::skipOrFailWhenCi("test program machine_cart.bin was not built");
  const PageCase& c = GetParam();
  ASSERT_TRUE(sram.buffer) << "the cartridge declares RAM";
  // Without the RAM mapped here first, the row that turns block 0x20 back into ROM would prove
  // nothing.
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
    // Writing the complement guarantees that a write which got through would change the word,
    // whatever it held.
    mapWrite16(at + 0x100, ~before & 0xFFFF);
    mapWrite8(at + 0x101, ~before & 0xFF);
    EXPECT_EQ(mapRead16(at + 0x100), before);
    EXPECT_EQ(z80Map[c.block].read, nullptr) << "the Z80 window reads the ROM directly";
  } else {
    // The address is odd because the cartridge declares its RAM on odd bytes only.
    mapWrite8(at + 0x41, 0x77);
    EXPECT_EQ(mapRead8(at + 0x41), 0x77u);
    EXPECT_EQ(mapRead8(0x200041), 0x77u) << "the one cartridge RAM, seen at both places";
    EXPECT_NE(z80Map[c.block].read, nullptr) << "the Z80 window reaches the RAM through its handlers";
  }
}

// Bank numbers wrap at the image size: 1 MB holds 16 banks, so page 0x28 (40) shows bank 8, at
// offset 0x080000.
INSTANTIATE_TEST_SUITE_P(
    Pages, MachineStatePages,
    ::testing::Values(PageCase{"Bank5AtBlock10", 0x10, 0x05, Page::Rom, 0x050000},
                      PageCase{"BankFAtBlock1", 0x01, 0x0F, Page::Rom, 0x0F0000},
                      // The block that held the RAM at load goes back to ROM (mirrored
                      // in the 1 MB image).
                      PageCase{"RamBlockBackToRom", 0x20, 0x28, Page::Rom, 0x080000},
                      PageCase{"RamAtBlock30", 0x30, 0xFF, Page::Ram, 0}),
    [](const auto& row) { return std::string(row.param.name); });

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
  // The program starts at 0 and loops between 3 and 5, so a program counter still at 0 means the
  // Z80 never ran.
  EXPECT_EQ(z80State.pc != 0, c.z80Runs);
  EXPECT_EQ(zstate, c.state) << "the idle 68000 leaves the bus as the image set it";
}

INSTANTIATE_TEST_SUITE_P(States, MachineStateBus,
                         ::testing::Values(BusCase{0, false, false}, BusCase{1, true, false}, BusCase{2, false, false},
                                           BusCase{3, false, true}),
                         [](const auto& row) { return "State" + std::to_string(row.param.state); });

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

} // namespace
} // namespace emu::machinetest
