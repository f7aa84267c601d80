// YM2413 cycle-core internals, for the core's own files and the tests.
//
// Cycle k (0-17) computes operator slot k. Slots in time order: modulators of channels
// 0-2, carriers of 0-2, modulators of 3-5, carriers of 3-5, modulators of 6-8, carriers of
// 6-8 (so the hi-hat is slot 13 and the top cymbal slot 17). Within a cycle, in order:
// the output prepared by the previous cycle, the register path, the slot's patch, phase
// generator, key-scale level, envelope generator, operator and rhythm phase logic; at
// cycle 17 the LFOs, the envelope counter and the noise register advance.
// Envelope levels are 7-bit attenuations in 0.375 dB (0 loud, 127 silent).
#pragma once

#include "emulator/console/sound/ym2413_cycle.h"

#include <cstddef>
#include <cstdint>

namespace emu {

enum : uint8_t {
  OPLLC_EG_ATTACK = 0,
  OPLLC_EG_DECAY = 1,
  OPLLC_EG_SUSTAIN = 2,
  OPLLC_EG_RELEASE = 3,
  OPLLC_EG_DAMP = 4,
};

struct Ym2413CycleState {
  uint32_t chipType;        // 0: 0 = the YM2413 proper
  uint32_t cycle;           // 4: 0-17
  uint8_t latchData;        // 8
  uint8_t addressWrite;     // 9
  uint8_t dataWrite;        // 10
  uint8_t address;          // 11: latched register address
  uint32_t patchSet;        // 12: built-in patch set (by chip type)
  uint8_t egState[18];      // 16
  uint8_t egLevel[18];      // 34
  uint8_t keyState[18];     // 52: key bit the envelope generator saw last
  uint8_t kslValue[18];     // 70
  uint32_t phase[18];       // 88: 20-bit phases
  uint16_t fnum[9];         // 160: 9 bits
  uint8_t block[9];         // 178
  uint8_t sustain[9];       // 187
  uint8_t key[9];           // 196
  uint8_t instrument[9];    // 205
  uint8_t volume[9];        // 214
  uint8_t userPatch[8];     // 223: registers 0x00-0x07
  uint8_t rhythm;           // 231: bits 5-0 of 0x0E
  uint8_t test;             // 232: 0x0F AND 15
  uint8_t pending;          // 233: a channel register waits for its channel's cycle
  uint8_t pendingAddress;   // 234
  uint8_t pendingData;      // 235
  uint16_t amCounter;       // 236: samples into the AM step (0-63)
  uint16_t amPosition;      // 238: 0-209
  uint16_t vibCounter;      // 240: samples into the vibrato step (0-1023)
  uint8_t vibPhase;         // 242: 0-7
  uint8_t egOutput;         // 243: envelope output of the current operator
  uint32_t noise;           // 244: 23 bits
  uint32_t egCounter;       // 248
  uint8_t rhythmSelect;     // 252
  uint8_t reserved253[3];   // 253
  int16_t modOut[9];        // 256: last modulator output per channel (12-bit)
  int16_t feedback[9][2];   // 274: last two modulator outputs per channel
  int16_t opOut[18];        // 310: last output per slot (12-bit)
  uint8_t reserved346[30];  // 346
  int32_t outMelody;        // 376
  int32_t outRhythm;        // 380
};

static_assert(sizeof(Ym2413CycleState) == YM2413_CYCLE_STATE_BYTES, "record size");
static_assert(offsetof(Ym2413CycleState, cycle) == 4);
static_assert(offsetof(Ym2413CycleState, outMelody) == 376);

struct Ym2413CycleUnit {
  Ym2413CycleState chip;
  int32_t outputs[18][2];
  int32_t sum;
  uint32_t index;   // 0-17
  uint32_t enable;  // 0 or 1
};

extern Ym2413CycleUnit ym2413CycUnit;

// A decoded patch: per-operator values indexed [modulator, carrier].
struct Ym2413CyclePatch {
  uint8_t tl, dc, dm, fb;
  uint8_t am[2], vib[2], et[2], ksr[2], mul[2], ksl[2], ar[2], dr[2], sl[2], rr[2];
};
static_assert(sizeof(Ym2413CyclePatch) == 24, "patch rows are 24 bytes");

// Built-in patches of chip type 0: entries 0-14 instruments 1-15, 15-17 the rhythm
// patches (bass drum, hi-hat/snare, tom/cymbal).
extern const Ym2413CyclePatch ym2413CycPatches[18];

// The patch a slot plays this cycle (user, built-in or rhythm).
Ym2413CyclePatch ym2413CycSlotPatch(const Ym2413CycleState* s, uint32_t channel);

void ym2413CycSanitise(Ym2413CycleState* s);

} // namespace emu
