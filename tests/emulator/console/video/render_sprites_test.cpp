// Sprite parse (limits, link order, stops, hook) and sprite pass (collision, x = 0 masking,
// pixel budget, flips, merge, renderer selection).
//
// Planes stay transparent (VRAM name tables all zero), so after the plane pass the line is 0
// and a sprite pixel shows as 0x80 | palette | colour.
#include <string>
#include <vector>

#include "tests/emulator/console/video/render_fixture.h"

namespace emu::rendertest {
namespace {

// Register 5 shifted left by 9 gives the address. The 320-pixel mode ignores the register's lowest
// bit, which is 0 in 0x78, so both widths agree.
constexpr uint32_t kSat = 0xF000;  // register 5 = 0x78 at both widths
constexpr uint32_t kLine = 10;     // screen line the sprites sit on
constexpr uint32_t kY = 128 + kLine;
constexpr uint32_t kOffLine = 0;   // y of a sprite on no visible line

class SpriteTest : public RenderTest {
 protected:
  // Picks the width and fills the tiles that the tests refer to by number. Tests that set
  // registers or vdp fields of their own do so after this call.
  void setUpSprites(bool wide) {
    mode5(wide);
    vdpWriteReg(5, 0x78, 0);
    // A failed ASSERT returns from this helper only, not from the test that called it, so the
    // tiles would then be left unset while the test carries on.
    ASSERT_EQ(vdp.satBase, kSat);
    solidTile(1, 1);
    solidTile(3, 3);
    solidTile(12, 1);  // 13-15 stay transparent
    // Four pixels a word, so 0x2020 gives colour 2, 0, 2, 0. Two such sprites an odd distance
    // apart interleave without sharing an opaque pixel.
    for (uint32_t i = 0; i < 16; ++i) pokeVram(2 * 32 + i * 2, 0x2020);  // tile 2: colour 2 on even x
    for (uint32_t t = 0; t < 4; ++t) solidTile(8 + t, 1 + t);            // tiles 8-11: colours 1-4
  }

  // Sprites 0 .. n-1 in a chain, each taking (y, size, pattern, x) from the callbacks.
  template <typename F>
  void chain(uint32_t n, F&& sprite) {
    // The callback must set all four values, since they start out uninitialised. The last sprite
    // links to 0, which ends the chain.
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t y, size, x;
      uint16_t pattern;
      sprite(k, y, size, pattern, x);
      setSprite(k, y, size, k + 1 < n ? k + 1 : 0, pattern, x);
    }
  }

