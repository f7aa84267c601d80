// YM2612 cycle-core internals, for the core's own files and the tests.
//
// Slots: slot = operator row x 6 + channel, operator rows in time order S1, S3, S2, S4
// (register offsets 0x0, 0x4, 0x8, 0xC); channels 0-2 are bank 0, 3-5 bank 1. Cycle c
// (0-23) runs, for different slots, these stages (in this order):
//   bookkeeping (LFO at cycle 23, envelope prescaler at cycle 0, timers at cycle 1),
//   key-on latch (channel c mod 6), output stage, operator + phase for slot (c+19) mod
//   24, envelope generator for slot (c+22) mod 24, envelope output for slot (c+23) mod
//   24, register path.
// Envelope levels are 10-bit attenuations in 3/32 dB (0 loud, 1023 silent).
#pragma once

#include "emulator/console/sound/ym2612_cycle.h"

#include <cstddef>
#include <cstdint>

namespace emu {

enum : uint8_t {
  YMC_EG_ATTACK = 0,
  YMC_EG_DECAY = 1,
  YMC_EG_SUSTAIN = 2,
  YMC_EG_RELEASE = 3,
};

inline constexpr uint32_t YMC_STATUS_HOLD_CYCLES = 40000000;
inline constexpr uint16_t YMC_BUSY_CYCLES = 32;

// The record stored byte for byte in state images. Fields at fixed offsets are
// static-asserted below; the others fill the stretches between them.
struct Ym2612CycleState {
  uint32_t cycle;          // 0: 0-23
  uint32_t slot;           // 4: copy of cycle
  uint32_t channel;        // 8: cycle mod 6
  int16_t outLeft;         // 12
  int16_t outRight;        // 14
  uint16_t writeData;      // 16: bank bit 8, data byte
  uint8_t addressWrite;    // 18
  uint8_t dataWrite;       // 19
  uint16_t regAddress;     // 20: latched register address (bank bit 8)
  uint8_t regArmed;        // 22: address accepted, data path armed
  uint8_t regPending;      // 23: a data byte waits for its slot or channel
  uint8_t regData;         // 24
  uint8_t modeReg;         // 25: last value of 0x27
  uint8_t reserved26[7];   // 26
  uint8_t busy;            // 33
  uint8_t lfoEnable;       // 34: 127 or 0
  uint8_t lfoFreq;         // 35: 0-7
  uint16_t lfoCounter;     // 36: samples into the current LFO step
  uint8_t lfoStep;         // 38: 0-127
  uint8_t lfoAm;           // 39: 0-126
  uint8_t lfoPm;           // 40: 0-31
  uint8_t egPrescaler;     // 41: 0-2 (samples)
  uint16_t egCounter;      // 42: 12-bit, advanced every third sample
  uint8_t egShiftCount;    // 44: lowest set bit of egCounter, counted from 1 (0 none)
  uint8_t egClock;         // 45: 1 in the sample the envelopes step
  uint16_t busyCounter;    // 46: cycles left of busy
  uint32_t phase[24];      // 48: 20-bit phases
  uint8_t pgReset[24];     // 144: phase reset requested by the envelope generator
  uint8_t ssgInvert[24];   // 168: SSG-EG inversion toggle
  uint8_t ssgRepeat[24];   // 192: SSG-EG restart latched for the next step
  uint8_t keyState[24];    // 216: key bit seen by the envelope generator last time
  uint8_t keyReg[24];      // 240: key bits from register 0x28
  uint8_t ssgPgReset[24];  // 264: SSG-EG phase reset latch
  uint8_t reserved288[2];  // 288
  uint8_t egState[24];     // 290
  uint16_t egLevel[24];    // 314
  uint16_t egOut[24];      // 362
  int16_t opOut[24];       // 410: last 14-bit operator output per slot
  int16_t opPrev[24];      // 458: the one before
  int16_t chAcc[6];        // 506: carrier sums being built (9-bit units)
  int16_t chOut[6];        // 518: finished channel outputs (9-bit)
  uint8_t outChannel;      // 530: channel locked by the output stage
  uint8_t outPanLeft;      // 531
  uint8_t outPanRight;     // 532
  uint8_t reserved533;     // 533
  int16_t outValue;        // 534
  uint8_t reserved536[290];// 536
  uint16_t timerAValue;    // 826
  uint8_t reserved828;     // 828
  uint8_t timerALoad;      // 829
  uint8_t timerAEnable;    // 830
  uint8_t timerAReset;     // 831
  uint8_t reserved832;     // 832
  uint8_t timerAOverflow;  // 833
  uint16_t timerACounter;  // 834: 10-bit
  uint8_t reserved836[4];  // 836
  uint16_t timerBValue;    // 840
  uint8_t timerBCounter;   // 842: 8-bit
  uint8_t timerBLoad;      // 843
  uint8_t timerBEnable;    // 844
  uint8_t timerBReset;     // 845
  uint8_t timerBPrescaler; // 846: 0-15 (samples)
  uint8_t timerBOverflow;  // 847
  uint8_t csmActive;       // 848: channel 3 keyed by CSM for the current sample
  uint8_t test21[8];       // 849
  uint8_t test2C[8];       // 857
  uint8_t ch3Mode;         // 865
  uint8_t keyOnChannel;    // 866: 0-5, 0xFF none
  uint8_t keyOnBits[4];    // 867: operators 1, 2, 3, 4
  uint8_t keyOnPending;    // 871: the key-on latch has not reached its channel yet
  uint8_t reserved872[23]; // 872
  uint8_t csm;             // 895
  uint8_t reserved896;     // 896
  uint8_t dacEnable;       // 897
  uint16_t dacData;        // 898: 9 bits
  uint8_t ks[24];          // 900
  uint8_t ar[24];          // 924
  uint8_t sr[24];          // 948
  uint8_t dt[24];          // 972
  uint8_t mul[24];         // 996: 2 MUL, or 1
  uint8_t sl[24];          // 1020: 0-14, 15 stored as 31
  uint8_t rr[24];          // 1044
  uint8_t dr[24];          // 1068
  uint8_t am[24];          // 1092
  uint8_t tl[24];          // 1116
  uint8_t ssg[24];         // 1140
  uint16_t fnum[6];        // 1164
  uint8_t block[6];        // 1176
  uint8_t keyCode[6];      // 1182
  uint16_t fnum3[6];       // 1188: entries 0-2 (A8-AA)
  uint8_t block3[6];       // 1200
  uint8_t keyCode3[6];     // 1206
  uint8_t freqLatch;       // 1212
  uint8_t freqLatch3;      // 1213
  uint8_t algorithm[6];    // 1214
  uint8_t feedback[6];     // 1220
  uint8_t panLeft[6];      // 1226
  uint8_t panRight[6];     // 1232
  uint8_t ams[6];          // 1238
  uint8_t pms[6];          // 1244
  uint8_t status;          // 1250
  uint8_t reserved1251;    // 1251
  uint32_t statusHold;     // 1252
};

static_assert(sizeof(Ym2612CycleState) == YM2612_CYCLE_STATE_BYTES, "record size");
static_assert(offsetof(Ym2612CycleState, outLeft) == 12);
static_assert(offsetof(Ym2612CycleState, writeData) == 16);
static_assert(offsetof(Ym2612CycleState, dataWrite) == 19);
static_assert(offsetof(Ym2612CycleState, busy) == 33);
static_assert(offsetof(Ym2612CycleState, lfoFreq) == 35);
static_assert(offsetof(Ym2612CycleState, egState) == 290);
static_assert(offsetof(Ym2612CycleState, egLevel) == 314);
static_assert(offsetof(Ym2612CycleState, egOut) == 362);
static_assert(offsetof(Ym2612CycleState, timerAValue) == 826);
static_assert(offsetof(Ym2612CycleState, timerALoad) == 829);
static_assert(offsetof(Ym2612CycleState, timerAOverflow) == 833);
static_assert(offsetof(Ym2612CycleState, timerBValue) == 840);
static_assert(offsetof(Ym2612CycleState, timerBLoad) == 843);
static_assert(offsetof(Ym2612CycleState, timerBOverflow) == 847);
static_assert(offsetof(Ym2612CycleState, test21) == 849);
static_assert(offsetof(Ym2612CycleState, test2C) == 857);
static_assert(offsetof(Ym2612CycleState, ch3Mode) == 865);
static_assert(offsetof(Ym2612CycleState, keyOnChannel) == 866);
static_assert(offsetof(Ym2612CycleState, keyOnBits) == 867);
static_assert(offsetof(Ym2612CycleState, csm) == 895);
static_assert(offsetof(Ym2612CycleState, dacEnable) == 897);
static_assert(offsetof(Ym2612CycleState, dacData) == 898);
static_assert(offsetof(Ym2612CycleState, ks) == 900);
static_assert(offsetof(Ym2612CycleState, sr) == 948);
static_assert(offsetof(Ym2612CycleState, ssg) == 1140);
static_assert(offsetof(Ym2612CycleState, fnum) == 1164);
static_assert(offsetof(Ym2612CycleState, fnum3) == 1188);
static_assert(offsetof(Ym2612CycleState, freqLatch) == 1212);
static_assert(offsetof(Ym2612CycleState, algorithm) == 1214);
static_assert(offsetof(Ym2612CycleState, pms) == 1244);
static_assert(offsetof(Ym2612CycleState, status) == 1250);
static_assert(offsetof(Ym2612CycleState, statusHold) == 1252);

// The unit's state: the chip and the front end's 24-cycle output ring.
struct Ym2612CycleUnit {
  Ym2612CycleState chip;
  int16_t pairs[24][2];
  int32_t sumLeft;
  int32_t sumRight;
  uint32_t index;  // 0-23
};

extern Ym2612CycleUnit ym2612CycUnit;

// ROM tables (built once at start-up), 256 entries each.
const uint16_t* ym2612CycLogSineTable();
const uint16_t* ym2612CycExpTable();

// Reduces every field used as an index, shift or bound to its range (after a restore).
void ym2612CycSanitise(Ym2612CycleState* s);

// Phase increment (20 bits) of a slot with the current LFO and registers.
uint32_t ym2612CycPhaseIncrement(const Ym2612CycleState* s, uint32_t slot);

} // namespace emu
