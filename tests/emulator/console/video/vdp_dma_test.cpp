// Video DMA: 68000-bus transfers to VRAM, CRAM and VSRAM, fill, copy, rates and the
// register state after a transfer.
// Still wanted: DMA from the I/O area while the Z80 bus is granted mid-transfer.
#include "tests/emulator/console/video/vdp_fixture.h"

namespace emu::vdptest {
namespace {

using VdpDma = VdpTest;

constexpr uint32_t kFrameLastLine = 261;

TEST_F(VdpDma, VramTransferInBlankingFreezesCpuAndCopies) {
  mode5(true);
  firstBlankLine();
  m68k.cycles = 1000;
  dmaRegs(0x800, 0x1000 >> 1, 0x00);  // source byte 0x001000
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x4000);

  // 204 units per blanking line, halved for VRAM: 102; 0x800 words fit before blanking ends.
  EXPECT_EQ(m68k.cycles, 1000u + 0x800u * 3420u / 102u);
  EXPECT_EQ(m68k.cycles, 1000u + 68668u);
  EXPECT_EQ(vdp.dmaLength, 0u);
  for (uint32_t i = 0; i < 0x800; ++i) ASSERT_EQ(vdpVram[(0x4000 >> 1) + i], source[(0x1000 >> 1) + i]) << i;
  EXPECT_EQ(vdp.reg[19], 0);
  EXPECT_EQ(vdp.reg[20], 0);
  EXPECT_EQ(vdp.reg[21] | (vdp.reg[22] << 8), (0x0800 + 0x0800) & 0xFFFF);
  EXPECT_EQ(vdp.reg[23], 0x00);
  EXPECT_EQ(vdp.address, 0x5000);
  EXPECT_EQ(vdp.dmaSource, (0x1000 >> 1) + 0x800);
}

TEST_F(VdpDma, SourceRegistersWrapAfterTransfer) {
  mode5(true);
  firstBlankLine();
  dmaRegs(0x20, 0xFFF0, 0x00);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0000);
  EXPECT_EQ(vdp.reg[21] | (vdp.reg[22] << 8), (0xFFF0 + 0x20) & 0xFFFF);
}

TEST_F(VdpDma, SourceWrapsInsideItsWindow) {
  mode5(true);
  firstBlankLine();
  dmaRegs(2, 0xFFFF, 0x00);  // word address 0x0FFFF: byte 0x1FFFE, then back to 0x00000
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0000);
  EXPECT_EQ(vdpVram[0], source[0xFFFF]);
  EXPECT_EQ(vdpVram[1], source[0]);
}

struct RateCase {
  const char* name;
  bool wide, displayOn;
  uint32_t cd;
  uint32_t unitsPerLine;
};

class VdpDmaRate : public VdpTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(VdpDmaRate, UnitsPerActiveLine) {
  const RateCase& c = GetParam();
  mode5(c.wide, c.displayOn);
  activeLine(100);
  dmaRegs(1000, 0, 0x00);
  command(c.cd | VDP_CD_DMA, 0x0000);
  EXPECT_EQ(vdp.dmaLength, 1000u - c.unitsPerLine);
  EXPECT_EQ(m68k.cycles, lineStartClock + EMU_LINE_CLOCKS);
  // The next line start moves the same amount again.
  vCounter = 101;
  lineStartClock += EMU_LINE_CLOCKS;
  vdpUpdateDma(lineStartClock);
  EXPECT_EQ(vdp.dmaLength, 1000u - 2 * c.unitsPerLine);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, VdpDmaRate,
    ::testing::Values(RateCase{"h40_vram", true, true, VDP_CD_VRAM_WRITE, 9},
                      RateCase{"h40_cram", true, true, VDP_CD_CRAM_WRITE, 18},
                      RateCase{"h32_vram", false, true, VDP_CD_VRAM_WRITE, 8},
                      RateCase{"h32_vsram", false, true, VDP_CD_VSRAM_WRITE, 16},
                      // Display off on an active line: the rest of the line at the blanking
                      // rate. The blanking formula used here went negative and wrapped.
                      RateCase{"h40_vram_display_off", true, false, VDP_CD_VRAM_WRITE, 102},
                      RateCase{"h32_cram_display_off", false, false, VDP_CD_CRAM_WRITE, 166}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(VdpDma, StartedMidLineGetsTheRestOfTheLine) {
  mode5(true);
  activeLine(100);
  m68k.cycles = lineStartClock + 1710;  // half a line left: 9 * 1710 / 3420 = 4 words
  dmaRegs(100, 0, 0x00);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0000);
  EXPECT_EQ(vdp.dmaLength, 96u);
}

TEST_F(VdpDma, TimePastBlankingEndMovesNothingAndKeepsCounter) {
  mode5(true);
  firstBlankLine();
  vCounter = kFrameLastLine - 1;
  m68k.cycles = 200000;  // past the start of the last line (126 540)
  dmaRegs(16, 0, 0x00);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0000);
  EXPECT_EQ(vdp.dmaLength, 16u);
  EXPECT_EQ(m68k.cycles, 200000u);
}

