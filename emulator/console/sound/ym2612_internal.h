// YM2612 table-core internals, for the sound files and the tests.
//
// Operators are stored in register order 1, 3, 2, 4 (storage positions 0-3), which the
// algorithm diagrams call M1, M2, C1, C2. Attenuations are in units of 3/32 dB (0 loud,
// 1023 silent); times are output samples (1008 master clocks each).
#pragma once

#include "emulator/console/sound/ym2612.h"

#include <array>
#include <cstdint>

namespace emu {

enum : uint8_t {
  YM_ENV_OFF = 0,
  YM_ENV_RELEASE = 1,
  YM_ENV_SUSTAIN = 2,
  YM_ENV_DECAY = 3,
  YM_ENV_ATTACK = 4,
};

enum { YM_M1 = 0, YM_M2 = 1, YM_C1 = 2, YM_C2 = 3 };

inline constexpr uint8_t YM_NO_CHANGE_ROW = 18 * 8;  // envelope increment row offset
inline constexpr uint32_t YM_ATTACK_LIMIT = 94;      // attack + ksr at or above: instant
inline constexpr uint32_t YM_QUIET = 832;            // envelopes at or above are not computed

struct Ym2612Operator {
  const int32_t* detuneRow;  // one row of the context's detune table (by DT)
  uint8_t ksrShift;          // 3 - KS
  uint32_t attackRate;       // 0, or 32 + 2 AR
  uint32_t decayRate;        // 0, or 32 + 2 D1R
  uint32_t sustainRate;      // 0, or 32 + 2 D2R
  uint32_t releaseRate;      // 34 + 4 RR
  uint8_t ksr;               // key code >> ksrShift
  uint32_t mul;              // 2 MUL, or 1 for MUL 0
  uint32_t phase;            // bits 19-10 index the sine table
  int32_t phaseIncrement;    // -1 in operator 0 marks the channel for recompute
  uint8_t envState;          // YM_ENV_*
  uint32_t totalLevel;       // TL x 8
  int32_t volume;            // 0 loud .. 1023 silent
  uint32_t sustainLevel;
  uint32_t envOutput;        // volume (or its SSG inversion) + total level
  uint8_t attackShift, attackRow, decayShift, decayRow;
  uint8_t sustainShift, sustainRow, releaseShift, releaseRow;
  uint8_t ssg;               // SSG-EG bits
  uint8_t ssgInvert;         // 0 or 4
  uint8_t key;               // 1 while keyed on by register 0x28
  uint32_t amMask;           // all ones when AM is enabled
};

struct Ym2612Channel {
  Ym2612Operator op[4];
  uint8_t algorithm;
  uint8_t feedbackShift;     // 10 - FB; 10 means none
  int32_t m1Out[2];          // last two outputs of M1
  int32_t* route[4];         // targets of M1, M2, C1, C2 (M1 null in algorithm 5)
  int32_t* memRoute;         // target of the delayed value (null when unused)
  int32_t delayed;
  int32_t pms;               // PMS x 32
  uint8_t ams;               // AM shift: 8, 3, 1, 0
  uint32_t fc;               // (fnum << block) >> 1
  uint8_t keyCode;           // (block << 2) | key-code table[fnum >> 7]
  uint32_t blockFnum;        // (block << 11) | fnum
};

struct Ym2612Context {
  Ym2612Channel ch[6];
  uint8_t dacEnable;         // bit 7 of register 0x2B
  int32_t dacOutput;         // (value - 128) << 6 of register 0x2A
  uint16_t address;          // bit 8 = bank
  uint8_t status;            // bit 0 timer A, bit 1 timer B
  uint32_t mode;             // last value of register 0x27
  uint8_t freqLatch;         // A4-A6
  int32_t timerAValue, timerAPeriod, timerACounter;
  int32_t timerBValue, timerBPeriod, timerBCounter;
  int32_t detune[8][32];
  uint32_t specialFc[3];
  uint8_t specialLatch;      // AC-AE
  uint8_t specialKeyCode[3];
  uint32_t specialBlockFnum[3];
  uint8_t csmKey;            // bit 0: CSM key-on this sample, bit 1: one sample ago
  uint32_t pan[12];          // left, right per channel: all ones or 0
  uint32_t envCounter;       // 1..4095
  uint32_t envTimer;         // 0..2 (samples)
  uint8_t lfoStep;           // 0..127
  uint32_t lfoTimer;         // samples
  uint32_t lfoPeriod;        // samples per LFO step, 0 = off
  uint32_t lfoAm;
  uint32_t lfoPm;
};

extern Ym2612Context ym2612;
extern uint8_t ym2612Variant;
extern uint32_t ym2612OpMask[8][4];  // by algorithm and storage position

// Tables built by ym2612Init.
inline constexpr int YM_LEVEL_ENTRIES = 13 * 512;
extern int32_t ym2612LevelTable[YM_LEVEL_ENTRIES];
extern int32_t ym2612SineTable[1024];
extern int32_t ym2612PitchTable[128 * 256];

// Constant tables.
extern const uint8_t ym2612EnvIncrement[19 * 8];
extern const std::array<uint8_t, 128> ym2612RateRow;  // row x 8
extern const std::array<uint8_t, 128> ym2612RateShift;
extern const uint32_t ym2612SustainTable[16];
extern const uint8_t ym2612KeyCodeTable[16];
extern const uint32_t ym2612LfoPeriods[8];
extern const uint8_t ym2612DetuneSource[4][32];

// Routes of a channel rebuilt from its algorithm (as a write of 0xB0-0xB2 does).
void ym2612SetRoutes(Ym2612Channel& c);

} // namespace emu
