// YM2413 table-core internals, for the core's own files and the tests.
//
// Attenuations ("volume", envelope) are in units of 0.375 dB: 0 loud, 255 silent; an
// operator is computed only while its total attenuation is below 176 (66 dB). The
// envelope generator itself spans 0-127 (48 dB) and an operator past it is off. Times
// are output samples (1080 master clocks each).
#pragma once

#include "emulator/console/sound/ym2413.h"

#include <cstddef>
#include <cstdint>

namespace emu {

enum : uint8_t {
  OPLL_EG_OFF = 0,
  OPLL_EG_RELEASE = 1,
  OPLL_EG_SUSTAIN = 2,
  OPLL_EG_DECAY = 3,
  OPLL_EG_ATTACK = 4,
  OPLL_EG_DAMP = 5,
};

inline constexpr int OPLL_LEVEL_ENTRIES = 11 * 512;  // 5632
inline constexpr uint32_t OPLL_QUIET = 176;
inline constexpr int32_t OPLL_EG_MAX = 127;
inline constexpr uint32_t OPLL_NO_RATE = 0xFF;  // rate index of "no change"

struct Ym2413Operator {
  uint32_t kslShift;     // 0-2 shift of the key-scale level, 8 = no key scaling
  uint32_t totalLevel;   // TL x 2 (modulator) or volume nibble x 8 (carrier)
  uint32_t mul;          // from the multiple table (twice the documented multiple)
  uint32_t ksrShift;     // 0 (KSR on) or 2
  uint32_t attackRate;   // register values 0-15
  uint32_t decayRate;
  uint32_t releaseRate;
  uint32_t sustainLevel; // SL x 8: 0-120
  uint32_t egType;       // 1 sustained, 0 percussive
  uint32_t envState;     // OPLL_EG_*
  int32_t volume;        // 0-255
  uint32_t phase;        // bits 25-16 index the sine table
  uint32_t increment;
  uint32_t waveform;     // 0 full sine, 1 half sine
  uint32_t amOn;
  uint32_t vibOn;
  uint32_t keyFlags;     // bit 0 key-on register, bit 1 rhythm key
  uint32_t rateIndex;    // current rate index 0-95, or OPLL_NO_RATE
  uint32_t rateShift;    // shortcuts of rateIndex
  uint32_t rateRow;      // row x 8
};

struct Ym2413Channel {
  Ym2413Operator op[2];  // modulator, carrier
  uint32_t blockFnum;    // (block << 9) | fnum
  uint32_t kslBase;      // key-scale level of block and fnum high bits (0.1875 dB)
  uint32_t keyCode;      // (block << 1) | fnum bit 8
  uint32_t sustainOn;
  uint32_t instrument;   // 0-15 (16-18 in rhythm mode for channels 6-8)
  uint32_t volumeByte;   // register 0x30 + channel
  uint32_t feedback;     // 0-7
  int32_t feedbackHistory[2];
};

struct Ym2413Fields {
  Ym2413Channel ch[9];
  uint32_t lfoAmPhase;      // 210 steps of 2^24
  uint32_t lfoAmIncrement;  // 0x40000 per sample
  uint32_t lfoPmPhase;      // 8 steps of 2^24
  uint32_t lfoPmIncrement;  // 0x4000 per sample
  uint32_t envTimer;
  uint32_t envTimerIncrement;  // 0x10000: one envelope step per sample
  uint32_t envTimerPeriod;     // 0x10000
  uint32_t envCounter;
  uint32_t noiseRegister;      // 23 bits, 1 after reset
  uint32_t noiseAccumulator;
  uint32_t noiseIncrement;     // 0x10000
  uint32_t rhythm;             // last value of register 0x0E (6 bits)
  uint8_t instruments[19][8];  // user, 1-15, bass drum, hi-hat/snare, tom/cymbal
  uint8_t instVol[9];          // registers 0x30-0x38
  uint8_t address;
  uint8_t enable;
};

// The stored record: the fields above, zero-filled to the image's record size.
struct Ym2413State : Ym2413Fields {
  uint8_t reserved[YM2413_STATE_BYTES - sizeof(Ym2413Fields)];
};

static_assert(sizeof(Ym2413State) == YM2413_STATE_BYTES, "stored record size");

extern Ym2413State ym2413;

// Tables built by ym2413Init.
extern int32_t ym2413LevelTable[OPLL_LEVEL_ENTRIES];
extern int32_t ym2413SineTable[2][1024];  // full, half
extern uint32_t ym2413FreqTable[1024];
extern const uint8_t ym2413InstrumentRom[19][8];
extern const int8_t ym2413PmTable[8][8];
extern const uint8_t ym2413KslTable[8][16];

// Reduces every field used as an index, shift or bound to its range.
void ym2413Sanitise();

} // namespace emu