TEST_F(VdpDma, ZeroLengthMeans65536Words) {
  mode5(true, false);
  activeLine(0);
  dmaRegs(0, 0, 0x00);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0000);
  for (int line = 1; vdp.dmaLength && line < 1000; ++line) {
    lineStartClock += EMU_LINE_CLOCKS;
    vdpUpdateDma(lineStartClock);
  }
  ASSERT_EQ(vdp.dmaLength, 0u);
  // 65536 words through a 32768-word VRAM: the second half of the source is what remains.
  for (uint32_t i = 0; i < 0x8000; ++i) ASSERT_EQ(vdpVram[i], source[0x8000 + i]) << i;
}

TEST_F(VdpDma, ColourTargetsTakeEveryWord) {
  mode5(true);
  firstBlankLine();
  for (uint32_t i = 0; i < 0x40; ++i) workRam[i] = static_cast<uint16_t>(i * 0x0222);
  dmaRegs(0x40, 0xFF0000 >> 1, 0x00);  // register 23 = 0x7F: work RAM
  command(VDP_CD_CRAM_WRITE | VDP_CD_DMA, 0x0000);
  for (uint32_t i = 0; i < 0x40; ++i) ASSERT_EQ(vdpCram[i], vdpPackColour(static_cast<uint16_t>(i * 0x0222))) << i;

  dmaRegs(0x28, 0xFF0000 >> 1, 0x00);
  command(VDP_CD_VSRAM_WRITE | VDP_CD_DMA, 0x0000);
  for (uint32_t i = 0; i < 0x28; ++i) ASSERT_EQ(vdpVsram[i], static_cast<uint16_t>(i * 0x0222)) << i;
}

TEST_F(VdpDma, BusSourceUsesMapHandlers) {
  mode5(true);
  firstBlankLine();
  dmaRegs(4, 0x200100 >> 1, 0x00);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0000);
  EXPECT_EQ(handlerReads, 4u);
  EXPECT_EQ(vdpVram[0], 0xA100);
  EXPECT_EQ(vdpVram[3], 0xA106);
}

struct IoSourceCase {
  const char* name;
  uint32_t address;
  uint32_t granted;
  uint16_t expected;
};

class VdpDmaIo : public VdpTest, public ::testing::WithParamInterface<IoSourceCase> {};

