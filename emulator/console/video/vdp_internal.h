// Internals of the video display processor, for its own sources and the tests. No promise
// to anyone else.
//
// [SECTION] Timing tables
// [SECTION] Shared helpers
// [SECTION] DMA internals
#pragma once

#include <array>
#include <cstdint>

#include "emulator/console/video/vdp.h"

namespace emu {

// [SECTION] Timing tables

inline constexpr uint32_t VDP_SLOTS_H32 = 16;
inline constexpr uint32_t VDP_SLOTS_H40 = 18;

// Master clocks within the line at which the FIFO may write, followed by the next line's
// first four slots (+3420) so a drain just past the end of the line finds its slot.
inline constexpr uint16_t vdpSlotsH32[VDP_SLOTS_H32 + 4] = {
    230,  510,  810,  970,  1130, 1450, 1610, 1770, 2090, 2250,
    2410, 2730, 2890, 3050, 3350, 3370, 3650, 3930, 4230, 4390};
inline constexpr uint16_t vdpSlotsH40[VDP_SLOTS_H40 + 4] = {
    352,  820,  948,  1076, 1332, 1460, 1588, 1844, 1972, 2100, 2356,
    2484, 2612, 2868, 2996, 3124, 3364, 3380, 3772, 4240, 4368, 4496};

// V counter's last value before it jumps back, by palFlag + 2 * (VDP_R1_MODE5 and
// VDP_R1_V30 as bits 0-1).
inline constexpr uint16_t vdpVcMaxTable[8] = {0xDA, 0xF2, 0xEA, 0x102, 0xDA, 0xF2, 0x106, 0x10A};

// H counter per master clock of the line.
extern const std::array<uint8_t, EMU_LINE_CLOCKS> vdpHCounterH32;
extern const std::array<uint8_t, EMU_LINE_CLOCKS> vdpHCounterH40;

// [SECTION] Shared helpers

inline uint32_t vdpSlotsPerLine() { return vdpWide() ? VDP_SLOTS_H40 : VDP_SLOTS_H32; }

// Whether vCounter is an active (displayed) line.
bool vdpActiveLine();

// Raises a counter to at least clocks; it is never lowered (the 68000 may already have run
// past the point a wait or a freeze would move it to).
inline void vdpRaiseCounter(uint32_t& counter, uint64_t clocks) {
  if (clocks > counter) counter = static_cast<uint32_t>(clocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : clocks);
}

// Pushes into the FIFO ring and stores the word at the address by the code's target (VRAM
// with the SAT cache and dirty tiles, CRAM with colour updates, VSRAM with the mid-line
// re-render), then advances the address by VDP_REG_AUTO_INCREMENT. Shared by the data port and bus DMA.
void vdpStoreWord(uint16_t word);

// Marks the VRAM row of byte address a dirty in its tile.
void vdpMarkDirty(uint32_t a);
// Marks tiles 0 .. count-1 dirty in every row.
void vdpMarkTilesDirty(uint32_t count);
// Recomputes the renderer's colours 1-63 and colour 0 from the border entry.
void vdpRecomputeColours();
// Packs a data-port word 0000BBB0GGG0RRR0 into a 9-bit colour and back.
constexpr uint16_t vdpPackColour(uint16_t w) {
  return static_cast<uint16_t>(((w >> 3) & 0x1C0) | ((w >> 2) & 0x38) | ((w >> 1) & 0x07));
}
constexpr uint16_t vdpUnpackColour(uint16_t c) {
  return static_cast<uint16_t>(((c & 0x1C0) << 3) | ((c & 0x38) << 2) | ((c & 0x07) << 1));
}
// Stores a 9-bit colour into CRAM entry (address >> 1) & 0x3F with the colour updates.
void vdpStoreColour(uint16_t colour);

// The newest and the oldest words of the FIFO ring.
inline uint16_t vdpFifoNewest() { return vdp.fifo[(vdp.fifoIndex + 3) & 3]; }
inline uint16_t vdpFifoOldest() { return vdp.fifo[vdp.fifoIndex & 3]; }

// [SECTION] DMA internals

// Starts the DMA the second control word asked for (VDP_REG_DMA_SOURCE_HIGH bits 6-7).
void vdpStartDma();
// Length registers; 0 means 0x10000.
inline uint32_t vdpDmaProgrammedLength() {
  uint32_t n = vdp.reg[VDP_REG_DMA_LENGTH_LOW] | (vdp.reg[VDP_REG_DMA_LENGTH_HIGH] << 8);
  return n ? n : 0x10000;
}

using VdpDmaFn = void (*)(uint32_t units);
void vdpDmaFromBus(uint32_t units);
void vdpDmaFromWorkRam(uint32_t units);
void vdpDmaFromIo(uint32_t units);
void vdpDmaFill(uint32_t units);
void vdpDmaCopy(uint32_t units);
// Indexed by VDP_REG_DMA_SOURCE_HIGH >> 4.
extern const VdpDmaFn vdpDmaTable[16];

}  // namespace emu
