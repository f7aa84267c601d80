// YM2612 table core.
//
// [SECTION] Tables
// [SECTION] State
// [SECTION] Table set-up, configuration and routes
// [SECTION] Envelope helpers, key-on and key-off
// [SECTION] Register writes
// [SECTION] Reset and status
// [SECTION] Rendering
// [SECTION] State restore
//
// Units: phases in 2^-20 of a sine period (bits 19-10 index the sine table);
// attenuation in 3/32 dB steps (volume 0 loud .. 1023 silent); every count here is in
// output samples (1008 master clocks each) unless noted. Rates, frequencies and routes
// written between updates take effect at the start of the next ym2612Update.
#include "emulator/console/sound/ym2612_internal.h"

#include "emulator/console/sound/sound.h"
#include "emulator/console/state_reader.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <cstring>

namespace emu {

// [SECTION] Tables

constexpr uint8_t ym2612EnvIncrement[19 * 8] = {
    0, 1, 0, 1, 0, 1, 0, 1,  0, 1, 0, 1, 1, 1, 0, 1,  0, 1, 1, 1, 0, 1, 1, 1,
    0, 1, 1, 1, 1, 1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1,  1, 1, 1, 2, 1, 1, 1, 2,
    1, 2, 1, 2, 1, 2, 1, 2,  1, 2, 2, 2, 1, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 4, 2, 2, 2, 4,  2, 4, 2, 4, 2, 4, 2, 4,  2, 4, 4, 4, 2, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4,  4, 4, 4, 8, 4, 4, 4, 8,  4, 8, 4, 8, 4, 8, 4, 8,
    4, 8, 8, 8, 4, 8, 8, 8,  8, 8, 8, 8, 8, 8, 8, 8,  16, 16, 16, 16, 16, 16, 16, 16,
    0, 0, 0, 0, 0, 0, 0, 0,
};

namespace {

// Maps a rate index to the offset of its eight-entry row in ym2612EnvIncrement. Indices below 34
// get row 18, all zeros, so a rate register of 0 never moves the envelope: its index is just the
// key scaling, at most 31. Index 50 gives 50 & 3 = row 2, offset 16; index 85 gives row 9, offset
// 72.
constexpr std::array<uint8_t, 128> ymBuildRateRow() {
  std::array<uint8_t, 128> t{};
  for (int i = 0; i < 128; ++i) {
    int row;
    if (i < 34) row = 18;
    else if (i < 80) row = i & 3;
    else if (i < 92) row = i - 76;
    else row = 16;
    t[i] = static_cast<uint8_t>(row * 8);
  }
  return t;
}

// Maps a rate index to how many low bits of the envelope counter must be zero before a step. The
// shift drops by one every four indices: 36-39 give 10, 72-75 give 1, and from 76 up every count
// steps, so faster rates differ only in their increment row.
constexpr std::array<uint8_t, 128> ymBuildRateShift() {
  std::array<uint8_t, 128> t{};
  for (int i = 0; i < 128; ++i) {
    int s;
    if (i < 36) s = 11;
    else if (i < 76) s = 10 - (i - 36) / 4;
    else s = 0;
    t[i] = static_cast<uint8_t>(s);
  }
  return t;
}

// Pitch-modulation contribution of each fnum bit (fnum bits 4-10 as bits 0-6), by depth
// (PMS) and LFO step within a quarter wave.
constexpr uint8_t ymPitchSource[7][8][8] = {
    {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {0, 0, 0, 0, 1, 1, 1, 1}},
    {{0}, {0}, {0}, {0}, {0}, {0}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 1, 1, 2, 2, 2, 3}},
    {{0}, {0}, {0}, {0}, {0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 1, 1, 1, 1},
     {0, 0, 1, 1, 2, 2, 2, 3}, {0, 0, 2, 3, 4, 4, 5, 6}},
    {{0}, {0}, {0, 0, 0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 1, 2},
     {0, 0, 1, 1, 2, 2, 2, 3}, {0, 0, 2, 3, 4, 4, 5, 6}, {0, 0, 4, 6, 8, 8, 10, 12}},
    {{0}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 2, 2}, {0, 0, 1, 1, 2, 2, 3, 3},
     {0, 0, 1, 2, 2, 2, 3, 4}, {0, 0, 2, 3, 4, 4, 5, 6}, {0, 0, 4, 6, 8, 8, 10, 12},
     {0, 0, 8, 12, 16, 16, 20, 24}},
    {{0}, {0, 0, 0, 0, 2, 2, 2, 2}, {0, 0, 0, 2, 2, 2, 4, 4}, {0, 0, 2, 2, 4, 4, 6, 6},
     {0, 0, 2, 4, 4, 4, 6, 8}, {0, 0, 4, 6, 8, 8, 10, 12}, {0, 0, 8, 12, 16, 16, 20, 24},
     {0, 0, 16, 24, 32, 32, 40, 48}},
    {{0}, {0, 0, 0, 0, 4, 4, 4, 4}, {0, 0, 0, 4, 4, 4, 8, 8}, {0, 0, 4, 4, 8, 8, 12, 12},
     {0, 0, 4, 8, 8, 8, 12, 16}, {0, 0, 8, 12, 16, 16, 20, 24}, {0, 0, 16, 24, 32, 32, 40, 48},
     {0, 0, 32, 48, 64, 64, 80, 96}},
};

} // namespace

constexpr std::array<uint8_t, 128> ym2612RateRow = ymBuildRateRow();
constexpr std::array<uint8_t, 128> ym2612RateShift = ymBuildRateShift();

// One step of the register nibble is 32 volume units (3 dB). The last entry breaks the sequence:
// 15 means 992 (93 dB), not 480.
constexpr uint32_t ym2612SustainTable[16] = {0,   32,  64,  96,  128, 160, 192, 224,
                                             256, 288, 320, 352, 384, 416, 448, 992};
