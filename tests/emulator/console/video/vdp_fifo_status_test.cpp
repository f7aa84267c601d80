// Write FIFO timing by access slots, the status word and the HV counter.
// Still wanted: FIFO drain across a width change mid-line.
#include "tests/emulator/console/video/vdp_fixture.h"

namespace emu::vdptest {
namespace {

// One row gives the clock of the first four writes and the clock at which the fifth lets the 68000
// go on. Both are offsets from the line start, so an expected wait may exceed the 3420 clocks of a
// line.
struct FifoCase {
  const char* name;
  bool wide;
  uint32_t cd;
  uint32_t firstWriteOffset;  // master clocks into the line
  uint32_t waitUntilOffset;   // where the fifth write leaves the 68000
};

class VdpFifo : public VdpTest, public ::testing::WithParamInterface<FifoCase> {};

// The counter is set by hand and vdpDataWrite16 moves it only when it has to stall. All five
// writes therefore happen at the same clock, and any change in m68k.cycles is the FIFO wait alone.
TEST_P(VdpFifo, FifthWriteWaitsForNextSlot) {
  const FifoCase& c = GetParam();
  mode5(c.wide);
  activeLine(10);
  command(c.cd, 0x0000);
  m68k.cycles = lineStartClock + c.firstWriteOffset;
  for (int i = 0; i < 4; ++i) vdpDataWrite16(0x1111);
  // Masking both flags checks two things at once: full is set and empty is clear after the fourth
  // word.
  EXPECT_EQ(vdp.status & (VDP_STATUS_FIFO_FULL | VDP_STATUS_FIFO_EMPTY), VDP_STATUS_FIFO_FULL);
  EXPECT_EQ(m68k.cycles, lineStartClock + c.firstWriteOffset);
  vdpDataWrite16(0x2222);
  EXPECT_EQ(m68k.cycles, lineStartClock + c.waitUntilOffset);
}

// The CRAM and VSRAM rows show the first slot after the write and the VRAM rows the second. From
// offset 100 in H40 the slots are 352 and 820, so CRAM resumes at 352 and VRAM at 820. In the
// line-end row, 3650 is 3420 + 230: the 230 slot of the VSRAM row, one line later.
INSTANTIATE_TEST_SUITE_P(
    Slots, VdpFifo,
    ::testing::Values(
        // VRAM words take two slots, so the wait is for the second slot ahead.
        FifoCase{"h40_vram_early", true, VDP_CD_VRAM_WRITE, 100, 820},
        FifoCase{"h40_cram_early", true, VDP_CD_CRAM_WRITE, 100, 352},
        FifoCase{"h32_vram_early", false, VDP_CD_VRAM_WRITE, 100, 510},
        FifoCase{"h32_vsram_early", false, VDP_CD_VSRAM_WRITE, 100, 230},
        FifoCase{"h40_vram_mid", true, VDP_CD_VRAM_WRITE, 900, 1076},
        FifoCase{"h40_cram_mid", true, VDP_CD_CRAM_WRITE, 900, 948},
        // Past the line's last slot the wait runs into the next line's slots.
        FifoCase{"h32_vram_line_end", false, VDP_CD_VRAM_WRITE, 3360, 3650}),
    [](const auto& row) { return std::string(row.param.name); });

// Reading the status is what brings the FIFO up to date: fifoWriteCount is checked after each
// read, and the read clocks must rise because drained words do not come back.
// m68kCurrentOpCycles() is subtracted since the read adds the running instruction's cycles to the
// clock it is given.
TEST_F(VdpFifo, DrainsAtSlotsAndReportsEmpty) {
  mode5(true);
  activeLine(10);
  command(VDP_CD_VRAM_WRITE, 0x0000);
  m68k.cycles = lineStartClock + 100;
  for (int i = 0; i < 4; ++i) vdpDataWrite16(0x1111);
  // A VRAM word leaves every second slot: the first by slot 820, all four by slot 1844.
  EXPECT_NE(vdpReadStatus(lineStartClock + 800 - m68kCurrentOpCycles()) & VDP_STATUS_FIFO_FULL, 0);
  EXPECT_EQ(vdp.fifoWriteCount, 4);
  // Offset 900 lies past slot 820 but before the next word is due, so exactly one of the four
  // words has left.
  uint16_t s = vdpReadStatus(lineStartClock + 900 - m68kCurrentOpCycles());
  EXPECT_EQ(s & VDP_STATUS_FIFO_FULL, 0);
  EXPECT_EQ(vdp.fifoWriteCount, 3);
  s = vdpReadStatus(lineStartClock + 1900 - m68kCurrentOpCycles());
  EXPECT_NE(s & VDP_STATUS_FIFO_EMPTY, 0);
  EXPECT_EQ(vdp.fifoWriteCount, 0);
}

struct FreeWriteCase {
  const char* name;
  bool vblank;
  bool displayOn;
};

class VdpFifoFree : public VdpTest, public ::testing::WithParamInterface<FreeWriteCase> {};

// Eight writes are twice what fills the FIFO during active display, so a stall applied here by
// mistake would move the counter. The last check shows that the words also reach VRAM, not just
// that they cost no time.
TEST_P(VdpFifoFree, NoWaitOutsideActiveDisplay) {
  mode5(true, GetParam().displayOn);
  if (GetParam().vblank) firstBlankLine();
  else activeLine(10);
  command(VDP_CD_VRAM_WRITE, 0x0000);
  const uint32_t start = m68k.cycles;
  for (int i = 0; i < 8; ++i) vdpDataWrite16(0x1111);
  EXPECT_EQ(m68k.cycles, start);
  EXPECT_EQ(vdp.status & VDP_STATUS_FIFO_FULL, 0);
  EXPECT_EQ(vdpVram[7], 0x1111);
}

// Each row isolates one reason for free access: blanking with the display on, then an active line
// with the display off.
INSTANTIATE_TEST_SUITE_P(States, VdpFifoFree,
                         ::testing::Values(FreeWriteCase{"vblank", true, true},
                                           FreeWriteCase{"display_off", false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// A 68000 that has run past every slot of the table (a late line start) used to index past
// the slot table and be moved back to an earlier slot time.
TEST_F(VdpFifo, TimePastSlotTableNeitherOverreadsNorRewindsCounter) {
  mode5(true);
  activeLine(10);
  command(VDP_CD_VRAM_WRITE, 0x0000);
  m68k.cycles = lineStartClock + 6000;
  for (int i = 0; i < 5; ++i) vdpDataWrite16(0x1111);
  EXPECT_EQ(m68k.cycles, lineStartClock + 6000);
  // The next slot clock ends up behind the counter, 4496 against 6000. The fifth write may only
  // raise m68k.cycles to a slot time, never assign an earlier one.
  EXPECT_EQ(vdp.fifoNextSlotClock, lineStartClock + 4496u);
}

// The frame counter may also lie before the line start (the Z80 reads the status at its own,
// earlier clock): nothing drains and the index stays in the table.
TEST_F(VdpFifo, TimeBeforeLineStartDrainsNothing) {
  mode5(false);
  activeLine(10);
  command(VDP_CD_CRAM_WRITE, 0x0000);
  m68k.cycles = lineStartClock + 100;
  for (int i = 0; i < 4; ++i) vdpDataWrite16(0x0EEE);
  vdpReadStatus(lineStartClock - 500);
  EXPECT_EQ(vdp.fifoWriteCount, 4);
  // The next slot is still the line's first H32 one, at 230, so the early read has not moved the
  // slot position either.
  EXPECT_EQ(vdp.fifoNextSlotClock, lineStartClock + 230u);
}

using VdpStatus = VdpTest;

// Two reads at the same clock differ only through the side effect of the first. The mask 0x60
// covers both sticky flags.
TEST_F(VdpStatus, ReadReturnsThenClearsCollisionAndOverflow) {
  mode5(false);
  vdp.status |= VDP_STATUS_COLLISION | VDP_STATUS_OVERFLOW;
  EXPECT_EQ(vdpReadStatus(1000) & 0x60, 0x60);
  EXPECT_EQ(vdpReadStatus(1000) & 0x60, 0);
}

TEST_F(VdpStatus, ReadCancelsHalfWrittenCommand) {
  mode5(false);
  // The top bits of 0x4000 are 01, so it is the first half of a command and leaves the port
  // expecting a second word. If the status read did not drop that state, 0x8F04 would be taken as
  // the second half and register 15 would keep its value.
  vdpWriteControl(0x4000);
  ASSERT_NE(vdp.pending, 0);
  vdpReadStatus(0);
  EXPECT_EQ(vdp.pending, 0);
  vdpWriteControl(0x8F04);  // a register write again, not a second word
  EXPECT_EQ(vdp.reg[15], 4);
}

// One row checks one status bit that is worked out from the line, clock and display state at the
// moment of the read. Rows in pairs pin an edge to a single clock: 587 and 588 for horizontal
// blanking, 787 and 788 for the vertical interrupt flag.
struct ComposedCase {
  const char* name;
  bool firstBlank;
  uint32_t offset;  // time into the line, the instruction's own cycles included
  bool displayOn;
  uint32_t z80Irq;
  uint16_t bit;
  bool set;
};

class VdpStatusComposed : public VdpTest, public ::testing::WithParamInterface<ComposedCase> {};

TEST_P(VdpStatusComposed, Bit) {
  const ComposedCase& c = GetParam();
  mode5(false, c.displayOn);
  if (c.firstBlank) firstBlankLine();
  else activeLine(10);
  // The vertical interrupt flag is expected early only on the first blank line, from offset 788,
  // and only while this Z80 line is still low.
  fakeZ80Irq = c.z80Irq;
  uint16_t s = vdpReadStatus(lineStartClock + c.offset - m68kCurrentOpCycles());
  EXPECT_EQ((s & c.bit) != 0, c.set);
}

INSTANTIATE_TEST_SUITE_P(
    Bits, VdpStatusComposed,
    ::testing::Values(ComposedCase{"hblank_line_start", false, 100, true, 0, VDP_STATUS_HBLANK, true},
                      ComposedCase{"hblank_edge", false, 587, true, 0, VDP_STATUS_HBLANK, true},
                      ComposedCase{"no_hblank_mid_line", false, 588, true, 0, VDP_STATUS_HBLANK, false},
                      ComposedCase{"display_off_reads_vblank", false, 1000, false, 0, VDP_STATUS_VBLANK, true},
                      ComposedCase{"active_display_no_vblank", false, 1000, true, 0, VDP_STATUS_VBLANK, false},
                      ComposedCase{"vint_flag_from_788", true, 788, true, 0, VDP_STATUS_VINT, true},
                      ComposedCase{"vint_flag_not_before_788", true, 787, true, 0, VDP_STATUS_VINT, false},
                      ComposedCase{"vint_flag_not_once_z80_line_high", true, 900, true, 1, VDP_STATUS_VINT, false},
                      ComposedCase{"vint_flag_not_on_other_lines", false, 900, true, 0, VDP_STATUS_VINT, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Both conditions are needed. At 6000 the end clock has passed but a remaining length of 1 keeps
// the bit set; with length 0 it stays through 4999 and drops at 5000.
TEST_F(VdpStatus, DmaBusyClearsAtEndClockOnceLengthIsZero) {
  mode5(false);
  vdp.status |= VDP_STATUS_DMA_BUSY;
  vdp.dmaEndClock = 5000;
  vdp.dmaLength = 1;
  EXPECT_NE(vdpReadStatus(6000) & VDP_STATUS_DMA_BUSY, 0);
  vdp.dmaLength = 0;
  EXPECT_NE(vdpReadStatus(4999 - m68kCurrentOpCycles()) & VDP_STATUS_DMA_BUSY, 0);
  EXPECT_EQ(vdpReadStatus(5000 - m68kCurrentOpCycles()) & VDP_STATUS_DMA_BUSY, 0);
}

struct HvCase {
  const char* name;
  bool wide, pal, rows30, interlace, dbl;
  uint16_t line;
  uint32_t offset;
  uint16_t expected;
};

class VdpHvCounter : public VdpTest, public ::testing::WithParamInterface<HvCase> {};

TEST_P(VdpHvCounter, Reads) {
  const HvCase& c = GetParam();
  palFlag = c.pal ? 1 : 0;
  vdpInit();
  vdpReset();
  mode5(c.wide);
  vdpWriteReg(1, 0x44 | (c.rows30 ? 0x08 : 0), 0);
  vdp.interlace = c.interlace;
  vdp.doubleInterlace = c.dbl;
  vCounter = c.line;
  // The line start is unrelated to vCounter, so V must come from the line number and H from the
  // clocks since the line start.
  lineStartClock = 40 * EMU_LINE_CLOCKS;
  EXPECT_EQ(vdpReadHvCounter(lineStartClock + c.offset), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VdpHvCounter,
    ::testing::Values(
        HvCase{"h32_0", false, false, false, false, false, 5, 0, 0x0585},
        HvCase{"h32_299", false, false, false, false, false, 5, 299, 0x0593},
        HvCase{"h32_300", false, false, false, false, false, 5, 300, 0x05E9},
        HvCase{"h32_759", false, false, false, false, false, 5, 759, 0x05FF},
        HvCase{"h32_760", false, false, false, false, false, 5, 760, 0x0500},
        HvCase{"h32_3419", false, false, false, false, false, 5, 3419, 0x0584},
        HvCase{"h40_0", true, false, false, false, false, 5, 0, 0x05A5},
        HvCase{"h40_271", true, false, false, false, false, 5, 271, 0x05B5},
        HvCase{"h40_272", true, false, false, false, false, 5, 272, 0x05B6},
        HvCase{"h40_280", true, false, false, false, false, 5, 280, 0x05E4},
        HvCase{"h40_303", true, false, false, false, false, 5, 303, 0x05E5},
        HvCase{"h40_304", true, false, false, false, false, 5, 304, 0x05E6},
        HvCase{"h40_321", true, false, false, false, false, 5, 321, 0x05E7},
        HvCase{"h40_398", true, false, false, false, false, 5, 398, 0x05EA},
        HvCase{"h40_477", true, false, false, false, false, 5, 477, 0x05EE},
        HvCase{"h40_478", true, false, false, false, false, 5, 478, 0x05EF},
        HvCase{"h40_651", true, false, false, false, false, 5, 651, 0x05F7},
        HvCase{"h40_779", true, false, false, false, false, 5, 779, 0x05FF},
        HvCase{"h40_780", true, false, false, false, false, 5, 780, 0x0500},
        HvCase{"h40_3419", true, false, false, false, false, 5, 3419, 0x05A4},
        HvCase{"ntsc28_line234", false, false, false, false, false, 234, 0, 0xEA85},
        HvCase{"ntsc28_line235_jumps_back", false, false, false, false, false, 235, 0, 0xE585},
        HvCase{"ntsc28_line261", false, false, false, false, false, 261, 0, 0xFF85},
        HvCase{"pal28_line258", false, true, false, false, false, 258, 0, 0x0285},
        HvCase{"pal28_line259_jumps_back", false, true, false, false, false, 259, 0, 0xCA85},
        HvCase{"pal30_line266", false, true, true, false, false, 266, 0, 0x0A85},
        HvCase{"pal30_line267_jumps_back", false, true, true, false, false, 267, 0, 0xD285},
        HvCase{"past_line_end_reads_next_line", false, false, false, false, false, 5, 3420, 0x0685},
        HvCase{"interlace_bit8_into_bit0", false, true, true, true, false, 0x102, 0, 0x0385},
        HvCase{"double_interlace_doubles", false, true, true, true, true, 0x82, 0, 0x0585}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(VdpHvCounter, LatchHoldsValueUntilReleased) {
  mode5(false);
  vCounter = 5;
  lineStartClock = 40 * EMU_LINE_CLOCKS;
  vdpWriteReg(0, 0x02, lineStartClock + 1000);  // H = (1000 - 760) / 20 = 0x0C
  // An unlatched read at offset 3000 would give H = (3000 - 760) / 20 = 0x70. The next read
  // changes the line as well, to show that V is held too.
  EXPECT_EQ(vdpReadHvCounter(lineStartClock + 3000), 0x050C);
  vCounter = 6;
  EXPECT_EQ(vdpReadHvCounter(lineStartClock + 100), 0x050C);
  vdpWriteReg(0, 0x00, 0);
  EXPECT_EQ(vdpReadHvCounter(lineStartClock), 0x0685);
}

// No mode5 call is made, so the read runs in the fixture's starting mode. V follows vCounter, 100
// = 0x64, while H stays 0x00 whatever the clock passed in.
TEST_F(VdpHvCounter, Mode4LatchKeepsHButCountsV) {
  vCounter = 100;
  EXPECT_EQ(vdpReadHvCounter(1234), 0x6400);
}

}  // namespace
}  // namespace emu::vdptest
