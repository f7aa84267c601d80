// Internals of the video line renderer, for its own sources, the tests and the benchmark.
// No promise to anyone else.
//
// [SECTION] Pixel bytes and line buffers
// [SECTION] Pattern cache
// [SECTION] Sprite lists
// [SECTION] Window clipping
// [SECTION] Renderer slots
// [SECTION] Tables
#pragma once

#include <array>
#include <cstdint>

#include "emulator/console/video/vdp_render.h"

namespace emu {

// [SECTION] Pixel bytes and line buffers
//
// A pixel byte: bits 0-3 colour index, 4-5 palette, 6 priority, 7 sprite pixel (set by the
// sprite pass; in shadow/highlight the plane merge uses it for "either plane has priority").

inline constexpr uint8_t VDP_PIXEL_BLANK = 0x40;  // background colour with the priority bit
inline constexpr uint8_t VDP_PIXEL_PRIORITY = 0x40;
inline constexpr uint8_t VDP_PIXEL_SPRITE = 0x80;

inline constexpr uint32_t VDP_RENDER_MAX_WIDTH = 320;
inline constexpr uint32_t VDP_RENDER_MAX_BORDER = 14;  // border columns with overscan bit 1
// Sprites start up to 31 pixels left of the line and end up to 31 pixels right of it; the
// fine-scroll unit starts up to 15 pixels left. 32 pixels on each side hold all of that.
inline constexpr uint32_t VDP_RENDER_GUARD = 32;
inline constexpr uint32_t VDP_LINE_BUFFER_BYTES =
    VDP_RENDER_GUARD + VDP_RENDER_MAX_BORDER + VDP_RENDER_MAX_WIDTH + VDP_RENDER_MAX_BORDER + VDP_RENDER_GUARD;

// Buffer 0: plane B, then the merged line with the sprites (what the line shows).
// Buffer 1: plane A and the window.
// Byte 0 of each is the left end of the left guard; the left border (viewX pixels, none in
// this system) starts at VDP_RENDER_GUARD, the active pixels after it (vdpActivePixels()).
extern uint8_t vdpLineBuffer[2][VDP_LINE_BUFFER_BYTES];

// Active width and left border as the renderer uses them: viewWidth and viewX of the
// picture descriptor, kept inside what the buffers hold.
uint32_t vdpRenderWidth();
uint32_t vdpRenderBorder();
// First active pixel of buffer b.
uint8_t* vdpActivePixels(uint32_t b);

// [SECTION] Pattern cache
//
// 2048 tiles x 4 variants x 64 colour indices. Variant v (0 plain, 1 horizontally flipped,
// 2 vertically flipped, 3 both) starts at v * 131072; tile t row r pixel x of a variant is
// at t * 64 + r * 8 + x. A name-table or sprite pattern word's low 13 bits therefore index
// it directly: (word & 0x1FFF) * 64.
inline constexpr uint32_t VDP_PATTERN_CACHE_BYTES = VDP_TILES * 4 * 64;
extern uint8_t vdpPatternCache[VDP_PATTERN_CACHE_BYTES];

// Re-decodes the dirty rows of the listed tiles into all four variants and empties the
// list. The argument is unused (all slots share one type).
void vdpUpdatePatternCache(uint32_t unused);

// [SECTION] Sprite lists
//
// Two lists: the one for line n is filled while line n - 1 is drawn; n & 1 picks it.

inline constexpr uint32_t VDP_SPRITES_PER_LINE_MAX = 20;

struct VdpSpriteEntry {
  uint16_t yOffset;  // line within the sprite
  uint16_t x;        // 9 bits, 128 = left edge of the line
  uint16_t pattern;  // priority, palette, flips, tile
  uint16_t size;     // 4 bits: width - 1 in cells << 2 | height - 1 in cells
};

struct VdpSpriteList {
  VdpSpriteEntry entry[VDP_SPRITES_PER_LINE_MAX];
  uint32_t count;
};

extern VdpSpriteList vdpSpriteLists[2];

// Whether the sprite pass of a line used its pixel budget up to the full width: a sprite at
// x = 0 on the next line then masks the rest of that line. Kept per parity with the line
// number, so a re-render of line n still sees line n - 1's result.
struct VdpSpriteBudgetRecord {
  int32_t line;  // -1: none
  bool full;
};
extern VdpSpriteBudgetRecord vdpSpriteBudget[2];

// Sprite pass of one line (its parity selects the list).
void vdpRenderSprites(uint32_t line);

// [SECTION] Window clipping
//
// Record 0 is plane A, record 1 the window; columns of 16 pixels, right exclusive.
struct VdpWindowClip {
  uint8_t left, right;
  bool enabled;
};
extern VdpWindowClip vdpWindowClip[2];

// [SECTION] Renderer slots

using VdpRenderFn = void (*)(uint32_t);
struct VdpRenderSlots {
  VdpRenderFn patternCache;  // vdpUpdatePatternCache
  VdpRenderFn planes;        // vdpRenderPlanes (line)
  VdpRenderFn sprites;       // vdpRenderSprites (line)
  VdpRenderFn spriteParse;   // vdpParseSprites (line; the list is for line + 1)
};
extern VdpRenderSlots vdpRenderSlots;

// Planes B, A and the window of one line, merged into buffer 0.
void vdpRenderPlanes(uint32_t line);

// [SECTION] Tables

// Component level of a 3-bit CRAM component.
inline constexpr uint8_t vdpColourLevels[8] = {0x00, 0x24, 0x48, 0x6D, 0x91, 0xB6, 0xDA, 0xFF};

// 0xFFRRGGBB of each 9-bit CRAM colour 0bBBBGGGRRR.
extern const std::array<uint32_t, 512> vdpColourTable;

// Indexed by (pixel 1 << 8) | pixel 2.
// Plane merge: pixel 1 plane B, pixel 2 plane A or window.
extern const std::array<uint8_t, 65536> vdpPlaneMerge;
// Plane merge in shadow/highlight: bit 7 set when either pixel has priority.
extern const std::array<uint8_t, 65536> vdpPlaneMergeShadow;
// Sprite merge: pixel 1 what the line holds, pixel 2 the sprite pixel with its priority and
// palette.
extern const std::array<uint8_t, 65536> vdpSpriteMerge;

// Cell of a sprite: index vdpSpriteCellIndex(size, row, column, flips); the value is the
// tile offset from the sprite's first tile, 255 outside the sprite.
constexpr uint32_t vdpSpriteCellIndex(uint32_t size, uint32_t row, uint32_t column, uint32_t flips) {
  return ((size & 0xF) << 6) | ((row & 3) << 4) | ((column & 3) << 2) | (flips & 3);
}
extern const std::array<uint8_t, 1024> vdpSpriteCells;

// Zero tables handed to the line-0 hook.
extern uint8_t vdpLine0Table4096[4096];
extern uint8_t vdpLine0Table768[768];

}  // namespace emu
