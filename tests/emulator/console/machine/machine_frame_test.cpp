// Frame scheduler through the boot test program: reset timing, interrupt counts, frame
// length, samples per frame and the reported picture size.
#include <algorithm>
#include <cstring>

#include "emulator/console/machine.h"
#include "emulator/console/video/vdp.h"
#include "tests/emulator/console/machine/machine_run_fixture.h"
#include "tests/support/ci_skip.h"

namespace emu::machinetest {
namespace {

constexpr uint32_t SIG = 0xFF0000, VINTS = 0xFF0002, HINTS = 0xFF0004, LOOPS = 0xFF0006;

struct RegionCase {
  const char* region;
  uint16_t lines;
  uint32_t m68kStart;  // right after the load: the reset's start clock plus m68kReset's 280
  uint32_t z80Start;
  int32_t samples;     // per frame at trim 0.5
};

class MachineRegion : public MachineRun, public ::testing::WithParamInterface<RegionCase> {
 protected:
  bool loadRegion() {
    rom = readRomFile("machine_boot.bin");
    if (rom.empty()) return false;
    for (int i = 0; i < 3; ++i) rom[0x1F0 + i] = ' ';
    std::memcpy(&rom[0x1F0], GetParam().region, std::strlen(GetParam().region));
    return loadImage();
  }
};

TEST_P(MachineRegion, ResetStartsLateInTheFirstFrame) {
  if (!loadRegion()) return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  const RegionCase& c = GetParam();
  EXPECT_EQ(linesPerFrame, c.lines);
  // The reset's own steps: counter aligned to 68000 cycles, then +280 for the reset itself.
  EXPECT_EQ(m68k.cycles, c.m68kStart);
  EXPECT_EQ(z80State.cycles, c.z80Start);
  EXPECT_EQ(zstate, 0);
}

TEST_P(MachineRegion, FramesHaveTheirLengthAndSampleCount) {
  if (!loadRegion()) return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  const RegionCase& c = GetParam();
  emuSetAudioRateTrim(0.5f);
  for (int f = 0; f < 12; ++f) {
    const int32_t n = frameRun();
    EXPECT_EQ(lineStartClock, uint32_t(c.lines) * 3420u);
    // Rebased: what is left is the overrun of the last instruction.
    EXPECT_LT(m68k.cycles, 3420u) << "frame " << f;
    if (f >= 2) {
      EXPECT_NEAR(n, c.samples, 1) << "frame " << f;
    }
  }
  for (float fill : {0.0f, 1.0f, -5.0f, 7.0f}) {
    emuSetAudioRateTrim(fill);
    for (int f = 0; f < 4; ++f) EXPECT_LE(frameRun(), EMU_MAX_FRAME_SAMPLES);
  }
  for (size_t i = size_t(EMU_MAX_FRAME_SAMPLES) * 2; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0x5A5A);
}

INSTANTIATE_TEST_SUITE_P(Regions, MachineRegion,
                         ::testing::Values(RegionCase{"U", 262, 784182 + 280, 784170, 801},
                                           RegionCase{"E", 313, 866264 + 280, 866250, 966}),
                         [](const auto& row) { return std::string(row.param.lines == 262 ? "Ntsc" : "Pal"); });

TEST_F(MachineRun, BootSignatureAndInterruptCounts) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  frameRun();
  EXPECT_EQ(ramWord(VINTS), 0) << "the first frame after a reset raises no vertical interrupt";
  int f = 1;
  while (ramWord(SIG) != 0x600D && f < 3) {
    frameRun();
    ++f;
  }
  ASSERT_EQ(ramWord(SIG), 0x600D) << "signature within 3 frames";
  frameRun();
  for (int i = 0; i < 5; ++i) {
    const uint16_t v0 = ramWord(VINTS), h0 = ramWord(HINTS), l0 = ramWord(LOOPS);
    frameRun();
    EXPECT_EQ(uint16_t(ramWord(VINTS) - v0), 1);
    // Register 10 = 0: every active line plus the first blank line.
    EXPECT_EQ(uint16_t(ramWord(HINTS) - h0), 225);
    EXPECT_NE(ramWord(LOOPS), l0);
  }
}

struct HintCase {
  uint8_t reg10;
  uint16_t perFrame;  // active lines where the counter runs out, plus the first blank line's
};

class MachineHint : public MachineRun, public ::testing::WithParamInterface<HintCase> {};

TEST_P(MachineHint, HorizontalInterruptsPerFrame) {
  rom = readRomFile("machine_boot.bin");
  if (rom.empty()) return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  // The program's register table starts with registers 0-5 as below; patch register 10.
  const uint8_t head[] = {0x14, 0x74, 0x30, 0x3C, 0x07, 0x6C};
  auto at = std::search(rom.begin(), rom.end(), std::begin(head), std::end(head));
  ASSERT_NE(at, rom.end());
  at[10] = GetParam().reg10;
  ASSERT_TRUE(loadImage());
  for (int f = 0; f < 4; ++f) frameRun();
  for (int f = 0; f < 3; ++f) {
    const uint16_t h0 = ramWord(HINTS);
    frameRun();
    EXPECT_EQ(uint16_t(ramWord(HINTS) - h0), GetParam().perFrame) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Reloads, MachineHint,
                         ::testing::Values(HintCase{0, 225}, HintCase{1, 112}, HintCase{10, 20}, HintCase{111, 2},
                                           HintCase{223, 1}, HintCase{224, 1}, HintCase{255, 0}));

TEST_F(MachineRun, SoftResetKeepsRamAndStartsInsideTheFrame) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  for (int f = 0; f < 3; ++f) frameRun();
  ASSERT_EQ(ramWord(SIG), 0x600D);
  for (int i = 0; i < 20; ++i) {
    emuResetCpus(0);
    EXPECT_EQ(ramWord(SIG), 0x600D) << "a soft reset keeps work RAM";
    const uint32_t start = m68k.cycles - 280;  // before the reset's own time
    EXPECT_EQ(start % 7, 0u);
    EXPECT_LE(start, 262u * 3420u);
    EXPECT_EQ(z80State.cycles % 15, 0u);
    EXPECT_LE(z80State.cycles, start);
    EXPECT_EQ(m68k.pc, 0x200u);
  }
}

TEST_F(MachineRun, HeldZ80CounterDoesNotWrapAtTheRebase) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  // The boot program never releases the Z80: its counter starts late in the first frame and
  // must not wrap below zero when the frame length is taken off.
  for (int f = 0; f < 3; ++f) {
    frameRun();
    EXPECT_EQ(zstate, 0);
    EXPECT_LT(z80State.cycles, 3420u) << "frame " << f;
  }
}

TEST_F(MachineRun, ReportsThePictureSizeOnlyWhenItChanges) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  frameRun();
  EXPECT_EQ(width, 256);
  EXPECT_EQ(height, 192);
  int32_t w = 0, h = 0;
  for (int f = 0; f < 3; ++f) {
    frameRun();
    if (width != kUntouched) {  // reported
      w = width;
      h = height;
    } else {
      EXPECT_EQ(height, kUntouched);
    }
  }
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 224);
  for (int f = 0; f < 3; ++f) {
    frameRun();
    EXPECT_EQ(width, kUntouched);
    EXPECT_EQ(height, kUntouched);
  }
}

} // namespace
} // namespace emu::machinetest
