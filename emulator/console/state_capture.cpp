// Capture of a machine-state image, section by section in the order and layout the
// restore reads (machine_state.cpp, vdp_state.cpp, sound_state.cpp, ym2612.cpp, psg.cpp,
// z80.cpp, cart.cpp). Every value goes through the same mask or clamp the restore applies,
// so capture -> restore -> capture is the identity.
//
// [SECTION] Writer
// [SECTION] Video
// [SECTION] Sound: YM2612 table core, PSG, FM clock
// [SECTION] Processors and cartridge
// [SECTION] Whole image
#include "emulator/console/state_capture_internal.h"

#include <cstring>

#include "emulator/console/cart.h"
#include "emulator/console/cart_ram.h"
#include "emulator/console/emu.h"
#include "emulator/console/io.h"
#include "emulator/console/machine.h"
#include "emulator/console/sound/psg_internal.h"
#include "emulator/console/sound/sound.h"
#include "emulator/console/sound/sound_internal.h"
#include "emulator/console/sound/ym2612_internal.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/z80/z80.h"
#include "emulator/console/z80_bus.h"
#include "emulator/m68k/m68k.h"

namespace emu {

static_assert(STATE_SOUND == STATE_VIDEO + VDP_STATE_BYTES, "the sound section follows the video section");
static_assert(STATE_IMAGE_BYTES_TABLE == STATE_SOUND + SOUND_STATE_BYTES_TABLE + STATE_TAIL_BYTES,
              "table-core image: sound section, then 68000, Z80 and cartridge");
static_assert(SOUND_STATE_BYTES_TABLE == 1 + YM2612_STATE_BYTES + PSG_STATE_BYTES + 4, "flag, FM, PSG, FM clock");
static_assert(STATE_M68K_BYTES == 16 * 4 + 4 + 2 + 4 * 5 && STATE_Z80_BYTES >= Z80_STATE_IMAGE_SIZE, "processor sections");
static_assert(STATE_CART_BYTES == CART_STATE_BYTES, "cartridge section");

namespace {

// [SECTION] Writer

// Little-endian writer over a buffer the caller sized; padding is left as the zero the
// buffer was cleared to.
struct StateWriter {
  uint8_t* data;
  size_t pos = 0;

  void u8(uint32_t v) { data[pos++] = uint8_t(v); }
  void u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v);
    u16(v >> 16);
  }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void skip(size_t n) { pos += n; }
};