  static bool overflow() { return vdp.status & VDP_STATUS_OVERFLOW; }
  static bool collision() { return vdp.status & VDP_STATUS_COLLISION; }
  // There are two lists, picked by the parity of the line, so the list for the next line can be
  // built while the current one is drawn. A list lasts until the line two further on is parsed.
  static const VdpSpriteList& listFor(uint32_t line) { return vdpSpriteLists[line & 1]; }
};

// [SECTION] Parse limits

struct ParseLimitCase {
  std::string name;
  bool wide;
  uint32_t onLine;
  uint32_t offLineAfter;  // sprites off the line after the ones on it
  // Entries expected in the list, at most 20 at 320 pixels and 16 at 256.
  uint32_t listed;
  bool overflow;
};

class SpriteParseLimit : public SpriteTest, public ::testing::WithParamInterface<ParseLimitCase> {};

TEST_P(SpriteParseLimit, ListsUpToTheLimitAndFlagsTheNextOne) {
  const ParseLimitCase& c = GetParam();
  setUpSprites(c.wide);
  // The sprites on the line come first in the chain, and each has its own x, so the list's order
  // can be checked as well as its length.
  chain(c.onLine + c.offLineAfter, [&](uint32_t k, uint32_t& y, uint32_t& size, uint16_t& pattern, uint32_t& x) {
    y = k < c.onLine ? kY : kOffLine;
    size = 0;
    pattern = 1;
    x = 140 + k;
  });
  vdpParseSprites(kLine - 1);
  const VdpSpriteList& list = listFor(kLine);
  ASSERT_EQ(list.count, c.listed);
  for (uint32_t i = 0; i < list.count; ++i) EXPECT_EQ(list.entry[i].x, 140 + i) << "entry " << i;
  // A full list alone does not raise the flag: it takes one more sprite on the line. The three
  // off-line sprites after a full list in H40_20 and H32_16 must not count as that one.
  EXPECT_EQ(overflow(), c.overflow);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SpriteParseLimit,
    ::testing::Values(ParseLimitCase{"H40_20", true, 20, 3, 20, false},
                      ParseLimitCase{"H40_21", true, 21, 0, 20, true},
                      ParseLimitCase{"H32_16", false, 16, 3, 16, false},
                      ParseLimitCase{"H32_17", false, 17, 0, 16, true},
                      ParseLimitCase{"H32_20_on_a_wide_table", false, 20, 0, 16, true}),
    [](const auto& row) { return row.param.name; });

// [SECTION] Links

TEST_F(SpriteTest, FollowsTheLinkOrderNotTheTableOrder) {
  setUpSprites(true);
  // 0 -> 5 -> 2 -> 9 -> end; sprite 1 is on the line but not in the chain.
  const uint32_t next[] = {5, 0, 9, 0, 0, 2, 0, 0, 0, 0};
  // Each x is 200 plus the table index, so the entries name the sprites they came from. An x of
  // 201 in the list would mean that the unlinked sprite 1 was picked up.
  for (uint32_t k = 0; k < 10; ++k) setSprite(k, kY, 0, next[k], 1, 200 + k);
  vdpParseSprites(kLine - 1);
  const VdpSpriteList& list = listFor(kLine);
  ASSERT_EQ(list.count, 4u);
  const uint32_t order[] = {200, 205, 202, 209};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(list.entry[i].x, order[i]);
}

struct LinkStopCase {
  std::string name;
  bool wide;
  // Index that sprite 0 links to. The table has 64 entries at 256 pixels and 80 at 320, so 63 and
  // 79 are the last valid ones.
  uint32_t link;
  bool followed;
};

class SpriteLinkStop : public SpriteTest, public ::testing::WithParamInterface<LinkStopCase> {};

TEST_P(SpriteLinkStop, ALinkPastTheTableEndsTheChain) {
  const LinkStopCase& c = GetParam();
  setUpSprites(c.wide);
  // Sprite 0 is off the line and can't be listed itself, so the count shows whether the link was
  // followed: 1 if so, 0 if not.
  setSprite(0, kOffLine, 0, c.link, 1, 150);
  setSprite(c.link, kY, 0, 0, 1, 151);
  vdpParseSprites(kLine - 1);
  EXPECT_EQ(listFor(kLine).count, c.followed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpriteLinkStop,
                         ::testing::Values(LinkStopCase{"H32_63", false, 63, true},
                                           LinkStopCase{"H32_64", false, 64, false},
                                           LinkStopCase{"H40_79", true, 79, true},
                                           LinkStopCase{"H40_80", true, 80, false},
                                           LinkStopCase{"H40_127", true, 127, false}),
                         [](const auto& row) { return row.param.name; });

TEST_F(SpriteTest, ALinkLoopEndsAtTheEntryBudget) {
  setUpSprites(false);
  // 0 -> 1 -> 2 -> 1 ...: without the budget of 64 entries this never ends.
  setSprite(0, kOffLine, 0, 1, 1, 150);
  setSprite(1, kOffLine, 0, 2, 1, 151);
  setSprite(2, kOffLine, 0, 1, 1, 152);
  vdpParseSprites(kLine - 1);
  EXPECT_EQ(listFor(kLine).count, 0u);
  EXPECT_FALSE(overflow());

  // With sprite 1 on the line the loop lists it again and again: 32 visits, 16 listed.
  setSprite(1, kY, 0, 2, 1, 151);
  // Of the 64 visits the first is sprite 0, and the other 63 alternate between 1 and 2, starting
  // with 1. Sprite 1 is met 32 times: 16 fill the list and the next one sets the overflow flag.
  vdpParseSprites(kLine - 1);
  EXPECT_EQ(listFor(kLine).count, 16u);
  EXPECT_TRUE(overflow());
}

// [SECTION] Entries and the hook

TEST_F(SpriteTest, EntryHoldsOffsetNineBitXPatternAndSize) {
  setUpSprites(true);
  // High bits of the y word are not part of the position; size 7 = 2 cells wide, 4 tall.
  setSprite(0, 0xFE00 | kY, 7, 0, 0xABCD, 0xFFFF);
  vdpParseSprites(kLine + 4);  // the list for line 15: 5 lines into the sprite
  const VdpSpriteList& list = listFor(kLine + 5);
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(list.entry[0].yOffset, 5u);
  // The x word was 0xFFFF; nine bits are kept. The pattern word, in contrast, is stored whole,
  // with its flip, palette and priority bits.
  EXPECT_EQ(list.entry[0].x, 0x1FFu);
  EXPECT_EQ(list.entry[0].pattern, 0xABCDu);
  EXPECT_EQ(list.entry[0].size, 7u);

  vdpParseSprites(kLine + 31);  // line 42 is below the 32-line sprite
  EXPECT_EQ(listFor(kLine + 32).count, 0u);
}

TEST_F(SpriteTest, DoubleInterlaceHalvesTheYWord) {
  setUpSprites(true);
  vdp.doubleInterlace = 1;
  // The mode field was set directly rather than by a register write, so the renderers have to be
  // selected again by hand.
  vdpRenderSelect();
  setSprite(0, 2 * kY + 1, 0, 1, 1, 150);  // y 138.5 in field lines
  setSprite(1, kY, 0, 0, 1, 151);          // y 69: far above
  vdpParseSprites(kLine - 1);
  ASSERT_EQ(listFor(kLine).count, 1u);
  EXPECT_EQ(listFor(kLine).entry[0].x, 150u);
}

TEST_F(SpriteTest, HookGetsTheLinePlus128AndTheTableAddress) {
  setUpSprites(false);
  vdpParseSprites(kLine - 1);
  vdpPrepareLine0();
  const std::vector<SpriteLineCall> expected = {{128 + static_cast<int32_t>(kLine), kSat}, {128, kSat}};
  EXPECT_EQ(spriteLineCalls, expected);
}

TEST_F(SpriteTest, LineZeroListComesFromTheLastBlankLine) {
  setUpSprites(true);
  setSprite(0, 128, 0, 0, 1, 160);
  vdpPrepareLine0();
  ASSERT_EQ(listFor(0).count, 1u);
  vdpRenderLine(0);
  EXPECT_EQ(line0()[32], 0x81);
}

// [SECTION] Collision

struct CollisionCase {
  std::string name;
  uint32_t size;
  // The x values are sprite coordinates; the tile numbers refer to the ones prepared in
  // setUpSprites.
  uint32_t x1, tile1, x2, tile2;
  bool collision;
};

class SpriteCollision : public SpriteTest, public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(SpriteCollision, OnlyOpaqueOverlapsOnTheLineCollide) {
  const CollisionCase& c = GetParam();
  setUpSprites(true);
  setSprite(0, kY, c.size, 1, static_cast<uint16_t>(c.tile1), c.x1);
  setSprite(1, kY, c.size, 0, static_cast<uint16_t>(c.tile2), c.x2);
  parseAndRender(kLine);
  EXPECT_EQ(collision(), c.collision);
}

// The overlap_on_the_first_pixels sprites are two cells wide, and their solid first cells end left
// of the screen. The second cells use the checkered tile 2: one is opaque at 128 and 130 on the
// screen, the other at 128 alone. The whole collision therefore rests on screen pixel 0. In the
// last row the only opaque cells end at 113, left of 128.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpriteCollision,
    ::testing::Values(CollisionCase{"opaque_over_opaque", 0, 200, 1, 204, 1, true},
                      CollisionCase{"opaque_over_transparent_tile", 0, 200, 1, 204, 0, false},
                      CollisionCase{"side_by_side", 0, 200, 1, 208, 1, false},
                      CollisionCase{"checkers_interleaved", 0, 200, 2, 201, 2, false},
                      CollisionCase{"checkers_aligned", 0, 200, 2, 202, 2, true},
                      CollisionCase{"overlap_on_the_first_pixels", 4, 116, 1, 114, 1, true},
                      // 32-pixel sprites from tile 12, opaque only in their first cell.
                      CollisionCase{"first_cells_overlap_on_the_line", 0xC, 200, 12, 202, 12, true},
                      // Pixels left of the line are not drawn and collide with nothing.
                      CollisionCase{"first_cells_overlap_left_of_the_line", 0xC, 104, 12, 106, 12, false}),
    [](const auto& row) { return row.param.name; });

TEST_F(SpriteTest, EarlierSpriteStaysInFrontAndLaterLinesStartClean) {
  setUpSprites(true);
  setSprite(0, kY, 0, 1, 0x0001, 200);  // colour 1, palette 0
  setSprite(1, kY, 0, 0, 0x6003, 204);  // colour 3, palette 3
  parseAndRender(kLine);
  const uint8_t* px = line0();
  EXPECT_EQ(px[72], 0x81);
  EXPECT_EQ(px[76], 0x81);  // the overlap keeps the earlier sprite
  // Screen pixel 80 is x 208, just past the first sprite's 200-207, so the second one shows.
  EXPECT_EQ(px[80], 0xB3);  // palette 3 colour 3 with the sprite bit
  ASSERT_TRUE(collision());

  vdpReadStatus(0);
  // Moves sprite 0 off the line but keeps its link, so that sprite 1 is still reached and drawn
  // alone.
  setSprite(0, kOffLine, 0, 1, 0x0001, 200);
  parseAndRender(kLine + 1);
  EXPECT_FALSE(collision()) << "one sprite on the line must not meet the last line's pixels";
}

// [SECTION] Merge with the planes

struct MergeCase {
  std::string name;
  uint8_t line, sprite, result;
};

class SpriteMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(SpriteMerge, FollowsPriorityAndTransparency) {
  const MergeCase& c = GetParam();
  // The table is indexed by the line's pixel in the high byte and the sprite's pixel in the low
  // one. In both, bit 6 is priority, bits 4-5 the palette and bits 0-3 the colour; bit 7 marks a
  // pixel that a sprite has already covered.
  EXPECT_EQ(vdpSpriteMerge[(c.line << 8) | c.sprite], c.result);
}

// A sprite hidden behind a priority plane still leaves its mark: 0x45 under 0x12 becomes 0x85, the
// plane's colour with the sprite bit. Priority counts only for an opaque plane pixel, so 0x40 with
// colour 0 gives way to the sprite. Among sprites the earlier one wins, even against a later one
// with priority.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpriteMerge,
    ::testing::Values(MergeCase{"over_transparent", 0x00, 0x11, 0x91},
                      MergeCase{"under_opaque_priority_plane", 0x45, 0x12, 0x85},
                      MergeCase{"priority_sprite_over_priority_plane", 0x45, 0x52, 0x92},
                      MergeCase{"over_transparent_priority_plane", 0x40, 0x12, 0x92},
                      MergeCase{"over_low_plane", 0x25, 0x12, 0x92},
                      MergeCase{"earlier_sprite_kept", 0x91, 0x52, 0x91},
                      MergeCase{"transparent_sprite_pixel", 0x25, 0x50, 0x25}),
    [](const auto& row) { return row.param.name; });

