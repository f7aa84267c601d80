// Video display processor: memories, registers, ports, status, HV counter, write FIFO,
// interrupt lines and DMA.
//
// Times are master clocks counted from the start of the current frame (3420 per scan
// line). The 68000 reaches the chip through the memory-map handlers of the video block, the
// Z80 through its window; both end up in the port functions below. Everything runs on the
// emulator's one thread.
//
// [SECTION] Memories
// [SECTION] Registers, command codes and interrupt levels
// [SECTION] Chip state
// [SECTION] Register accessors for the rest of the machine
// [SECTION] Line timing shared with the scheduler and the cartridge set-up
// [SECTION] Links to the rest of the machine
// [SECTION] Lifecycle
// [SECTION] Ports
// [SECTION] Interrupts
// [SECTION] DMA
// [SECTION] State restore
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "emulator/console/emu_clocks.h"

namespace emu {

static_assert(std::endian::native == std::endian::little,
              "video memory is kept as host-order words on a little-endian host");

// [SECTION] Memories
//
// VRAM and the SAT cache are host-order 16-bit words: the VRAM word at even address A is
// vdpVram[A >> 1], the emulated byte A is host byte A ^ 1 (vdpVramBytes()).

inline constexpr uint32_t VDP_VRAM_BYTES = 65536;
inline constexpr uint32_t VDP_SAT_CACHE_BYTES = 1024;
inline constexpr uint32_t VDP_CRAM_ENTRIES = 64;   // 9-bit colours 0bBBBGGGRRR
inline constexpr uint32_t VDP_VSRAM_ENTRIES = 64;  // a data read beyond byte 0x4F reads entry 0
inline constexpr uint32_t VDP_TILES = 2048;

extern uint16_t vdpVram[VDP_VRAM_BYTES / 2];
extern uint16_t vdpSatCache[VDP_SAT_CACHE_BYTES / 2];
extern uint16_t vdpCram[VDP_CRAM_ENTRIES];
extern uint16_t vdpVsram[VDP_VSRAM_ENTRIES];

inline uint8_t* vdpVramBytes() { return reinterpret_cast<uint8_t*>(vdpVram); }
inline uint8_t* vdpSatCacheBytes() { return reinterpret_cast<uint8_t*>(vdpSatCache); }

// [SECTION] Registers, command codes and interrupt levels

// Register numbers (a control word 100R RRRR VVVV VVVV writes register R).
inline constexpr uint32_t VDP_REGISTERS = 32;
inline constexpr uint32_t VDP_REG_MODE1 = 0;
inline constexpr uint32_t VDP_REG_MODE2 = 1;
inline constexpr uint32_t VDP_REG_PLANE_A = 2;         // name table of plane A, VRAM >> 10
inline constexpr uint32_t VDP_REG_WINDOW = 3;          // name table of the window
inline constexpr uint32_t VDP_REG_PLANE_B = 4;         // name table of plane B, VRAM >> 13
inline constexpr uint32_t VDP_REG_SPRITES = 5;         // sprite attribute table, VRAM >> 9
inline constexpr uint32_t VDP_REG_BORDER = 7;          // CRAM entry of the background colour
inline constexpr uint32_t VDP_REG_M4_HSCROLL = 8;      // mode 4 horizontal scroll
inline constexpr uint32_t VDP_REG_HINT_COUNTER = 10;   // lines between horizontal interrupts
inline constexpr uint32_t VDP_REG_MODE3 = 11;
inline constexpr uint32_t VDP_REG_MODE4 = 12;
inline constexpr uint32_t VDP_REG_HSCROLL = 13;        // horizontal scroll table, VRAM >> 10
inline constexpr uint32_t VDP_REG_AUTO_INCREMENT = 15; // added to the address after each access
inline constexpr uint32_t VDP_REG_PLANE_SIZE = 16;
inline constexpr uint32_t VDP_REG_WINDOW_H = 17;
inline constexpr uint32_t VDP_REG_WINDOW_V = 18;
inline constexpr uint32_t VDP_REG_DMA_LENGTH_LOW = 19; // 19-20: DMA length, 0 = 65536
inline constexpr uint32_t VDP_REG_DMA_LENGTH_HIGH = 20;
inline constexpr uint32_t VDP_REG_DMA_SOURCE_LOW = 21; // 21-23: DMA source (word address)
inline constexpr uint32_t VDP_REG_DMA_SOURCE_MID = 22;
inline constexpr uint32_t VDP_REG_DMA_SOURCE_HIGH = 23;
// Mode 4 keeps registers 0-10 only.
inline constexpr uint32_t VDP_M4_LAST_REGISTER = 10;

// Register 0 (mode 1).
inline constexpr uint8_t VDP_R0_LEFT_BLANK = 0x20;   // the first 8 pixels show the background
inline constexpr uint8_t VDP_R0_HINT_ENABLE = 0x10;
inline constexpr uint8_t VDP_R0_FULL_COLOUR = 0x04;  // clear: each colour component keeps its low bit only
inline constexpr uint8_t VDP_R0_HV_LATCH = 0x02;     // the HV counter holds its value
// Register 1 (mode 2).
inline constexpr uint8_t VDP_R1_DISPLAY = 0x40;
inline constexpr uint8_t VDP_R1_VINT_ENABLE = 0x20;
inline constexpr uint8_t VDP_R1_DMA_ENABLE = 0x10;
inline constexpr uint8_t VDP_R1_V30 = 0x08;          // 240 lines in mode 5 (else 224)
inline constexpr uint8_t VDP_R1_MODE5 = 0x04;        // clear: mode 4, nothing drawn
// Register 11 (mode 3).
inline constexpr uint8_t VDP_R11_VSCROLL_COLUMNS = 0x04;  // vertical scroll per two-cell column
inline constexpr uint8_t VDP_R11_HSCROLL_MODE = 0x03;     // whole plane, 8-line cells, lines
// Register 12 (mode 4).
inline constexpr uint8_t VDP_R12_SHADOW_HIGHLIGHT = 0x08;
inline constexpr uint8_t VDP_R12_INTERLACE = 0x02;
inline constexpr uint8_t VDP_R12_INTERLACE_DOUBLE = 0x06;  // both bits: double-resolution interlace
inline constexpr uint8_t VDP_R12_H40 = 0x01;               // 320 pixels wide (else 256)
// Register 23: bits 6-7 the DMA kind (0-1 from the 68000 bus, 2 fill, 3 copy).
inline constexpr uint32_t VDP_R23_DMA_KIND_SHIFT = 6;
inline constexpr uint32_t VDP_R23_DMA_FILL = 2;
inline constexpr uint32_t VDP_R23_DMA_COPY = 3;

// Control port: a first word with bits 15-14 = 10 writes a register; any other first word
// starts a command (code bits 1-0 in its bits 15-14), completed in mode 5 by a second word
// (code bits 5-2 in its bits 7-4).
inline constexpr uint16_t VDP_CONTROL_KIND_MASK = 0xC000;
inline constexpr uint16_t VDP_CONTROL_REGISTER_WRITE = 0x8000;

// Access codes of a command (VdpState::code): bits 0-3 the target, bit 4 the copy flag, bit
// 5 asks for DMA.
inline constexpr uint8_t VDP_CD_VRAM_READ = 0x00;
inline constexpr uint8_t VDP_CD_VRAM_WRITE = 0x01;
inline constexpr uint8_t VDP_CD_CRAM_WRITE = 0x03;
inline constexpr uint8_t VDP_CD_VSRAM_READ = 0x04;
inline constexpr uint8_t VDP_CD_VSRAM_WRITE = 0x05;
inline constexpr uint8_t VDP_CD_CRAM_READ = 0x08;
inline constexpr uint8_t VDP_CD_VRAM_BYTE_READ = 0x0C;  // the byte at the address, FIFO bits above
inline constexpr uint8_t VDP_CD_TARGET_MASK = 0x0F;
inline constexpr uint8_t VDP_CD_COPY = 0x10;
inline constexpr uint8_t VDP_CD_DMA = 0x20;

// 68000 interrupt levels the chip raises; the vertical one wins when both are pending.
inline constexpr uint32_t VDP_IRQ_LEVEL_HINT = 4;
inline constexpr uint32_t VDP_IRQ_LEVEL_VINT = 6;

// [SECTION] Chip state

// Status word bits.
inline constexpr uint16_t VDP_STATUS_PAL = 0x001;
inline constexpr uint16_t VDP_STATUS_DMA_BUSY = 0x002;     // fill and copy only
inline constexpr uint16_t VDP_STATUS_HBLANK = 0x004;       // composed into the value read
inline constexpr uint16_t VDP_STATUS_VBLANK = 0x008;       // set by the scheduler
inline constexpr uint16_t VDP_STATUS_ODD_FRAME = 0x010;
inline constexpr uint16_t VDP_STATUS_COLLISION = 0x020;    // cleared by a status read
inline constexpr uint16_t VDP_STATUS_OVERFLOW = 0x040;     // cleared by a status read
inline constexpr uint16_t VDP_STATUS_VINT = 0x080;         // cleared by the acknowledge
inline constexpr uint16_t VDP_STATUS_FIFO_FULL = 0x100;
inline constexpr uint16_t VDP_STATUS_FIFO_EMPTY = 0x200;

// DMA types (dmaType).
inline constexpr uint8_t VDP_DMA_BUS_COLOUR = 0;  // 68000 bus to CRAM or VSRAM
inline constexpr uint8_t VDP_DMA_BUS_VRAM = 1;    // 68000 bus to VRAM
inline constexpr uint8_t VDP_DMA_FILL = 2;
inline constexpr uint8_t VDP_DMA_COPY = 3;

struct VdpState {
  uint8_t reg[VDP_REGISTERS];  // register values as written
  uint16_t status;        // VDP_STATUS_* bits as stored (hblank and some bits are composed on read)
  uint16_t address;       // address register
  uint16_t addressLatch;  // bits 14-15 of the address from the second control word
  uint8_t code;           // VDP_CD_* bits: bits 0-3 target, bit 4 copy flag, bit 5 DMA request
  uint8_t pending;        // nonzero between the two words of a command