template <class T>
T clampTo(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// [SECTION] Video

void captureVideo(StateWriter& w) {
  for (uint32_t i = 0; i < VDP_SAT_CACHE_BYTES / 2; ++i) w.u16(vdpSatCache[i]);
  for (uint32_t i = 0; i < VDP_VRAM_BYTES / 2; ++i) w.u16(vdpVram[i]);
  for (uint32_t i = 0; i < VDP_CRAM_ENTRIES; ++i) w.u16(vdpCram[i] & 0x1FF);
  for (uint32_t i = 0; i < VDP_VSRAM_ENTRIES; ++i) w.u16(vdpVsram[i]);
  for (uint32_t r = 0; r < 32; ++r) w.u8(vdp.reg[r]);
  w.u16(vdp.address);
  w.u16(vdp.addressLatch);
  w.u8(vdp.code);
  w.u8(vdp.pending);
  w.u16((vdp.status & ~VDP_STATUS_PAL) | (palFlag & 1));
  w.u32(vdp.dmaFillPending);
  w.u32(vdp.fifoIndex & 3);
  for (uint32_t i = 0; i < 4; ++i) w.u16(vdp.fifo[i]);
  w.u8(hintCounter);
  w.u8(vdp.hIntPending);
  w.u8(vdp.vIntPending);
  w.u32(vdp.dmaLength);
  w.u8(vdp.dmaType);
  w.u16(vdp.dmaSource);
  w.i32(vdp.cachedControl);
}

// [SECTION] Sound: YM2612 table core, PSG, FM clock

uint8_t ymShift(uint8_t v) { return v > 11 ? 11 : v; }
uint8_t ymRow(uint8_t v) {
  v = uint8_t(v & ~7u);
  return v > YM_NO_CHANGE_ROW ? YM_NO_CHANGE_ROW : v;
}

void captureOperator(StateWriter& w, const Ym2612Operator& o) {
  w.skip(4);  // detune row reference: the restore rebuilds it from the detune entries
  w.u8(o.ksrShift & 3);
  w.skip(3);
  w.u32(clampTo<uint32_t>(o.attackRate, 0, 94));
  w.u32(clampTo<uint32_t>(o.decayRate, 0, 94));
  w.u32(clampTo<uint32_t>(o.sustainRate, 0, 94));
  w.u32(clampTo<uint32_t>(o.releaseRate, 0, 94));
  w.u8(o.ksr & 31);
  w.skip(3);
  w.u32(o.mul);
  w.u32(o.phase);
  w.i32(o.phaseIncrement);
  w.u8(o.envState > YM_ENV_ATTACK ? uint8_t(YM_ENV_OFF) : o.envState);
  w.skip(3);
  w.u32(o.totalLevel & 0x3FF);
  w.i32(clampTo<int32_t>(o.volume, 0, 1023));
  w.u32(o.sustainLevel);
  w.u32(o.envOutput);
  w.u8(ymShift(o.attackShift));
  w.u8(ymRow(o.attackRow));
  w.u8(ymShift(o.decayShift));
  w.u8(ymRow(o.decayRow));
  w.u8(ymShift(o.sustainShift));
  w.u8(ymRow(o.sustainRow));
  w.u8(ymShift(o.releaseShift));
  w.u8(ymRow(o.releaseRow));
  w.u8(o.ssg & 15);
  w.u8(o.ssgInvert & 4);
  w.u8(o.key ? 1 : 0);
  w.skip(1);
  w.u32(o.amMask);
}

void captureChannel(StateWriter& w, const Ym2612Channel& c) {
  for (const Ym2612Operator& o : c.op) captureOperator(w, o);
  w.u8(c.algorithm & 7);
  w.u8(c.feedbackShift > 10 ? 10 : c.feedbackShift);
  w.skip(2);
  w.i32(clampTo<int32_t>(c.m1Out[0], -8192, 8191));
  w.i32(clampTo<int32_t>(c.m1Out[1], -8192, 8191));
  w.skip(20);  // routes: rebuilt from the algorithm
  w.i32(clampTo<int32_t>(c.delayed, -8192, 8191));
  w.u32(uint32_t((c.pms >> 5) & 7) << 5);
  w.u8(c.ams > 8 ? 8 : c.ams);
  w.skip(3);
  w.u32(c.fc);
  w.u8(c.keyCode & 31);
  w.skip(3);
  w.u32(c.blockFnum & 0x3FFF);
}

// The detune table row an operator points at (0 when it points elsewhere).
uint8_t ymDetuneIndex(const Ym2612Context& y, const Ym2612Operator& o) {
  for (uint8_t i = 0; i < 8; ++i)
    if (o.detuneRow == y.detune[i]) return i;
  return 0;
}

void captureYm2612(StateWriter& w) {
  const Ym2612Context& y = ym2612;
  for (const Ym2612Channel& c : y.ch) captureChannel(w, c);
  w.u8(y.dacEnable & 0x80);
  w.skip(3);
  w.i32(y.dacOutput);
  w.u16(y.address & 0x1FF);
  w.u8(y.status & 3);
  w.skip(1);
  w.u32(y.mode & 0xFF);
  w.u8(y.freqLatch & 0x3F);
  w.skip(3);
  const int32_t aValue = int32_t(uint32_t(y.timerAValue) & 0x3FF), bValue = int32_t(uint32_t(y.timerBValue) & 0xFF);
  w.u32(uint32_t(aValue));
  w.i32(y.timerAPeriod < 1 || y.timerAPeriod > 1024 ? 1024 - aValue : y.timerAPeriod);
  w.i32(y.timerACounter);
  w.u32(uint32_t(bValue));
  w.i32(y.timerBPeriod < 16 || y.timerBPeriod > 4096 ? (256 - bValue) * 16 : y.timerBPeriod);
  w.i32(y.timerBCounter);
  for (const auto& row : y.detune)
    for (int32_t v : row) w.i32(v);
  for (uint32_t fc : y.specialFc) w.u32(fc);
  w.u8(y.specialLatch & 0x3F);
  for (uint8_t kc : y.specialKeyCode) w.u8(kc & 31);
  for (uint32_t bf : y.specialBlockFnum) w.u32(bf & 0x3FFF);
  w.u8(y.csmKey & 3);
  w.skip(3);
  for (uint32_t p : y.pan) w.u32(p ? 0xFFFFFFFFu : 0u);
  w.u32(y.envCounter >= 4096 ? 1 : y.envCounter);
  w.u32(y.envTimer > 2 ? 0 : y.envTimer);
  w.u8(y.lfoStep & 127);
  w.skip(3);
  w.u32(y.lfoTimer >= y.lfoPeriod ? 0 : y.lfoTimer);
  w.u32(y.lfoPeriod);
  w.u32(y.lfoAm > 126 ? 126 : y.lfoAm);
  w.u32(y.lfoPm & 31);
  for (const Ym2612Channel& c : y.ch)
    for (const Ym2612Operator& o : c.op) {
      w.u8(ymDetuneIndex(y, o));
      w.skip(1);
    }
}

// The restore's limits on the PSG (psg.cpp): a half-period of at most 1024 tone steps, and
// output levels within 2^24.
constexpr uint32_t kPsgMaxHalfPeriod = 1024 * PSG_CLOCKS_PER_STEP;
constexpr int32_t kPsgLevelLimit = 1 << 24;

void capturePsg(StateWriter& w) {
  w.u32(psg.clocks > EMU_FRAME_CLOCKS_PAL ? EMU_FRAME_CLOCKS_PAL : psg.clocks);
  w.u32(psg.latch & 7);
  w.u32(psg.noise);
  uint32_t regs[8];
  for (int i = 0; i < 8; ++i) regs[i] = psg.regs[i];
  for (int c = 0; c < 4; ++c)
    if (regs[2 * c + 1] > uint32_t(psgVolume[0])) regs[2 * c + 1] = uint32_t(psgVolume[0]);
  for (uint32_t r : regs) w.u32(r);
  for (int c = 0; c < 4; ++c) {
    uint32_t inc = psg.toneIncrement[c];
    if (inc == 0 || inc > kPsgMaxHalfPeriod) {
      if (c < 3) inc = (regs[2 * c] & 0x3FF) == 0 ? psg.zeroToneIncrement : (regs[2 * c] & 0x3FF) * PSG_CLOCKS_PER_STEP;
      else inc = (regs[6] & 3) == 3 ? psg.toneIncrement[2] : (16u << (regs[6] & 3)) * PSG_CLOCKS_PER_STEP;
    }
    w.u32(inc);
  }
  for (uint32_t counter : psg.toneCounter) w.u32(counter);
  for (int32_t p : psg.polarity) w.i32(p > 0 ? 1 : -1);
  for (const PsgLevel& level : psg.chanLevel) {
    w.i32(clampTo(level.left, -kPsgLevelLimit, kPsgLevelLimit));
    w.i32(clampTo(level.right, -kPsgLevelLimit, kPsgLevelLimit));
  }
}

void captureSound(StateWriter& w) {
  w.u8(0);  // layout flag: table core
  captureYm2612(w);
  capturePsg(w);
  const int32_t clock = fmClock < 0 ? 0 : fmClock;
  w.u32(uint32_t(clock) > EMU_FRAME_CLOCKS_PAL ? EMU_FRAME_CLOCKS_PAL : uint32_t(clock));
}

// [SECTION] Processors and cartridge

void captureM68k(StateWriter& w) {
  for (uint32_t i = 0; i < 8; ++i) w.u32(m68k.d[i]);
  for (uint32_t i = 0; i < 8; ++i) w.u32(m68k.a[i]);
  w.u32(m68k.pc);
  w.u16(m68kGetSr());
  // a[7] is the active stack; the other one waits in sp[] (index 0 user, 4 supervisor).
  const bool supervisor = m68k.flagS != 0;
  w.u32(supervisor ? m68k.sp[0] : m68k.a[7]);
  w.u32(supervisor ? m68k.a[7] : m68k.sp[4]);
  w.u32(m68k.cycles);
  w.u32(m68k.intLevel & 0x700);
  w.u32(m68k.stopped & 3);
}

void captureZ80(StateWriter& w) {
  const Z80State& s = z80State;
  const uint32_t slots[13] = {s.pc, s.sp, s.af, s.bc, s.de, s.hl, s.ix, s.iy, s.wz, s.af2, s.bc2, s.de2, s.hl2};
  for (uint32_t v : slots) w.u32(v & 0xFFFF);
  w.u8(s.r);
  w.u8(s.r2);
  w.u8(s.iff1 ? 1 : 0);
  w.u8(s.iff2 ? 1 : 0);
  w.u8(s.halt ? 1 : 0);
  w.u8(s.im);
  w.u8(s.i);
  w.u8(s.reserved0[0]);
  w.u8(s.reserved0[1]);
  w.u8(s.irqLine);
  w.u8(s.afterEi ? 1 : 0);
  w.u8(s.pad);
  w.u32(s.cycles);
  w.u32(s.reserved1);
  w.skip(STATE_Z80_BYTES - Z80_STATE_IMAGE_SIZE);
}

void captureCart(StateWriter& w) {
  for (uint32_t b = 0; b < 0x40; ++b) {
    const uint8_t* base = m68kMemoryMap[b].base;
    if (sram.buffer && base == sram.buffer) {
      w.u8(0xFF);
      continue;
    }
    // A ROM page: the block's 64 KB bank in the (mirrored) image.
    const size_t offset = base >= cartBuffer && base < cartBuffer + CART_BUFFER_BYTES ? size_t(base - cartBuffer) : 0;
    w.u8(uint32_t(offset >> 16));
  }
  for (uint8_t r : cart.regs) w.u8(r);
}

} // namespace

