// Whole lines and frames: pattern cache refresh, hooks per frame, the host picture buffer,
// left-8 blanking, display-off lines, mid-line display switches, colours.
#include <string>
#include <vector>

#include "tests/emulator/console/video/render_fixture.h"

namespace emu::rendertest {
namespace {

// Plane B's name table (register 4 = 1: VRAM 0x2000) all pointing at tile 1, solid colour 1,
// so every plane pixel is 0x01; plane A (register 2 = 0x30: 0xC000) left transparent.
void opaquePlaneB() {
  vdpWriteReg(2, 0x30, 0);
  vdpWriteReg(4, 0x01, 0);
  vdpWriteReg(3, 0x3C, 0);  // window at 0xF000, off (registers 17 and 18 are 0)
  vdpWriteReg(13, 0x3E, 0); // H-scroll table at 0xF800, all zero
  // Name table entries are 16-bit words and vdpVram is indexed by word, hence the shift. The loop
  // writes 4096 entries, so no part of the plane is left on tile 0, whatever the scroll.
  for (uint32_t a = 0x2000; a < 0x4000; a += 2) vdpVram[a >> 1] = 0x0001;
  for (uint32_t a = 0x20; a < 0x40; a += 2) vdpVram[a >> 1] = 0x1111;
  // The loops above store straight into vdpVram and bypass the data port, which is where changed
  // tile rows get noted. Without this call the pattern cache could keep the old, empty tile 1.
  vdpMarkTilesDirty(VDP_TILES);
}

// Sends a VDP command as its two control words. The low two bits of cd and address bits 0-13 go in
// the first word, the rest in the second. For example, command(3, 0x54) sends 0xC054 then 0x0000,
// and command(1, 0xC000) sends 0x4000 then 0x0003.
void command(uint32_t cd, uint32_t address) {
  vdpWriteControl(static_cast<uint16_t>(((cd & 3) << 14) | (address & 0x3FFF)));
  vdpWriteControl(static_cast<uint16_t>(((cd & 0x3C) << 2) | ((address >> 14) & 3)));
}

// [SECTION] Pattern cache

class PatternCacheTest : public RenderTest {
 protected:
  // The cache holds one byte per pixel: 8 bytes a row, 64 a tile, 131072 for the 2048 tiles of one
  // variant. Variants are 0 plain, 1 h-flipped, 2 v-flipped, 3 both. Row 4 of tile 5 in variant 2
  // is at 262144 + 320 + 32 = 262496.
  static const uint8_t* row(uint32_t variant, uint32_t tile, uint32_t r) {
    return vdpPatternCache + variant * 131072 + tile * 64 + r * 8;
  }
  static std::vector<uint8_t> bytes(const uint8_t* p) { return {p, p + 8}; }
};

TEST_F(PatternCacheTest, OneRowWrittenUpdatesThatRowInAllFourVariants) {
  mode5(false);
  // Code 1 is a VRAM write. A tile takes 32 bytes, so the sixteen words that follow fill tile 5,
  // provided the address advances by 2 after each of them.
  command(1, 5 * 32);
  for (int i = 0; i < 16; ++i) vdpDataWrite16(0x1234);
  // Rendering a line brings the cache up to date, so this gives a known old state in all variants
  // before a single row is changed.
  vdpRenderLine(0);
  const std::vector<uint8_t> oldPlain = {1, 2, 3, 4, 1, 2, 3, 4}, oldMirror = {4, 3, 2, 1, 4, 3, 2, 1};
  ASSERT_EQ(bytes(row(0, 5, 3)), oldPlain);

  // A row is 4 bytes, so row 3 of tile 5 starts at byte 172 and the next two words cover it
  // exactly.
  command(1, 5 * 32 + 3 * 4);
  vdpDataWrite16(0x9ABC);
  vdpDataWrite16(0xDEF0);
  // Both words fall in the same row: the tile must be counted once, with one bit set for the row,
  // not once per write.
  ASSERT_EQ(vdp.dirtyCount, 1u);
  ASSERT_EQ(vdp.dirtyMask[5], 1u << 3);
  vdpRenderLine(1);
  EXPECT_EQ(vdp.dirtyCount, 0u);
  EXPECT_EQ(vdp.dirtyMask[5], 0u);

  const std::vector<uint8_t> plain = {9, 10, 11, 12, 13, 14, 15, 0}, mirror = {0, 15, 14, 13, 12, 11, 10, 9};
  EXPECT_EQ(bytes(row(0, 5, 3)), plain);
  EXPECT_EQ(bytes(row(1, 5, 3)), mirror);
  // A vertical flip puts row r at 7 - r, so the data written to row 3 turns up in row 4 of
  // variants 2 and 3.
  EXPECT_EQ(bytes(row(2, 5, 4)), plain);
  EXPECT_EQ(bytes(row(3, 5, 4)), mirror);
  // The remaining rows must still show the old pattern, which catches a refresh that decodes into
  // the wrong row. Row 3 is skipped for the variants without a vertical flip and row 4 for those
  // with one.
  for (uint32_t r = 0; r < 8; ++r) {
    if (r != 3) {
      EXPECT_EQ(bytes(row(0, 5, r)), oldPlain) << "plain row " << r;
      EXPECT_EQ(bytes(row(1, 5, r)), oldMirror) << "h-flipped row " << r;
    }
    if (r != 4) {
      EXPECT_EQ(bytes(row(2, 5, r)), oldPlain) << "v-flipped row " << r;
      EXPECT_EQ(bytes(row(3, 5, r)), oldMirror) << "hv-flipped row " << r;
    }
  }
  // The neighbouring tiles 4 and 6 were never written, so a nonzero byte here means the refresh
  // ran outside tile 5.
  const std::vector<uint8_t> zero(8, 0);
  for (uint32_t v = 0; v < 4; ++v)
    for (uint32_t r = 0; r < 8; ++r) {
      EXPECT_EQ(bytes(row(v, 4, r)), zero);
      EXPECT_EQ(bytes(row(v, 6, r)), zero);
    }
}

// [SECTION] Hooks per frame

struct FrameCase {
  std::string name;
  // Bit 6 turns the display on, bit 2 selects mode 5 and bit 3 selects 240 lines, so 0x44 and 0x4C
  // differ only in height.
  uint8_t reg1;
  int32_t lines;
  // Expected calls in a single frame; the test multiplies both counts by the number of frames run
  // so far.
  uint32_t spriteLineCalls;
  uint32_t line0Calls;
};

class FrameHooks : public RenderTest, public ::testing::WithParamInterface<FrameCase> {
 protected:
  // The video side of one frame as the scheduler runs it: the last blank line prepares
  // line 0, then every active line is drawn (line 0 after the line-0 hook).
  static void frame(int32_t lines) {
    vdpPrepareLine0();
    for (int32_t n = 0; n < lines; ++n) {
      if (n == 0) vdpCallLine0Hook();
      vdpRenderLine(static_cast<uint32_t>(n));
    }
  }
};

TEST_P(FrameHooks, FireTheDocumentedNumberOfTimes) {
  const FrameCase& c = GetParam();
  mode5(true);
  vdpWriteReg(5, 0x78, 0);
  vdpWriteReg(1, c.reg1, 0);
  emuBitmap.viewHeight = c.lines;
  // The second frame shows that the counts repeat: 224 sprite line calls after the first frame
  // must become 448, and the line-0 hook must fire once more.
  for (int f = 1; f <= 2; ++f) {
    frame(c.lines);
    EXPECT_EQ(spriteLineCalls.size(), f * c.spriteLineCalls) << "frame " << f;
    EXPECT_EQ(line0Calls, f * c.line0Calls) << "frame " << f;
  }
  // Checks the calls of the first frame in order: the hook sees the line plus 128, so 224 lines
  // run from 128 to 351. The address 0xF000 is register 5's 0x78 shifted left by 9.
  if (c.spriteLineCalls) {
    for (uint32_t i = 0; i < c.spriteLineCalls; ++i)
      EXPECT_EQ(spriteLineCalls[i], (SpriteLineCall{128 + static_cast<int32_t>(i), 0xF000})) << i;
  }
  if (c.line0Calls) {
    EXPECT_TRUE(line0TablesZero);
    EXPECT_EQ(line0Cram, static_cast<void*>(vdpCram));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameHooks,
                         ::testing::Values(FrameCase{"mode5_224_lines", 0x44, 224, 224, 1},
                                           FrameCase{"mode5_240_lines", 0x4C, 240, 240, 1},
                                           FrameCase{"mode5_display_off", 0x04, 224, 0, 1},
                                           FrameCase{"mode4", 0x40, 192, 0, 0}),
                         [](const auto& row) { return row.param.name; });

// [SECTION] Host picture buffer

struct HostBufferCase {
  std::string name;
  int32_t height, pitch;
  // Bytes zeroed from the start of the buffer: height times pitch, cut to EMU_FRAME_BUFFER_BYTES,
  // and 0 for a negative pitch.
  uint32_t cleared;
};

class HostBuffer : public RenderTest, public ::testing::WithParamInterface<HostBufferCase> {};

TEST_P(HostBuffer, IsOnlyZeroedAndNeverDrawn) {
  const HostBufferCase& c = GetParam();
  // The 0xAA fill tells untouched bytes from cleared ones, and the extra 4096 bytes make a clear
  // that runs past the promised size show up as a failed comparison instead of a stray write.
  std::vector<uint8_t> buffer(EMU_FRAME_BUFFER_BYTES + 4096, 0xAA);
  emuBitmap.data = buffer.data();
  emuBitmap.height = c.height;
  emuBitmap.pitch = c.pitch;
  vdpRenderReset();
  vdpReset();
  for (uint32_t i = 0; i < buffer.size(); ++i)
    ASSERT_EQ(buffer[i], i < c.cleared ? 0x00 : 0xAA) << "byte " << i;

  mode5(true);
  opaquePlaneB();
  vdpWriteReg(5, 0x78, 0);
  setSprite(0, 140, 0xF, 0, 1, 200);
  for (int f = 0; f < 3; ++f) {
    vdpPrepareLine0();
    for (uint32_t n = 0; n < 224; ++n) vdpRenderLine(n);
  }
  for (uint32_t i = 0; i < c.cleared; ++i) ASSERT_EQ(buffer[i], 0x00) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostBuffer,
                         ::testing::Values(HostBufferCase{"picture", 240, 1280, 240 * 1280},
                                           HostBufferCase{"smaller", 100, 1280, 100 * 1280},
                                           // Never past what the host promises to provide.
                                           HostBufferCase{"oversized_descriptor", 100000, 1280, EMU_FRAME_BUFFER_BYTES},
                                           HostBufferCase{"negative_pitch", 240, -1280, 0}),
                         [](const auto& row) { return row.param.name; });

// [SECTION] Blanking

TEST_F(RenderTest, LeftEightPixelsBlankedAfterTheSpritePass) {
  mode5(true);
  opaquePlaneB();
  vdpWriteReg(5, 0x78, 0);
  // Bit 5 of register 0 blanks the leftmost eight pixels.
  vdpWriteReg(0, 0x20, 0);
  setSprite(0, 138, 0, 1, 1, 128);  // screen 0-7
  setSprite(1, 138, 0, 0, 1, 130);  // screen 2-9, overlapping
  vdpParseSprites(9);
  vdpRenderLine(10);
  for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(tapped[10][x], 0x40) << x;
  // The second sprite covers pixels 2-9. Pixel 8 is the first one past the blanked area and still
  // shows it, while pixel 10 is plane B again.
  EXPECT_EQ(tapped[10][8], 0x81);
  EXPECT_EQ(tapped[10][10], 0x01);
  EXPECT_TRUE(vdp.status & VDP_STATUS_COLLISION) << "the overlap happened before the blanking";
}

TEST_F(RenderTest, DisplayOffLineIsBlankAndParsesNothing) {
  mode5(true, false);
  opaquePlaneB();
  vdpRenderLine(5);
  ASSERT_EQ(tapWidth[5], 320u);
  for (uint32_t x = 0; x < 320; ++x) ASSERT_EQ(tapped[5][x], 0x40) << x;
  for (uint32_t x = 0; x < 320; ++x) ASSERT_EQ(vdpActivePixels(1)[x], 0x40) << x;
  EXPECT_TRUE(spriteLineCalls.empty());
}

TEST_F(RenderTest, BlankLineStaysInsideTheLine) {
  mode5(true);
  opaquePlaneB();
  vdpRenderLine(3);
  // Index 320 is the first byte after a 320-pixel line. It is saved so that the oversized blank
  // below can be shown to leave it alone.
  const uint8_t after = vdpActivePixels(0)[320];
  // Asks for 1000 pixels from pixel 300; only the 20 up to the line's end may change.
  vdpBlankLine(3, 300, 1000);
  for (uint32_t x = 0; x < 300; ++x) ASSERT_EQ(tapped[3][x], 0x01) << x;
  for (uint32_t x = 300; x < 320; ++x) ASSERT_EQ(tapped[3][x], 0x40) << x;
  EXPECT_EQ(vdpActivePixels(0)[320], after);
  // The start itself lies beyond the line here, so cutting the length alone is not enough: 320 -
  // 5000 in unsigned arithmetic would wrap to a huge count.
  vdpBlankLine(3, 5000, 10);  // past the line: nothing
  EXPECT_EQ(tapped[3][299], 0x01);
}

// [SECTION] Mid-line display switches

struct DisplaySwitchCase {
  std::string name;
  bool wide;
  // True when the display starts off and the write turns it on; false for the reverse. The first
  // render of the line uses the starting state.
  bool switchOn;
  uint32_t clocksIntoLine;
  uint32_t blankFrom, blankTo;  // pixels [blankFrom, blankTo) blank, the rest drawn
};

class DisplaySwitch : public RenderTest, public ::testing::WithParamInterface<DisplaySwitchCase> {};

TEST_P(DisplaySwitch, BlanksFromTheComputedPixel) {
  const DisplaySwitchCase& c = GetParam();
  mode5(c.wide, !c.switchOn);
  opaquePlaneB();
  const uint32_t line = 20;
  vdpRenderLine(line);  // as drawn at the line start

  // No scheduler runs here, so the state of an active line is set by hand. The register write gets
  // an absolute clock, and its distance from lineStartClock is what places it within the line.
  vCounter = static_cast<uint16_t>(line);
  lineStartClock = (38 + line) * EMU_LINE_CLOCKS;
  vdp.status &= static_cast<uint16_t>(~VDP_STATUS_VBLANK);
  // Only the display bit differs between 0x44 and 0x04, so the mode stays the same and the change
  // is purely a display switch.
  vdpWriteReg(1, c.switchOn ? 0x44 : 0x04, lineStartClock + c.clocksIntoLine);

  const uint32_t width = c.wide ? 320 : 256;
  for (uint32_t x = 0; x < width; ++x) {
    const bool blank = x >= c.blankFrom && x < c.blankTo;
    ASSERT_EQ(tapped[line][x], blank ? 0x40 : 0x01) << "pixel " << x;
  }
}

// For a switch on, the pixels before x keep the blank they had; for a switch off, those from x on
// are blanked. For on_H40, 80 / 8 + 16 = 26, so pixels 0-25 stay blank. The division rounds down:
// 7 clocks past 860 still give pixel 16.
INSTANTIATE_TEST_SUITE_P(
    Rows, DisplaySwitch,
    ::testing::Values(
        // x = (clocks - 860) / 8 (320 pixels) or / 10 (256 pixels) + 16.
        DisplaySwitchCase{"on_H40", true, true, 860 + 80, 0, 26},
        DisplaySwitchCase{"on_H32", false, true, 860 + 100, 0, 26},
        DisplaySwitchCase{"on_H40_last_pixel", true, true, 860 + 8 * 303, 0, 319},
        DisplaySwitchCase{"on_H40_past_the_line", true, true, 860 + 8 * 304, 0, 320},
        DisplaySwitchCase{"on_before_the_fetches", true, true, 500, 0, 0},
        DisplaySwitchCase{"off_H40", true, false, 860 + 160, 36, 320},
        DisplaySwitchCase{"off_H32", false, false, 860 + 1000, 116, 256},
        DisplaySwitchCase{"off_before_the_fetches", true, false, 700, 0, 320},
        // The edges: 860 clocks still re-render the whole line, 861 blank from pixel 16; one
        // clock short of the next pixel (8 clocks a pixel at 320 wide, 10 at 256).
        DisplaySwitchCase{"on_at_860_whole_line", true, true, 860, 0, 0},
        DisplaySwitchCase{"on_at_861_H40", true, true, 861, 0, 16},
        DisplaySwitchCase{"on_at_861_H32", false, true, 861, 0, 16},
        DisplaySwitchCase{"on_H40_one_clock_before_pixel_17", true, true, 860 + 7, 0, 16},
        DisplaySwitchCase{"on_H40_pixel_17", true, true, 860 + 8, 0, 17},
        DisplaySwitchCase{"on_H32_one_clock_before_pixel_17", false, true, 860 + 9, 0, 16},
        DisplaySwitchCase{"on_H32_pixel_17", false, true, 860 + 10, 0, 17},
        DisplaySwitchCase{"off_at_860_whole_line", true, false, 860, 0, 320},
        DisplaySwitchCase{"off_at_861", true, false, 861, 16, 320},
        DisplaySwitchCase{"off_H32_at_861", false, false, 861, 16, 256}),
    [](const auto& row) { return row.param.name; });

struct LateEnableCase {
  std::string name;
  uint32_t clocksIntoLine;
  uint32_t spritesDrawn;  // of five 32-pixel sprites side by side
};

class LateEnable : public RenderTest, public ::testing::WithParamInterface<LateEnableCase> {};

TEST_P(LateEnable, MissedSpriteFetchesLeaveHalfABudget) {
  const LateEnableCase& c = GetParam();
  mode5(false, false);
  vdpWriteReg(5, 0x78, 0);
  solidTile(1, 1);
  for (uint32_t k = 0; k < 5; ++k) setSprite(k, 128 + 20, 0xC, k < 4 ? k + 1 : 0, 1, 128 + 32 * k);
  vdpWriteReg(1, 0x44, 0);
  vdpParseSprites(19);
  vdpWriteReg(1, 0x04, 0);

  vCounter = 20;
  lineStartClock = 58 * EMU_LINE_CLOCKS;
  vdp.status &= static_cast<uint16_t>(~VDP_STATUS_VBLANK);
  vdpWriteReg(1, 0x44, lineStartClock + c.clocksIntoLine);
  // Five sprites need 160 pixels. The full budget of 256 draws them all; half of it, 128, is used
  // up by four.
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(tapped[20][32 * k + 4] == 0x81, k < c.spritesDrawn) << "sprite " << k;
  EXPECT_EQ(vdp.maxSpritePixels, 256u) << "the budget is only cut for that one line";
}

INSTANTIATE_TEST_SUITE_P(Rows, LateEnable,
                         ::testing::Values(LateEnableCase{"early", 300, 5}, LateEnableCase{"late", 500, 4},
                                           // The edge: 360 clocks keep the full budget, 361 halve it.
                                           LateEnableCase{"at_360_full_budget", 360, 5},
                                           LateEnableCase{"at_361_half_budget", 361, 4},
                                           LateEnableCase{"at_860_half_budget", 860, 4}),
                         [](const auto& row) { return row.param.name; });

// [SECTION] Colours

struct ColourCase {
  std::string name;
  bool paletteSelect;
  // Three bits per component: red in bits 0-2, green in bits 3-5, blue in bits 6-8.
  uint16_t cram;
  uint32_t argb;
};

class PixelColour : public RenderTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(PixelColour, FromTheNineBitEntry) {
  const ColourCase& c = GetParam();
  mode5(true);
  vdpWriteReg(0, c.paletteSelect ? 0x04 : 0x00, 0);
  vdpUpdatePalette(0x25, c.cram);
  EXPECT_EQ(vdpPixelColours()[0x25], c.argb);
  // 0x65 and 0xA5 are entry 0x25 with the priority bit (0x40) or the sprite bit (0x80) of a line
  // pixel. The table is indexed by the whole pixel byte, so these copies must change together.
  EXPECT_EQ(vdpPixelColours()[0x65], c.argb);
  EXPECT_EQ(vdpPixelColours()[0xA5], c.argb);
}

// Each component c becomes c * 255 / 7, rounded down. The entry 0x0A5 has red 5, green 4 and blue
// 2, giving 0xB6, 0x91 and 0x48. With low bits only these become 1, 0 and 0, and 1 gives 0x24.
INSTANTIATE_TEST_SUITE_P(Rows, PixelColour,
                         ::testing::Values(ColourCase{"white", true, 0x1FF, 0xFFFFFFFF},
                                           ColourCase{"red", true, 0x007, 0xFFFF0000},
                                           ColourCase{"green", true, 0x038, 0xFF00FF00},
                                           ColourCase{"blue", true, 0x1C0, 0xFF0000FF},
                                           ColourCase{"mixed", true, 0x0A5, 0xFFB69148},
                                           ColourCase{"black", true, 0x000, 0xFF000000},
                                           // Without palette select only each component's low bit counts.
                                           ColourCase{"white_low_bits", false, 0x1FF, 0xFF242424},
                                           ColourCase{"mixed_low_bits", false, 0x0A5, 0xFF240000}),
                         [](const auto& row) { return row.param.name; });

TEST_F(RenderTest, BackgroundColourFollowsRegister7AndShadowHighlightFreezesColours) {
  mode5(true);
  vdpWriteReg(0, 0x04, 0);
  command(3, 0x2A * 2);  // CRAM entry 0x2A
  vdpDataWrite16(0x0E00);  // blue 7
  // Selects entry 0x2A as the background. Pixel values 0x00 and 0x40 both stand for it, so both
  // slots must pick up the blue already stored there.
  vdpWriteReg(7, 0x2A, 0);
  EXPECT_EQ(vdpPixelColours()[0x00], 0xFF0000FFu);
  EXPECT_EQ(vdpPixelColours()[0x40], 0xFF0000FFu);
  EXPECT_EQ(vdpPixelColours()[0x2A], 0xFF0000FFu);

  // Bit 3 of register 12 turns shadow/highlight on. The address is then set again so that the
  // second colour goes to the same entry as the first.
  vdpWriteReg(12, 0x89, 0);
  command(3, 0x2A * 2);
  vdpDataWrite16(0x000E);  // red 7: stored, but the table keeps the old colour
  EXPECT_EQ(vdpPixelColours()[0x2A], 0xFF0000FFu);
}

}  // namespace
}  // namespace emu::rendertest
