// Machine set-up, resets and the frame scheduler.
#include "emulator/console/machine.h"

#include <cstdlib>
#include <cstring>

#include "emulator/console/cart.h"
#include "emulator/console/emu_clocks.h"
#include "emulator/console/emu_config.h"
#include "emulator/console/io.h"
#include "emulator/console/sound/sound.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/video/vdp_render.h"
#include "emulator/console/z80/z80.h"
#include "emulator/console/z80_bus.h"
#include "emulator/m68k/m68k.h"

namespace emu {

// [SECTION] Set-up and resets

void emuInitHardware() {
  cartInit();
  ioInit();
  vdpInit();
  vdpRenderInit();
  // FM core from the settings (the table core in this system), then the PSG.
  soundInitHardware(MACHINE_TYPE_CONSOLE);
}

void emuResetCpus(int32_t hard) {
  uint32_t counter;
  if (hard) {
    std::memset(workRam, 0, sizeof(workRam));
    std::memset(z80Ram, 0, sizeof(z80Ram));
    counter = emuResetStartClock(linesPerFrame, palFlag & 1u);
  } else {
    // A random point of the frame; this system never soft-resets.
    const double r = double(std::rand() & 0x7FFF);
    counter = uint32_t(double(linesPerFrame) * EMU_LINE_CLOCKS * r / 32767.0);
    fmReset(0);
  }
  m68k.cycles = counter / EMU_M68K_CYCLE_CLOCKS * EMU_M68K_CYCLE_CLOCKS;
  z80State.cycles = m68k.cycles / EMU_Z80_TSTATE_CLOCKS * EMU_Z80_TSTATE_CLOCKS;
  cartReset(hard);
  // Z80 held in reset, bus not requested, bank 0, block 0xA0 open bus.
  z80BusReset();
  // The reset sequence itself takes 280 clocks: after a hard reset the 68000 starts at
  // 784462 (NTSC) or 866544 (PAL), the aligned start plus this.
  m68kReset();
}

void emuReset() {
  emuResetCpus(1);
  ioReset();
  vdpRenderReset();
  vdpReset();
  soundReset();
  audioReset();
}

// [SECTION] Frame scheduler

namespace {

// Runs both processors to t. The Z80 only runs with its reset released and its bus free.
inline void machineRunTo(uint32_t t) {
  m68kRun(t);
  z80BusRun(t);
}

inline void machineHintPending() {
  vdp.hIntPending = VDP_HINT_PENDING;
  if (vdpHIntEnabled()) m68kOrIrq(VDP_IRQ_LEVEL_HINT);
}

// Step 2 of the frame: interlace flags and the active picture size.
void machineUpdateViewport() {
  EmuBitmap& bm = emuBitmap;
  const uint8_t interlace = vdpInterlaced() ? 1 : 0;
  if (interlace != vdp.interlace) {
    vdp.interlace = interlace;
    vdp.oddFrame = interlace;
    bm.changed = EMU_BITMAP_SIZE_CHANGED;
    vdp.doubleInterlace = vdpDoubleInterlaced() ? 1 : 0;
    if (vdpMode5()) vdpRenderSelect();
  } else {
    bm.changed &= ~EMU_BITMAP_VIEWPORT_DIRTY;
  }
  const uint32_t pal = palFlag & 1u;
  int32_t h;
  if (vdpMode5()) h = vdpV30() ? 240 : 224;
  else h = 192;
  int32_t y = 0;
  if (emuConfig.overscan & 1) {
    if (h == 240) y = int32_t(24 * pal);
    else if (h == 224) y = int32_t(24 * pal + 8);
    else y = int32_t(24 * (pal + 1));
  }
  bm.viewHeight = h;
  bm.viewY = y;
  bm.viewWidth = vdpWide() ? 320 : 256;
  if (h != bm.prevHeight) {
    bm.changed |= EMU_BITMAP_SIZE_CHANGED;
    bm.prevHeight = h;
  }
}

inline void machineBlankLine(uint32_t line) {
  const EmuBitmap& bm = emuBitmap;
  vdpBlankLine(line, 0, uint32_t(bm.viewX + bm.viewWidth + bm.viewX));
}

} // namespace

void emuExecuteFrame(int32_t skipRender) {
  EmuBitmap& bm = emuBitmap;

  lineStartClock = 0;
  vdp.fifoWriteCount = 0;
  vdp.fifoSlotsUsed = 0;

  if (bm.changed & EMU_BITMAP_VIEWPORT_DIRTY) machineUpdateViewport();

  // The viewport can only be 192, 224 or 240 lines, so the frame always has blank lines.
  const uint32_t h = uint32_t(bm.viewHeight);
  const uint32_t y = uint32_t(bm.viewY);
  const uint32_t lines = linesPerFrame;

  if (y > 0) machineBlankLine(h);

  vdp.status &= uint16_t(~(VDP_STATUS_DMA_BUSY | VDP_STATUS_ODD_FRAME | VDP_STATUS_FIFO_FULL));
  vdp.status |= VDP_STATUS_VBLANK | VDP_STATUS_FIFO_EMPTY;
  if (vdp.interlace) {
    vdp.oddFrame ^= 1;
    if (vdp.oddFrame) vdp.status |= VDP_STATUS_ODD_FRAME;
  }

  if (vdp.dmaLength) vdpUpdateDma(0);
  ioLineTick();

  // The counter is neither reloaded nor decremented on the first blank line.
  if (hintCounter == 0) machineHintPending();

  emuInputHook();

  if (vCounter != h) {
    vCounter = uint16_t(h);
    machineRunTo(VDP_VINT_CLOCK);
    vdp.vIntPending = VDP_VINT_PENDING;
    vdp.status |= VDP_STATUS_VINT;
    if (vdpVIntEnabled()) m68kSetIrq(VDP_IRQ_LEVEL_VINT);
    z80State.irqLine = 1;
  }
  machineRunTo(EMU_LINE_CLOCKS);
  z80State.irqLine = 0;
  lineStartClock = EMU_LINE_CLOCKS;

  // Remaining blank lines but the last; border lines are blanked.
  for (uint32_t v = h + 1; v + 2 <= lines; ++v) {
    vCounter = uint16_t(v);
    if (v < y + h || v >= lines - y) machineBlankLine(v);
    ioLineTick();
    machineRunTo(lineStartClock + EMU_LINE_CLOCKS);
    lineStartClock += EMU_LINE_CLOCKS;
  }

  // Last line: blanking ends, the counter is loaded, sprites for line 0 are parsed.
  vCounter = uint16_t(lines - 1);
  if (y > 0) machineBlankLine(lines - 1);
  hintCounter = vdpHintReload();
  vdp.status &= uint16_t(~VDP_STATUS_VBLANK);
  if (vdp.dmaLength) vdpUpdateDma(lineStartClock);
  if (vdpDisplayOn()) vdpPrepareLine0();
  ioLineTick();
  machineRunTo(lineStartClock + EMU_LINE_CLOCKS);
  lineStartClock += EMU_LINE_CLOCKS;

  for (uint32_t n = 0; n < h; ++n) {
    vCounter = uint16_t(n);
    if (vdp.dmaLength) vdpUpdateDma(lineStartClock);
    if (!skipRender) {
      if (n == 0) vdpCallLine0Hook();
      vdpRenderLine(n);
    }
    ioLineTick();
    if (hintCounter == 0) {
      hintCounter = vdpHintReload();
      machineHintPending();
    } else {
      --hintCounter;
    }
    machineRunTo(lineStartClock + EMU_LINE_CLOCKS);
    lineStartClock += EMU_LINE_CLOCKS;
  }

  if (bm.viewWidth != bm.prevWidth) {
    bm.changed |= EMU_BITMAP_SIZE_CHANGED;
    bm.prevWidth = bm.viewWidth;
  }

  ioEndFrame(lineStartClock);

  m68k.cycles -= lineStartClock;
  // A Z80 that is held or whose bus is taken does not run: its counter may lie behind the
  // frame (it is set afresh when the Z80 is let go). Keep it at 0 rather than wrap, and keep
  // the lock-up mark.
  if (z80State.cycles != 0xFFFFFFFFu)
    z80State.cycles = z80State.cycles >= lineStartClock ? z80State.cycles - lineStartClock : 0;
}

} // namespace emu