// [SECTION] Whole image

size_t emuCaptureState(uint8_t* out, size_t size) {
  if (!out || size < STATE_IMAGE_BYTES_TABLE || !emuIsRunning()) return 0;
  // Only the console mode with the YM2612 table core has the layout written here.
  if (!soundConsoleMode || soundInstalledFmCore() != FM_CORE_YM2612_TABLE) return 0;
  std::memset(out, 0, STATE_IMAGE_BYTES_TABLE);
  StateWriter w{out};
  std::memcpy(out + STATE_WORK_RAM, workRam, sizeof(workRam));
  std::memcpy(out + STATE_Z80_RAM, z80Ram, sizeof(z80Ram));
  out[STATE_Z80_BUS_STATE] = uint8_t(zstate & 3);
  w.pos = STATE_Z80_BANK;
  w.u32(zbank & 0xFF8000);
  std::memcpy(out + STATE_IO_REGS, ioRegs, IO_REGISTERS);
  out[STATE_IO_REGS] = uint8_t(cartRegionCode | 0x20);
  w.pos = STATE_VIDEO;
  captureVideo(w);
  captureSound(w);
  captureM68k(w);
  captureZ80(w);
  captureCart(w);
  // The writers follow the restore's readers field for field; a mismatch is a bug in this
  // file, caught by the round-trip tests.
  return w.pos == STATE_IMAGE_BYTES_TABLE ? STATE_IMAGE_BYTES_TABLE : 0;
}

} // namespace emu
