// PSG: lazy catch-up to bus times, edges as band-limited steps, the register protocol,
// the frame-end rebase and the state restore.
//
// Invariant: `clocks` sits on the 240-clock grid; every edge before it has been written
// except those between the last catch-up time and `clocks`, which the next catch-up (or
// the frame end, which always runs to its time) writes.
#include "emulator/console/sound/psg_internal.h"

#include "emulator/console/emu_config.h"
#include "emulator/console/sound/blip_buffer.h"
#include "emulator/console/sound/sound.h"
#include "emulator/console/sound/sound_internal.h"
#include "emulator/console/state_reader.h"

namespace emu {

// Starts as an initialised chip of type 1 so that no path meets a zero half-period.
constinit PsgState psg = {
    .clocks = 0, .latch = 3, .zeroToneIncrement = PSG_CLOCKS_PER_STEP, .noise = 1u << 15,
    .noiseWidth = 15, .noiseTapMask = 0x9, .regs = {},
    .toneIncrement = {PSG_CLOCKS_PER_STEP, PSG_CLOCKS_PER_STEP, PSG_CLOCKS_PER_STEP, 16 * PSG_CLOCKS_PER_STEP},
    .toneCounter = {}, .polarity = {-1, -1, -1, -1}, .pendingDelta = {}, .chanLevel = {},
    .chanAmp = {{100, 100}, {100, 100}, {100, 100}, {100, 100}}};

namespace {

// Restored levels are kept within this magnitude so that sums and negations of up to
// four channels stay inside int32.
constexpr int32_t PSG_LEVEL_LIMIT = 1 << 24;
// Longest half-period: a tone value of 0 on chip type 0 (1024 tone steps).
constexpr uint32_t PSG_MAX_HALF_PERIOD = 1024 * PSG_CLOCKS_PER_STEP;

inline void psgStep(uint32_t time, int32_t left, int32_t right) {
  if (emuConfig.psgHighQuality)
    blipAddDelta(audioBlip, time, left, right);
  else
    blipAddDeltaFast(audioBlip, time, left, right);
}

inline bool psgChannelOn(int c) {
  return c < 3 ? psg.polarity[c] > 0 : (psg.noise & 1) != 0;
}

inline int32_t psgScale(uint32_t amplitude, int32_t gain) {
  int64_t v = static_cast<int64_t>(amplitude) * gain / 100;
  if (v > PSG_LEVEL_LIMIT) v = PSG_LEVEL_LIMIT;
  if (v < -PSG_LEVEL_LIMIT) v = -PSG_LEVEL_LIMIT;
  return static_cast<int32_t>(v);
}

// Writes every edge before time t as a step at its exact time; pending level changes of
// register writes go at the current grid point.
void psgRunChannels(uint32_t t) {
  for (int i = 0; i < 4; ++i) {
    PsgLevel& pending = psg.pendingDelta[i];
    if (pending.left != 0 || pending.right != 0) {
      psgStep(psg.clocks, pending.left, pending.right);
      pending = {0, 0};
    }
    const PsgLevel level = psg.chanLevel[i];
    if (i < 3) {
      while (psg.toneCounter[i] < t) {
        psg.polarity[i] = -psg.polarity[i];
        psgStep(psg.toneCounter[i], level.left * psg.polarity[i], level.right * psg.polarity[i]);
        psg.toneCounter[i] += psg.toneIncrement[i];
      }
      continue;
    }
    while (psg.toneCounter[3] < t) {
      psg.polarity[3] = -psg.polarity[3];
      if (psg.polarity[3] > 0) {
        uint32_t feedback;
        if (psg.regs[6] & 4) {
          feedback = static_cast<uint32_t>(__builtin_parity(psg.noise & psg.noiseTapMask));
        } else {
          feedback = psg.noise & 1;
        }
        const uint32_t next = (psg.noise >> 1) | (feedback << psg.noiseWidth);
        const int32_t change = static_cast<int32_t>(next & 1) - static_cast<int32_t>(psg.noise & 1);
        if (change != 0) psgStep(psg.toneCounter[3], level.left * change, level.right * change);
        psg.noise = next;
      }
      psg.toneCounter[3] += psg.toneIncrement[3];
    }
  }
}

// Runs to t and moves the clock to the first 240-clock grid point at or after t.
void psgCatchUp(uint32_t t) {
  if (t <= psg.clocks) return;
  psgRunChannels(t);
  psg.clocks += ((t - psg.clocks + PSG_CLOCKS_PER_STEP - 1) / PSG_CLOCKS_PER_STEP) * PSG_CLOCKS_PER_STEP;
}

uint32_t psgToneHalfPeriod(uint32_t period) {
  return period == 0 ? psg.zeroToneIncrement : period * PSG_CLOCKS_PER_STEP;
}

uint32_t psgNoiseHalfPeriod() {
  if ((psg.regs[6] & 3) == 3) return psg.toneIncrement[2];
  return (16u << (psg.regs[6] & 3)) * PSG_CLOCKS_PER_STEP;
}

} // namespace

void psgInit(int32_t type) {
  if (type == 1) {
    psg.zeroToneIncrement = PSG_CLOCKS_PER_STEP;
    psg.noiseWidth = 15;
    psg.noiseTapMask = 0x9;
  } else {
    psg.zeroToneIncrement = 1024 * PSG_CLOCKS_PER_STEP;
    psg.noiseWidth = 14;
    psg.noiseTapMask = 0x6;
  }
  for (PsgLevel& a : psg.chanAmp) a = {100, 100};
}

void psgReset() {
  for (int c = 0; c < 3; ++c) psg.toneIncrement[c] = psg.zeroToneIncrement;
  psg.toneIncrement[3] = 16 * PSG_CLOCKS_PER_STEP;
  for (uint32_t& r : psg.regs) r = 0;
  for (int c = 0; c < 4; ++c) {
    psg.toneCounter[c] = 0;
    psg.pendingDelta[c] = {0, 0};
    psg.chanLevel[c] = {0, 0};
    psg.polarity[c] = -1;
  }
  psg.latch = 3;
  psg.noise = 1u << psg.noiseWidth;
  psg.clocks = 0;
}

void psgWrite(uint32_t time, uint8_t data) {
  psgCatchUp(time);
  const uint32_t b = data;
  if (b & 0x80) psg.latch = (b >> 4) & 7;
  const uint32_t latch = psg.latch;
  switch (latch) {
    case 0:
    case 2:
    case 4: {
      const int c = static_cast<int>(latch / 2);
      const uint32_t old = psg.regs[latch];
      const uint32_t period = (b & 0x80) ? ((old & 0x3F0) | (b & 0x0F)) : (((b & 0x3F) << 4) | (old & 0x0F));
      psg.toneIncrement[c] = psgToneHalfPeriod(period);
      if (latch == 4 && (psg.regs[6] & 3) == 3) psg.toneIncrement[3] = psg.toneIncrement[2];
      psg.regs[latch] = period;
      break;
    }
    case 6: {
      if ((b & 3) == 3) {
        psg.toneIncrement[3] = psg.toneIncrement[2];
        psg.toneCounter[3] = psg.toneCounter[2];
      } else {
        psg.toneIncrement[3] = (16u << (b & 3)) * PSG_CLOCKS_PER_STEP;
      }
      if (psg.noise & 1) {
        psg.pendingDelta[3].left -= psg.chanLevel[3].left;
        psg.pendingDelta[3].right -= psg.chanLevel[3].right;
      }
      psg.noise = 1u << psg.noiseWidth;  // every noise-control write restarts the register
      psg.regs[6] = b;
      break;
    }
    default: {  // attenuation 1, 3, 5, 7
      const int c = static_cast<int>(latch / 2);
      const uint32_t v = static_cast<uint32_t>(psgVolume[b & 0x0F]);
      const PsgLevel next = {psgScale(v, psg.chanAmp[c].left), psgScale(v, psg.chanAmp[c].right)};
      if (psgChannelOn(c)) {
        psg.pendingDelta[c].left += next.left - psg.chanLevel[c].left;
        psg.pendingDelta[c].right += next.right - psg.chanLevel[c].right;
      }
      psg.chanLevel[c] = next;
      psg.regs[latch] = v;
      break;
    }
  }
}

void psgConfig(uint32_t time, int32_t preamp, uint8_t stereo) {
  psgCatchUp(time);
  for (int c = 0; c < 4; ++c) {
    const PsgLevel gain = {(stereo >> (4 + c)) & 1 ? preamp : 0, (stereo >> c) & 1 ? preamp : 0};
    const uint32_t v = psg.regs[2 * c + 1];
    const PsgLevel next = {psgScale(v, gain.left), psgScale(v, gain.right)};
    if (psgChannelOn(c)) {
      psg.pendingDelta[c].left += next.left - psg.chanLevel[c].left;
      psg.pendingDelta[c].right += next.right - psg.chanLevel[c].right;
    }
    psg.chanLevel[c] = next;
    psg.chanAmp[c] = gain;
  }
}

void psgEndFrame(uint32_t time) {
  // The edges before the frame end are always run, even when a late write already moved
  // the clock past it: otherwise a counter still below the frame length would wrap in the
  // rebase and freeze its channel for about 80 seconds.
  if (time > psg.clocks) {
    psgCatchUp(time);
  } else {
    psgRunChannels(time);
  }
  psg.clocks -= time;
  for (uint32_t& counter : psg.toneCounter) counter -= time;
}

namespace {

PsgLevel psgOutputLevel() {
  PsgLevel sum = {0, 0};
  for (int c = 0; c < 4; ++c) {
    if (!psgChannelOn(c)) continue;
    sum.left += psg.chanLevel[c].left;
    sum.right += psg.chanLevel[c].right;
  }
  return sum;
}

int32_t psgClampLevel(int32_t v) {
  if (v > PSG_LEVEL_LIMIT) return PSG_LEVEL_LIMIT;
  if (v < -PSG_LEVEL_LIMIT) return -PSG_LEVEL_LIMIT;
  return v;
}

} // namespace

size_t psgRestoreState(const uint8_t* image, size_t size) {
  if (!image || size < PSG_STATE_BYTES) return stateImageCorrupt("PSG section too short");
  const PsgLevel before = psgOutputLevel();
  StateReader r{image, PSG_STATE_BYTES};
  psg.clocks = r.u32();
  psg.latch = r.u32() & 7;
  psg.noise = r.u32();
  for (uint32_t& reg : psg.regs) reg = r.u32();
  for (uint32_t& inc : psg.toneIncrement) inc = r.u32();
  for (uint32_t& counter : psg.toneCounter) counter = r.u32();
  for (int32_t& p : psg.polarity) p = r.i32() > 0 ? 1 : -1;
  for (PsgLevel& level : psg.chanLevel) {
    level.left = psgClampLevel(r.i32());
    level.right = psgClampLevel(r.i32());
  }
  // Amplitudes come from the volume table; anything larger is not a level of this chip.
  for (int c = 0; c < 4; ++c) {
    if (psg.regs[2 * c + 1] > static_cast<uint32_t>(psgVolume[0])) psg.regs[2 * c + 1] = psgVolume[0];
  }
  // A zero half-period would never move its counter, and one beyond the chip's longest
  // (1024 tone steps) could wrap it: rebuild either from the registers.
  for (int c = 0; c < 3; ++c) {
    if (psg.toneIncrement[c] == 0 || psg.toneIncrement[c] > PSG_MAX_HALF_PERIOD)
      psg.toneIncrement[c] = psgToneHalfPeriod(psg.regs[2 * c] & 0x3FF);
  }
  if (psg.toneIncrement[3] == 0 || psg.toneIncrement[3] > PSG_MAX_HALF_PERIOD)
    psg.toneIncrement[3] = psgNoiseHalfPeriod();
  // The clock and the edge times count from the frame start.
  if (psg.clocks > EMU_FRAME_CLOCKS_PAL) psg.clocks = EMU_FRAME_CLOCKS_PAL;
  const PsgLevel after = psgOutputLevel();
  psgStep(psg.clocks, after.left - before.left, after.right - before.right);
  return PSG_STATE_BYTES;
}

} // namespace emu