  uint16_t planeABase, planeBBase, windowBase, satBase, hscrollBase;  // VRAM addresses
  uint16_t satMask;      // 0xFE00 at 256 pixels, 0xFC00 at 320
  uint16_t satAddrMask;  // 0x1FF at 256 pixels, 0x3FF at 320
  uint8_t borderIndex;   // CRAM entry used as colour 0

  uint16_t fifo[4];           // the last four words written, ring order
  uint32_t fifoIndex;         // next ring entry to be overwritten (the oldest word)
  int32_t fifoWriteCount;     // writes waiting, 0-4
  int32_t fifoSlotsUsed;      // access slots consumed in the frame
  uint32_t fifoNextSlotClock; // when the next FIFO entry drains
  uint32_t fifoByteAccess;    // 1 for VRAM targets (a word takes two slots), else 0

  uint32_t hvLatch;  // 0 free-running, else 0x10000 | latched value
  uint8_t vIntPending;  // VDP_VINT_PENDING when pending
  uint8_t hIntPending;  // VDP_HINT_PENDING when pending

  const uint8_t* hCounterTable;  // 3420 entries, H32 or H40
  const uint16_t* slotTable;     // access slots of the line plus the next line's first four
  uint16_t vcMax;                // last V counter value before it jumps back
  uint16_t maxSpritePixels;      // sprite pixel budget per line

