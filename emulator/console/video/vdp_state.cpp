// Video section of the machine-state image. Layout (little-endian, offsets in the section):
//   0 SAT cache (1024), 1024 VRAM (65536), 66560 CRAM (64 x u16), 66688 VSRAM (64 x u16),
//   66816 registers 0-31, 66848 address, 66850 address latch, 66852 code, 66853 pending,
//   66854 status, 66856 DMA fill pending (u32), 66860 FIFO ring index (u32),
//   66864 FIFO words (4 x u16), 66872 hint counter, 66873 HINT pending, 66874 VINT pending,
//   66875 DMA length (u32), 66879 DMA type, 66880 DMA source (u16), 66882 cached control (i32).
#include "emulator/console/state_reader.h"
#include "emulator/console/video/vdp_internal.h"
#include "emulator/console/video/vdp_render.h"
#include "foundation/debug/assert.h"

namespace emu {

size_t vdpRestoreState(const uint8_t* section, size_t size) {
  if (!section || size < VDP_STATE_BYTES) return stateImageCorrupt("video section too short");
  StateReader r{section, VDP_STATE_BYTES};

  for (uint16_t& w : vdpSatCache) w = r.u16();
  for (uint16_t& w : vdpVram) w = r.u16();
  // CRAM words index the 512-entry colour table: keep them 9 bits wide.
  for (uint16_t& c : vdpCram) c = r.u16() & 0x1FF;
  for (uint16_t& w : vdpVsram) w = r.u16();

  for (uint32_t reg = 0; reg < VDP_REGISTERS; ++reg) vdpWriteReg(reg, r.u8(), 0);

  vdp.address = r.u16();
  vdp.addressLatch = r.u16();
  vdp.code = r.u8();
  vdp.pending = r.u8();
  vdp.status = r.u16();
  vdp.dmaFillPending = r.u32();
  vdp.fifoIndex = r.u32() & 3;  // the ring has four entries
  for (uint16_t& w : vdp.fifo) w = r.u16();
  hintCounter = r.u8();
  vdp.hIntPending = r.u8();
  vdp.vIntPending = r.u8();
  vdp.dmaLength = r.u32();
  vdp.dmaType = r.u8();
  vdp.dmaSource = r.u16();
  vdp.cachedControl = r.i32();
  PM_ASSERT(r.pos == VDP_STATE_BYTES && "the fields read do not add up to the video section");

  vdp.fifoByteAccess = (vdp.code & VDP_CD_TARGET_MASK) < VDP_CD_CRAM_WRITE ? 1 : 0;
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
