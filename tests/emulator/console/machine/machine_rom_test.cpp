// Our test programs run through the host entries: pads, Z80 bus and interrupts, video
// ports and DMA, mapper and cartridge RAM, bus lock-up.
#include <algorithm>
#include <cstdlib>

#include "emulator/console/video/vdp.h"
#include "tests/emulator/assert_counter.h"
#include "tests/emulator/console/machine/machine_run_fixture.h"
#include "tests/support/ci_skip.h"

namespace emu::machinetest {
namespace {

// Pad presses from inside the input hook, as the host makes them.
struct PadScript {
  int32_t player = 0;
  uint32_t button = 0;
  bool press = true;
};
PadScript padScript;
void padHook() {
  if (padScript.press) emuPadPress(padScript.player, padScript.button);
  else emuPadRelease(padScript.player, padScript.button);
}

struct PadCase {
  int32_t player;
  uint32_t button;
  uint16_t thHigh;  // expected pad 0 reads (low 6 bits of TH high, bits 4-5 of TH low)
  uint16_t thLow;
};

class MachinePads : public MachineRun, public ::testing::WithParamInterface<PadCase> {};

TEST_P(MachinePads, PressInTheHookShowsInTheSameFrame) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  for (int f = 0; f < 3; ++f) frameRun();
  ASSERT_EQ(ramWord(0xFF0000), 0x600D);
  EXPECT_EQ(ramWord(0xFF0008) & 0x3F, 0x3F);
  EXPECT_EQ(ramWord(0xFF000A) & 0x30, 0x30);
  padScript = {GetParam().player, GetParam().button, true};
  emuSetInputCallback(padHook);
  test::AssertCounter asserts;
  frameRun();
  EXPECT_EQ(ramWord(0xFF0008) & 0x3F, GetParam().thHigh);
  EXPECT_EQ(ramWord(0xFF000A) & 0x30, GetParam().thLow);
  padScript.press = false;
  frameRun();
  EXPECT_EQ(ramWord(0xFF0008) & 0x3F, 0x3F);
  EXPECT_EQ(ramWord(0xFF000A) & 0x30, 0x30);
  // A pad or button outside the table is the host's mistake: the press and the release
  // each assert, and change nothing.
  const bool outside = GetParam().player < 0 || GetParam().player >= EMU_PAD_SLOTS || GetParam().button >= 8;
  EXPECT_EQ(asserts.hits(), test::AssertCounter::expected(outside ? 2 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, MachinePads,
    ::testing::Values(PadCase{0, 5, 0x3F, 0x20},    // A: TH low bit 4
                      PadCase{0, 4, 0x3F, 0x10},    // Start: TH low bit 5
                      PadCase{0, 0, 0x3E, 0x30},    // Up
                      PadCase{0, 7, 0x1F, 0x30},    // C: TH high bit 5
                      PadCase{0, 8, 0x3F, 0x30},    // button 8: ignored
                      PadCase{8, 5, 0x3F, 0x30},    // pad 8: ignored
                      PadCase{-1, 5, 0x3F, 0x30},   // negative pad: ignored
                      PadCase{4, 5, 0x3F, 0x30}));  // the pad on port B

TEST_F(MachineRun, Z80InModeOneCountsOneInterruptPerFrame) {
  rom = readRomFile("machine_z80.bin");
  const std::vector<uint8_t> z80 = readRomFile("machine_irq.z80");
  if (rom.empty() || z80.empty()) return testsupport::skipOrFailWhenCi("Z80 test programs were not built");
  ASSERT_LE(z80.size(), 256u);
  std::copy(z80.begin(), z80.end(), rom.begin() + 0x1000);
  ASSERT_TRUE(loadImage());
  for (int f = 0; f < 3; ++f) frameRun();
  ASSERT_EQ(ramWord(0xFF0000), 0x280D);
  auto z80Count = [] { return uint16_t(z80Ram[0x1F00] | z80Ram[0x1F01] << 8); };
  const uint16_t start = z80Count();
  for (int f = 1; f <= 6; ++f) {
    const uint8_t loops = z80Ram[0x1F02];
    frameRun();
    EXPECT_EQ(uint16_t(z80Count() - start), f);
    EXPECT_NE(z80Ram[0x1F02], loops) << "the Z80 main loop runs between interrupts";
    EXPECT_LT(z80State.cycles, 3420u);
  }
  // The 68000 reads the count through the bus in its vertical interrupt, before the Z80
  // takes that frame's interrupt.
  EXPECT_EQ(uint16_t(z80Count() - ramWord(0xFF0004)), 1);
}

TEST_F(MachineRun, VideoPortsAndDma) {
  MACHINE_LOAD_OR_SKIP("machine_vdp.bin");
  for (int f = 0; f < 3; ++f) frameRun();
  ASSERT_EQ(ramWord(0xFF0000), 0x7D90);
  EXPECT_EQ(vdpVram[0], 0x1234);
  EXPECT_EQ(vdpVram[1], 0x5678);
  EXPECT_EQ(ramWord(0xFF0002), 0x1234);
  EXPECT_EQ(ramWord(0xFF0004), 0x5678);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(vdpVram[0x1000 / 2 + i], (i + 1) * 0x101) << i;
  for (uint32_t a = 0x2000; a < 0x2020; ++a) EXPECT_EQ(vdpVramBytes()[a ^ 1], 0xAB) << std::hex << a;
  EXPECT_NE(vdpVramBytes()[0x2020 ^ 1], 0xAB);
  EXPECT_EQ(vdpCram[1], 0x1FF);  // stored as 9 bits, BBBGGGRRR
  EXPECT_EQ(vdpVsram[0], 0x0123);
  EXPECT_EQ(ramWord(0xFF0006) & VDP_STATUS_DMA_BUSY, 0);
  const uint16_t v = ramWord(0xFF0008);
  frameRun();
  EXPECT_EQ(uint16_t(ramWord(0xFF0008) - v), 1);
}

TEST_F(MachineRun, MapperAndCartridgeRam) {
  if (!load("machine_cart.bin")) return testsupport::skipOrFailWhenCi("test program machine_cart.bin was not built");
  rom.resize(0x100000, 0x5A);
  ASSERT_TRUE(loadImage());
  for (int f = 0; f < 2; ++f) frameRun();
  ASSERT_EQ(ramWord(0xFF0000), 0xCA27);
  EXPECT_EQ(ramWord(0xFF0002), 0x11);
  EXPECT_EQ(ramWord(0xFF0004), 0x22);
  EXPECT_EQ(ramWord(0xFF0006), 0x5A5A);
  EXPECT_EQ(ramWord(0xFF0008), 0x3136);  // "16"
  EXPECT_EQ(ramWord(0xFF000A), 0x11) << "write-protected RAM keeps its byte";
}

TEST_F(MachineRun, LockUpHaltsTheProcessorUntilTheNextLoad) {
  MACHINE_LOAD_OR_SKIP("machine_lockup.bin");
  for (int f = 0; f < 3; ++f) frameRun();
  EXPECT_EQ(ramWord(0xFF0000), 0x1111);
  EXPECT_EQ(ramWord(0xFF0002), 0);
  EXPECT_NE(m68k.stopped & 2, 0u);
  // Frames still run to their end with the processor halted.
  frameRun();
  EXPECT_EQ(lineStartClock, 262u * 3420u);
  EXPECT_LT(m68k.cycles, 3420u);
}

TEST_F(MachineRun, BusyProgramMovesTablesAndPlaysSound) {
  rom = readRomFile("machine_busy.bin");
  const std::vector<uint8_t> z80 = readRomFile("machine_sound.z80");
  if (rom.empty() || z80.empty()) return testsupport::skipOrFailWhenCi("busy test programs were not built");
  ASSERT_LE(z80.size(), 256u);
  std::copy(z80.begin(), z80.end(), rom.begin() + 0x1000);
  ASSERT_TRUE(loadImage());
  for (int f = 0; f < 4; ++f) frameRun();
  ASSERT_EQ(ramWord(0xFF0000), 0xB057);
  // Sprite table and scroll table arrived by DMA (ROM 0x2000 and 0x2400, file order).
  for (uint32_t i = 0; i < 320; ++i) ASSERT_EQ(vdpVram[0xD800 / 2 + i], rom[0x2000 + 2 * i] << 8 | rom[0x2001 + 2 * i]) << i;
  for (uint32_t i = 0; i < 448; ++i) ASSERT_EQ(vdpVram[0xFC00 / 2 + i], rom[0x2400 + 2 * i] << 8 | rom[0x2401 + 2 * i]) << i;
  const uint16_t passes = uint16_t(z80Ram[0x1F00] | z80Ram[0x1F01] << 8);
  int32_t loud = 0;
  for (int f = 0; f < 4; ++f) {
    const int32_t n = frameRun();
    for (int32_t i = 0; i < 2 * n; ++i) loud = std::max<int32_t>(loud, std::abs(int32_t(samples[size_t(i)])));
  }
  EXPECT_NE(uint16_t(z80Ram[0x1F00] | z80Ram[0x1F01] << 8), passes);
  EXPECT_GT(loud, 1000) << "FM and PSG are audible";
}

} // namespace
} // namespace emu::machinetest