  uint8_t columnShift, columnMask;  // playfield width (register 16)
  uint16_t rowMask;                 // playfield height (register 16)
  uint8_t hscrollMask;              // register 11 bits 0-1

  uint8_t interlace, oddFrame, doubleInterlace;  // kept by the scheduler's viewport step

  uint16_t dirtyList[VDP_TILES];  // tiles changed since the pattern cache was refreshed
  uint8_t dirtyMask[VDP_TILES];   // per tile, one bit per changed row
  uint16_t dirtyCount;

  uint32_t dmaLength;      // units still to move; 0 = none outstanding
  uint16_t dmaSource;      // bus transfers: source bits 1-16; copy: VRAM byte address
  uint8_t dmaType;         // VDP_DMA_*
  uint32_t dmaFillPending; // 1 between a fill's command and its data write
  uint32_t dmaEndClock;    // fill/copy: when the busy bit may clear (0xFFFFFFFF while a fill waits)
  int32_t cachedControl;   // control word written during a bus transfer; -1 none
};

extern VdpState vdp;

// The pending marks as stored (the enable bits of registers 1 and 0).
inline constexpr uint8_t VDP_VINT_PENDING = 0x20;
inline constexpr uint8_t VDP_HINT_PENDING = 0x10;

// [SECTION] Register accessors for the rest of the machine
//
// What the scheduler and the renderer read of the registers as written.

inline bool vdpMode5() { return (vdp.reg[VDP_REG_MODE2] & VDP_R1_MODE5) != 0; }
inline bool vdpDisplayOn() { return (vdp.reg[VDP_REG_MODE2] & VDP_R1_DISPLAY) != 0; }
inline bool vdpVIntEnabled() { return (vdp.reg[VDP_REG_MODE2] & VDP_R1_VINT_ENABLE) != 0; }
inline bool vdpHIntEnabled() { return (vdp.reg[VDP_REG_MODE1] & VDP_R0_HINT_ENABLE) != 0; }
inline bool vdpV30() { return (vdp.reg[VDP_REG_MODE2] & VDP_R1_V30) != 0; }
inline bool vdpWide() { return (vdp.reg[VDP_REG_MODE4] & VDP_R12_H40) != 0; }
inline bool vdpInterlaced() { return (vdp.reg[VDP_REG_MODE4] & VDP_R12_INTERLACE) != 0; }
inline bool vdpDoubleInterlaced() {
  return (vdp.reg[VDP_REG_MODE4] & VDP_R12_INTERLACE_DOUBLE) == VDP_R12_INTERLACE_DOUBLE;
}
// Lines between horizontal interrupts, reloaded into hintCounter.
inline uint8_t vdpHintReload() { return vdp.reg[VDP_REG_HINT_COUNTER]; }

// [SECTION] Line timing shared with the scheduler and the cartridge set-up
//
// The frame scheduler writes lineStartClock and vCounter every line; the cartridge set-up
// writes palFlag before vdpInit, which derives linesPerFrame from it.

extern uint32_t lineStartClock;  // master clock at which the current line began
extern uint16_t linesPerFrame;   // 262 NTSC, 313 PAL
extern uint16_t vCounter;        // line being run; the first blank line is viewHeight
extern uint8_t hintCounter;      // horizontal-interrupt line counter
extern uint8_t palFlag;          // 1 on a PAL machine

// Points of a line, master clocks from its start.
// The vertical interrupt rises this far into the first blank line; the status flag shows
// from here when the read's instruction ends past it.
inline constexpr uint32_t VDP_VINT_CLOCK = 788;
// The status HBLANK bit reads set before this point of every line.
inline constexpr uint32_t VDP_HBLANK_END_CLOCK = 588;
// The line's fetches are done: a register or VSRAM change up to here is drawn on this line
// (the line is drawn again), a later one shows from the next.
inline constexpr uint32_t VDP_FETCH_END_CLOCK = 860;
// The display switched on after this point has missed the sprite fetches: the line is
// drawn with half the sprite pixel budget.
inline constexpr uint32_t VDP_SPRITE_FETCH_END_CLOCK = 360;
// Past the fetches the beam is at this pixel and moves one pixel per 10 master clocks
// (256 wide) or 8 (320 wide).
inline constexpr uint32_t VDP_FETCH_END_PIXEL = 16;
inline constexpr uint32_t VDP_PIXEL_CLOCKS_H32 = 10;
inline constexpr uint32_t VDP_PIXEL_CLOCKS_H40 = 8;


// [SECTION] Links to the rest of the machine
//
// What the chip reads of its neighbours. The machine set-up points them at the I/O ports and
// the Z80; the defaults describe a machine with no pads, the Z80 bus not granted and the
// Z80 interrupt line low. Tests replace them.
struct VdpLinks {
  uint32_t (*ioRead)(uint32_t reg);  // I/O register 0-15 (DMA from 0xA10000-0xA1001F)
  uint32_t (*z80BusGranted)();       // nonzero while the 68000 holds the Z80 bus
  uint32_t (*z80IrqLine)();          // level of the Z80's interrupt input
};
extern VdpLinks vdpLinks;

// Interrupt outputs: vdpInit points them at m68kSetIrq (taken at the next check) and
// m68kSetIrqDelayed (taken after one more instruction).
using VdpIrqOut = void (*)(uint32_t level);
extern VdpIrqOut vdpSetIrq;
extern VdpIrqOut vdpSetIrqDelayed;

// [SECTION] Lifecycle

// linesPerFrame from palFlag; interrupt outputs to the 68000; installs vdpAcknowledgeIrq as
// the 68000's interrupt acknowledge. Once per ROM load, after palFlag is known.
void vdpInit();

// Power-on state: memories and registers cleared, mode 4 (nothing drawn until
// VDP_R1_MODE5 is set), H32 timing, HV counter latched at 0, status = FIFO empty | palFlag.
void vdpReset();

// [SECTION] Ports

// Register write with its effects at time (master clocks). In mode 4 registers above
// VDP_M4_LAST_REGISTER are dropped. Called by the control port, the reset and the state restore (time 0).
void vdpWriteReg(uint32_t r, uint32_t v, uint32_t time);

// Control port. A byte write arrives with the byte in both halves. The first word of a
// command written while a 68000-bus DMA is unfinished is held and replayed when it ends.
void vdpWriteControl(uint16_t word);

// Data port, one set per mode; the memory map calls through the slots below, which the
// reset and VDP_R1_MODE5 switch. Only the 16-bit slots are used by the console.
void vdpWriteWordM5(uint16_t word);
uint16_t vdpReadWordM5();
void vdpWriteWordM4(uint16_t word);
uint16_t vdpReadWordM4();

extern uint16_t (*vdpDataRead8)();
extern uint16_t (*vdpDataRead16)();
extern void (*vdpDataWrite8)(uint16_t data);
extern void (*vdpDataWrite16)(uint16_t word);

// Status word at time (the caller's clock; the 68000 instruction in progress is added).
// Returns the composed value; the stored collision and overflow bits are cleared.
uint16_t vdpReadStatus(uint32_t time);

// HV counter at time: V in bits 8-15, H in bits 0-7.
uint16_t vdpReadHvCounter(uint32_t time);

// Drains the write FIFO up to time and computes when the next entry drains.
void vdpUpdateFifo(uint32_t time);

// [SECTION] Interrupts

// Level offered to the 68000: VDP_IRQ_LEVEL_VINT while VINT is pending and enabled
// (VDP_R1_VINT_ENABLE), else VDP_IRQ_LEVEL_HINT while HINT is pending and enabled
// (VDP_R0_HINT_ENABLE), else 0.
uint32_t vdpIrqLevel();

// The 68000's interrupt acknowledge: clears VINT (and status bit 7) when it is pending and
// enabled, else HINT, and leaves the still pending level with the 68000. Returns 0xFFFFFFFF
// (autovector). The level taken is not needed.
uint32_t vdpAcknowledgeIrq(uint32_t level);

// [SECTION] DMA

// Runs as much of the outstanding DMA as fits between time and the end of the line (or of
// vertical blanking). Bus transfers freeze the 68000 until their end; fill and copy set the
// busy bit until theirs. Called at DMA start, at each line start while dmaLength is nonzero,
// and with time 0 at frame start.
void vdpUpdateDma(uint32_t time);

// [SECTION] State restore

inline constexpr size_t VDP_STATE_BYTES = 66886;

// Restores the video section of a machine-state image (size bytes at section). Returns
// VDP_STATE_BYTES, or 0 (nothing changed) when size is too short. Ring and colour indices
// read from the image are masked to their tables.
size_t vdpRestoreState(const uint8_t* section, size_t size);

}  // namespace emu