// Low two bits of the key code, looked up by the top four of the eleven fnum bits. An fnum of
// 0x480 gives index 9 and so 3.
constexpr uint8_t ym2612KeyCodeTable[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};
// Samples per LFO step. A full LFO cycle is 128 steps, so setting 0 takes 108 x 128 = 13824
// samples.
constexpr uint32_t ym2612LfoPeriods[8] = {108, 77, 71, 67, 62, 44, 8, 5};
// Detune amounts by the low two bits of the detune setting and by key code. Only the positive half
// is stored; ymBuildDetune adds the negated rows 4-7.
constexpr uint8_t ym2612DetuneSource[4][32] = {
    {0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,
     5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7,
     8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// [SECTION] State

constinit Ym2612Context ym2612 = {};
constinit uint8_t ym2612Variant = 0;
constinit uint32_t ym2612OpMask[8][4] = {};
constinit int32_t ym2612LevelTable[YM_LEVEL_ENTRIES] = {};
constinit int32_t ym2612SineTable[1024] = {};
constinit int32_t ym2612PitchTable[128 * 256] = {};

// Working accumulators of one channel's computation and the six channel outputs.
constinit int32_t ym2612M2 = 0;
constinit int32_t ym2612C1 = 0;
constinit int32_t ym2612C2 = 0;
constinit int32_t ym2612Mem = 0;
constinit int32_t ym2612ChOut[6] = {};

namespace {

constinit bool ymTablesBuilt = false;

// [SECTION] Table set-up, configuration and routes

void ymBuildTables() {
  // Each of the 256 fractional steps is an exponential value rounded to 11 bits and scaled by 4,
  // then halved for each of 13 octaves. Positive and negative values sit side by side, so bit 0 of
  // a level index is the sign. The loudest entry, x = 0, is 8168.
  for (int x = 0; x < 256; ++x) {
    const double m = std::floor(65536.0 / std::pow(2.0, (x + 1) * 0.03125 * 0.125));
    int32_t n = static_cast<int32_t>(m) >> 4;
    n = (n >> 1) + (n & 1);
    n <<= 2;
    for (int i = 0; i <= 12; ++i) {
      ym2612LevelTable[2 * x + 512 * i] = n >> i;
      ym2612LevelTable[2 * x + 1 + 512 * i] = -(n >> i);
    }
  }
  // The angle is formed in single precision, as the chip's reference tables were; in
  // double one of the 1024 entries comes out different.
  const float pi = 3.14159265358979323846f;
  const float step = 1.0f / 1024.0f;
  for (int i = 0; i < 1024; ++i) {
    // The odd multiple samples the sine half a step off its zero crossings, so the logarithm below
    // never meets zero.
    const float a = static_cast<float>(2 * i + 1) * pi * step;
    const double m = std::sin(static_cast<double>(a));
    const double o = std::log(1.0 / std::fabs(m)) * 8.0 / std::log(2.0) * 32.0;
    int32_t n = static_cast<int32_t>(2.0 * o);
    n = (n >> 1) + (n & 1);
    // Sine entries are logarithmic attenuations with the sign in bit 0, matching the level table,
    // so adding an envelope replaces a multiplication. Near the peak the entry is 0; entry 0 of
    // the table, close to a zero crossing, is 4274.
    ym2612SineTable[i] = 2 * n + (m < 0.0 ? 1 : 0);
  }
  for (int fnum = 0; fnum < 128; ++fnum) {
    for (int d = 0; d < 8; ++d) {
      for (int s = 0; s < 8; ++s) {
        int32_t value = 0;
        // The shift for a given fnum is the sum of what its set bits contribute, which is why only
        // the seven high bits need a table.
        for (int b = 0; b < 7; ++b)
          if (fnum & (1 << b)) value += ymPitchSource[b][d][s];
        // Only a quarter wave is given as source. Steps 8-15 mirror it through s ^ 7, and steps
        // 16-31 repeat the first half negated, so one 32-entry row holds a full LFO cycle.
        int32_t* row = ym2612PitchTable + fnum * 256 + d * 32;
        row[s] = value;
        row[(s ^ 7) + 8] = value;
        row[s + 16] = -value;
        row[(s ^ 7) + 24] = -value;
      }
    }
  }
}

void ymBuildDetune(Ym2612Context& c) {
  for (int kc = 0; kc < 32; ++kc) {
    for (int r = 0; r < 4; ++r) {
      c.detune[r][kc] = ym2612DetuneSource[r][kc];
      c.detune[r + 4][kc] = -static_cast<int32_t>(ym2612DetuneSource[r][kc]);
    }
  }
}

} // namespace

// Chooses where each operator's output is accumulated. Operators run in the order M1, M2, C1, C2,
// so a C1 result meant for M2 comes too late for the current sample; it goes to ym2612Mem, is kept
// in the channel's delayed field, and memRoute delivers it in the next sample. The channel must be
// an element of ym2612.ch, because its position selects the output slot.
void ym2612SetRoutes(Ym2612Channel& c) {
  int32_t* out = &ym2612ChOut[&c - ym2612.ch];
  int32_t* m1 = nullptr;
  int32_t* m2 = nullptr;
  int32_t* c1 = nullptr;
  int32_t* mem = nullptr;
  switch (c.algorithm & 7) {
    case 0: m1 = &ym2612C1; m2 = &ym2612C2; c1 = &ym2612Mem; mem = &ym2612M2; break;
    case 1: m1 = &ym2612Mem; m2 = &ym2612C2; c1 = &ym2612Mem; mem = &ym2612M2; break;
    case 2: m1 = &ym2612C2; m2 = &ym2612C2; c1 = &ym2612Mem; mem = &ym2612M2; break;
    case 3: m1 = &ym2612C1; m2 = &ym2612C2; c1 = &ym2612Mem; mem = &ym2612C2; break;
    case 4: m1 = &ym2612C1; m2 = &ym2612C2; c1 = out; mem = nullptr; break;
    case 5: m1 = nullptr; m2 = out; c1 = out; mem = &ym2612M2; break;  // M1 feeds mem, c1, c2
    case 6: m1 = &ym2612C1; m2 = out; c1 = out; mem = nullptr; break;
    default: m1 = out; m2 = out; c1 = out; mem = nullptr; break;
  }
  c.route[YM_M1] = m1;
  c.route[YM_M2] = m2;
  c.route[YM_C1] = c1;
  c.route[YM_C2] = out;
  c.memRoute = mem;
}

void ym2612Init() {
  // The sample tables depend on no setting, so a repeated init reuses them and clears only the
  // chip state.
  if (!ymTablesBuilt) {
    ymBuildTables();
    ymTablesBuilt = true;
  }
  ym2612 = Ym2612Context{};
  ymBuildDetune(ym2612);
  for (Ym2612Channel& c : ym2612.ch) {
    // Clearing the context leaves the row pointers null, and ymRecomputeOperator dereferences
    // them. They point into the context's own detune array.
    for (Ym2612Operator& o : c.op) o.detuneRow = ym2612.detune[0];
    ym2612SetRoutes(c);
  }
  // All masks are opened here whatever ym2612Variant holds, so ym2612Config has to be called after
  // this for a 9-bit variant to truncate its carriers.
  for (auto& alg : ym2612OpMask)
    for (uint32_t& m : alg) m = 0xFFFFFFFFu;
}

void ym2612Config(uint8_t variant) {
  ym2612Variant = variant;
  // Variants 0 and 1 have a 9-bit DAC: the low 5 bits of each carrier's 14-bit output
  // are lost. Modulators keep every bit.
  const uint32_t carrier = variant < 2 ? 0xFFFFFFE0u : 0xFFFFFFFFu;
  // One bit per storage position (M1, M2, C1, C2 from bit 0), set where ym2612SetRoutes sends that
  // operator to the channel output. The two must agree: algorithm 4 has C1 and C2 as carriers,
  // hence 0xC.
  static constexpr uint8_t carriers[8] = {0x8, 0x8, 0x8, 0x8, 0xC, 0xE, 0xE, 0xF};
  for (int a = 0; a < 8; ++a)
    for (int p = 0; p < 4; ++p)
      ym2612OpMask[a][p] = (carriers[a] >> p) & 1 ? carrier : 0xFFFFFFFFu;
}

// [SECTION] Envelope helpers, key-on and key-off

namespace {

// Bit 3 of ssg enables the mode and bit 2 gives the starting direction. ssgInvert must be 0 or 4
// so it can be compared with bit 2 directly.
inline bool ymSsgInverted(const Ym2612Operator& o) {
  return (o.ssg & 8) && (o.ssg & 4) != o.ssgInvert;
}

// Envelope output with the SSG inversion rule.
inline void ymEnvOutputSsg(Ym2612Operator& o) {
  // Inversion mirrors the volume around half scale: 0 becomes 512 and 512 becomes 0. The mask
  // keeps the result in ten bits once the volume is past 512. Total level is added afterwards and
  // is not inverted.
  if (ymSsgInverted(o))
    o.envOutput = static_cast<uint32_t>((0x200 - o.volume) & 1023) + o.totalLevel;
  else
    o.envOutput = static_cast<uint32_t>(o.volume) + o.totalLevel;
}

inline void ymEnvOutputPlain(Ym2612Operator& o) {
  o.envOutput = static_cast<uint32_t>(o.volume) + o.totalLevel;
}

// Caches the row and shift so that envelope steps need no rate arithmetic. It must be called again
// whenever a rate or the operator's ksr changes.
inline void ymSetShortcut(uint32_t index, uint8_t& shift, uint8_t& row) {
  if (index > 127) index = 127;
  shift = ym2612RateShift[index];
  row = ym2612RateRow[index];
}

inline void ymAttackShortcut(Ym2612Operator& o) {
  // Rates at or above the limit have no gradual attack: ymEnvRestart sets the volume to 0 at once,
  // and the no-change row keeps a step from adding anything.
  const uint32_t index = o.attackRate + o.ksr;
  if (index < YM_ATTACK_LIMIT) {
    ymSetShortcut(index, o.attackShift, o.attackRow);
  } else {
    o.attackShift = 0;
    o.attackRow = YM_NO_CHANGE_ROW;
  }
}

// With a sustain level of 0 there is nothing to decay through, so the decay state is skipped.
inline void ymEnterDecayOrSustain(Ym2612Operator& o) {
  o.envState = o.sustainLevel == 0 ? YM_ENV_SUSTAIN : YM_ENV_DECAY;
}

// What a key-on does to an operator's envelope (also the SSG loop restart, which keeps
// the phase and the inversion).
inline void ymEnvRestart(Ym2612Operator& o) {
  if (o.attackRate + o.ksr < YM_ATTACK_LIMIT) {
    // The attack starts from the current volume, so a note retriggered during release rises from
    // where it was. At volume 0 there is nothing left to attack.
    if (o.volume <= 0) {
      o.volume = 0;
      ymEnterDecayOrSustain(o);
    } else {
      o.envState = YM_ENV_ATTACK;
    }
  } else {
    o.volume = 0;
    ymEnterDecayOrSustain(o);
  }
}

inline void ymKeyOnAction(Ym2612Operator& o) {
  // Every keyed note starts at the same point of the sine. The inversion is cleared before the
  // output is computed, since ymEnvOutputSsg depends on it.
  o.phase = 0;
  o.ssgInvert = 0;
  ymEnvRestart(o);
  ymEnvOutputSsg(o);
}

inline void ymKeyOffAction(Ym2612Operator& o) {
  // The comparison relies on the state order, with off and release lowest; an operator already
  // there ignores a further key-off.
  if (o.envState <= YM_ENV_RELEASE) return;
  o.envState = YM_ENV_RELEASE;
  if (o.ssg & 8) {
    // Release uses the plain output, so an inverted volume is first converted to the level being
    // heard. At volume 100 the inverted output is 412, and 512 - 100 = 412 lets the release
    // continue from it without a jump.
    if ((o.ssg & 4) != o.ssgInvert) o.volume = 512 - o.volume;
    if (o.volume >= 512) {
      o.volume = 1023;
      o.envState = YM_ENV_OFF;
    }
  }
  ymEnvOutputPlain(o);
}

void ymKeyOn(Ym2612Operator& o) {
  // Only a change from off to on restarts the note. If a CSM key is already holding the operator,
  // the restart is skipped but the key is still recorded, so the CSM key-off will leave the note
  // sounding.
  if (o.key == 0 && ym2612.csmKey == 0) ymKeyOnAction(o);
  o.key = 1;
}

void ymKeyOff(Ym2612Operator& o) {
  // While a CSM key is active the release is postponed: key becomes 0 here, and ymCsmKeyOff then
  // releases the operator.
  if (o.key == 1 && ym2612.csmKey == 0) ymKeyOffAction(o);
  o.key = 0;
}

// Timer A overflow in CSM mode keys channel 3 on for one sample; operators held by
// register 0x28 are left alone.
void ymCsmKeyOn() {
  for (Ym2612Operator& o : ym2612.ch[2].op)
    if (o.key == 0) ymKeyOnAction(o);
}

void ymCsmKeyOff() {
  for (Ym2612Operator& o : ym2612.ch[2].op)
    if (o.key == 0) ymKeyOffAction(o);
}

// A phase increment of -1 on the first operator flags the whole channel for ymRecomputeChannels.
// It cannot clash with a computed value: with the largest multiple the increment is 131071 x 30 /
// 2 = 1966065.
inline void ymMarkRecompute(Ym2612Channel& c) { c.op[0].phaseIncrement = -1; }

// [SECTION] Register writes

void ymSetFrequency(uint32_t value, uint8_t latch, uint32_t& fc, uint8_t& kc, uint32_t& blockFnum) {
  // Splits the latch into block and fnum high bits. With latch 0x22 and value 0x69, fnum is 617
  // and block 4, so kc is 16, fc is 617 x 16 / 2 = 4936 and blockFnum is 0x2269. The undivided
  // blockFnum is kept for vibrato, which has to alter fnum before the block shift.
  const uint32_t fnum = (static_cast<uint32_t>(latch & 7) << 8) + value;
  const uint32_t block = (latch >> 3) & 7;
  kc = static_cast<uint8_t>((block << 2) | ym2612KeyCodeTable[fnum >> 7]);
  fc = (fnum << block) >> 1;
  blockFnum = (block << 11) | fnum;
}

void ymWriteCommon(uint32_t address, uint8_t value) {
  Ym2612Context& y = ym2612;
  switch (address) {
    case 0x22:
      if (value & 8) {
        y.lfoPeriod = ym2612LfoPeriods[value & 7];
      } else {
        // Switching the LFO off also rewinds it, so the next enable starts at step 0; 126 is the
        // tremolo value belonging to that step. Changing only the speed leaves the position alone.
        y.lfoPeriod = 0;
        y.lfoTimer = 0;
        y.lfoStep = 0;
        y.lfoPm = 0;
        y.lfoAm = 126;
      }
      break;
    case 0x24:
      y.timerAValue = (y.timerAValue & 3) | (static_cast<int32_t>(value) << 2);
      // Timer A counts up from its value to 1024 in hardware terms, so the stored period is the
      // distance: value 1023 overflows after each sample, value 0 after 1024.
      y.timerAPeriod = 1024 - y.timerAValue;
      break;
    case 0x25:
      y.timerAValue = (y.timerAValue & 0x3FC) | (value & 3);
      y.timerAPeriod = 1024 - y.timerAValue;
      break;
    case 0x26:
      y.timerBValue = value;
      y.timerBPeriod = (256 - y.timerBValue) * 16;
      break;
    case 0x27:
      // Bits 6-7 decide whether channel 3 takes per-operator frequencies, so a change forces new
      // increments. A CSM key still held is released here when CSM mode is left.
      if ((value ^ y.mode) & 0xC0) {
        ymMarkRecompute(y.ch[2]);
        if ((value & 0xC0) != 0x80 && y.csmKey) {
          ymCsmKeyOff();
          y.csmKey = 0;
        }
      }
      // A timer is loaded only when its run bit goes from 0 to 1; rewriting a set bit does not
      // restart it. These tests need the old mode, so y.mode must be stored last.
      if ((value & 1) && !(y.mode & 1)) y.timerACounter = y.timerAPeriod;
      if ((value & 2) && !(y.mode & 2)) y.timerBCounter = y.timerBPeriod;
      // Bits 4 and 5 of the value clear the overflow flags of timers A and B.
      y.status &= static_cast<uint8_t>(~(value >> 4));
      y.mode = value;
      break;
    case 0x28: {
      // Channel code 3 does not exist in either bank. Value 0xF5 selects code 1 in the second
      // bank, index 4, and keys all four operators on.
      if ((value & 3) == 3) break;
      const int ch = (value & 3) + ((value & 4) ? 3 : 0);
      Ym2612Channel& c = y.ch[ch];
      // Bits 4-7 are operators 1, 2, 3, 4: storage positions 0, 2, 1, 3.
      static constexpr int slot[4] = {YM_M1, YM_C1, YM_M2, YM_C2};
      for (int k = 0; k < 4; ++k) {
        if (value & (0x10 << k))
          ymKeyOn(c.op[slot[k]]);
        else
          ymKeyOff(c.op[slot[k]]);
      }
      break;
    }
    case 0x2A:
      // Centres the unsigned sample and scales it to the 14-bit channel range: 0 gives -8192 and
      // 255 gives 8128.
      y.dacOutput = (static_cast<int32_t>(value) - 128) * 64;
      break;
    case 0x2B:
      y.dacEnable = value & 0x80;
      break;
    default:
      break;
  }
}

void ymWriteOperator(uint32_t address, uint8_t value) {
  const uint32_t low = address & 0xFF;
  if ((low & 3) == 3) return;
  // Address bits 0-1 pick the channel, bit 8 the bank and bits 2-3 the operator, already in
  // storage order. Address 0x14D is total level for channel index 4, operator C2.
  Ym2612Channel& c = ym2612.ch[(low & 3) + ((address & 0x100) ? 3 : 0)];
  Ym2612Operator& o = c.op[(low >> 2) & 3];
  switch (low & 0xF0) {
    case 0x30:
      o.detuneRow = ym2612.detune[(value >> 4) & 7];
      // The multiple is held doubled so that setting 0, one half, stays an integer; the increment
      // calculation halves it again.
      o.mul = (value & 15) ? 2u * (value & 15) : 1u;
      ymMarkRecompute(c);
      break;
    case 0x40:
      o.totalLevel = (value & 0x7Fu) * 8;
      // envOutput is cached, so a new total level must be folded in now rather than at the next
      // envelope step. Released operators use the plain form because key-off has already converted
      // an inverted volume.
      if (o.envState > YM_ENV_RELEASE)
        ymEnvOutputSsg(o);
      else
        ymEnvOutputPlain(o);
      break;
    case 0x50: {
      o.attackRate = (value & 31) ? 32u + 2u * (value & 31) : 0u;
      const uint8_t shift = static_cast<uint8_t>(3 - (value >> 6));
      // ksr itself is updated only by the pending recompute, which refreshes shortcuts only if ksr
      // changes. The attack shortcut is therefore also set directly below, to cover a new rate
      // with unchanged scaling.
      if (shift != o.ksrShift) {
        o.ksrShift = shift;
        ymMarkRecompute(c);
      }
      ymAttackShortcut(o);
      break;
    }
    case 0x60:
      o.decayRate = (value & 31) ? 32u + 2u * (value & 31) : 0u;
      ymSetShortcut(o.decayRate + o.ksr, o.decayShift, o.decayRow);
      o.amMask = (value & 0x80) ? 0xFFFFFFFFu : 0u;
      break;
    case 0x70:
      o.sustainRate = (value & 31) ? 32u + 2u * (value & 31) : 0u;
      ymSetShortcut(o.sustainRate + o.ksr, o.sustainShift, o.sustainRow);
      break;
    case 0x80:
      o.sustainLevel = ym2612SustainTable[value >> 4];
      // If the decay has already passed the new level it ends immediately instead of falling on to
      // the next step.
      if (o.envState == YM_ENV_DECAY && o.volume >= static_cast<int32_t>(o.sustainLevel))
        o.envState = YM_ENV_SUSTAIN;
      o.releaseRate = 34u + 4u * (value & 15);
      ymSetShortcut(o.releaseRate + o.ksr, o.releaseShift, o.releaseRow);
      break;
    case 0x90:
      o.ssg = value & 15;
      if (o.envState > YM_ENV_RELEASE) ymEnvOutputSsg(o);
      break;
    default:
      break;
  }
}

void ymWriteChannel(uint32_t address, uint8_t value) {
  const uint32_t low = address & 0xFF;
  if ((low & 3) == 3 || low >= 0xB8) return;
  const bool bank1 = (address & 0x100) != 0;
  Ym2612Channel& c = ym2612.ch[(low & 3) + (bank1 ? 3 : 0)];
  switch (low & 0xFC) {
    case 0xA0:
      // The frequency takes effect only with this low-byte write, combined with the latched high
      // bits, so 0xA4-0xA6 must be written first. One latch serves the channels of both banks.
      ymSetFrequency(value, ym2612.freqLatch, c.fc, c.keyCode, c.blockFnum);
      ymMarkRecompute(c);
      break;
    case 0xA4:
      ym2612.freqLatch = value & 0x3F;
      break;
    case 0xA8: {
      if (bank1) break;
      // The entry is chosen by the register address (0xA8, 0xA9, 0xAA), not the value.
      const uint32_t e = low & 3;
      ymSetFrequency(value, ym2612.specialLatch, ym2612.specialFc[e], ym2612.specialKeyCode[e],
                     ym2612.specialBlockFnum[e]);
      ymMarkRecompute(ym2612.ch[2]);
      break;
    }
    case 0xAC:
      if (!bank1) ym2612.specialLatch = value & 0x3F;
      break;
    case 0xB0:
      c.algorithm = value & 7;
      // Feedback 0 becomes shift 10, which ymComputeChannel treats as no feedback; settings 1-7
      // give shifts 9-3.
      c.feedbackShift = static_cast<uint8_t>(10 - ((value >> 3) & 7));
      ym2612SetRoutes(c);
      break;
    case 0xB4: {
      static constexpr uint8_t amsShift[4] = {8, 3, 1, 0};
      // pms is stored as a row offset into the pitch table. ams is a right shift on the LFO value
      // of at most 126: shifts 3, 1 and 0 leave peaks of 15, 63 and 126, and shift 8 leaves
      // nothing.
      c.pms = (value & 7) * 32;
      c.ams = amsShift[(value >> 4) & 3];
      const int ch = static_cast<int>(&c - ym2612.ch);
      ym2612.pan[2 * ch] = (value & 0x80) ? 0xFFFFFFFFu : 0u;
      ym2612.pan[2 * ch + 1] = (value & 0x40) ? 0xFFFFFFFFu : 0u;
      break;
    }
    default:
      break;
  }
}

void ymWriteRegister(uint32_t address, uint8_t value) {
  const uint32_t low = address & 0xFF;
  if (low < 0x30) {
    if (!(address & 0x100)) ymWriteCommon(low, value);
  } else if (low < 0xA0) {
    ymWriteOperator(address, value);
  } else {
    ymWriteChannel(address, value);
  }
}

} // namespace

// Data on port 1 or 3 goes to the register latched last; the bank comes from the port used for the
// address, not from the data port.
void ym2612Write(uint32_t port, uint8_t data) {
  switch (port & 3) {
    case 0: ym2612.address = data; break;
    case 2: ym2612.address = static_cast<uint16_t>(data | 0x100); break;
    default: ymWriteRegister(ym2612.address & 0x1FF, data); break;
  }
}

// [SECTION] Reset and status

void ym2612Reset() {
  Ym2612Context& y = ym2612;
  if (y.mode & 0xC0) ymMarkRecompute(y.ch[2]);
  y.envTimer = 0;
  y.envCounter = 0;
  y.status &= 0xFC;
  y.lfoPeriod = 0;
  y.lfoTimer = 0;
  y.lfoStep = 0;
  y.lfoPm = 0;
  y.lfoAm = 126;
  y.timerACounter = 0;
  y.timerBCounter = 0;
  y.csmKey = 0;
  y.dacEnable = 0;
  y.dacOutput = 0;
  y.mode = 0x30;
  y.timerAValue = 0;
  y.timerAPeriod = 1024;
  y.timerBValue = 0;
  y.timerBPeriod = 4096;
  for (Ym2612Channel& c : y.ch) {
    c.delayed = 0;
    c.m1Out[0] = c.m1Out[1] = 0;
    for (Ym2612Operator& o : c.op) {
      o.phaseIncrement = -1;
      o.ssgInvert = 0;
      o.key = 0;
      o.phase = 0;
      o.envState = YM_ENV_OFF;
      o.volume = 1023;
      o.envOutput = 1023;
    }
  }
  // The registers are cleared through the normal write path so that the derived fields (shortcuts,
  // routes, masks, shifts) are rebuilt with them. 0xC0 enables both sides of each channel.
  for (uint32_t a = 0xB6; a >= 0xB4; --a) {
    for (uint32_t port : {0u, 2u}) {
      ym2612Write(port, static_cast<uint8_t>(a));
      ym2612Write(port + 1, 0xC0);
    }
  }
  // Going downwards clears the frequency latches at 0xA4-0xA6 and 0xAC-0xAE before the low-byte
  // registers that consume them.
  for (uint32_t a = 0xB2; a >= 0x30; --a) {
    for (uint32_t port : {0u, 2u}) {
      ym2612Write(port, static_cast<uint8_t>(a));
      ym2612Write(port + 1, 0);
    }
  }
}

uint8_t ym2612Read() { return ym2612.status & 3; }

// [SECTION] Rendering

namespace {

void ymRecomputeOperator(Ym2612Operator& o, uint32_t fc, uint32_t kc) {
  kc &= 31;
  // The sum wraps at 17 bits, so a negative detune on a very low frequency turns into a very high
  // one: fc 0 with detune -1 gives 0x1FFFF. For fc 4936, detune 2 and stored multiple 2 the
  // increment is 4938.
  o.phaseIncrement = static_cast<int32_t>((((fc + static_cast<uint32_t>(o.detuneRow[kc])) & 0x1FFFF) * o.mul) >> 1);
  const uint8_t k = static_cast<uint8_t>(kc >> (o.ksrShift & 3));
  if (k != o.ksr) {
    o.ksr = k;
    ymAttackShortcut(o);
    ymSetShortcut(o.decayRate + k, o.decayShift, o.decayRow);
    ymSetShortcut(o.sustainRate + k, o.sustainShift, o.sustainRow);
    ymSetShortcut(o.releaseRate + k, o.releaseShift, o.releaseRow);
  }
}

void ymRecomputeChannels() {
  Ym2612Context& y = ym2612;
  for (int ch = 0; ch < 6; ++ch) {
    Ym2612Channel& c = y.ch[ch];
    if (c.op[0].phaseIncrement != -1) continue;
    // In the channel 3 special modes three operators have their own frequency entry and C2 keeps
    // the channel's. The pairing must match entryOf in ymAdvancePhases.
    if (ch == 2 && (y.mode & 0xC0)) {
      ymRecomputeOperator(c.op[YM_M1], y.specialFc[1], y.specialKeyCode[1]);
      ymRecomputeOperator(c.op[YM_C1], y.specialFc[2], y.specialKeyCode[2]);
      ymRecomputeOperator(c.op[YM_M2], y.specialFc[0], y.specialKeyCode[0]);
      ymRecomputeOperator(c.op[YM_C2], c.fc, c.keyCode);
    } else {
      for (Ym2612Operator& o : c.op) ymRecomputeOperator(o, c.fc, c.keyCode);
    }
  }
}

void ymSsgStep() {
  for (Ym2612Channel& c : ym2612.ch) {
    for (Ym2612Operator& o : c.op) {
      // Runs every sample, not every envelope step, and acts on keyed operators whose volume has
      // reached half scale, where ymEnvClimb stops an SSG envelope.
      if (!(o.ssg & 8) || o.volume < 0x200 || o.envState <= YM_ENV_RELEASE) continue;
      const bool attacking = o.envState == YM_ENV_ATTACK;
      if (o.ssg & 1) {  // hold
        // Holding ends either silent or loud. With ssg 9 the output is not inverted, so volume
        // goes to 1023; with ssg 11 inversion is forced on and a volume of 512 reads as 0, full
        // level.
        if (o.ssg & 2) o.ssgInvert = 4;
        if (!attacking && o.ssgInvert == (o.ssg & 4)) o.volume = 1023;
      } else {  // loop
        // An alternating loop reverses direction and lets the phase run on; a repeating one
        // restarts the phase. Both then restart the envelope, unless it is still attacking.
        if (o.ssg & 2)
          o.ssgInvert ^= 4;
        else
          o.phase = 0;
        if (!attacking) ymEnvRestart(o);
      }
      if (o.ssgInvert != (o.ssg & 4))
        o.envOutput = static_cast<uint32_t>((0x200 - o.volume) & 1023) + o.totalLevel;
      else
        o.envOutput = static_cast<uint32_t>(o.volume) + o.totalLevel;
    }
  }
}

inline int32_t ymOperator(const Ym2612Operator& o, uint32_t env, int32_t modulation, uint32_t mask) {
  if (env >= YM_QUIET) return 0;
  // Modulation is added in sine-table entries, 1024 to a period, and wraps. Since 64 envelope
  // units make 512 level entries, they halve the amplitude: at the sine peak an envelope of 64
  // gives 4084 instead of 8168. The factor 8 also keeps the sign bit intact.
  const uint32_t index = static_cast<uint32_t>(
      ym2612SineTable[((o.phase >> 10) + static_cast<uint32_t>(modulation)) & 1023]) + 8 * env;
  if (index >= static_cast<uint32_t>(YM_LEVEL_ENTRIES)) return 0;
  // The mask acts on the two's complement value, so truncation rounds towards minus infinity: with
  // the 9-bit carrier mask -1 becomes -32 and 31 becomes 0.
  return static_cast<int32_t>(static_cast<uint32_t>(ym2612LevelTable[index]) & mask);
}

void ymComputeChannel(Ym2612Channel& c) {
  // The accumulators are shared by all channels, so they must be cleared before the delayed value
  // from this channel's previous sample is added.
  ym2612M2 = ym2612C1 = ym2612C2 = ym2612Mem = 0;
  if (c.memRoute) *c.memRoute += c.delayed;
  const uint32_t am = ym2612.lfoAm >> (c.ams & 31);
  const uint32_t* mask = ym2612OpMask[c.algorithm & 7];

  const Ym2612Operator& m1 = c.op[YM_M1];
  int32_t modulation = 0;
  // Feedback uses the sum of M1's last two outputs. At setting 7 two outputs of 8000 give 16000 >>
  // 3 = 2000 table entries, nearly two periods.
  if (c.feedbackShift < 10) modulation = (c.m1Out[0] + c.m1Out[1]) >> c.feedbackShift;
  const int32_t out1 = ymOperator(m1, m1.envOutput + (am & m1.amMask), modulation, mask[YM_M1]);
  c.m1Out[0] = c.m1Out[1];
  c.m1Out[1] = out1;
  if (c.route[YM_M1]) {
    *c.route[YM_M1] += out1;
  } else {  // algorithm 5: M1 modulates the other three
    // M2 does not see M1 in this sample: the value passes through ym2612Mem and reaches M2 in the
    // next one, while C1 and C2 use it at once.
    ym2612Mem += out1;
    ym2612C1 += out1;
    ym2612C2 += out1;
  }

  // This order is part of the routing: M2 and C1 must be finished before C2 reads its input, and
  // C1 comes after M2, which is why C1-to-M2 links need the delay.
  const Ym2612Operator& m2 = c.op[YM_M2];
  *c.route[YM_M2] += ymOperator(m2, m2.envOutput + (am & m2.amMask), ym2612M2 >> 1, mask[YM_M2]);
  const Ym2612Operator& c1 = c.op[YM_C1];
  *c.route[YM_C1] += ymOperator(c1, c1.envOutput + (am & c1.amMask), ym2612C1 >> 1, mask[YM_C1]);
  const Ym2612Operator& c2 = c.op[YM_C2];
  *c.route[YM_C2] += ymOperator(c2, c2.envOutput + (am & c2.amMask), ym2612C2 >> 1, mask[YM_C2]);
  // Stored last, after C1 has had its chance to add to ym2612Mem.
  c.delayed = ym2612Mem;
}

inline uint32_t ymPmIncrement(const Ym2612Operator& o, uint32_t blockFnum, int32_t v, uint32_t kc) {
  // Works on fnum doubled, so the LFO can shift pitch by half an fnum unit; the mask drops the
  // block bits. For blockFnum 0x2269 and v = 0 this gives 1234 << 4 >> 2 = 4936, the same as
  // ymSetFrequency, and v = 8 gives 4968.
  const uint32_t f = (blockFnum * 2 + static_cast<uint32_t>(v)) & 0xFFF;
  const uint32_t fc = (f << ((blockFnum >> 11) & 7)) >> 2;
  return (((fc + static_cast<uint32_t>(o.detuneRow[kc & 31])) & 0x1FFFF) * o.mul) >> 1;
}

inline int32_t ymPitchValue(uint32_t blockFnum, int32_t pms) {
  return ym2612PitchTable[((blockFnum & 0x7F0) >> 4) * 256 + static_cast<uint32_t>(pms) + ym2612.lfoPm];
}

void ymAdvancePhases(int ch) {
  Ym2612Channel& c = ym2612.ch[ch];
  if (c.pms != 0) {
    if (ch == 2 && (ym2612.mode & 0xC0)) {
      static constexpr int entryOf[4] = {1, 0, 2, -1};  // M1, M2, C1, C2
      for (int p = 0; p < 4; ++p) {
        Ym2612Operator& o = c.op[p];
        const uint32_t bf = entryOf[p] < 0 ? c.blockFnum : ym2612.specialBlockFnum[entryOf[p]];
        const int32_t v = ymPitchValue(bf, c.pms);
        o.phase += v ? ymPmIncrement(o, bf, v, c.keyCode) : static_cast<uint32_t>(o.phaseIncrement);
      }
      return;
    }
    const int32_t v = ymPitchValue(c.blockFnum, c.pms);
    // A zero shift falls through to the stored increments, which avoids recalculating them for an
    // unmodulated step.
    if (v != 0) {
      for (Ym2612Operator& o : c.op) o.phase += ymPmIncrement(o, c.blockFnum, v, c.keyCode);
      return;
    }
  }
  // Phases may overflow 32 bits without a jump, because 2^32 is a whole number of 2^20-unit
  // periods.
  for (Ym2612Operator& o : c.op) o.phase += static_cast<uint32_t>(o.phaseIncrement);
}

// Decay and sustain climb alike: an SSG operator four steps at a time up to half scale,
// a plain one a step at a time up to `ceiling`.
inline void ymEnvClimb(Ym2612Operator& o, int32_t inc, int32_t ceiling) {
  if (o.ssg & 8) {
    // An SSG operator stops once it reaches or slightly passes half scale (510 + 4 = 514);
    // ymSsgStep then decides whether it holds or loops.
    if (o.volume < 0x200) {
      o.volume += 4 * inc;
      ymEnvOutputSsg(o);
    }
  } else {
    o.volume += inc;
    if (o.volume > ceiling) o.volume = ceiling;
    ymEnvOutputPlain(o);
  }
}

inline void ymEnvelopeStep(Ym2612Operator& o, uint32_t counter) {
  uint8_t shift;
  uint8_t row;
  switch (o.envState) {
    case YM_ENV_ATTACK: shift = o.attackShift; row = o.attackRow; break;
    case YM_ENV_DECAY: shift = o.decayShift; row = o.decayRow; break;
    case YM_ENV_SUSTAIN: shift = o.sustainShift; row = o.sustainRow; break;
    case YM_ENV_RELEASE: shift = o.releaseShift; row = o.releaseRow; break;
    default: return;
  }
  // The envelope moves only when the low bits of the counter are zero. Rate index 50 has shift 7
  // and row 2: it acts every 128 counts, and at count 256 uses entry 2 of the row, an increment of
  // 1.
  if (counter & ((1u << shift) - 1)) return;
  const int32_t inc = ym2612EnvIncrement[row + ((counter >> shift) & 7)];
  switch (o.envState) {
    case YM_ENV_ATTACK:
      // ~volume is -(volume + 1), so the step is proportional to the remaining attenuation: from
      // 1023 with increment 8 the volume drops by 512 to 511. The shift rounds down, so even
      // volume 1 with increment 1 reaches 0.
      o.volume += (~o.volume * inc) >> 4;
      if (o.volume <= 0) {
        o.volume = 0;
        ymEnterDecayOrSustain(o);
      }
      ymEnvOutputSsg(o);
      break;
    case YM_ENV_DECAY:
      // No ceiling is needed here because the sustain level, at most 992, ends the decay. Any
      // overshoot past that level is kept.
      ymEnvClimb(o, inc, INT32_MAX);
      if (o.volume >= static_cast<int32_t>(o.sustainLevel)) o.envState = YM_ENV_SUSTAIN;
      break;
    case YM_ENV_SUSTAIN:
      ymEnvClimb(o, inc, 1023);
      break;
    case YM_ENV_RELEASE:
      // SSG operators release four times as fast and count as silent from half scale on, where
      // they jump to 1023 and switch off.
      if (o.ssg & 8) {
        if (o.volume < 0x200) o.volume += 4 * inc;
        if (o.volume >= 0x200) {
          o.volume = 1023;
          o.envState = YM_ENV_OFF;
        }
      } else {
        o.volume += inc;
        if (o.volume >= 1023) {
          o.volume = 1023;
          o.envState = YM_ENV_OFF;
        }
      }
      ymEnvOutputPlain(o);
      break;
    default:
      break;
  }
}

// Channels with several carriers can exceed the range: four outputs of 8168 add up to 32672 and
// are limited to 8191.
inline int32_t ymClamp14(int32_t v) {
  if (v > 8191) return 8191;
  if (v < -8192) return -8192;
  return v;
}

} // namespace

void ym2612Update(FmSample* out, int32_t n) {
  if (!out || n <= 0) return;
  Ym2612Context& y = ym2612;
  // Once per call is enough, since registers change only between calls. It must precede the loop,
  // or a pending -1 would be added as a phase step.
  ymRecomputeChannels();
  for (int32_t s = 0; s < n; ++s) {
    for (int32_t& v : ym2612ChOut) v = 0;
    ymSsgStep();
    const int computed = y.dacEnable ? 5 : 6;
    if (y.dacEnable) ym2612ChOut[5] = y.dacOutput;
    // With the DAC on, the sixth channel's synthesis is replaced by the DAC value, but its phases
    // and envelopes still advance below.
    for (int ch = 0; ch < computed; ++ch) ymComputeChannel(y.ch[ch]);
    for (int ch = 0; ch < 6; ++ch) ymAdvancePhases(ch);

    if (y.lfoPeriod != 0 && ++y.lfoTimer >= y.lfoPeriod) {
      y.lfoTimer = 0;
      y.lfoStep = static_cast<uint8_t>((y.lfoStep + 1) & 127);
      // Tremolo is a triangle: 126 at step 0, 0 at steps 63 and 64, and 126 again at step 127.
      // Pitch uses the step divided by 4, giving the 32 positions of a pitch-table row. Both apply
      // from the next sample.
      y.lfoAm = 2u * (y.lfoStep < 64 ? (y.lfoStep ^ 63u) : (y.lfoStep & 63u));
      y.lfoPm = y.lfoStep >> 2;
    }

    if (++y.envTimer >= 3) {
      y.envTimer = 0;
      // The counter runs 1-4095 and skips 0, a value that would pass the low-bit test for every
      // shift at once.
      if (++y.envCounter >= 4096) y.envCounter = 1;
      for (Ym2612Channel& c : y.ch)
        for (Ym2612Operator& o : c.op) ymEnvelopeStep(o, y.envCounter);
    }

    int32_t left = 0;
    int32_t right = 0;
    for (int ch = 0; ch < 6; ++ch) {
      const int32_t v = ymClamp14(ym2612ChOut[ch]);
      const uint32_t lm = y.pan[2 * ch];
      const uint32_t rm = y.pan[2 * ch + 1];
      left += static_cast<int32_t>(static_cast<uint32_t>(v) & lm);
      right += static_cast<int32_t>(static_cast<uint32_t>(v) & rm);
      // Because the offset is added per channel, silence is not zero for this variant: six silent
      // channels give 768 on each side.
      if (ym2612Variant == 0) {
        // The output stage's offset: a channel at 0 or above adds 128 whichever side it
        // is routed to; below 0 it adds -96 on an enabled side and -128 on a muted one.
        if (v >= 0) {
          left += 128;
          right += 128;
        } else {
          left += lm ? -96 : -128;
          right += rm ? -96 : -128;
        }
      }
    }
    out[s] = {left, right};

    // Times the CSM key. An overflow sets it to 1, the next sample shifts it to 2, and the key is
    // released after that sample has been rendered. A new overflow in the same sample sets it back
    // to 1 and prolongs the key.
    y.csmKey = static_cast<uint8_t>(y.csmKey << 1);
    if (y.mode & 1) {
      if (--y.timerACounter <= 0) {
        // The enable bit controls only the status flag; the reload and the CSM key happen
        // regardless.
        if (y.mode & 4) y.status |= 1;
        y.timerACounter = y.timerAPeriod;
        if ((y.mode & 0xC0) == 0x80) {
          ymCsmKeyOn();
          y.csmKey = 1;
        }
      }
    }
    if (y.csmKey & 2) {
      ymCsmKeyOff();
      y.csmKey = 0;
    }
  }
  // Timer B only raises a flag, so it is advanced once for the whole block, whereas timer A must
  // run per sample to key channel 3 at the right moment.
  if (y.mode & 2) {
    y.timerBCounter -= n;
    if (y.timerBCounter <= 0) {
      if (y.mode & 8) y.status |= 2;
      // Add whole periods until the counter is positive again.
      const int64_t period = y.timerBPeriod > 0 ? y.timerBPeriod : 1;
      const int64_t deficit = -static_cast<int64_t>(y.timerBCounter);
      // With 100 left, a period of 160 and 500 samples rendered, the counter is at -400; three
      // periods are added and it continues at 80. A counter of exactly 0 gets one full period.
      y.timerBCounter = static_cast<int32_t>(y.timerBCounter + (deficit / period + 1) * period);
    }
  }
}

// [SECTION] State restore

namespace {

inline uint32_t ymRateIndex(uint32_t v, uint32_t limit) { return v > limit ? limit : v; }

// 11 is the largest shift in ym2612RateShift.
inline uint8_t ymShortcutShift(uint8_t v) { return v > 11 ? 11 : v; }
inline uint8_t ymShortcutRow(uint8_t v) {
  // A row must be a multiple of 8, since a step adds 0-7 to it when reading ym2612EnvIncrement.
  v = static_cast<uint8_t>(v & ~7u);
  return v > YM_NO_CHANGE_ROW ? YM_NO_CHANGE_ROW : v;
}

// Fields are read strictly in stored order, so each skip matters: leaving one out would shift
// everything after it.
void ymReadOperator(StateReader& r, Ym2612Operator& o) {
  r.skip(4);  // detune row reference: rebuilt from the detune entries
  o.ksrShift = static_cast<uint8_t>(r.u8() & 3);
  r.skip(3);
  // Rate indices are looked up at index + ksr in 128-entry tables: the largest register
  // values give 94 (attack, decay, sustain) and 94 (release).
  o.attackRate = ymRateIndex(r.u32(), 94);
  o.decayRate = ymRateIndex(r.u32(), 94);
  o.sustainRate = ymRateIndex(r.u32(), 94);
  o.releaseRate = ymRateIndex(r.u32(), 94);
  // With rates held to 94, a ksr of at most 31 keeps every lookup at 125 or below.
  o.ksr = static_cast<uint8_t>(r.u8() & 31);
  r.skip(3);
  o.mul = r.u32();
  o.phase = r.u32();
  // A stored -1 is kept, so a channel saved with a recompute pending still gets it at the next
  // update.
  o.phaseIncrement = r.i32();
  o.envState = r.u8();
  if (o.envState > YM_ENV_ATTACK) o.envState = YM_ENV_OFF;
  r.skip(3);
  o.totalLevel = r.u32() & 0x3FF;
  o.volume = r.i32();
  if (o.volume < 0) o.volume = 0;
  if (o.volume > 1023) o.volume = 1023;
  o.sustainLevel = r.u32();
  o.envOutput = r.u32();
  o.attackShift = ymShortcutShift(r.u8());
  o.attackRow = ymShortcutRow(r.u8());
  o.decayShift = ymShortcutShift(r.u8());
  o.decayRow = ymShortcutRow(r.u8());
  o.sustainShift = ymShortcutShift(r.u8());
  o.sustainRow = ymShortcutRow(r.u8());
  o.releaseShift = ymShortcutShift(r.u8());
  o.releaseRow = ymShortcutRow(r.u8());
  o.ssg = r.u8() & 15;
  o.ssgInvert = r.u8() & 4;
  o.key = r.u8() ? 1 : 0;
  r.skip(1);
  o.amMask = r.u32();
}

void ymReadChannel(StateReader& r, Ym2612Channel& c) {
  for (Ym2612Operator& o : c.op) ymReadOperator(r, o);
  c.algorithm = r.u8() & 7;
  c.feedbackShift = r.u8();
  if (c.feedbackShift > 10) c.feedbackShift = 10;
  r.skip(2);
  c.m1Out[0] = r.i32();
  c.m1Out[1] = r.i32();
  // Operator outputs are at most 13 bits; keep the history within that so the sum and
  // shift stay in range.
  for (int32_t& v : c.m1Out) v = v > 8191 ? 8191 : (v < -8192 ? -8192 : v);
  r.skip(20);  // routes: rebuilt from the algorithm
  c.delayed = r.i32();
  c.delayed = c.delayed > 8191 ? 8191 : (c.delayed < -8192 ? -8192 : c.delayed);
  // Forces a multiple of 32 from 0 to 224, so that adding lfoPm (0-31) stays within one fnum block
  // of the pitch table.
  c.pms = static_cast<int32_t>(((r.u32() >> 5) & 7) << 5);
  const uint8_t ams = r.u8();
  c.ams = ams > 8 ? 8 : ams;
  r.skip(3);
  c.fc = r.u32();
  c.keyCode = r.u8() & 31;
  r.skip(3);
  c.blockFnum = r.u32() & 0x3FFF;
}

} // namespace

size_t ym2612RestoreState(const uint8_t* image, size_t size) {
  // The size is checked before anything is assigned, so a missing or short image leaves the
  // current chip state as it was. ym2612Variant and the operator masks are not restored from the
  // image and keep their present setting.
  if (!image || size < YM2612_STATE_BYTES) return stateImageCorrupt("YM2612 section too short");
  StateReader r{image, YM2612_STATE_BYTES};
  Ym2612Context& y = ym2612;
  for (Ym2612Channel& c : y.ch) ymReadChannel(r, c);
  y.dacEnable = r.u8() & 0x80;
  r.skip(3);
  y.dacOutput = r.i32();
  y.address = r.u16() & 0x1FF;
  y.status = r.u8() & 3;
  r.skip(1);
  y.mode = r.u32() & 0xFF;
  y.freqLatch = r.u8() & 0x3F;
  r.skip(3);
  y.timerAValue = static_cast<int32_t>(r.u32() & 0x3FF);
  y.timerAPeriod = r.i32();
  y.timerACounter = r.i32();
  y.timerBValue = static_cast<int32_t>(r.u32() & 0xFF);
  y.timerBPeriod = r.i32();
  y.timerBCounter = r.i32();
  // A period outside the chip's range is rebuilt from its value.
  if (y.timerAPeriod < 1 || y.timerAPeriod > 1024) y.timerAPeriod = 1024 - y.timerAValue;
  if (y.timerBPeriod < 16 || y.timerBPeriod > 4096) y.timerBPeriod = (256 - y.timerBValue) * 16;
  for (auto& row : y.detune)
    for (int32_t& v : row) v = r.i32();
  for (uint32_t& fc : y.specialFc) fc = r.u32();
  y.specialLatch = r.u8() & 0x3F;
  for (uint8_t& kc : y.specialKeyCode) kc = r.u8() & 31;
  for (uint32_t& bf : y.specialBlockFnum) bf = r.u32() & 0x3FFF;
  y.csmKey = r.u8() & 3;
  r.skip(3);
  // Any nonzero value becomes a full mask; a partial one would knock bits out of the samples.
  for (uint32_t& p : y.pan) p = r.u32() ? 0xFFFFFFFFu : 0u;
  y.envCounter = r.u32();
  if (y.envCounter >= 4096) y.envCounter = 1;
  y.envTimer = r.u32();
  if (y.envTimer > 2) y.envTimer = 0;
  y.lfoStep = r.u8() & 127;
  r.skip(3);
  y.lfoTimer = r.u32();
  y.lfoPeriod = r.u32();
  // With the LFO off the period is 0, so this also resets the timer.
  if (y.lfoTimer >= y.lfoPeriod) y.lfoTimer = 0;
  y.lfoAm = r.u32();
  if (y.lfoAm > 126) y.lfoAm = 126;
  y.lfoPm = r.u32() & 31;

  // 24 detune entries of 2 bytes: the low 3 bits of the first give the operator's row.
  for (Ym2612Channel& c : y.ch) {
    for (Ym2612Operator& o : c.op) {
      // Row pointers can only be set here, because the row numbers come at the end of the image,
      // after the operators and the detune entries.
      o.detuneRow = y.detune[r.u8() & 7];
      r.skip(1);
    }
    // The routes hold pointers into this process, so they are derived again from the restored
    // algorithm.
    ym2612SetRoutes(c);
  }
  return YM2612_STATE_BYTES;
}

} // namespace emu
