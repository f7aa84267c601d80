// Video display processor: memories, registers, ports, status, HV counter, write FIFO,
// interrupt lines and DMA.
//
// Times are master clocks counted from the start of the current frame (3420 per scan
// line). The 68000 reaches the chip through the memory-map handlers of the video block, the
// Z80 through its window; both end up in the port functions below. Everything runs on the
// emulator's one thread.
//
// [SECTION] Memories
// [SECTION] Chip state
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
  uint8_t reg[32];        // register values as written
  uint16_t status;        // VDP_STATUS_* bits as stored (hblank and some bits are composed on read)
  uint16_t address;       // address register
  uint16_t addressLatch;  // bits 14-15 of the address from the second control word
  uint8_t code;           // bits 0-3 target, bit 4 copy flag, bit 5 DMA request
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
  uint8_t vIntPending;  // 0x20 when pending
  uint8_t hIntPending;  // 0x10 when pending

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

// [SECTION] Line timing shared with the scheduler and the cartridge set-up
//
// The frame scheduler writes lineStartClock and vCounter every line; the cartridge set-up
// writes palFlag before vdpInit, which derives linesPerFrame from it.

extern uint32_t lineStartClock;  // master clock at which the current line began
extern uint16_t linesPerFrame;   // 262 NTSC, 313 PAL
extern uint16_t vCounter;        // line being run; the first blank line is viewHeight
extern uint8_t hintCounter;      // horizontal-interrupt line counter
extern uint8_t palFlag;          // 1 on a PAL machine

inline constexpr uint32_t VDP_LINE_CLOCKS = 3420;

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

// Power-on state: memories and registers cleared, mode 4 (nothing drawn until register 1
// bit 2 is set), H32 timing, HV counter latched at 0, status = FIFO empty | palFlag.
void vdpReset();

// [SECTION] Ports

// Register write with its effects at time (master clocks). In mode 4 registers above 10
// are dropped. Called by the control port, the reset and the state restore (time 0).
void vdpWriteReg(uint32_t r, uint32_t v, uint32_t time);

// Control port. A byte write arrives with the byte in both halves. The first word of a
// command written while a 68000-bus DMA is unfinished is held and replayed when it ends.
void vdpWriteControl(uint16_t word);

// Data port, one set per mode; the memory map calls through the slots below, which the
// reset and register 1 bit 2 switch. Only the 16-bit slots are used by the console.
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

// Level offered to the 68000: 6 while VINT is pending and enabled (register 1 bit 5), else
// 4 while HINT is pending and enabled (register 0 bit 4), else 0.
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