// [SECTION] x = 0 masking

struct MaskCase {
  std::string name;
  std::vector<uint32_t> xs;
  bool previousLineFull;
  std::vector<bool> drawn;  // per sprite; ignored for x = 0
};

class SpriteMask : public SpriteTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(SpriteMask, XZeroHidesTheRestOfTheLine) {
  const MaskCase& c = GetParam();
  setUpSprites(false);
  uint32_t k = 0;
  if (c.previousLineFull) {
    // Line 9: eight 32-pixel sprites use the whole 256-pixel budget.
    for (; k < 8; ++k) setSprite(k, kY - 8, 0xC, k + 1, 1, 140 + 32 * k);
  }
  const uint32_t first = k;
  for (uint32_t i = 0; i < c.xs.size(); ++i, ++k)
    setSprite(k, kY, 0, i + 1 < c.xs.size() ? k + 1 : 0, static_cast<uint16_t>(0x2000 | 1), c.xs[i]);
  vdpParseSprites(kLine - 2);
  vdpRenderLine(kLine - 1);
  vdpRenderLine(kLine);
  for (uint32_t i = 0; i < c.xs.size(); ++i) {
    // A sprite at x 0 lies wholly left of the screen, and 0 - 128 would wrap to an index far
    // outside the line.
    if (c.xs[i] == 0) continue;
    // The tested sprites use palette 1, so their pixels are 0x91 and can't be mistaken for the
    // fillers' 0x81.
    EXPECT_EQ(line0()[c.xs[i] - 128] == 0x91, c.drawn[i]) << "sprite " << first + i << " at x " << c.xs[i];
  }
}

