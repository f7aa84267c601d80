// Video line renderer. Not drawn yet: every entry does nothing, so the ports, DMA and the
// scheduler can call it.
#include "emulator/console/video/vdp_render.h"

namespace emu {

void vdpRenderInit() {}
void vdpRenderReset() {}
void vdpRenderSelect() {}
void vdpRenderLine(uint32_t) {}
void vdpBlankLine(uint32_t, uint32_t, uint32_t) {}
void vdpUpdatePalette(uint32_t, uint16_t) {}
void vdpSetWindowClip(uint32_t, bool) {}
void vdpParseSprites(uint32_t) {}
void vdpRenderNop(uint32_t) {}

}  // namespace emu
