// Boundary rows of the mid-line display switch: the last clock that still re-renders the
// whole line, the first that blanks from a computed pixel, and the last clock whose late
// enable keeps the full sprite budget.
#include <string>

#include "tests/emulator/console/video/render_fixture.h"

namespace emu::rendertest {
namespace {

// Plane B all tile 1 (solid colour 1) so every drawn pixel is 0x01; the rest transparent.
void opaquePlaneB() {
  vdpWriteReg(2, 0x30, 0);
  vdpWriteReg(4, 0x01, 0);
  vdpWriteReg(3, 0x3C, 0);
  vdpWriteReg(13, 0x3E, 0);
  for (uint32_t a = 0x2000; a < 0x4000; a += 2) vdpVram[a >> 1] = 0x0001;
  for (uint32_t a = 0x20; a < 0x40; a += 2) vdpVram[a >> 1] = 0x1111;
  vdpMarkTilesDirty(VDP_TILES);
}

struct SwitchEdgeCase {
  std::string name;
  bool wide;
  bool switchOn;
  uint32_t clocksIntoLine;
  uint32_t blankFrom, blankTo;  // pixels [blankFrom, blankTo) blank, the rest drawn
};

class DisplaySwitchEdge : public RenderTest, public ::testing::WithParamInterface<SwitchEdgeCase> {};

TEST_P(DisplaySwitchEdge, ReRendersUpTo860ClocksThenBlanksFromThePixel) {
  const SwitchEdgeCase& c = GetParam();
  mode5(c.wide, !c.switchOn);
  opaquePlaneB();
  const uint32_t line = 40;
  vdpRenderLine(line);

  vCounter = static_cast<uint16_t>(line);
  lineStartClock = (38 + line) * VDP_LINE_CLOCKS;
  vdp.status &= static_cast<uint16_t>(~VDP_STATUS_VBLANK);
  vdpWriteReg(1, c.switchOn ? 0x44 : 0x04, lineStartClock + c.clocksIntoLine);

  const uint32_t width = c.wide ? 320 : 256;
  for (uint32_t x = 0; x < width; ++x) {
    const bool blank = x >= c.blankFrom && x < c.blankTo;
    ASSERT_EQ(tapped[line][x], blank ? 0x40 : 0x01) << "pixel " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DisplaySwitchEdge,
    ::testing::Values(SwitchEdgeCase{"on_at_860_whole_line", true, true, 860, 0, 0},
                      SwitchEdgeCase{"on_at_861_H40", true, true, 861, 0, 16},
                      SwitchEdgeCase{"on_at_861_H32", false, true, 861, 0, 16},
                      // 8 clocks a pixel at 320 wide, 10 at 256: one clock short of the next.
                      SwitchEdgeCase{"on_H40_one_clock_before_pixel_17", true, true, 860 + 7, 0, 16},
                      SwitchEdgeCase{"on_H40_pixel_17", true, true, 860 + 8, 0, 17},
                      SwitchEdgeCase{"on_H32_one_clock_before_pixel_17", false, true, 860 + 9, 0, 16},
                      SwitchEdgeCase{"on_H32_pixel_17", false, true, 860 + 10, 0, 17},
                      SwitchEdgeCase{"off_at_860_whole_line", true, false, 860, 0, 320},
                      SwitchEdgeCase{"off_at_861", true, false, 861, 16, 320},
                      SwitchEdgeCase{"off_H32_at_861", false, false, 861, 16, 256}),
    [](const auto& info) { return info.param.name; });

struct BudgetEdgeCase {
  std::string name;
  uint32_t clocksIntoLine;
  uint32_t spritesDrawn;  // of five 32-pixel sprites side by side
};

class LateEnableEdge : public RenderTest, public ::testing::WithParamInterface<BudgetEdgeCase> {};

TEST_P(LateEnableEdge, HalfBudgetOnlyAfter360Clocks) {
  const BudgetEdgeCase& c = GetParam();
  mode5(false, false);
  vdpWriteReg(5, 0x78, 0);
  solidTile(1, 1);
  for (uint32_t k = 0; k < 5; ++k) setSprite(k, 128 + 20, 0xC, k < 4 ? k + 1 : 0, 1, 128 + 32 * k);
  vdpWriteReg(1, 0x44, 0);
  vdpParseSprites(19);
  vdpWriteReg(1, 0x04, 0);

  vCounter = 20;
  lineStartClock = 58 * VDP_LINE_CLOCKS;
  vdp.status &= static_cast<uint16_t>(~VDP_STATUS_VBLANK);
  vdpWriteReg(1, 0x44, lineStartClock + c.clocksIntoLine);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(tapped[20][32 * k + 4] == 0x81, k < c.spritesDrawn) << "sprite " << k;
  EXPECT_EQ(vdp.maxSpritePixels, 256u);
}

INSTANTIATE_TEST_SUITE_P(Rows, LateEnableEdge,
                         ::testing::Values(BudgetEdgeCase{"at_360_full_budget", 360, 5},
                                           BudgetEdgeCase{"at_361_half_budget", 361, 4},
                                           BudgetEdgeCase{"at_860_half_budget", 860, 4}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace emu::rendertest
