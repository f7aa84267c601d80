// Video DMA: start from the control port, per-line progress, and the five transfer
// functions selected by register 23.
//
// DMA is not clocked per slot. vdpUpdateDma moves, from the given time to the end of the
// line (or of vertical blanking), the number of units the rate table allows and charges the
// time: bus transfers move the 68000's counter to the end (the CPU is off the bus), fill and
// copy set the busy bit until it. The scheduler calls it again at each line start.
//
// [SECTION] Start and progress
// [SECTION] Bus transfers
// [SECTION] Fill and copy
#include <cstring>

#include "emulator/console/emu_config.h"
#include "emulator/console/video/vdp_internal.h"
#include "emulator/m68k/m68k.h"

namespace emu {

// [SECTION] Start and progress

void vdpStartDma() {
  switch (vdp.reg[VDP_REG_DMA_SOURCE_HIGH] >> VDP_R23_DMA_KIND_SHIFT) {
    case VDP_R23_DMA_FILL:  // waits for the data write that supplies its value
      vdp.status |= VDP_STATUS_DMA_BUSY;
      vdp.dmaType = VDP_DMA_FILL;
      vdp.dmaFillPending = 1;
      vdp.dmaEndClock = 0xFFFFFFFFu;
      break;
    case VDP_R23_DMA_COPY:
      vdp.dmaType = VDP_DMA_COPY;
      vdp.dmaLength = vdpDmaProgrammedLength();
      vdp.dmaSource = static_cast<uint16_t>(vdp.reg[VDP_REG_DMA_SOURCE_LOW] | (vdp.reg[VDP_REG_DMA_SOURCE_MID] << 8));
      vdpUpdateDma(m68k.cycles);
      break;
    default:  // from the 68000 bus; VRAM targets take two slots per word
      vdp.dmaType = (vdp.code & 6) == 0 ? VDP_DMA_BUS_VRAM : VDP_DMA_BUS_COLOUR;
      vdp.dmaLength = vdpDmaProgrammedLength();
      vdp.dmaSource = static_cast<uint16_t>(vdp.reg[VDP_REG_DMA_SOURCE_LOW] | (vdp.reg[VDP_REG_DMA_SOURCE_MID] << 8));
      vdpUpdateDma(m68k.cycles);
      break;
  }
}

void vdpUpdateDma(uint32_t time) {
  const bool vblank = (vdp.status & VDP_STATUS_VBLANK) != 0;
  const bool wide = vdpWide();
  // Units per line. An active line with the display off runs at the blanking rate.
  uint32_t rate = (vblank || !vdpDisplayOn()) ? (wide ? 204 : 166) : (wide ? 18 : 16);
  rate >>= (vdp.dmaType & 1);  // VRAM bus transfers and copies take two slots per unit

  // Clocks available: vertical blanking ends at the start of the frame's last line; any
  // other line ends at its own end. Computed signed so a time already past the end gives 0.
  int64_t clocks;
  if (vblank) {
    clocks = static_cast<int64_t>(linesPerFrame - emuBitmap.viewHeight) * EMU_LINE_CLOCKS -
             static_cast<int64_t>(time) - EMU_LINE_CLOCKS;
  } else {
    clocks = static_cast<int64_t>(lineStartClock) + EMU_LINE_CLOCKS - static_cast<int64_t>(time);
  }
  if (clocks < 0) clocks = 0;

  uint64_t units = static_cast<uint64_t>(clocks) * rate / EMU_LINE_CLOCKS;
  if (vdp.dmaLength < units) {
    units = vdp.dmaLength;
    clocks = static_cast<int64_t>(static_cast<uint64_t>(vdp.dmaLength) * EMU_LINE_CLOCKS / rate);
  }

  const uint64_t end = static_cast<uint64_t>(time) + static_cast<uint64_t>(clocks);
  if (vdp.dmaType <= VDP_DMA_BUS_VRAM) {
    vdpRaiseCounter(m68k.cycles, end);
  } else {
    vdp.dmaEndClock = static_cast<uint32_t>(end > 0xFFFFFFFFu ? 0xFFFFFFFFu : end);
    vdp.status |= VDP_STATUS_DMA_BUSY;
  }

  if (units == 0) return;
  vdp.dmaLength -= static_cast<uint32_t>(units);
  vdpDmaTable[vdp.reg[VDP_REG_DMA_SOURCE_HIGH] >> 4](static_cast<uint32_t>(units));
  if (vdp.dmaLength != 0) return;

  // Done: the source registers have advanced by the programmed length, the length is 0.
  uint32_t source = (vdp.reg[VDP_REG_DMA_SOURCE_LOW] | (vdp.reg[VDP_REG_DMA_SOURCE_MID] << 8)) +
                    (vdp.reg[VDP_REG_DMA_LENGTH_LOW] | (vdp.reg[VDP_REG_DMA_LENGTH_HIGH] << 8));
  vdp.reg[VDP_REG_DMA_SOURCE_LOW] = static_cast<uint8_t>(source);
  vdp.reg[VDP_REG_DMA_SOURCE_MID] = static_cast<uint8_t>(source >> 8);
  vdp.reg[VDP_REG_DMA_LENGTH_LOW] = 0;
  vdp.reg[VDP_REG_DMA_LENGTH_HIGH] = 0;
  if (vdp.cachedControl >= 0) {
    uint16_t word = static_cast<uint16_t>(vdp.cachedControl);
    vdp.cachedControl = -1;
    vdpWriteControl(word);
  }
}

// [SECTION] Bus transfers

namespace {

// Source byte address: VDP_REG_DMA_SOURCE_HIGH bits 0-6 give address bits 17-23.
uint32_t vdpDmaSourceAddress() {
  return ((static_cast<uint32_t>(vdp.reg[VDP_REG_DMA_SOURCE_HIGH]) << 16) | vdp.dmaSource) << 1;
}

// The source wraps inside its 128 KB window.
uint32_t vdpDmaNextSource(uint32_t s) {
  return ((s + 2) & 0x1FFFF) | (static_cast<uint32_t>(vdp.reg[VDP_REG_DMA_SOURCE_HIGH]) << 17);
}

uint16_t vdpDirectWord(uint32_t block, uint32_t s) {
  const uint8_t* base = m68kMemoryMap[block & 0xFF].base;
  if (!base) return 0xFFFF;
  uint16_t w;
  std::memcpy(&w, base + (s & 0xFFFE), 2);
  return w;
}

uint16_t vdpWorkRamWord(uint32_t s) { return vdpDirectWord(0xFF, s); }

template <uint16_t (*Read)(uint32_t)>
void vdpDmaBusRun(uint32_t units) {
  uint32_t s = vdpDmaSourceAddress();
  for (uint32_t i = 0; i < units; ++i) {
    uint16_t w = Read(s & 0xFFFFFF);
    s = vdpDmaNextSource(s);
    vdpStoreWord(w);
  }
  vdp.dmaSource = static_cast<uint16_t>(s >> 1);
}

// Through the 68000's map: open bus, lock-up and I/O handlers behave as for the CPU.
uint16_t vdpReadBus(uint32_t s) {
  const M68kMemoryMapEntry& e = m68kMemoryMap[(s >> 16) & 0xFF];
  if (e.read16) return static_cast<uint16_t>(e.read16(s) & 0xFFFF);
  return vdpDirectWord(s >> 16, s);
}

uint16_t vdpReadIo(uint32_t s) {
  if (s <= 0xA0FFFF) return vdpLinks.z80BusGranted() ? 0xFFFF : vdpWorkRamWord(s);
  if (s >= 0xA10000 && s <= 0xA1001F) return static_cast<uint16_t>((vdpLinks.ioRead((s >> 1) & 0xF) & 0xFF) * 0x101);
  return vdpWorkRamWord(s);
}

}  // namespace

void vdpDmaFromBus(uint32_t units) { vdpDmaBusRun<vdpReadBus>(units); }
void vdpDmaFromWorkRam(uint32_t units) { vdpDmaBusRun<vdpWorkRamWord>(units); }
void vdpDmaFromIo(uint32_t units) { vdpDmaBusRun<vdpReadIo>(units); }

// [SECTION] Fill and copy

namespace {

// Fill and copy reach VRAM bytes with address bit 0 inverted: emulated byte address ^ 1,
// which in the host-order array is host byte address itself.
void vdpWriteVramByte(uint32_t address, uint8_t b) {
  address &= 0xFFFF;
  vdpVramBytes()[address] = b;
  if ((address & vdp.satMask) == vdp.satBase) vdpSatCacheBytes()[address & vdp.satAddrMask] = b;
  vdpMarkDirty(address);
}

}  // namespace

void vdpDmaFill(uint32_t units) {
  switch (vdp.code & VDP_CD_TARGET_MASK) {
    case VDP_CD_VRAM_WRITE: {  // the high byte of the word just written
      const uint8_t b = static_cast<uint8_t>(vdpFifoNewest() >> 8);
      for (uint32_t i = 0; i < units; ++i) {
        vdpWriteVramByte(vdp.address, b);
        vdp.address = static_cast<uint16_t>(vdp.address + vdp.reg[VDP_REG_AUTO_INCREMENT]);
      }
      break;
    }
    case VDP_CD_CRAM_WRITE: {  // CRAM and VSRAM take the oldest FIFO entry, not the word just written
      const uint16_t colour = vdpPackColour(vdpFifoOldest());
      for (uint32_t i = 0; i < units; ++i) {
        vdpStoreColour(colour);
        vdp.address = static_cast<uint16_t>(vdp.address + vdp.reg[VDP_REG_AUTO_INCREMENT]);
      }
      break;
    }
    case VDP_CD_VSRAM_WRITE: {
      const uint16_t w = vdpFifoOldest();
      for (uint32_t i = 0; i < units; ++i) {
        vdpVsram[(vdp.address & 0x7E) >> 1] = w;
        vdp.address = static_cast<uint16_t>(vdp.address + vdp.reg[VDP_REG_AUTO_INCREMENT]);
      }
      break;
    }
    default:
      vdp.address = static_cast<uint16_t>(vdp.address + vdp.reg[VDP_REG_AUTO_INCREMENT] * units);
      break;
  }
}

void vdpDmaCopy(uint32_t units) {
  if (!(vdp.code & VDP_CD_COPY)) return;  // without the copy flag nothing moves, not even the address
  for (uint32_t i = 0; i < units; ++i) {
    vdpWriteVramByte(vdp.address, vdpVramBytes()[vdp.dmaSource]);
    vdp.address = static_cast<uint16_t>(vdp.address + vdp.reg[VDP_REG_AUTO_INCREMENT]);
    vdp.dmaSource = static_cast<uint16_t>(vdp.dmaSource + 1);
  }
}

constinit const VdpDmaFn vdpDmaTable[16] = {
    vdpDmaFromBus,     vdpDmaFromBus,     vdpDmaFromBus,     vdpDmaFromBus,
    vdpDmaFromWorkRam, vdpDmaFromIo,      vdpDmaFromWorkRam, vdpDmaFromWorkRam,
    vdpDmaFill,        vdpDmaFill,        vdpDmaFill,        vdpDmaFill,
    vdpDmaCopy,        vdpDmaCopy,        vdpDmaCopy,        vdpDmaCopy};

}  // namespace emu
