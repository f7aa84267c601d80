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

}  // namespace emu