TEST_P(VdpDmaIo, Reads) {
  const IoSourceCase& c = GetParam();
  mode5(true);
  firstBlankLine();
  fakeZ80Granted = c.granted;
  dmaRegs(1, c.address >> 1, 0x00);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0000);
  EXPECT_EQ(vdpVram[0], c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, VdpDmaIo,
    ::testing::Values(IoSourceCase{"z80_area_granted", 0xA00010, 1, 0xFFFF},
                      IoSourceCase{"z80_area_not_granted_reads_work_ram", 0xA00010, 0, 0xC008},
                      IoSourceCase{"io_register", 0xA10006, 0, 0x4343},
                      IoSourceCase{"above_io_reads_work_ram", 0xA11100, 0, 0xC000 | (0x1100 >> 1)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(VdpDma, ControlWordDuringBusTransferWaitsForItsEnd) {
  mode5(true);
  activeLine(10);
  dmaRegs(20, 0, 0x00);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0000);
  ASSERT_EQ(vdp.dmaLength, 11u);
  vdpWriteControl(0x8F04);  // register 15 = 4, held
  EXPECT_EQ(vdp.reg[15], 2);
  EXPECT_EQ(vdp.cachedControl, 0x8F04);
  vCounter = 11;
  lineStartClock += EMU_LINE_CLOCKS;
  vdpUpdateDma(lineStartClock);
  EXPECT_EQ(vdp.reg[15], 2);
  vCounter = 12;
  lineStartClock += EMU_LINE_CLOCKS;
  vdpUpdateDma(lineStartClock);
  EXPECT_EQ(vdp.dmaLength, 0u);
  EXPECT_EQ(vdp.reg[15], 4);
  EXPECT_EQ(vdp.cachedControl, -1);
  for (uint32_t i = 0; i < 20; ++i) ASSERT_EQ(vdpVram[i], source[i]) << i;
}

TEST_F(VdpDma, CounterFrozenAcrossLinesIsNeverLowered) {
  mode5(true);
  activeLine(10);
  dmaRegs(20, 0, 0x00);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0000);
  m68k.cycles = lineStartClock + 2 * EMU_LINE_CLOCKS + 500;  // the 68000 already ran further
  lineStartClock += EMU_LINE_CLOCKS;
  vCounter = 11;
  vdpUpdateDma(lineStartClock);
  EXPECT_EQ(m68k.cycles, lineStartClock + EMU_LINE_CLOCKS + 500);
}

TEST_F(VdpDma, VramFillWritesHighByteInSwappedOrder) {
  mode5(true);
  firstBlankLine();
  vdpWriteReg(15, 1, 0);
  dmaRegs(4, 0, 0x80);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0100);
  EXPECT_EQ(vdp.dmaFillPending, 1u);
  EXPECT_NE(vdp.status & VDP_STATUS_DMA_BUSY, 0);
  EXPECT_EQ(vdp.dmaLength, 0u);
  vdpDataWrite16(0x5AC3);  // stored as a word at 0x0100, then four bytes of 0x5A from 0x0101
  EXPECT_EQ(vdp.dmaFillPending, 0u);
  EXPECT_EQ(vdp.dmaLength, 0u);
  // Fill addresses 0x101, 0x102, 0x103, 0x104 hit bytes 0x100, 0x103, 0x102, 0x105.
  const uint8_t expected[8] = {0x5A, 0xC3, 0x5A, 0x5A, 0x00, 0x5A, 0x00, 0x00};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(vramByte(0x100 + i), expected[i]) << i;
  EXPECT_EQ(vdp.address, 0x0105);
}

TEST_F(VdpDma, FillAndCopyInsideSpriteTableKeepSatCacheEqualToVram) {
  mode5(true);
  firstBlankLine();
  vdpWriteReg(5, 0x7C, 0);  // SAT at 0xF800
  vdpWriteReg(15, 1, 0);
  dmaRegs(5, 0, 0x80);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0xF800);
  vdpDataWrite16(0x9C01);
  dmaRegs(3, 0xF800, 0xC0);
  command(VDP_CD_VRAM_READ | VDP_CD_DMA | VDP_CD_COPY, 0xF805);
  for (uint32_t i = 0; i < 16; ++i)
    EXPECT_EQ(vdpSatCacheBytes()[i ^ 1], vramByte(0xF800 + i)) << i;
  EXPECT_EQ(vramByte(0xF802), 0x9C);
}

TEST_F(VdpDma, FillKeepsBusyUntilItsEndClock) {
  mode5(true);
  firstBlankLine();
  m68k.cycles = 1000;
  dmaRegs(204, 0, 0x80);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0000);
  vdpDataWrite16(0xFF00);
  // 204 bytes at 204 per line: one line of clocks. The CPU keeps running.
  EXPECT_EQ(m68k.cycles, 1000u);
  EXPECT_EQ(vdp.dmaEndClock, 1000u + 3420u);
  EXPECT_NE(vdpReadStatus(1000 + 3419 - m68kCurrentOpCycles()) & VDP_STATUS_DMA_BUSY, 0);
  EXPECT_EQ(vdpReadStatus(1000 + 3420 - m68kCurrentOpCycles()) & VDP_STATUS_DMA_BUSY, 0);
}