// A zero masks once a sprite with a nonzero x has come before it on the line. In {0, 200, 0, 150}
// the first zero does nothing, 200 is drawn, and the second zero hides 150.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpriteMask,
    ::testing::Values(MaskCase{"zero_after_nonzero", {200, 0, 150}, false, {true, false, false}},
                      MaskCase{"zero_first_hides_nothing", {0, 150, 200}, false, {false, true, true}},
                      MaskCase{"second_zero_after_nonzero", {0, 200, 0, 150}, false, {false, true, false, false}},
                      MaskCase{"previous_line_full", {0, 150}, true, {false, false}},
                      MaskCase{"previous_line_full_no_zero", {150, 200}, true, {true, true}}),
    [](const auto& row) { return row.param.name; });

TEST_F(SpriteTest, ADisplayOffLineDoesNotPassOnAnEarlierFramesFullLine) {
  setUpSprites(false);
  // Frame 1: line 9 uses the whole budget.
  for (uint32_t k = 0; k < 8; ++k) setSprite(k, kY - 8, 0xC, k + 1, 1, 140 + 32 * k);
  setSprite(8, kY, 0, 9, 0x2001, 0);
  setSprite(9, kY, 0, 0, 0x2001, 150);
  vdpParseSprites(kLine - 2);
  vdpRenderLine(kLine - 1);
  vdpRenderLine(kLine);
  ASSERT_NE(line0()[22], 0x91) << "masked after the full line";
  // Frame 2: line 9 is drawn with the display off, line 10 with it on again.
  vdpWriteReg(1, 0x04, 0);
  vdpRenderLine(kLine - 1);
  vdpWriteReg(1, 0x44, 0);
  vdpParseSprites(kLine - 1);
  vdpRenderLine(kLine);
  EXPECT_EQ(line0()[22], 0x91);
}

