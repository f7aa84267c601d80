// Video line renderer entry points: pattern cache, planes, sprites and colours. Its pixel
// output stays in internal line buffers; what matters to the program is the sprite status
// bits and the host's sprite-line and line-0 hooks.
#pragma once

#include <cstdint>

namespace emu {

// Merge, sprite-cell and colour tables. Once per ROM load.
void vdpRenderInit();
// Clears the host picture buffer, line buffers, sprite lists, colour table and pattern cache.
void vdpRenderReset();
// Chooses the plane, sprite, sprite-parse and pattern-cache passes from the mode registers
// (all off in mode 4).
void vdpRenderSelect();
// One active line.
void vdpRenderLine(uint32_t line);
// Fills width pixels from x of the line buffers with the blank value.
void vdpBlankLine(uint32_t line, uint32_t x, uint32_t width);
// Renderer colour of pixel index 0-63 from a 9-bit CRAM colour (index 0: background).
void vdpUpdatePalette(uint32_t index, uint16_t colour);
// Window clipping from register 17 and the width (wide = 320 pixels).
void vdpSetWindowClip(uint32_t value, bool wide);
// Builds the sprite list for line + 1.
void vdpParseSprites(uint32_t line);
// The empty renderer.
void vdpRenderNop(uint32_t line);

// Frame hooks for the scheduler. Last blank line, display on: builds the sprite list of
// active line 0 through the sprite-parse pass (nothing in mode 4); the host's sprite-line
// hook gets (128, SAT base).
void vdpPrepareLine0();
// Active line 0, before it is drawn: the host's line-0 hook with the renderer's two zero
// tables and CRAM, in mode 5 only.
void vdpCallLine0Hook();

// Test-only line tap: null in the product. When set, it receives buffer 0's active pixels
// (width bytes, one pixel byte each) whenever vdpRenderLine or vdpBlankLine has changed
// line; the last call for a line holds what it shows.
using VdpLineTap = void (*)(uint32_t line, const uint8_t* pixels, uint32_t width);
extern VdpLineTap vdpLineTap;

// 256 colours 0xFFRRGGBB indexed by a pixel byte (entries i, i | 0x40 and i | 0x80 agree).
const uint32_t* vdpPixelColours();

}  // namespace emu