TEST_F(VdpDma, CramFillTakesOldestFifoWord) {
  mode5(true);
  firstBlankLine();
  vdp.fifo[1] = 0x0E00;  // becomes the oldest once the data write has taken entry 0
  vdp.fifoIndex = 0;
  dmaRegs(3, 0, 0x80);
  command(VDP_CD_CRAM_WRITE | VDP_CD_DMA, 0x0000);
  vdpDataWrite16(0x000E);  // entry 0 red, then entries 1-3 from the oldest word
  EXPECT_EQ(vdpCram[0], 0x007);
  EXPECT_EQ(vdpCram[1], 0x1C0);
  EXPECT_EQ(vdpCram[3], 0x1C0);
  EXPECT_EQ(vdpCram[4], 0x000);
}

TEST_F(VdpDma, CopyMovesBytesOnlyWithCopyFlag) {
  mode5(true);
  firstBlankLine();
  vdpWriteReg(15, 1, 0);
  for (uint32_t i = 0; i < 8; ++i) vdpVramBytes()[(0x0200 + i) ^ 1] = static_cast<uint8_t>(0x10 + i);
  dmaRegs(4, 0x0200, 0xC0);  // copy source is the byte address in registers 21-22
  command(VDP_CD_VRAM_READ | VDP_CD_DMA | VDP_CD_COPY, 0x0300);
  // Source and destination both take address ^ 1: from even to even the bytes keep order.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(vramByte(0x0300 + i), 0x10 + i) << i;
  EXPECT_EQ(vramByte(0x0304), 0x00);
  EXPECT_EQ(vdp.address, 0x0304);
  EXPECT_NE(vdp.status & VDP_STATUS_DMA_BUSY, 0);

  // From even to odd the swap shows: address 0x401 receives into byte 0x400, and so on.
  dmaRegs(4, 0x0200, 0xC0);
  command(VDP_CD_VRAM_READ | VDP_CD_DMA | VDP_CD_COPY, 0x0401);
  const uint8_t expected[6] = {0x11, 0x00, 0x13, 0x10, 0x00, 0x12};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(vramByte(0x0400 + i), expected[i]) << i;

  // Without the copy flag nothing moves, not even the address.
  dmaRegs(4, 0x0200, 0xC0);
  command(VDP_CD_VRAM_READ | VDP_CD_DMA, 0x0501);
  EXPECT_EQ(vramByte(0x0500), 0x00);
  EXPECT_EQ(vdp.address, 0x0501);
}

TEST_F(VdpDma, DisabledDmaOnlySetsTheAddress) {
  mode5(true, true, false);
  firstBlankLine();
  dmaRegs(16, 0, 0x00);
  command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0000);
  EXPECT_EQ(vdp.dmaLength, 0u);
  EXPECT_EQ(m68k.cycles, 0u);
  EXPECT_EQ(vdpVram[0], 0);
}

// Fill and copy rates.

struct VramDmaRateCase {
  const char* name;
  bool wide, displayOn, copy;
  uint32_t unitsPerLine;  // bytes per line
};

class VdpVramDmaRate : public VdpTest, public ::testing::WithParamInterface<VramDmaRateCase> {
 protected:
  // Starts a fill or copy of `length` bytes at the start of active line 100.
  void start(uint32_t length) {
    const VramDmaRateCase& c = GetParam();
    mode5(c.wide, c.displayOn);
    activeLine(100);
    vdpWriteReg(15, 1, 0);
    if (c.copy) {
      dmaRegs(length, 0x0200, 0xC0);
      command(VDP_CD_VRAM_READ | VDP_CD_DMA | VDP_CD_COPY, 0x4000);
    } else {
      dmaRegs(length, 0, 0x80);
      command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x4000);
      vdpDataWrite16(0x5A00);
    }
  }
};

