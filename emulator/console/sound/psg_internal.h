// PSG internals, for the sound files and the tests.
#pragma once

#include "emulator/console/sound/psg.h"

#include <cstdint>

namespace emu {

inline constexpr uint32_t PSG_CLOCKS_PER_STEP = 240;  // master clocks per tone step

struct PsgLevel {
  int32_t left;
  int32_t right;
};

struct PsgState {
  uint32_t clocks;             // time run to, a multiple of 240
  uint32_t latch;              // latched register 0-7
  uint32_t zeroToneIncrement;  // half-period for a tone value of 0
  uint32_t noise;              // noise shift register
  uint32_t noiseWidth;         // feedback bit position
  uint32_t noiseTapMask;       // white-noise taps
  uint32_t regs[8];            // 0,2,4 tone periods; 1,3,5,7 amplitudes; 6 noise control
  uint32_t toneIncrement[4];   // half-periods, master clocks (3 = noise)
  uint32_t toneCounter[4];     // time of each channel's next edge
  int32_t polarity[4];         // +1 output at its level, -1 at 0
  PsgLevel pendingDelta[4];    // level changes from writes, not yet in the buffer
  PsgLevel chanLevel[4];       // output level per side when on
  PsgLevel chanAmp[4];         // per-side gain, percent
};

extern PsgState psg;

// Attenuation code to amplitude, about 2 dB per step; 15 is silent.
inline constexpr int32_t psgVolume[16] = {2800, 2224, 1766, 1403, 1114, 885, 703, 558,
                                          443,  352,  280,  222,  176,  140,  111, 0};

} // namespace emu
