// Interrupt acknowledge by pending/enabled state, and the per-line rates of fill and copy.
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

}  // namespace
}  // namespace emu::vdptest