TEST_P(VdpVramDmaRate, BytesPerLineAndEndClock) {
  const VramDmaRateCase& c = GetParam();
  start(1000);
  EXPECT_EQ(vdp.dmaLength, 1000u - c.unitsPerLine);
  EXPECT_EQ(vdp.dmaEndClock, lineStartClock + EMU_LINE_CLOCKS);
  EXPECT_EQ(m68k.cycles, lineStartClock) << "the 68000 keeps running";

  // A short one ends inside the line, at its length over the rate.
  start(4);
  EXPECT_EQ(vdp.dmaLength, 0u);
  EXPECT_EQ(vdp.dmaEndClock, lineStartClock + 4u * EMU_LINE_CLOCKS / c.unitsPerLine);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, VdpVramDmaRate,
    ::testing::Values(VramDmaRateCase{"h40_fill", true, true, false, 18},
                      // A copy reads and writes VRAM: two slots per byte.
                      VramDmaRateCase{"h40_copy", true, true, true, 9},
                      VramDmaRateCase{"h32_fill", false, true, false, 16},
                      VramDmaRateCase{"h32_copy", false, true, true, 8},
                      VramDmaRateCase{"h40_fill_display_off", true, false, false, 204},
                      VramDmaRateCase{"h40_copy_display_off", true, false, true, 102},
                      VramDmaRateCase{"h32_copy_display_off", false, false, true, 83}),
    [](const auto& row) { return std::string(row.param.name); });

// Completion and fill targets.

enum class DmaKind { Bus, Fill, Copy };

struct DmaEndCase {
  const char* name;
  DmaKind kind;
};

class VdpDmaEnd : public VdpTest, public ::testing::WithParamInterface<DmaEndCase> {};

// Both length bytes are cleared and the source registers advance by the programmed length;
// a length with a nonzero low byte shows register 19 being cleared as well.
TEST_P(VdpDmaEnd, LengthClearedSourceAdvanced) {
  mode5(true);
  firstBlankLine();
  vdpWriteReg(15, 1, 0);
  switch (GetParam().kind) {
    case DmaKind::Bus:
      vdpWriteReg(15, 2, 0);
      dmaRegs(0x123, 0x0456, 0x00);
      command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x8000);
      break;
    case DmaKind::Fill:
      dmaRegs(0x123, 0x0456, 0x80);
      command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x8000);
      vdpDataWrite16(0x5A00);
      break;
    case DmaKind::Copy:
      dmaRegs(0x123, 0x0456, 0xC0);
      command(VDP_CD_VRAM_READ | VDP_CD_DMA | VDP_CD_COPY, 0x8000);
      break;
  }
  EXPECT_EQ(vdp.dmaLength, 0u);
  EXPECT_EQ(vdp.reg[19], 0);
  EXPECT_EQ(vdp.reg[20], 0);
  EXPECT_EQ(vdp.reg[21] | (vdp.reg[22] << 8), 0x0456 + 0x123);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VdpDmaEnd,
                         ::testing::Values(DmaEndCase{"bus", DmaKind::Bus}, DmaEndCase{"fill", DmaKind::Fill},
                                           DmaEndCase{"copy", DmaKind::Copy}),
                         [](const auto& row) { return std::string(row.param.name); });

using VdpFillTarget = VdpTest;

TEST_F(VdpFillTarget, VsramFillTakesOldestFifoWord) {
  mode5(true);
  firstBlankLine();
  vdp.fifo[1] = 0x0123;  // the oldest once the data write has taken entry 0
  vdp.fifoIndex = 0;
  dmaRegs(3, 0, 0x80);
  command(VDP_CD_VSRAM_WRITE | VDP_CD_DMA, 0x0000);
  vdpDataWrite16(0x0456);
  EXPECT_EQ(vdpVsram[0], 0x0456);
  EXPECT_EQ(vdpVsram[1], 0x0123);
  EXPECT_EQ(vdpVsram[3], 0x0123);
  EXPECT_EQ(vdpVsram[4], 0x0000);
  EXPECT_EQ(vdp.address, 0x0008);
}

// A fill aimed at no memory (a read code with the DMA bit) still steps the address.
TEST_F(VdpFillTarget, NoTargetOnlyAdvancesTheAddress) {
  mode5(true);
  firstBlankLine();
  dmaRegs(5, 0, 0x80);
  command(VDP_CD_VSRAM_READ | VDP_CD_DMA, 0x0100);
  vdpDataWrite16(0x1234);
  EXPECT_EQ(vdp.dmaLength, 0u);
  EXPECT_EQ(vdp.address, 0x0100 + 2 + 5 * 2);
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(vdpVsram[i], 0) << i;
}

}  // namespace
}  // namespace emu::vdptest