// [SECTION] Pixel budget

struct BudgetCase {
  std::string name;
  bool wide;
  uint16_t budget;                 // maxSpritePixels
  std::vector<uint32_t> offscreen; // sizes of sprites right of the line, listed first
  uint32_t probeSize;
  // Counted from the probe's left edge: a probe that runs out of budget is cut on its right side.
  uint32_t probePixelsDrawn;
};

class SpriteBudget : public SpriteTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(SpriteBudget, PixelsPastTheBudgetAreNotDrawn) {
  const BudgetCase& c = GetParam();
  setUpSprites(c.wide);
  // Set after setUpSprites so that the case's value replaces the one in force for the width. The
  // half-budget cases use this to set 128 directly, without a timed display switch.
  vdp.maxSpritePixels = c.budget;
  uint32_t k = 0;
  // Right of the line (x - 128 >= width): not drawn, but their widths count.
  for (; k < c.offscreen.size(); ++k) setSprite(k, kY, c.offscreen[k], k + 1, 1, 0x1FF);
  setSprite(k, kY, c.probeSize, 0, 8, 200);  // tiles 8-11, all opaque
  parseAndRender(kLine);
  // Bits 2-3 of the size hold the width in cells minus one: 0xC gives 32 pixels, 0x4 gives 16 and
  // 0x0 gives 8.
  const uint32_t probeWidth = ((c.probeSize >> 2) + 1) * 8;
  for (uint32_t j = 0; j < probeWidth; ++j)
    EXPECT_EQ((line0()[72 + j] & 0x80) != 0, j < c.probePixelsDrawn) << "pixel " << j;
}

