// Control and data ports, register effects and the mode switch.
// Still wanted: mid-line display switching once the line renderer draws.
#include "tests/emulator/console/video/vdp_fixture.h"

namespace emu::vdptest {
namespace {

using VdpPorts = VdpTest;

// 0x8144 writes 0x44 to register 1, and the same word is also taken as a first command word:
// address 0x8144 & 0x3FFF = 0x0144, code 0x8144 >> 14 = 2. It does not wait for a second word,
// even though this write turns on mode 5.
TEST_F(VdpPorts, RegisterWordAlsoLoadsAddressAndCode) {
  vdpWriteControl(0x8144);
  EXPECT_EQ(vdp.reg[1], 0x44);
  EXPECT_EQ(vdp.address, 0x0144);
  EXPECT_EQ(vdp.code & 3, 2);
  EXPECT_EQ(vdp.pending, 0);
}

struct CommandCase {
  const char* name;
  uint16_t first, second;
  uint16_t address;
  uint8_t code;
};

class VdpCommand : public VdpTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(VdpCommand, TwoWordsSetAddressAndCode) {
  // DMA is disabled here, so the row with the DMA bit loads its code without starting a transfer.
  mode5(false, true, false);
  const CommandCase& c = GetParam();
  vdpWriteControl(c.first);
  EXPECT_NE(vdp.pending, 0);
  vdpWriteControl(c.second);
  EXPECT_EQ(vdp.pending, 0);
  EXPECT_EQ(vdp.address, c.address);
  EXPECT_EQ(vdp.code, c.code);
  // The flag is derived from the low four code bits: 0 to 2 give 1, and the CRAM and VSRAM codes
  // in the table give 0. The DMA bit lies outside the mask, so 0x21 counts as 1.
  EXPECT_EQ(vdp.fifoByteAccess, (c.code & 0xF) < 3 ? 1u : 0u);
}

// The first word gives address bits 0-13 and code bits 0-1, the second gives address bits 14-15
// and the other code bits. For vsram_write, 0x4010 gives address 0x0010 and code 1, then 0x0010 >>
// 2 = 4 makes code 5. For vram_read, the second word 0x0001 adds 0x4000 to 0x0123.
INSTANTIATE_TEST_SUITE_P(
    Commands, VdpCommand,
    ::testing::Values(CommandCase{"vram_write_high", 0x4000, 0x0003, 0xC000, 0x01},
                      CommandCase{"cram_write", 0xC002, 0x0000, 0x0002, 0x03},
                      CommandCase{"vsram_write", 0x4010, 0x0010, 0x0010, 0x05},
                      CommandCase{"vram_read", 0x0123, 0x0001, 0x4123, 0x00},
                      CommandCase{"cram_read", 0x0004, 0x0020, 0x0004, 0x08},
                      CommandCase{"dma_vram", 0x4000, 0x0080, 0x0000, 0x21}),
    [](const auto& row) { return std::string(row.param.name); });

// The test leaves out mode5() on purpose of state: reset has left the chip in mode 4. Taken as a
// second word, 0x0080 would have kept address 0x0002.
TEST_F(VdpPorts, Mode4ExpectsNoSecondWord) {
  vdpWriteControl(0x4002);
  EXPECT_EQ(vdp.pending, 0);
  EXPECT_EQ(vdp.address, 0x0002);
  vdpWriteControl(0x0080);  // read as a new first word, not as a second
  EXPECT_EQ(vdp.address, 0x0080);
  EXPECT_EQ(vdp.code & 3, 0);
}

// The fixture's mode5() depends on this rule for its order: it writes register 1 first, as
// registers 12 and 15 would be dropped before the switch.
TEST_F(VdpPorts, Mode4DropsRegistersAboveTen) {
  vdpWriteReg(10, 0x12, 0);
  vdpWriteReg(15, 0x02, 0);
  vdpWriteReg(12, 0x81, 0);
  EXPECT_EQ(vdp.reg[10], 0x12);
  EXPECT_EQ(vdp.reg[15], 0);
  EXPECT_EQ(vdp.reg[12], 0);
  EXPECT_EQ(vdp.slotTable, vdpSlotsH32);
}

TEST_F(VdpPorts, VramWriteSwapsOddAddressesAndAdvances) {
  mode5(false);
  vdpWriteReg(15, 4, 0);
  command(VDP_CD_VRAM_WRITE, 0x0100);
  vdpDataWrite16(0x1234);
  EXPECT_EQ(vdpVram[0x0100 >> 1], 0x1234);
  // VRAM is kept as host words and vramByte() flips address bit 0, so the even address gives the
  // high byte.
  EXPECT_EQ(vramByte(0x0100), 0x12);
  EXPECT_EQ(vdp.address, 0x0104);
  command(VDP_CD_VRAM_WRITE, 0x0201);
  // An odd address still selects the word below it, 0x0200, but the two bytes go in swapped.
  vdpDataWrite16(0x1234);
  EXPECT_EQ(vdpVram[0x0200 >> 1], 0x3412);
}

TEST_F(VdpPorts, VramWriteMarksTileRowOnceAndOnlyOnChange) {
  mode5(false);
  // The switch to mode 5 has marked every tile dirty, so the list must be emptied before counting.
  clearDirty();
  command(VDP_CD_VRAM_WRITE, 0x0104);  // tile 8, row 1
  vdpDataWrite16(0x0000);          // unchanged: nothing dirty
  EXPECT_EQ(vdp.dirtyCount, 0);
  // The address is set again because the unchanged write has advanced it to 0x0106.
  command(VDP_CD_VRAM_WRITE, 0x0104);
  vdpDataWrite16(0x1111);
  vdpDataWrite16(0x2222);  // 0x0106, same row
  vdpDataWrite16(0x3333);  // 0x0108, row 2
  ASSERT_EQ(vdp.dirtyCount, 1);
  EXPECT_EQ(vdp.dirtyList[0], 8);
  // Tile 0x0104 >> 5 = 8; row (0x0104 >> 2) & 7 = 1 sets bit 1 and row 2 sets bit 2, together
  // 0x06. The tile is listed once for all three writes.
  EXPECT_EQ(vdp.dirtyMask[8], 0x06);
}

TEST_F(VdpPorts, VramWriteInsideSpriteTableUpdatesSatCache) {
  mode5(true);
  // 0x7C << 9 = 0xF800, so the write to 0xF802 below lands in cache word 1.
  vdpWriteReg(5, 0x7C, 0);  // SAT at 0xF800 with 320 pixels
  EXPECT_EQ(vdp.satBase, 0xF800);
  command(VDP_CD_VRAM_WRITE, 0xF802);
  vdpDataWrite16(0xBEEF);
  EXPECT_EQ(vdpSatCache[1], 0xBEEF);
  command(VDP_CD_VRAM_WRITE, 0xF7FE);  // just below the table
  vdpDataWrite16(0x1111);
  // 0xF7FE & 0x3FF is 0x3FE, the last cache word. A write that masked the address without
  // comparing the base would show up there.
  EXPECT_EQ(vdpSatCache[(0xF7FE & 0x3FF) >> 1], 0);
}

struct ColourCase {
  uint16_t word;
  uint16_t colour;
};

class VdpCramPack : public VdpTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(VdpCramPack, WordPacksToNineBits) {
  mode5(false);
  // Each entry takes two byte addresses, so 0x0006 is entry 3.
  command(VDP_CD_CRAM_WRITE, 0x0006);
  vdpDataWrite16(GetParam().word);
  EXPECT_EQ(vdpCram[3], GetParam().colour);
}

// The three bits of each colour sit at 1-3, 5-7 and 9-11 of the word and move down to 0-2, 3-5 and
// 6-8. 0x0A42 has 1, 2 and 5 there: 1 + (2 << 3) + (5 << 6) = 0x151. 0xF111 has only bits outside
// these fields and packs to 0.
INSTANTIATE_TEST_SUITE_P(Colours, VdpCramPack,
                         ::testing::Values(ColourCase{0x0EEE, 0x1FF}, ColourCase{0x0E00, 0x1C0},
                                           ColourCase{0x00E0, 0x038}, ColourCase{0x000E, 0x007},
                                           ColourCase{0xF111, 0x000}, ColourCase{0x0A42, 0x151}));

struct ReadCase {
  const char* name;
  uint32_t cd;
  uint16_t address;
  uint16_t expected;
};

class VdpDataRead : public VdpTest, public ::testing::WithParamInterface<ReadCase> {
 protected:
  // The base set-up must run first because it resets the chip. Memories are then filled directly,
  // CRAM in its packed nine-bit form.
  void SetUp() override {
    VdpTest::SetUp();
    mode5(false);
    vdpVram[0x0040 >> 1] = 0x5678;
    vdpCram[5] = 0x1FF;
    vdpVsram[0] = 0xFF23;
    vdpVsram[3] = 0x0456;
    vdp.fifo[0] = 0xA5A5;  // the oldest entry (ring index 0)
    vdp.fifoIndex = 0;
  }
};

TEST_P(VdpDataRead, ReturnsMemoryWithOldestFifoBits) {
  const ReadCase& c = GetParam();
  command(c.cd, c.address);
  EXPECT_EQ(vdpDataRead16(), c.expected);
  EXPECT_EQ(vdp.address, static_cast<uint16_t>(c.address + 2));
}

// Bits the memory does not supply come from the FIFO entry 0xA5A5. An even byte read takes 0x78
// below 0xA5. The packed colour 0x1FF opens out to 0x0EEE and gains 0xA5A5 & 0xF111 = 0xA101,
// giving 0xAFEF. VSRAM supplies eleven bits, so 0xFF23 reads as 0x0723 plus 0xA000. Address 0x0050
// would be entry 40 and falls back to entry 0.
INSTANTIATE_TEST_SUITE_P(
    Reads, VdpDataRead,
    ::testing::Values(ReadCase{"vram_word", VDP_CD_VRAM_READ, 0x0041, 0x5678},
                      ReadCase{"vram_byte_even_reads_odd_byte", VDP_CD_VRAM_BYTE_READ, 0x0040, 0xA578},
                      ReadCase{"vram_byte_odd_reads_even_byte", VDP_CD_VRAM_BYTE_READ, 0x0041, 0xA556},
                      ReadCase{"cram", VDP_CD_CRAM_READ, 0x000A, 0x0EEE | (0xA5A5 & 0xF111)},
                      ReadCase{"vsram", VDP_CD_VSRAM_READ, 0x0006, 0x0456 | 0xA000},
                      ReadCase{"vsram_beyond_size_reads_entry0", VDP_CD_VSRAM_READ, 0x0050, 0x0723 | 0xA000},
                      ReadCase{"write_code_reads_zero", VDP_CD_VRAM_WRITE, 0x0040, 0x0000}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(VdpPorts, VsramWriteWrapsInsideItsRam) {
  mode5(false);
  command(VDP_CD_VSRAM_WRITE, 0x007E);
  vdpDataWrite16(0x0123);
  vdpDataWrite16(0x0456);  // 0x0080 wraps to entry 0
  // Writes reach all 64 entries, unlike the read at 0x0050 above, which gives entry 0.
  EXPECT_EQ(vdpVsram[63], 0x0123);
  EXPECT_EQ(vdpVsram[0], 0x0456);
}

TEST_F(VdpPorts, WriteToNoTargetCostsTwoClocks) {
  mode5(false);
  // Code 7 selects none of the memories, yet the write still advances the address.
  command(0x07, 0x0000);
  firstBlankLine();
  // Must follow firstBlankLine(), which sets the clock to 0.
  m68k.cycles = 100;
  vdpDataWrite16(0x1234);
  EXPECT_EQ(m68k.cycles, 102u);
  EXPECT_EQ(vdp.address, 2);
}

TEST_F(VdpPorts, Mode4DataPortRemapsVram) {
  vdpWriteControl(0x4002);  // mode 4 VRAM write at 0x0002
  vdpDataWrite16(0xCAFE);
  EXPECT_EQ(vdpVram[4 >> 1], 0xCAFE);  // ((2 & 0x1FE) << 1) = 4
  EXPECT_EQ(vdp.address, 3);           // register 15 + 1
  // Code 0 with the same address goes through the same remapping, so the word comes back.
  vdpWriteControl(0x0002);
  EXPECT_EQ(vdpDataRead16(), 0xCAFE);
}

// The member pointer lets one test body check a different derived field in each row.
struct RegCase {
  const char* name;
  uint32_t r, v;
  uint16_t VdpState::*field;
  uint16_t expected;
};

class VdpRegisterBase : public VdpTest, public ::testing::WithParamInterface<RegCase> {};

TEST_P(VdpRegisterBase, DerivesBase) {
  mode5(false);
  const RegCase& c = GetParam();
  vdpWriteReg(c.r, c.v, 0);
  EXPECT_EQ(vdp.*(c.field), c.expected);
  EXPECT_EQ(vdp.reg[c.r], c.v);
}

// Each base is the register shifted into place: 0x38 << 10 = 0xE000, 0x07 << 13 = 0xE000, 0x7F <<
// 9 = 0xFE00. For plane_size, 64 rows of 8 lines give the mask 511 = 0x1FF.
INSTANTIATE_TEST_SUITE_P(
    Registers, VdpRegisterBase,
    ::testing::Values(RegCase{"plane_a", 2, 0x38, &VdpState::planeABase, 0xE000},
                      RegCase{"window_256", 3, 0x2E, &VdpState::windowBase, 0xB800},
                      RegCase{"plane_b", 4, 0x07, &VdpState::planeBBase, 0xE000},
                      RegCase{"sat_256", 5, 0x7F, &VdpState::satBase, 0xFE00},
                      RegCase{"hscroll", 13, 0x3F, &VdpState::hscrollBase, 0xFC00},
                      RegCase{"plane_size", 16, 0x11, &VdpState::rowMask, 0x1FF}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(VdpPorts, WidthSwitchRederivesMasksAndBases) {
  mode5(false);
  vdpWriteReg(5, 0x7F, 0);
  vdpWriteReg(3, 0x2E, 0);
  EXPECT_EQ(vdp.satBase, 0xFE00);
  // Registers 3 and 5 are not written again, so the new bases must come from their stored values:
  // 0xFE00 & 0xFC00 = 0xFC00, and 0xB800 loses bit 11 to become 0xB000.
  vdpWriteReg(12, 0x81, 0);
  EXPECT_EQ(vdp.satMask, 0xFC00);
  EXPECT_EQ(vdp.satAddrMask, 0x3FF);
  EXPECT_EQ(vdp.satBase, 0xFC00);
  EXPECT_EQ(vdp.windowBase, 0xB000);
  EXPECT_EQ(vdp.slotTable, vdpSlotsH40);
  EXPECT_EQ(vdp.hCounterTable, vdpHCounterH40.data());
  EXPECT_EQ(vdp.maxSpritePixels, 320);
}

struct WidthCase {
  const char* name;
  uint16_t line;
  bool widthNow;  // viewWidth follows at once; otherwise at the next frame's viewport step
};

class VdpWidthChange : public VdpTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(VdpWidthChange, ViewportWidth) {
  mode5(false);
  emuBitmap.viewWidth = 256;
  // mode5() has already raised the viewport flag, which would hide whether the next write raises
  // it.
  emuBitmap.changed = 0;
  vCounter = GetParam().line;
  vdpWriteReg(12, 0x81, 0);
  EXPECT_EQ(emuBitmap.viewWidth, GetParam().widthNow ? 320 : 256);
  EXPECT_EQ((emuBitmap.changed & EMU_BITMAP_VIEWPORT_DIRTY) != 0, !GetParam().widthNow);
  EXPECT_EQ(vdp.maxSpritePixels, 320);  // the chip side switches at once in every case
}

INSTANTIATE_TEST_SUITE_P(Lines, VdpWidthChange,
                         ::testing::Values(WidthCase{"blank_line", 230, true}, WidthCase{"line0", 0, true},
                                           WidthCase{"line1", 1, true}, WidthCase{"line2", 2, false},
                                           WidthCase{"line150", 150, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(VdpPorts, WidthChangeBringsFifoUpToDateOnOldTable) {
  mode5(false);
  // Takes the chip out of vertical blank, so that queued writes have to wait for the access slots
  // of the line.
  activeLine(10);
  command(VDP_CD_CRAM_WRITE, 0x0000);
  m68k.cycles = lineStartClock + 100;
  for (int i = 0; i < 4; ++i) vdpDataWrite16(0x0EEE);
  // By 900 the H32 slots 230, 510 and 810 have drained three of the four entries.
  vdpWriteReg(12, 0x81, lineStartClock + 900);
  // 4 - 3 = 1 holds if the FIFO is drained up to clock 900 before the slot table is replaced.
  EXPECT_EQ(vdp.fifoWriteCount, 1);
}

TEST_F(VdpPorts, HScrollMaskAndPlayfieldTables) {
  mode5(false);
  static constexpr uint8_t masks[4] = {0x00, 0x07, 0xF8, 0xFF};
  for (uint32_t v = 0; v < 4; ++v) {
    vdpWriteReg(11, v, 0);
    EXPECT_EQ(vdp.hscrollMask, masks[v]);
  }
  // 128 cells of two bytes make a row of 256 bytes, a shift of 8. The column mask counts pairs of
  // cells (128 / 2 - 1), the row mask lines (128 * 8 - 1).
  vdpWriteReg(16, 0x33, 0);
  EXPECT_EQ(vdp.columnShift, 8);
  EXPECT_EQ(vdp.columnMask, 63);
  EXPECT_EQ(vdp.rowMask, 0x3FF);
}

TEST_F(VdpPorts, ResetStartsInMode4Latched) {
  EXPECT_EQ(vdp.status, VDP_STATUS_FIFO_EMPTY);
  // Bit 16 lies above the 16-bit counter value, so the latch is nonzero even if that value is 0.
  EXPECT_EQ(vdp.hvLatch, 0x10000u);
  EXPECT_EQ(vdp.reg[10], 0xFF);
  EXPECT_EQ(hintCounter, 0xFF);
  EXPECT_EQ(vdp.cachedControl, -1);
  EXPECT_EQ(vdpDataWrite16, &vdpWriteWordM4);
  EXPECT_EQ(vdp.vcMax, 0xDA);
  EXPECT_EQ(vCounter, 192);
  EXPECT_EQ(linesPerFrame, 262);
}

TEST_F(VdpPorts, ResetOnPalSetsStatusBitAndLines) {
  // SetUp() has reset the chip with the flag at 0, so init and reset must run again after it
  // changes.
  palFlag = 1;
  vdpInit();
  vdpReset();
  EXPECT_EQ(vdp.status, VDP_STATUS_FIFO_EMPTY | VDP_STATUS_PAL);
  EXPECT_EQ(linesPerFrame, 313);
  EXPECT_EQ(vdp.vcMax, 0xF2);
}

TEST_F(VdpPorts, Mode5SwitchInstallsPortsFreesHvAndDirtiesTiles) {
  vdpWriteReg(1, 0x04, 0);
  EXPECT_EQ(vdpDataWrite16, &vdpWriteWordM5);
  EXPECT_EQ(vdpDataRead16, &vdpReadWordM5);
  EXPECT_EQ(vdp.hvLatch, 0u);
  EXPECT_EQ(vdp.vcMax, 0xEA);
  EXPECT_EQ(vdp.dirtyCount, VDP_TILES);
  EXPECT_NE(emuBitmap.changed & EMU_BITMAP_VIEWPORT_DIRTY, 0u);
  vdpWriteReg(1, 0x0C, 0);  // 30 rows
  EXPECT_EQ(vdp.vcMax, 0x106);
  vdpWriteReg(1, 0x00, 0);  // back to mode 4: latched
  EXPECT_EQ(vdpDataWrite16, &vdpWriteWordM4);
  EXPECT_NE(vdp.hvLatch, 0u);
}

// DMA is enabled by mode5() and the registers ask for a fill, but without a command that carries
// the DMA bit nothing may start.
TEST_F(VdpPorts, RegisterTwentyThreeAloneStartsNothing) {
  mode5(false);
  vdpWriteReg(23, 0x80, 0);
  vdpWriteReg(19, 0x10, 0);
  EXPECT_EQ(vdp.dmaLength, 0u);
  EXPECT_EQ(vdp.dmaFillPending, 0u);
  EXPECT_EQ(vdp.status & VDP_STATUS_DMA_BUSY, 0);
}

// The first command word, and control words during a fill or copy.

struct FirstWordCase {
  const char* name;
  uint32_t priorCd;  // code of the full command before
  uint16_t first;    // then one first word alone
  uint8_t code;      // code bits 2-5 stay from the command before
  uint16_t address;
};

class VdpFirstWord : public VdpTest, public ::testing::WithParamInterface<FirstWordCase> {};

TEST_P(VdpFirstWord, KeepsUpperCodeBits) {
  const FirstWordCase& c = GetParam();
  // With DMA disabled, the prior command can leave the DMA bit in the code without starting a
  // transfer.
  mode5(false, true, false);
  command(c.priorCd, 0x0000);
  vdpWriteControl(c.first);
  EXPECT_EQ(vdp.code, c.code);
  EXPECT_EQ(vdp.address, c.address);
  EXPECT_EQ(vdp.fifoByteAccess, (c.code & 0xF) < 3 ? 1u : 0u);
}

// Only code bits 0-1 are replaced. After VSRAM write (5), the word 0x8F02 brings 2 and bit 2
// stays: 4 | 2 = 6. After CRAM read (8), 0x4010 brings 1 and gives 9.
INSTANTIATE_TEST_SUITE_P(
    Words, VdpFirstWord,
    ::testing::Values(FirstWordCase{"register_word_after_vsram_write", VDP_CD_VSRAM_WRITE, 0x8F02, 0x06, 0x0F02},
                      FirstWordCase{"first_word_after_cram_read", VDP_CD_CRAM_READ, 0x4010, 0x09, 0x0010},
                      FirstWordCase{"dma_bit_kept", VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x0004, 0x20, 0x0004}),
    [](const auto& row) { return std::string(row.param.name); });

// Only a bus transfer holds control words back (the 68000 is frozen); during a fill or a
// copy the CPU runs and its commands act at once.
class VdpControlDuringVramDma : public VdpTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VdpControlDuringVramDma, ActsAtOnce) {
  const bool copy = GetParam();
  mode5(true);
  // An active line gives the transfer few slots, so it is still running when the control word
  // arrives.
  activeLine(100);
  if (copy) {
    dmaRegs(1000, 0x0200, 0xC0);
    command(VDP_CD_VRAM_READ | VDP_CD_DMA | VDP_CD_COPY, 0x4000);
  } else {
    dmaRegs(1000, 0, 0x80);
    command(VDP_CD_VRAM_WRITE | VDP_CD_DMA, 0x4000);
    // A fill waits for this data write before it runs, while the copy starts from its command
    // alone.
    vdpDataWrite16(0x5A00);
  }
  // Without a transfer in progress the checks below would pass for the wrong reason, so the test
  // stops here.
  ASSERT_NE(vdp.dmaLength, 0u);
  vdpWriteControl(0x8F04);
  EXPECT_EQ(vdp.reg[15], 4);
  EXPECT_EQ(vdp.cachedControl, -1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VdpControlDuringVramDma, ::testing::Values(false, true),
                         [](const auto& row) { return std::string(row.param ? "copy" : "fill"); });

}  // namespace
}  // namespace emu::vdptest
