// Video display processor: state, reset, registers, control and data ports, FIFO timing,
// status, HV counter and interrupt lines. DMA is in vdp_dma.cpp, the restore in
// vdp_state.cpp, drawing in vdp_render.cpp.
//
// [SECTION] Globals and tables
// [SECTION] Lifecycle
// [SECTION] Helpers
// [SECTION] Registers
// [SECTION] Control port
// [SECTION] Data port
// [SECTION] FIFO timing
// [SECTION] Status and HV counter
// [SECTION] Interrupts
#include <cstring>

#include "emulator/console/emu_config.h"
#include "emulator/console/video/vdp_internal.h"
#include "emulator/console/video/vdp_render.h"
#include "emulator/m68k/m68k.h"

namespace emu {

// [SECTION] Globals and tables

uint16_t vdpVram[VDP_VRAM_BYTES / 2];
uint16_t vdpSatCache[VDP_SAT_CACHE_BYTES / 2];
uint16_t vdpCram[VDP_CRAM_ENTRIES];
uint16_t vdpVsram[VDP_VSRAM_ENTRIES];
VdpState vdp;

uint32_t lineStartClock;
uint16_t linesPerFrame = 262;
uint16_t vCounter;
uint8_t hintCounter;
uint8_t palFlag;

namespace {
uint32_t vdpNoIo(uint32_t) { return 0xFF; }
uint32_t vdpNoSignal() { return 0; }
void vdpNoIrq(uint32_t) {}
}  // namespace

// Constant initialisation puts callable functions behind these pointers before any dynamic
// initialiser runs, so vdpReadStatus and the interrupt paths can call through them without a null
// test.
constinit VdpLinks vdpLinks = {vdpNoIo, vdpNoSignal, vdpNoSignal};
constinit VdpIrqOut vdpSetIrq = vdpNoIrq;
constinit VdpIrqOut vdpSetIrqDelayed = vdpNoIrq;

namespace {

// One run of the horizontal counter: it starts at value0 and rises by one every clocksPerValue
// clocks. For {0, 299, 0x85, 0x93, 20} that is 300 / 20 = 15 values, 0x85 to 0x93. value1 does not
// shape the table; it is there for the consistency check to compare against.
struct HSegment {
  uint16_t first, last;  // master clocks, inclusive
  uint8_t value0, value1;
  uint8_t clocksPerValue;
};

// Expands the segments to one byte per master clock, so a counter read is a single index. A clock
// outside every segment would stay 0, which the static_asserts below rule out.
template <size_t N>
constexpr std::array<uint8_t, EMU_LINE_CLOCKS> vdpBuildHCounter(const HSegment (&segs)[N]) {
  std::array<uint8_t, EMU_LINE_CLOCKS> t{};
  for (const HSegment& s : segs)
    for (uint32_t c = s.first; c <= s.last; ++c)
      t[c] = static_cast<uint8_t>(s.value0 + (c - s.first) / s.clocksPerValue);
  return t;
}

constexpr HSegment vdpH32Segments[] = {
    {0, 299, 0x85, 0x93, 20}, {300, 759, 0xE9, 0xFF, 20}, {760, 3419, 0x00, 0x84, 20}};

// The H40 counter is uneven around the horizontal sync: some values last 8, 17, 18 or 19
// master clocks instead of 16 or 20.
constexpr HSegment vdpH40Segments[] = {
    {0, 271, 0xA5, 0xB5, 16},   {272, 279, 0xB6, 0xB6, 8},  {280, 287, 0xE4, 0xE4, 8},
    {288, 303, 0xE5, 0xE5, 16}, {304, 320, 0xE6, 0xE6, 17}, {321, 380, 0xE7, 0xE9, 20},
    {381, 398, 0xEA, 0xEA, 18}, {399, 458, 0xEB, 0xED, 20}, {459, 496, 0xEE, 0xEF, 19},
    {497, 556, 0xF0, 0xF2, 20}, {557, 574, 0xF3, 0xF3, 18}, {575, 634, 0xF4, 0xF6, 20},
    {635, 651, 0xF7, 0xF7, 17}, {652, 779, 0xF8, 0xFF, 16}, {780, 3419, 0x00, 0xA4, 16}};

// Holds when the segments cover the line from clock 0 to EMU_LINE_CLOCKS with no gap or overlap
// and each length yields its stated last value. Jumps in value between segments, such as 0xB6 to
// 0xE4, are allowed.
constexpr bool vdpSegmentsConsistent(const HSegment* segs, size_t n) {
  uint32_t next = 0;
  for (size_t i = 0; i < n; ++i) {
    const HSegment& s = segs[i];
    if (s.first != next) return false;
    if (s.value0 + (s.last - s.first) / s.clocksPerValue != s.value1) return false;
    next = s.last + 1u;
  }
  return next == EMU_LINE_CLOCKS;
}
static_assert(vdpSegmentsConsistent(vdpH32Segments, std::size(vdpH32Segments)));
static_assert(vdpSegmentsConsistent(vdpH40Segments, std::size(vdpH40Segments)));

}  // namespace

constinit const std::array<uint8_t, EMU_LINE_CLOCKS> vdpHCounterH32 = vdpBuildHCounter(vdpH32Segments);
constinit const std::array<uint8_t, EMU_LINE_CLOCKS> vdpHCounterH40 = vdpBuildHCounter(vdpH40Segments);

namespace {

uint16_t vdpDataRead8M5() { return static_cast<uint16_t>(vdpReadWordM5() & 0xFF); }
// The byte is doubled into both halves, 0x3C becoming 0x3C3C, and goes through the full word path,
// so it takes a FIFO entry and advances the address as a word write does.
void vdpDataWrite8M5(uint16_t b) { vdpWriteWordM5(static_cast<uint16_t>((b & 0xFF) * 0x101)); }
uint16_t vdpDataRead8M4() { return static_cast<uint16_t>(vdpReadWordM4() & 0xFF); }
void vdpDataWrite8M4(uint16_t b) { vdpWriteWordM4(static_cast<uint16_t>((b & 0xFF) * 0x101)); }

// The four slots change together with VDP_R1_MODE5. The port functions do not test the mode
// themselves, so a slot left behind would use the other mode's addressing.
void vdpInstallPortsM5() {
  vdpDataRead8 = vdpDataRead8M5;
  vdpDataRead16 = vdpReadWordM5;
  vdpDataWrite8 = vdpDataWrite8M5;
  vdpDataWrite16 = vdpWriteWordM5;
}

void vdpInstallPortsM4() {
  vdpDataRead8 = vdpDataRead8M4;
  vdpDataRead16 = vdpReadWordM4;
  vdpDataWrite8 = vdpDataWrite8M4;
  vdpDataWrite16 = vdpWriteWordM4;
}

}  // namespace

uint16_t (*vdpDataRead8)() = vdpDataRead8M4;
uint16_t (*vdpDataRead16)() = vdpReadWordM4;
void (*vdpDataWrite8)(uint16_t) = vdpDataWrite8M4;
void (*vdpDataWrite16)(uint16_t) = vdpWriteWordM4;

// [SECTION] Lifecycle

void vdpInit() {
  linesPerFrame = static_cast<uint16_t>(palFlag ? EMU_LINES_PAL : EMU_LINES_NTSC);
  vdpSetIrq = m68kSetIrq;
  vdpSetIrqDelayed = m68kSetIrqDelayed;
  vdpAckIrq = vdpAcknowledgeIrq;
}

void vdpReset() {
  std::memset(vdpVram, 0, sizeof vdpVram);
  std::memset(vdpSatCache, 0, sizeof vdpSatCache);
  std::memset(vdpCram, 0, sizeof vdpCram);
  std::memset(vdpVsram, 0, sizeof vdpVsram);
  std::memset(&vdp, 0, sizeof vdp);

  // Zero is a valid control word, so the empty mark has to be set after the memset.
  vdp.cachedControl = -1;
  // These three equal what VDP_REG_PLANE_SIZE derives from a register value of 0; the memset alone
  // would leave masks of 0.
  vdp.rowMask = 0xFF;
  vdp.columnShift = 6;
  vdp.columnMask = 15;
  // The 256-pixel values. VDP_REG_MODE4 recomputes them only when its H40 bit changes, so they
  // must agree with the cleared register from the start.
  vdp.satMask = 0xFE00;
  vdp.satAddrMask = 0x1FF;
  vdp.fifoByteAccess = 1;
  vdp.status = static_cast<uint16_t>(VDP_STATUS_FIFO_EMPTY | (palFlag & 1));
  vdp.hvLatch = 0x10000;  // mode 4 starts latched at 0
  vdp.hCounterTable = vdpHCounterH32.data();
  vdp.slotTable = vdpSlotsH32;
  vdp.vcMax = vdpVcMaxTable[palFlag & 1];
  vdp.maxSpritePixels = 256;
  vdp.reg[VDP_REG_HINT_COUNTER] = 0xFF;
  hintCounter = 0xFF;
  // Equal to viewHeight below, so vdpActiveLine is false and register writes made straight after a
  // reset draw no line.
  vCounter = 192;

  emuBitmap.viewWidth = 256;
  emuBitmap.viewHeight = 192;
  emuBitmap.prevWidth = 256;
  emuBitmap.prevHeight = 192;

  vdpSetWindowClip(0, false);
  vdpInstallPortsM4();
  vdpRenderSelect();
}

// [SECTION] Helpers

bool vdpActiveLine() { return vCounter < static_cast<uint32_t>(emuBitmap.viewHeight); }

namespace {

// Time into the current line; negative when time lies before the line start.
int64_t vdpLineOffset(uint32_t time) {
  // Both sides are widened before subtracting. Time 100 against a line start of 3420 gives -3320,
  // where unsigned arithmetic would wrap to a huge offset and look like a time past the line.
  return static_cast<int64_t>(time) - static_cast<int64_t>(lineStartClock);
}

// A mid-line change is drawn at once when the beam has not yet passed the line's fetches.
void vdpRerender(uint32_t time) {
  if (vdpActiveLine() && vdpDisplayOn() && vdpLineOffset(time) <= VDP_FETCH_END_CLOCK) vdpRenderLine(vCounter);
}

void vdpUpdateVcMax() {
  // The table index has bit 0 for PAL, bit 1 for mode 5 and bit 2 for V30: PAL in mode 5 with 224
  // lines is entry 3, NTSC with V30 is entry 6.
  vdp.vcMax = vdpVcMaxTable[(palFlag & 1) + 2 * (vdpMode5() ? 1 : 0) + 4 * (vdpV30() ? 1 : 0)];
}

uint32_t vdpLatchHv(uint32_t time) {
  // The old latch must go first, or vdpReadHvCounter would return the held value instead of the
  // running one. Bit 16 then keeps the latch nonzero even when the counter reads 0.
  vdp.hvLatch = 0;
  return vdpReadHvCounter(time) | 0x10000u;
}

}  // namespace

// A tile is 32 bytes and a row 4: address 0x1234 is tile 0x91, row 5, so bit 5 of its mask is set.
// A zero mask means the tile is not listed yet, which keeps it in the list once. Whoever empties
// the list must therefore clear the masks as well.
void vdpMarkDirty(uint32_t a) {
  uint32_t t = (a >> 5) & (VDP_TILES - 1);
  if (vdp.dirtyMask[t] == 0 && vdp.dirtyCount < VDP_TILES) vdp.dirtyList[vdp.dirtyCount++] = static_cast<uint16_t>(t);
  vdp.dirtyMask[t] = static_cast<uint8_t>(vdp.dirtyMask[t] | (1u << ((a >> 2) & 7)));
}

void vdpMarkTilesDirty(uint32_t count) {
  for (uint32_t t = 0; t < count && t < VDP_TILES; ++t) {
    if (vdp.dirtyMask[t] == 0 && vdp.dirtyCount < VDP_TILES) vdp.dirtyList[vdp.dirtyCount++] = static_cast<uint16_t>(t);
    vdp.dirtyMask[t] = 0xFF;
  }
}

void vdpRecomputeColours() {
  // Palette slot 0 shows the CRAM entry chosen by the border register. The first entry of each
  // group of 16 (0, 16, 32, 48) gets no slot of its own and reaches the screen through this
  // choice.
  vdpUpdatePalette(0, vdpCram[vdp.borderIndex & 0x3F]);
  for (uint32_t i = 1; i < VDP_CRAM_ENTRIES; ++i)
    if (i & 0xF) vdpUpdatePalette(i, vdpCram[i]);
}

void vdpStoreColour(uint16_t colour) {
  // CRAM repeats every 128 bytes: address 0x82 is entry 1 again.
  uint32_t entry = (vdp.address >> 1) & 0x3F;
  if (vdpCram[entry] == colour) return;
  vdpCram[entry] = colour;
  if (entry & 0xF) vdpUpdatePalette(entry, colour);
  // A separate test, not an else: with borderIndex 0x12, a write to entry 0x12 has to refresh both
  // slot 0x12 and slot 0.
  if (entry == vdp.borderIndex) vdpUpdatePalette(0, colour);
}

// [SECTION] Registers

void vdpWriteReg(uint32_t r, uint32_t v, uint32_t time) {
  r &= VDP_REGISTERS - 1;
  v &= 0xFF;
  // The value is dropped, not kept for later, so code that replays a register set must write
  // register 1 with VDP_R1_MODE5 before registers 11 and up.
  if (!vdpMode5() && r > VDP_M4_LAST_REGISTER) return;
  const uint32_t old = vdp.reg[r];
  // Most side effects below hang on the changed bits, so writing the same value again does not
  // raise an interrupt or redraw for them.
  const uint32_t changed = old ^ v;

  switch (r) {
    case VDP_REG_MODE1:
      vdp.reg[r] = static_cast<uint8_t>(v);
      // Toggling the enable bit while HINT is pending moves the interrupt line at once. An enabled
      // pending VINT keeps priority; a newly enabled HINT goes through the delayed output, so one
      // more instruction runs first.
      if (vdp.hIntPending && (changed & VDP_R0_HINT_ENABLE)) {
        if (vdp.vIntPending && vdpVIntEnabled()) vdpSetIrq(VDP_IRQ_LEVEL_VINT);
        else if (v & VDP_R0_HINT_ENABLE) vdpSetIrqDelayed(VDP_IRQ_LEVEL_HINT);
        else vdpSetIrq(0);
      }
      if (vdpMode5() && (changed & VDP_R0_FULL_COLOUR)) vdpRecomputeColours();
      // Setting the bit freezes the counter at the time of this write, clearing it lets the
      // counter run. In mode 4 the bit is merely stored, and the switch to mode 5 acts on it.
      if (vdpMode5() && (changed & VDP_R0_HV_LATCH)) vdp.hvLatch = (v & VDP_R0_HV_LATCH) ? vdpLatchHv(time) : 0;
      break;

    case VDP_REG_MODE2: {
      vdp.reg[r] = static_cast<uint8_t>(v);
      if ((changed & VDP_R1_DISPLAY) && vdpActiveLine()) {
        int64_t dt = vdpLineOffset(time);
        if (dt <= VDP_FETCH_END_CLOCK) {
          // Switched on late in the line: the sprite fetches were missed, half a budget left.
          if ((v & VDP_R1_DISPLAY) && dt > VDP_SPRITE_FETCH_END_CLOCK) {
            // The reduced budget is for this one line; the saved value goes back so that later
            // lines keep their full width.
            uint16_t budget = vdp.maxSpritePixels;
            vdp.maxSpritePixels = 128;
            vdpRenderLine(vCounter);
            vdp.maxSpritePixels = budget;
          } else {
            vdpRenderLine(vCounter);
          }
        } else {
          // Finds the pixel the beam has reached. At dt = 1260 it is 400 clocks past the fetches:
          // 400 / 8 + 16 = 66 at 320 wide, 400 / 10 + 16 = 56 at 256 wide. At or past the right
          // edge this line stays as it is.
          int64_t x = (dt - VDP_FETCH_END_CLOCK) / (vdpWide() ? VDP_PIXEL_CLOCKS_H40 : VDP_PIXEL_CLOCKS_H32) +
                      VDP_FETCH_END_PIXEL;
          int64_t w = emuBitmap.viewWidth;
          if (x < w) {
            if (v & VDP_R1_DISPLAY) {
              // Switched on mid-line: the whole line is drawn, then the part the beam has already
              // passed is blanked. Switching off keeps that left part and blanks from x to the
              // edge.
              vdpRenderLine(vCounter);
              vdpBlankLine(vCounter, 0, static_cast<uint32_t>(x));
            } else {
              vdpBlankLine(vCounter, static_cast<uint32_t>(x), static_cast<uint32_t>(w - x));
            }
          }
        }
      }
      // Disabling VINT must not leave its level with the 68000, so the line falls back to an
      // enabled pending HINT or to 0.
      if (vdp.vIntPending && (changed & VDP_R1_VINT_ENABLE)) {
        if (v & VDP_R1_VINT_ENABLE) vdpSetIrqDelayed(VDP_IRQ_LEVEL_VINT);
        else vdpSetIrq((vdp.hIntPending && vdpHIntEnabled()) ? VDP_IRQ_LEVEL_HINT : 0);
      }
      if ((v & VDP_R1_MODE5) && (changed & VDP_R1_V30)) {
        // The new height is not applied here. The flag leaves viewHeight alone for now, so
        // vdpActiveLine keeps its meaning for the lines still to run.
        emuBitmap.changed |= EMU_BITMAP_VIEWPORT_DIRTY;
        vdpUpdateVcMax();
      }
      if (changed & VDP_R1_MODE5) {
        if (v & VDP_R1_MODE5) {
          vdpInstallPortsM5();
          vdpRenderSelect();
          vdpRecomputeColours();
          // Mode 4 held the H counter, so the latch is rebuilt from register 0: frozen now if the
          // latch bit was set earlier, otherwise released.
          vdp.hvLatch = (vdp.reg[VDP_REG_MODE1] & VDP_R0_HV_LATCH) ? vdpLatchHv(time) : 0;
          vdpMarkTilesDirty(VDP_TILES);
        } else {
          vdpInstallPortsM4();
          vdpRenderSelect();
          vdp.hvLatch = vdpLatchHv(time);
          // 512 tiles of 32 bytes are the 16 KB that vdpM4Address can reach.
          vdpMarkTilesDirty(512);
        }
        vdpUpdateVcMax();
        emuBitmap.changed |= EMU_BITMAP_VIEWPORT_DIRTY;
      }
      break;
    }

    case VDP_REG_PLANE_A:
      vdp.reg[r] = static_cast<uint8_t>(v);
      vdp.planeABase = static_cast<uint16_t>((v << 10) & 0xE000);
      vdpRerender(time);
      break;

    case VDP_REG_WINDOW:
      vdp.reg[r] = static_cast<uint8_t>(v);
      // The valid bits depend on the width: 0x3E gives 0xF800 at 256 pixels but 0xF000 at 320. A
      // width change therefore derives the base again from the raw register.
      vdp.windowBase = static_cast<uint16_t>((v << 10) & (vdpWide() ? 0xF000 : 0xF800));
      vdpRerender(time);
      break;

    case VDP_REG_PLANE_B:
      vdp.reg[r] = static_cast<uint8_t>(v);
      vdp.planeBBase = static_cast<uint16_t>((v << 13) & 0xE000);
      vdpRerender(time);
      break;

    case VDP_REG_SPRITES:
      vdp.reg[r] = static_cast<uint8_t>(v);
      vdp.satBase = static_cast<uint16_t>((v << 9) & vdp.satMask);
      break;

    case VDP_REG_BORDER:
      vdp.reg[r] = static_cast<uint8_t>(v);
      vdp.borderIndex = static_cast<uint8_t>(v & 0x3F);
      // In mode 4 the index is just kept; vdpRecomputeColours picks it up on the switch to mode 5.
      if (vdpMode5()) vdpUpdatePalette(0, vdpCram[vdp.borderIndex]);
      break;

    case VDP_REG_M4_HSCROLL: {
      // Written past the end of the line: the next line is drawn with the old value first.
      uint32_t next = (vCounter + 1u) % linesPerFrame;
      if (vdpLineOffset(time) >= EMU_LINE_CLOCKS && next < static_cast<uint32_t>(emuBitmap.viewHeight)) {
        vCounter = static_cast<uint16_t>(next);
        vdpRenderLine(vCounter);
      }
      vdp.reg[r] = static_cast<uint8_t>(v);
      break;
    }

    case VDP_REG_MODE3: {
      static constexpr uint8_t masks[4] = {0x00, 0x07, 0xF8, 0xFF};
      vdp.reg[r] = static_cast<uint8_t>(v);
      vdp.hscrollMask = masks[v & VDP_R11_HSCROLL_MODE];
      if (changed & VDP_R11_VSCROLL_COLUMNS) vdpRenderSelect();
      break;
    }

    case VDP_REG_MODE4: {
      if (changed & VDP_R12_H40) {
        // Slots already used were counted on the old width's table.
        if (vdp.fifoSlotsUsed) vdpUpdateFifo(time);
      }
      vdp.reg[r] = static_cast<uint8_t>(v);
      if (changed & VDP_R12_SHADOW_HIGHLIGHT) {
        vdpRecomputeColours();
        vdpRenderSelect();
      }
      if (changed & VDP_R12_INTERLACE_DOUBLE) emuBitmap.changed |= EMU_BITMAP_VIEWPORT_DIRTY;
      if (changed & VDP_R12_H40) {
        const bool wide = (v & VDP_R12_H40) != 0;
        const int32_t width = wide ? 320 : 256;
        vdp.satMask = wide ? 0xFC00 : 0xFE00;
        vdp.satAddrMask = wide ? 0x3FF : 0x1FF;
        // Rebuilt from the register, not from the old base, since the 320-pixel mask drops a bit
        // that counts again at 256: register value 0x7F is 0xFC00 wide and 0xFE00 narrow.
        vdp.satBase = static_cast<uint16_t>((vdp.reg[VDP_REG_SPRITES] << 9) & vdp.satMask);
        vdp.windowBase = static_cast<uint16_t>((vdp.reg[VDP_REG_WINDOW] << 10) & (wide ? 0xF000 : 0xF800));
        vdp.hCounterTable = wide ? vdpHCounterH40.data() : vdpHCounterH32.data();
        vdp.slotTable = wide ? vdpSlotsH40 : vdpSlotsH32;
        vdpSetWindowClip(vdp.reg[VDP_REG_WINDOW_H], wide);
        vdp.maxSpritePixels = static_cast<uint16_t>(width);
        if (!vdpActiveLine()) {
          emuBitmap.viewWidth = width;
        } else if (vCounter <= 1) {
          emuBitmap.viewWidth = width;
          vdpRenderLine(0);
          if (vCounter == 1) vdpRenderLine(1);
        } else {
          emuBitmap.changed |= EMU_BITMAP_VIEWPORT_DIRTY;
        }
      }
      break;
    }

    case VDP_REG_HSCROLL:
      vdp.reg[r] = static_cast<uint8_t>(v);
      vdp.hscrollBase = static_cast<uint16_t>((v << 10) & 0xFC00);
      break;

    case VDP_REG_PLANE_SIZE: {
      // The shift is the byte size of a name-table row, two bytes a cell: 32 cells are 64 bytes
      // (6), 64 are 128 (7), 128 are 256 (8). The column mask counts two-cell columns, so 64 cells
      // give 31. The row mask is in pixels: 0x1FF is 64 cells of 8 lines.
      static constexpr uint8_t shifts[4] = {6, 7, 0, 8};
      static constexpr uint8_t colMasks[4] = {15, 31, 15, 63};
      static constexpr uint16_t rowMasks[4] = {0xFF, 0x1FF, 0x2FF, 0x3FF};
      vdp.reg[r] = static_cast<uint8_t>(v);
      vdp.columnShift = shifts[v & 3];
      vdp.columnMask = colMasks[v & 3];
      vdp.rowMask = rowMasks[(v >> 4) & 3];
      break;
    }

    case VDP_REG_WINDOW_H:
      vdp.reg[r] = static_cast<uint8_t>(v);
      vdpSetWindowClip(v, vdpWide());
      break;

    default:  // 6, 9, 10, 14, 15, 18-31: stored only
      vdp.reg[r] = static_cast<uint8_t>(v);
      break;
  }
}

// [SECTION] Control port

void vdpWriteControl(uint16_t word) {
  if (!vdp.pending) {
    // The 68000 is frozen during a bus transfer; a command arriving meanwhile (from the Z80's
    // window, or a 68000 write landing in the freeze) waits for the transfer's end.
    if (vdp.dmaLength && vdp.dmaType <= VDP_DMA_BUS_VRAM) {
      // There is one slot, so a later first word replaces the held one. The second word of a
      // command already begun does not come this way.
      vdp.cachedControl = word;
      return;
    }
    if ((word & VDP_CONTROL_KIND_MASK) == VDP_CONTROL_REGISTER_WRITE)
      vdpWriteReg((word >> 8) & (VDP_REGISTERS - 1), word & 0xFF, m68k.cycles);
    else vdp.pending = static_cast<uint8_t>(vdp.reg[VDP_REG_MODE2] & VDP_R1_MODE5);  // a second word only in mode 5
    // Register writes run through here too: 0x8F02 sets register 15 to 2 and also leaves 0x0F02 in
    // the low address bits and 2 in the low code bits. Address bits 14-15 come from the last
    // second word.
    vdp.address = static_cast<uint16_t>((word & 0x3FFF) | vdp.addressLatch);
    vdp.code = static_cast<uint8_t>((vdp.code & 0x3C) | (word >> 14));
  } else {
    // Bits 0-1 of the second word become address bits 14-15. The words 0x4000, 0x0083 give address
    // 0xC000 and code 0x21: a VRAM write with the DMA bit set.
    vdp.addressLatch = static_cast<uint16_t>(word << 14);
    vdp.address = static_cast<uint16_t>((vdp.address & 0x3FFF) | vdp.addressLatch);
    vdp.code = static_cast<uint8_t>(((word >> 2) & 0x3C) | (vdp.code & 3));
    vdp.pending = 0;
    if ((vdp.code & VDP_CD_DMA) && (vdp.reg[VDP_REG_MODE2] & VDP_R1_DMA_ENABLE)) vdpStartDma();
  }
  // Targets 0-2 (VRAM) take two slots per word.
  vdp.fifoByteAccess = (vdp.code & VDP_CD_TARGET_MASK) < VDP_CD_CRAM_WRITE ? 1 : 0;
}

// [SECTION] Data port

void vdpStoreWord(uint16_t word) {
  vdp.fifo[vdp.fifoIndex & 3] = word;
  vdp.fifoIndex = (vdp.fifoIndex + 1) & 3;

  switch (vdp.code & VDP_CD_TARGET_MASK) {
    case VDP_CD_VRAM_WRITE: {
      uint32_t a = vdp.address & 0xFFFE;
      // An odd address swaps the bytes within the same even word: 0x1234 written to 0x1001 is
      // stored as 0x3412 at 0x1000.
      uint16_t w = (vdp.address & 1) ? static_cast<uint16_t>((word >> 8) | (word << 8)) : word;
      // Done before the comparison with VRAM. After satBase moves, VRAM may already hold this word
      // while the cache does not, so skipping equal words would leave the cache stale.
      if ((a & vdp.satMask) == vdp.satBase) vdpSatCache[(a & vdp.satAddrMask) >> 1] = w;
      if (vdpVram[a >> 1] != w) {
        vdpVram[a >> 1] = w;
        vdpMarkDirty(a);
      }
      break;
    }
    case VDP_CD_CRAM_WRITE:
      vdpStoreColour(vdpPackColour(word));
      break;
    case VDP_CD_VSRAM_WRITE:
      vdpVsram[(vdp.address & 0x7E) >> 1] = word;
      // Two-cell vertical scroll is read per column while the line is fetched.
      if ((vdp.reg[VDP_REG_MODE3] & VDP_R11_VSCROLL_COLUMNS) && vdpActiveLine() && vdpDisplayOn() &&
          static_cast<uint64_t>(m68k.cycles) <= static_cast<uint64_t>(lineStartClock) + VDP_FETCH_END_CLOCK)
        vdpRenderLine(vCounter);
      break;
    default:  // no such target: the write still costs the bus
      m68k.cycles += 2;
      break;
  }
  vdp.address = static_cast<uint16_t>(vdp.address + vdp.reg[VDP_REG_AUTO_INCREMENT]);
}

namespace {

// FIFO accounting of a data-port write: only during active display with the display on.
// When the four entries are taken the 68000 waits for the next slot.
void vdpFifoWrite() {
  // Tests the stored VBLANK bit, not the composed one of a status read. In blanking or with the
  // display off, a write takes no FIFO entry and costs no wait.
  if ((vdp.status & VDP_STATUS_VBLANK) || !vdpDisplayOn()) return;
  vdpUpdateFifo(m68k.cycles);
  vdp.status &= static_cast<uint16_t>(~VDP_STATUS_FIFO_EMPTY);
  if (vdp.fifoWriteCount < 4) {
    // The fourth write fills the FIFO without waiting; the fifth is the first to stall.
    if (++vdp.fifoWriteCount == 4) vdp.status |= VDP_STATUS_FIFO_FULL;
  } else {
    vdpRaiseCounter(m68k.cycles, vdp.fifoNextSlotClock);
    // The count stays at 4, because one entry leaves as this word enters. The word leaving costs
    // two slots for VRAM and one for other targets.
    vdp.fifoSlotsUsed += static_cast<int32_t>(vdp.fifoByteAccess + 1);
  }
}

}  // namespace

void vdpWriteWordM5(uint16_t word) {
  // Any data access drops a half-written command, so the next control word counts as a first word.
  vdp.pending = 0;
  vdpFifoWrite();
  vdpStoreWord(word);
  // A fill command waits for this write. The word is stored and the address advanced as usual
  // first, then the length is loaded, so vdpUpdateDma sees a nonzero length only from here on.
  if (vdp.dmaFillPending) {
    vdp.dmaLength = vdpDmaProgrammedLength();
    vdp.dmaFillPending = 0;
    vdpUpdateDma(m68k.cycles);
  }
}

uint16_t vdpReadWordM5() {
  vdp.pending = 0;
  // Bits the selected memory does not supply come from the oldest FIFO word: a VSRAM entry 0x0123
  // with 0xABCD in the FIFO reads as 0xA923.
  const uint16_t fifo = vdpFifoOldest();
  uint16_t value = 0;
  // The copy flag is part of the match: a read with it set reads nothing.
  switch (vdp.code & (VDP_CD_TARGET_MASK | VDP_CD_COPY)) {
    case VDP_CD_VRAM_READ:
      value = vdpVram[(vdp.address & 0xFFFE) >> 1];
      break;
    case VDP_CD_VSRAM_READ: {
      uint32_t off = vdp.address & 0x7E;
      if (off >= 0x50) off = 0;
      value = static_cast<uint16_t>((vdpVsram[off >> 1] & 0x7FF) | (fifo & 0xF800));
      break;
    }
    case VDP_CD_CRAM_READ:
      value = static_cast<uint16_t>(vdpUnpackColour(vdpCram[(vdp.address >> 1) & 0x3F]) | (fifo & 0xF111));
      break;
    case VDP_CD_VRAM_BYTE_READ:  // emulated byte address ^ 1, host byte address
      value = static_cast<uint16_t>(vdpVramBytes()[vdp.address] | (fifo & 0xFF00));
      break;
    default:
      break;
  }
  vdp.address = static_cast<uint16_t>(vdp.address + vdp.reg[VDP_REG_AUTO_INCREMENT]);
  return value;
}

namespace {

// Mode 4 sees VRAM through an address remap of the mode 5 layout.
uint32_t vdpM4Address(uint32_t address) {
  // Address bits 1-8 move up by one, bit 9 drops to bit 1 and bits 10-13 stay: 0x0602 becomes
  // 0x0406. Bit 0 is lost, so the result is even, and bits 14-15 are ignored, so 16 KB repeat.
  return ((address & 0x1FE) << 1) | ((address >> 8) & 2) | (address & 0x3C00);
}

}  // namespace

void vdpWriteWordM4(uint16_t word) {
  vdp.pending = 0;
  vdpFifoWrite();
  if (vdp.code & 0x02) {
    // Bits 9-11 move to 6-8 and the low six stay: 0x0E3F becomes 0x1FF. The palette is not touched
    // here; the switch to mode 5 rebuilds it from CRAM.
    vdpCram[vdp.address & 0x1F] = static_cast<uint16_t>(((word >> 3) & 0x1C0) | (word & 0x3F));
  } else {
    uint32_t a = vdpM4Address(vdp.address);
    uint16_t w = (vdp.address & 1) ? static_cast<uint16_t>((word >> 8) | (word << 8)) : word;
    if (vdpVram[a >> 1] != w) {
      vdpVram[a >> 1] = w;
      vdpMarkDirty(a);
    }
  }
  vdp.address = static_cast<uint16_t>(vdp.address + vdp.reg[VDP_REG_AUTO_INCREMENT] + 1);
}

uint16_t vdpReadWordM4() {
  vdp.pending = 0;
  uint16_t value = vdpVram[vdpM4Address(vdp.address) >> 1];
  vdp.address = static_cast<uint16_t>(vdp.address + vdp.reg[VDP_REG_AUTO_INCREMENT] + 1);
  return value;
}

// [SECTION] FIFO timing

void vdpUpdateFifo(uint32_t time) {
  const uint32_t slots = vdpSlotsPerLine();
  const int64_t base = static_cast<int64_t>((vCounter + 1u) % linesPerFrame) * slots;
  const int64_t offset = vdpLineOffset(time);
  const uint16_t* table = vdp.slotTable ? vdp.slotTable : vdpSlotsH32;

  int64_t n = 0;
  while (n < static_cast<int64_t>(slots + 4) && table[n] <= offset) ++n;

  // Words that could have drained since the last update, at two slots each for VRAM. With base 54,
  // n = 7 and 56 slots used, 5 slots are free, which is 2 words. If entries remain, the used count
  // rises by 4 to 60 and the odd slot carries over.
  const int64_t k = (base + n - vdp.fifoSlotsUsed) >> vdp.fifoByteAccess;
  if (k > 0) {
    vdp.status &= static_cast<uint16_t>(~VDP_STATUS_FIFO_FULL);
    vdp.fifoWriteCount -= static_cast<int32_t>(k > 4 ? 5 : k);
    if (vdp.fifoWriteCount <= 0) {
      vdp.fifoWriteCount = 0;
      vdp.status |= VDP_STATUS_FIFO_EMPTY;
      // An empty FIFO gives up its unused slots; without this, a later burst would drain on slots
      // that passed before it was written.
      vdp.fifoSlotsUsed = static_cast<int32_t>(base + n);
    } else {
      vdp.fifoSlotsUsed += static_cast<int32_t>(k << vdp.fifoByteAccess);
    }
  }
  // The slot index can run outside the table (a line started late, or writes stacked past
  // the next line's first slots): clamp it to the table.
  int64_t idx = vdp.fifoSlotsUsed - base + vdp.fifoByteAccess;
  if (idx < 0) idx = 0;
  if (idx > static_cast<int64_t>(slots + 3)) idx = slots + 3;
  // A VRAM word leaves on its second slot, hence the added fifoByteAccess: 60 used with base 54
  // gives table entry 7, since the word takes slots 6 and 7.
  vdp.fifoNextSlotClock = lineStartClock + table[idx];
}

// [SECTION] Status and HV counter

uint16_t vdpReadStatus(uint32_t time) {
  const uint32_t t = time + m68kCurrentOpCycles();
  if (vdp.fifoWriteCount) vdpUpdateFifo(t);
  if ((vdp.status & VDP_STATUS_DMA_BUSY) && vdp.dmaLength == 0 && t >= vdp.dmaEndClock)
    vdp.status &= static_cast<uint16_t>(~VDP_STATUS_DMA_BUSY);

  uint16_t value = vdp.status;
  // Cleared after the copy, so this read still reports both flags and the next one starts fresh.
  vdp.status &= static_cast<uint16_t>(~(VDP_STATUS_COLLISION | VDP_STATUS_OVERFLOW));
  vdp.pending = 0;

  // Goes into the returned value alone; the stored bit stays the scheduler's, and vdpFifoWrite
  // relies on it.
  if (!vdpDisplayOn()) value |= VDP_STATUS_VBLANK;
  // The flag shows a little before the scheduler raises the interrupt when the read's
  // instruction ends past VDP_VINT_CLOCK of the first blank line.
  if (vCounter == static_cast<uint32_t>(emuBitmap.viewHeight) &&
      static_cast<uint64_t>(t) >= static_cast<uint64_t>(lineStartClock) + VDP_VINT_CLOCK && !vdpLinks.z80IrqLine())
    value |= VDP_STATUS_VINT;
  if ((t % EMU_LINE_CLOCKS) < VDP_HBLANK_END_CLOCK) value |= VDP_STATUS_HBLANK;
  return value;
}

uint16_t vdpReadHvCounter(uint32_t time) {
  uint32_t h;
  if (vdp.hvLatch) {
    // Mode 5 holds both halves. Mode 4 takes just H from the latch and lets V run on below.
    if (vdpMode5()) return static_cast<uint16_t>(vdp.hvLatch & 0xFFFF);
    h = vdp.hvLatch & 0xFF;
  } else {
    const uint8_t* table = vdp.hCounterTable ? vdp.hCounterTable : vdpHCounterH32.data();
    h = table[time % EMU_LINE_CLOCKS];
  }
  int32_t v = vCounter;
  // An instruction can run past the line's end before the scheduler advances vCounter, so the next
  // line's number is used, wrapping to 0 after the last.
  if (vdpLineOffset(time) >= EMU_LINE_CLOCKS) v = static_cast<int32_t>((vCounter + 1u) % linesPerFrame);
  if (v > vdp.vcMax) v -= linesPerFrame;
  if (vdp.interlace) {
    v <<= vdp.doubleInterlace ? 1 : 0;
    v = (v & ~1) | ((v >> 8) & 1);
  }
  return static_cast<uint16_t>(((static_cast<uint32_t>(v) & 0xFF) << 8) | h);
}

// [SECTION] Interrupts

uint32_t vdpIrqLevel() {
  if (vdp.vIntPending && vdpVIntEnabled()) return VDP_IRQ_LEVEL_VINT;
  if (vdp.hIntPending && vdpHIntEnabled()) return VDP_IRQ_LEVEL_HINT;
  return 0;
}

uint32_t vdpAcknowledgeIrq(uint32_t) {
  // Clears what is pending now, whatever level was passed in. The order of the tests must match
  // vdpIrqLevel, or the acknowledge would clear a different interrupt from the one offered.
  if (vdp.vIntPending && vdpVIntEnabled()) {
    vdp.vIntPending = 0;
    vdp.status &= static_cast<uint16_t>(~VDP_STATUS_VINT);
    vdpSetIrq((vdp.hIntPending && vdpHIntEnabled()) ? VDP_IRQ_LEVEL_HINT : 0);
  } else {
    vdp.hIntPending = 0;
    vdpSetIrq(0);
  }
  return 0xFFFFFFFFu;
}

}  // namespace emu