const std::vector<uint32_t> k32x7 = {0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0xC};
const std::vector<uint32_t> k32x8 = {0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0xC};
const std::vector<uint32_t> k32x9 = {0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0xC};
const std::vector<uint32_t> k32x10 = {0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0xC};
// Seven widths of 32 plus one of 24 make 248, which leaves 8 of 256 pixels: half of a 16-pixel
// probe.
const std::vector<uint32_t> k32x7and24 = {0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0xC, 0x8};

// The chains stay under the limit of 16 or 20 sprites a line, so it is the pixel budget that cuts
// the probe. With a budget of 128, three wide sprites leave exactly 32 pixels for it, and four
// leave none.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpriteBudget,
    ::testing::Values(BudgetCase{"H32_eighth_32_wide_drawn", false, 256, k32x7, 0xC, 32},
                      BudgetCase{"H32_ninth_32_wide_not_drawn", false, 256, k32x8, 0xC, 0},
                      BudgetCase{"H32_cut_to_fit", false, 256, k32x7and24, 0x4, 8},
                      BudgetCase{"H40_tenth_drawn", true, 320, k32x9, 0xC, 32},
                      BudgetCase{"H40_eleventh_not_drawn", true, 320, k32x10, 0x0, 0},
                      BudgetCase{"late_enable_half_budget", true, 128, {0xC, 0xC, 0xC}, 0xC, 32},
                      BudgetCase{"late_enable_budget_used", true, 128, {0xC, 0xC, 0xC, 0xC}, 0xC, 0}),
    [](const auto& row) { return row.param.name; });

// [SECTION] Flips

struct FlipCase {
  std::string name;
  uint16_t flips;        // pattern bits 11-12
  uint32_t rowInSprite;  // 0 top cell row, 8 bottom
  uint8_t left, right;   // colours of the two cells
};

class SpriteFlip : public SpriteTest, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(SpriteFlip, CellsFollowTheFlipBits) {
  const FlipCase& c = GetParam();
  setUpSprites(true);
  // 2 x 2 cells from tile 8, numbered down the columns: 8 9 / 10 11 -> colours 1 2 / 3 4.
  setSprite(0, kY, 0x5, 0, static_cast<uint16_t>(c.flips | 8), 200);
  parseAndRender(kLine + c.rowInSprite);
  EXPECT_EQ(line0()[72] & 0xF, c.left);
  EXPECT_EQ(line0()[80] & 0xF, c.right);
}

// A flip moves whole cells as well as the pixels inside them. With both flips the top row shows
// the bottom cells in reverse, so colours 1 2 / 3 4 by column read 4 then 2 across the top.
INSTANTIATE_TEST_SUITE_P(Rows, SpriteFlip,
                         ::testing::Values(FlipCase{"plain_top", 0x0000, 0, 1, 3},
                                           FlipCase{"plain_bottom", 0x0000, 8, 2, 4},
                                           FlipCase{"h_top", 0x0800, 0, 3, 1},
                                           FlipCase{"h_bottom", 0x0800, 8, 4, 2},
                                           FlipCase{"v_top", 0x1000, 0, 2, 4},
                                           FlipCase{"v_bottom", 0x1000, 8, 1, 3},
                                           FlipCase{"hv_top", 0x1800, 0, 4, 2},
                                           FlipCase{"hv_bottom", 0x1800, 8, 3, 1}),
                         [](const auto& row) { return row.param.name; });

TEST_F(SpriteTest, PixelsWithinACellFollowTheHorizontalFlip) {
  setUpSprites(true);
  // Tile 4: colour 5 in pixel 0 of every row only.
  for (uint32_t r = 0; r < 8; ++r) pokeVram(4 * 32 + r * 4, 0x5000);
  setSprite(0, kY, 0, 1, 4, 200);
  // Bit 11 of the pattern word is the horizontal flip. It moves the one coloured pixel from the
  // cell's left edge, screen 112, to its right edge, 119.
  setSprite(1, kY, 0, 0, 0x0800 | 4, 240);
  parseAndRender(kLine);
  EXPECT_EQ(line0()[72], 0x85);
  EXPECT_EQ(line0()[79], 0x00);
  EXPECT_EQ(line0()[112], 0x00);
  EXPECT_EQ(line0()[119], 0x85);
}

// [SECTION] Renderer selection

