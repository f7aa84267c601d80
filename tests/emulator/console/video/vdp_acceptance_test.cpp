// Interrupt acknowledge by pending/enabled state, the per-line rates of fill and copy, and
// the control port's first word and its behaviour during a fill or copy, the registers a
// finished DMA leaves and the fill targets other than VRAM and CRAM.
#include "tests/emulator/console/video/vdp_fixture.h"

namespace emu::vdptest {
namespace {

// [SECTION] Acknowledge

struct AckCase {
  const char* name;
  bool vPending, vEnabled, hPending, hEnabled;
  uint32_t levelLeft;  // what the acknowledge leaves pending for the 68000
  bool vAfter, hAfter;
};

class VdpAck : public VdpTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(VdpAck, ClearsOneSourceAndOffersWhatIsLeft) {
  const AckCase& c = GetParam();
  mode5(false);
  vdpWriteReg(1, 0x44 | (c.vEnabled ? 0x20 : 0), 0);
  vdpWriteReg(0, c.hEnabled ? 0x10 : 0, 0);
  vdp.vIntPending = c.vPending ? 0x20 : 0;
  vdp.hIntPending = c.hPending ? 0x10 : 0;
  if (c.vPending) vdp.status |= VDP_STATUS_VINT;
  irqCalls.clear();
  vdpAcknowledgeIrq(6);
  EXPECT_EQ(irqCalls, (std::vector<IrqCall>{{false, c.levelLeft}}));
  EXPECT_EQ(vdp.vIntPending != 0, c.vAfter);
  EXPECT_EQ(vdp.hIntPending != 0, c.hAfter);
  EXPECT_EQ((vdp.status & VDP_STATUS_VINT) != 0, c.vAfter) << "status bit 7 follows the vertical interrupt";
}

INSTANTIATE_TEST_SUITE_P(
    States, VdpAck,
    ::testing::Values(AckCase{"both_enabled_leaves_4", true, true, true, true, 4, false, true},
                      AckCase{"vertical_alone_leaves_0", true, true, false, true, 0, false, false},
                      AckCase{"vertical_with_disabled_horizontal_leaves_0", true, true, true, false, 0, false, true},
                      // A disabled vertical interrupt is not the one being taken: the
                      // horizontal one is cleared.
                      AckCase{"disabled_vertical_clears_horizontal", true, false, true, true, 0, true, false},
                      AckCase{"horizontal_alone", false, true, true, true, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Fill and copy rates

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
      command(CD_VRAM_READ | CD_DMA | CD_COPY, 0x4000);
    } else {
      dmaRegs(length, 0, 0x80);
      command(CD_VRAM_WRITE | CD_DMA, 0x4000);
      vdpDataWrite16(0x5A00);
    }
  }
};

TEST_P(VdpVramDmaRate, BytesPerLineAndEndClock) {
  const VramDmaRateCase& c = GetParam();
  start(1000);
  EXPECT_EQ(vdp.dmaLength, 1000u - c.unitsPerLine);
  EXPECT_EQ(vdp.dmaEndClock, lineStartClock + VDP_LINE_CLOCKS);
  EXPECT_EQ(m68k.cycles, lineStartClock) << "the 68000 keeps running";

  // A short one ends inside the line, at its length over the rate.
  start(4);
  EXPECT_EQ(vdp.dmaLength, 0u);
  EXPECT_EQ(vdp.dmaEndClock, lineStartClock + 4u * VDP_LINE_CLOCKS / c.unitsPerLine);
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
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Control port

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
  mode5(false, true, false);
  command(c.priorCd, 0x0000);
  vdpWriteControl(c.first);
  EXPECT_EQ(vdp.code, c.code);
  EXPECT_EQ(vdp.address, c.address);
  EXPECT_EQ(vdp.fifoByteAccess, (c.code & 0xF) < 3 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Words, VdpFirstWord,
    ::testing::Values(FirstWordCase{"register_word_after_vsram_write", CD_VSRAM_WRITE, 0x8F02, 0x06, 0x0F02},
                      FirstWordCase{"first_word_after_cram_read", CD_CRAM_READ, 0x4010, 0x09, 0x0010},
                      FirstWordCase{"dma_bit_kept", CD_VRAM_WRITE | CD_DMA, 0x0004, 0x20, 0x0004}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a bus transfer holds control words back (the 68000 is frozen); during a fill or a
// copy the CPU runs and its commands act at once.
class VdpControlDuringVramDma : public VdpTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VdpControlDuringVramDma, ActsAtOnce) {
  const bool copy = GetParam();
  mode5(true);
  activeLine(100);
  if (copy) {
    dmaRegs(1000, 0x0200, 0xC0);
    command(CD_VRAM_READ | CD_DMA | CD_COPY, 0x4000);
  } else {
    dmaRegs(1000, 0, 0x80);
    command(CD_VRAM_WRITE | CD_DMA, 0x4000);
    vdpDataWrite16(0x5A00);
  }
  ASSERT_NE(vdp.dmaLength, 0u);
  vdpWriteControl(0x8F04);
  EXPECT_EQ(vdp.reg[15], 4);
  EXPECT_EQ(vdp.cachedControl, -1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VdpControlDuringVramDma, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "copy" : "fill"); });

// [SECTION] Completion and fill targets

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
      command(CD_VRAM_WRITE | CD_DMA, 0x8000);
      break;
    case DmaKind::Fill:
      dmaRegs(0x123, 0x0456, 0x80);
      command(CD_VRAM_WRITE | CD_DMA, 0x8000);
      vdpDataWrite16(0x5A00);
      break;
    case DmaKind::Copy:
      dmaRegs(0x123, 0x0456, 0xC0);
      command(CD_VRAM_READ | CD_DMA | CD_COPY, 0x8000);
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
                         [](const auto& info) { return std::string(info.param.name); });

using VdpFillTarget = VdpTest;

TEST_F(VdpFillTarget, VsramFillTakesOldestFifoWord) {
  mode5(true);
  firstBlankLine();
  vdp.fifo[1] = 0x0123;  // the oldest once the data write has taken entry 0
  vdp.fifoIndex = 0;
  dmaRegs(3, 0, 0x80);
  command(CD_VSRAM_WRITE | CD_DMA, 0x0000);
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
  command(CD_VSRAM_READ | CD_DMA, 0x0100);
  vdpDataWrite16(0x1234);
  EXPECT_EQ(vdp.dmaLength, 0u);
  EXPECT_EQ(vdp.address, 0x0100 + 2 + 5 * 2);
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(vdpVsram[i], 0) << i;
}

}  // namespace
}  // namespace emu::vdptest
