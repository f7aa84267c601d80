// Video section of the machine-state image. Layout (little-endian, offsets in the section):
//   0 SAT cache (1024), 1024 VRAM (65536), 66560 CRAM (64 x u16), 66688 VSRAM (64 x u16),
//   66816 registers 0-31, 66848 address, 66850 address latch, 66852 code, 66853 pending,
//   66854 status, 66856 DMA fill pending (u32), 66860 FIFO ring index (u32),
//   66864 FIFO words (4 x u16), 66872 hint counter, 66873 HINT pending, 66874 VINT pending,
//   66875 DMA length (u32), 66879 DMA type, 66880 DMA source (u16), 66882 cached control (i32).
#include <cstring>

#include "emulator/console/video/vdp_internal.h"
#include "emulator/console/video/vdp_render.h"

namespace emu {

namespace {

uint16_t vdpLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t vdpLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

size_t vdpRestoreState(const uint8_t* section, size_t size) {
  if (!section || size < VDP_STATE_BYTES) return 0;
  const uint8_t* p = section;

  for (uint32_t i = 0; i < VDP_SAT_CACHE_BYTES / 2; ++i) vdpSatCache[i] = vdpLe16(p + 2 * i);
  for (uint32_t i = 0; i < VDP_VRAM_BYTES / 2; ++i) vdpVram[i] = vdpLe16(p + 1024 + 2 * i);
  // CRAM words index the 512-entry colour table: keep them 9 bits wide.
  for (uint32_t i = 0; i < VDP_CRAM_ENTRIES; ++i) vdpCram[i] = vdpLe16(p + 66560 + 2 * i) & 0x1FF;
  for (uint32_t i = 0; i < VDP_VSRAM_ENTRIES; ++i) vdpVsram[i] = vdpLe16(p + 66688 + 2 * i);

  for (uint32_t r = 0; r < 32; ++r) vdpWriteReg(r, p[66816 + r], 0);

  vdp.address = vdpLe16(p + 66848);
  vdp.addressLatch = vdpLe16(p + 66850);
  vdp.code = p[66852];
  vdp.pending = p[66853];
  vdp.status = vdpLe16(p + 66854);
  vdp.dmaFillPending = vdpLe32(p + 66856);
  vdp.fifoIndex = vdpLe32(p + 66860) & 3;  // the ring has four entries
  for (uint32_t i = 0; i < 4; ++i) vdp.fifo[i] = vdpLe16(p + 66864 + 2 * i);
  hintCounter = p[66872];
  vdp.hIntPending = p[66873];
  vdp.vIntPending = p[66874];
  vdp.dmaLength = vdpLe32(p + 66875);
  vdp.dmaType = p[66879];
  vdp.dmaSource = vdpLe16(p + 66880);
  vdp.cachedControl = static_cast<int32_t>(vdpLe32(p + 66882));

  vdp.fifoByteAccess = (vdp.code & 0xF) < 3 ? 1 : 0;
  vdp.status = static_cast<uint16_t>((vdp.status & ~VDP_STATUS_PAL) | (palFlag & 1));

  if (vdpMode5()) {
    vdpRecomputeColours();
    vdpMarkTilesDirty(VDP_TILES);
  } else {
    vdpMarkTilesDirty(512);
  }
  return VDP_STATE_BYTES;
}

}  // namespace emu