struct SelectCase {
  std::string name;
  uint8_t reg1, reg11, reg12, doubleInterlace;
  // Whether each pass is the real renderer. The parse value also covers the pattern cache update,
  // which is expected to be on or off along with it.
  bool planes, sprites, parse;
};

class RenderSelect : public RenderTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(RenderSelect, PassesFollowTheModeRegisters) {
  const SelectCase& c = GetParam();
  vdpWriteReg(1, c.reg1, 0);
  vdpWriteReg(11, c.reg11, 0);
  vdpWriteReg(12, c.reg12, 0);
  vdp.doubleInterlace = c.doubleInterlace;
  // Needed because doubleInterlace was set directly, after the register writes.
  vdpRenderSelect();
  EXPECT_EQ(vdpRenderSlots.planes == vdpRenderPlanes, c.planes);
  EXPECT_EQ(vdpRenderSlots.sprites == vdpRenderSprites, c.sprites);
  EXPECT_EQ(vdpRenderSlots.spriteParse == vdpParseSprites, c.parse);
  EXPECT_EQ(vdpRenderSlots.patternCache == vdpUpdatePatternCache, c.parse);
  // A pass that is switched off must point at the no-op function, so a slot holding some third
  // function fails here.
  EXPECT_EQ(vdpRenderSlots.planes == vdpRenderNop, !c.planes);
  EXPECT_EQ(vdpRenderSlots.sprites == vdpRenderNop, !c.sprites);
}

// Two-cell vertical scroll (register 11, bit 2) drops the planes alone, shadow/highlight (register
// 12, bit 3) drops the sprite pass alone, and double interlace drops both. Sprites are still
// parsed in all three.
INSTANTIATE_TEST_SUITE_P(Rows, RenderSelect,
                         ::testing::Values(SelectCase{"mode4", 0x40, 0, 0, 0, false, false, false},
                                           SelectCase{"mode5", 0x44, 0, 0, 0, true, true, true},
                                           SelectCase{"double_interlace", 0x44, 0, 0x06, 1, false, false, true},
                                           SelectCase{"two_cell_vscroll", 0x44, 0x04, 0, 0, false, true, true},
                                           SelectCase{"shadow_highlight", 0x44, 0, 0x08, 0, true, false, true},
                                           SelectCase{"vscroll_and_shadow", 0x44, 0x04, 0x08, 0, false, false, true}),
                         [](const auto& row) { return row.param.name; });

TEST_F(SpriteTest, ShadowHighlightDrawsNoSpriteAndReportsNoCollision) {
  setUpSprites(true);
  vdpWriteReg(12, 0x89, 0);
  setSprite(0, kY, 0, 1, 1, 200);
  setSprite(1, kY, 0, 0, 1, 204);
  // The two sprites overlap at pixels 76-79 and would collide if drawn. The parse still lists
  // them, but the sprite pass is a no-op in this mode.
  parseAndRender(kLine);
  EXPECT_FALSE(collision());
  for (uint32_t x = 0; x < 320; ++x) ASSERT_EQ(line0()[x] & 0x80, 0) << x;
}

TEST_F(SpriteTest, TwoCellScrollStillDrawsSpritesOnABlankLine) {
  setUpSprites(true);
  // Leave sprite pixels of an earlier line in the buffer, then switch the planes off.
  setSprite(0, kY, 0, 0, 1, 200);
  parseAndRender(kLine);
  ASSERT_EQ(line0()[72], 0x81);
  vdpWriteReg(11, 0x04, 0);
  setSprite(0, kY, 0, 1, 1, 200);
  setSprite(1, kY, 0, 0, 1, 240);
  vdpReadStatus(0);
  // If the old 0x81 pixels at 72-79 were still there, sprite 0 would land on them and report a
  // collision with itself. The line has to be blanked to 0x40 before the sprite pass, as pixel 100
  // between the two sprites shows.
  parseAndRender(kLine + 1);
  EXPECT_FALSE(collision()) << "no sprite overlaps another; the old line's pixels are gone";
  EXPECT_EQ(line0()[72], 0x81);
  EXPECT_EQ(line0()[112], 0x81);
  EXPECT_EQ(line0()[100], 0x40);
}

}  // namespace
}  // namespace emu::rendertest
