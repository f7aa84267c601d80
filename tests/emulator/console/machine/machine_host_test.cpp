// Host entries: calls in the wrong state, null pointers, ROM sizes, pad indices, rate trim.
#include <cmath>
#include <limits>

#include "emulator/console/video/vdp.h"
#include "tests/emulator/assert_counter.h"
#include "tests/emulator/console/machine/machine_run_fixture.h"
#include "tests/emulator/console/machine/machine_state_builder.h"
#include "tests/support/ci_skip.h"

namespace emu::machinetest {
namespace {

// The machine must not move: the 68000 counter and the frame's clock stay as they were.
struct Frozen {
  uint32_t cycles = m68k.cycles;
  uint32_t line = lineStartClock;
  void check() const {
    EXPECT_EQ(m68k.cycles, cycles);
    EXPECT_EQ(lineStartClock, line);
  }
};

void runFrameExpectNothing() {
  Frozen before;
  int32_t w = -1, h = -1, n = -1;
  emuRunFrame(&w, &h, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  emuRunFrame(nullptr, nullptr, nullptr);
  before.check();
}

TEST_F(MachineRun, FramesDoNothingWithoutARunningMachine) {
  emuLoadRom(nullptr);
  runFrameExpectNothing();
  EmuInitArgs noImage{0, frame.data(), samples.data(), nullptr, 1024};
  emuLoadRom(&noImage);
  runFrameExpectNothing();
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  frameRun();
  emuStop();
  runFrameExpectNothing();
  emuStop();  // twice is harmless
}

TEST_F(MachineRun, NullOutPointersAndBuffersAreSkipped) {
  rom = readRomFile("machine_boot.bin");
  if (rom.empty()) return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  EmuInitArgs a{0, nullptr, nullptr, rom.data(), int32_t(rom.size())};
  emuLoadRom(&a);
  ASSERT_TRUE(emuIsRunning());
  int32_t n = -1;
  for (int f = 0; f < 3; ++f) {
    emuRunFrame(nullptr, nullptr, &n);
    EXPECT_EQ(n, 0) << "no sample buffer: no samples reported";
  }
  emuRunFrame(nullptr, nullptr, nullptr);
  EXPECT_EQ(ramWord(0xFF0000), 0x600D);
}

TEST_F(MachineRun, NullHooksMeanNoHook) {
  emuSetInputCallback(nullptr);
  emuSetSpriteLineCallback(nullptr);
  emuSetLine0Callback(nullptr);
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  for (int f = 0; f < 3; ++f) frameRun();
  EXPECT_EQ(ramWord(0xFF0000), 0x600D);
}

int line0Calls = 0;
void countLine0(void* t4096, void* t768, void* cram) {
  ++line0Calls;
  EXPECT_NE(t4096, nullptr);
  EXPECT_NE(t768, nullptr);
  EXPECT_EQ(cram, static_cast<void*>(vdpCram));
}
int inputCalls = 0;
void countInput() { ++inputCalls; }

TEST_F(MachineRun, HooksAreCalledOncePerFrame) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  for (int f = 0; f < 3; ++f) frameRun();  // into mode 5, where line 0 calls its hook
  ASSERT_NE(vdp.reg[1] & 0x04, 0);
  line0Calls = inputCalls = 0;
  emuSetInputCallback(countInput);
  emuSetLine0Callback(countLine0);
  for (int f = 0; f < 4; ++f) frameRun();
  EXPECT_EQ(inputCalls, 4);
  EXPECT_EQ(line0Calls, 4);
}

int spriteLineCalls = 0;
int32_t firstSpriteLine = -1;
uint32_t spriteTableSeen = 0;
void countSpriteLine(int32_t line, uint32_t table) {
  if (spriteLineCalls++ == 0) firstSpriteLine = line;
  spriteTableSeen = table;
}

TEST_F(MachineRun, SpriteLineHookOncePerPreparedLine) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  for (int f = 0; f < 3; ++f) frameRun();
  emuSetSpriteLineCallback(countSpriteLine);
  spriteLineCalls = 0;
  frameRun();
  // Line 0 in the last blank line, then after every active line but the last.
  EXPECT_EQ(spriteLineCalls, 224);
  EXPECT_EQ(firstSpriteLine, 128);
  EXPECT_EQ(spriteTableSeen, 0xD800u);
}

struct RomSizeCase {
  int32_t size;
  int32_t expectBack;  // romSize after the load
  bool running;
};

class MachineRomSize : public MachineRun, public ::testing::WithParamInterface<RomSizeCase> {};

TEST_P(MachineRomSize, SizeWrittenBackAndClamped) {
  const RomSizeCase& c = GetParam();
  rom = readRomFile("machine_boot.bin");
  if (rom.empty()) return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  rom.resize(size_t(std::max(c.size, int32_t(rom.size()))), 0);
  args = EmuInitArgs{0, frame.data(), samples.data(), rom.data(), c.size};
  emuLoadRom(&args);
  EXPECT_EQ(args.romSize, c.expectBack);
  EXPECT_EQ(emuIsRunning(), c.running);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MachineRomSize,
                         ::testing::Values(RomSizeCase{4 << 20, 4 << 20, true},
                                           RomSizeCase{40 << 20, EMU_ROM_MAX_BYTES, true},
                                           RomSizeCase{0, 0, false},
                                           RomSizeCase{-5, -5, false}));

struct PadWordCase {
  int32_t player;
  uint32_t button;
  int slot;       // pad word that changes, -1 none
  uint16_t bit;
};

class MachinePadWords : public ::testing::TestWithParam<PadWordCase> {};

TEST_P(MachinePadWords, PressAndReleaseOneBit) {
  const PadWordCase& c = GetParam();
  test::AssertCounter asserts;
  std::fill(std::begin(emuPadWords), std::end(emuPadWords), uint16_t(0));
  emuPadPress(c.player, c.button);
  for (int s = 0; s < EMU_PAD_SLOTS; ++s) EXPECT_EQ(emuPadWords[s], s == c.slot ? c.bit : 0) << s;
  std::fill(std::begin(emuPadWords), std::end(emuPadWords), uint16_t(0xFFFF));
  emuPadRelease(c.player, c.button);
  for (int s = 0; s < EMU_PAD_SLOTS; ++s) EXPECT_EQ(emuPadWords[s], s == c.slot ? uint16_t(~c.bit) : 0xFFFF) << s;
  std::fill(std::begin(emuPadWords), std::end(emuPadWords), uint16_t(0));
  // An index outside the table is the host's mistake: both calls assert (and change nothing).
  EXPECT_EQ(asserts.hits(), test::AssertCounter::expected(c.slot < 0 ? 2 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Indices, MachinePadWords,
    ::testing::Values(PadWordCase{0, 5, 0, 0x40}, PadWordCase{0, 4, 0, 0x80}, PadWordCase{4, 6, 4, 0x10},
                      PadWordCase{7, 7, 7, 0x20}, PadWordCase{3, 3, 3, 0x08}, PadWordCase{0, 8, -1, 0},
                      PadWordCase{0, 9, -1, 0}, PadWordCase{0, 0xFFFFFFFF, -1, 0}, PadWordCase{8, 0, -1, 0},
                      PadWordCase{-1, 0, -1, 0}, PadWordCase{1000000, 5, -1, 0}));

TEST_F(MachineRun, RateTrimIsClampedAndNanIsHalfFull) {
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  auto samplesOver = [&](float fill) {
    emuSetAudioRateTrim(fill);
    frameRun();
    int32_t total = 0;
    for (int f = 0; f < 8; ++f) total += frameRun();
    return total;
  };
  for (int f = 0; f < 3; ++f) frameRun();
  const int32_t half = samplesOver(0.5f);
  const int32_t empty = samplesOver(0.0f);
  const int32_t full = samplesOver(1.0f);
  EXPECT_GT(empty, half);
  EXPECT_LT(full, half);
  EXPECT_NEAR(samplesOver(std::numeric_limits<float>::quiet_NaN()), half, 2);
  EXPECT_NEAR(samplesOver(-3.0f), empty, 2);
  EXPECT_NEAR(samplesOver(std::numeric_limits<float>::infinity()), full, 2);
}

// Loads and stops.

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
  StateImageBuilder b;
  b.pc(0x200).sr(0x2700).ssp(0x00FFFE00).stopped(1);  // idle: stopped, interrupts masked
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
