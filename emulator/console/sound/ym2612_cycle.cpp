// YM2612 cycle core: one internal cycle per call, 24 cycles per output sample.
//
// [SECTION] ROM tables
// [SECTION] Register path
// [SECTION] Phase generator
// [SECTION] Envelope generator
// [SECTION] Operator and output stages
// [SECTION] Timers and LFO
// [SECTION] Cycle
// [SECTION] Reset, latch and status
// [SECTION] Unit and state restore
#include "emulator/console/sound/ym2612_cycle_internal.h"

#include "emulator/console/sound/sound.h"

#include <cmath>
#include <cstring>

namespace emu {


// [SECTION] ROM tables

namespace {

struct CycleRoms {
  uint16_t logSine[256];
  uint16_t exp[256];
};

CycleRoms buildRoms() {
  CycleRoms r{};
  for (int i = 0; i < 256; ++i) {
    const double s = std::sin((i + 0.5) * 3.14159265358979323846 / 512.0);
    r.logSine[i] = static_cast<uint16_t>(std::lround(-std::log2(s) * 256.0));
    r.exp[i] = static_cast<uint16_t>(std::lround((std::pow(2.0, i / 256.0) - 1.0) * 1024.0));
  }
  return r;
}

const CycleRoms roms = buildRoms();

// Detune base steps, indexed by (sum AND 1) x 4 + (key code AND 3).
constexpr uint8_t kDetune[8] = {16, 17, 19, 20, 22, 24, 27, 29};

// Pitch-modulation shifts by PMS and mirrored LFO step (two partial shifts added).
constexpr uint8_t kPmShiftA[8][8] = {
    {7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 2, 2, 2, 2}, {7, 7, 7, 2, 2, 2, 7, 7},
    {7, 7, 2, 2, 7, 7, 2, 2}, {7, 7, 2, 7, 7, 7, 2, 7}, {7, 7, 7, 2, 7, 7, 2, 1},
    {7, 7, 7, 2, 7, 7, 2, 1}, {7, 7, 7, 2, 7, 7, 2, 1}};
constexpr uint8_t kPmShiftB[8][8] = {
    {7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 1, 1},
    {7, 7, 7, 7, 1, 1, 1, 1}, {7, 7, 7, 1, 1, 1, 1, 0}, {7, 7, 1, 1, 0, 0, 0, 0},
    {7, 7, 1, 1, 0, 0, 0, 0}, {7, 7, 1, 1, 0, 0, 0, 0}};

// Extra envelope shift for rates 48-63 by rate AND 3 and the counter's low bits.
constexpr uint8_t kEgStep[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};

constexpr uint8_t kKeyCode[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};

constexpr uint16_t kLfoPeriod[8] = {108, 77, 71, 67, 62, 44, 8, 5};

// Operator rows in time order are S1, S3, S2, S4 (row index = slot / 6). Modulation
// inputs of each row by algorithm, as bit sets over the rows' outputs:
//   bits 0-3: the last output of rows 0-3 (for a row computed later in the sample this is
//   the previous sample's); bits 4-7: the output before that (used where the chip
//   delays an earlier row's output by one sample).
// S2 is row 2, S3 row 1.
constexpr uint8_t R0 = 1, R1 = 2, R2 = 4, R3 = 8, P0 = 16, P2 = 64;
constexpr uint8_t kModIn[8][4] = {
    // rows:     S1  S3        S2  S4
    /* 0 */ {0, R2, R0, R1},        // S1>S2>S3>S4
    /* 1 */ {0, P0 | R2, 0, R1},    // (S1+S2)>S3>S4
    /* 2 */ {0, R2, 0, R0 | R1},    // S2>S3, (S1+S3)>S4
    /* 3 */ {0, 0, R0, P2 | R1},    // S1>S2, (S2+S3)>S4
    /* 4 */ {0, 0, R0, R1},         // S1>S2, S3>S4
    /* 5 */ {0, P0, R0, R0},        // S1 into S2, S3, S4
    /* 6 */ {0, 0, R0, 0},          // S1>S2
    /* 7 */ {0, 0, 0, 0},
};
// Carrier rows by algorithm (bit per row).
constexpr uint8_t kCarrier[8] = {8, 8, 8, 8, 4 | 8, 2 | 4 | 8, 2 | 4 | 8, 15};

inline uint32_t slotChannel(uint32_t slot) { return slot % 6; }
inline uint32_t slotRow(uint32_t slot) { return slot / 6; }

} // namespace


Ym2612CycleUnit ym2612CycUnit;

const uint16_t* ym2612CycLogSineTable() { return roms.logSine; }
const uint16_t* ym2612CycExpTable() { return roms.exp; }

// [SECTION] Register path

namespace {

void applyKeyOn(Ym2612CycleState* s, uint32_t ch) {
  static constexpr uint8_t rowOp[4] = {0, 2, 1, 3};  // rows S1, S3, S2, S4
  for (uint32_t r = 0; r < 4; ++r) s->keyReg[r * 6 + ch] = s->keyOnBits[rowOp[r]];
  s->keyOnPending = 0;
}

void applyModeRegister(Ym2612CycleState* s, uint32_t address, uint8_t v) {
  switch (address) {
    case 0x21:
      for (int b = 0; b < 8; ++b) s->test21[b] = (v >> b) & 1;
      break;
    case 0x22:
      s->lfoEnable = (v & 8) ? 127 : 0;
      s->lfoFreq = v & 7;
      break;
    case 0x24:
      s->timerAValue = static_cast<uint16_t>((s->timerAValue & 3) | (v << 2));
      break;
    case 0x25:
      s->timerAValue = static_cast<uint16_t>((s->timerAValue & 0x3FC) | (v & 3));
      break;
    case 0x26:
      s->timerBValue = v;
      break;
    case 0x27: {
      s->modeReg = v;
      s->ch3Mode = v >> 6;
      const uint8_t loadA = v & 1, loadB = (v >> 1) & 1;
      if (loadA && !s->timerALoad) s->timerACounter = s->timerAValue;
      if (loadB && !s->timerBLoad) s->timerBCounter = static_cast<uint8_t>(s->timerBValue);
      s->timerALoad = loadA;
      s->timerBLoad = loadB;
      s->timerAEnable = (v >> 2) & 1;
      s->timerBEnable = (v >> 3) & 1;
      s->timerAReset = (v >> 4) & 1;
      s->timerBReset = (v >> 5) & 1;
      if (s->timerAReset) s->timerAOverflow = 0;
      if (s->timerBReset) s->timerBOverflow = 0;
      break;
    }
    case 0x28: {
      // A key-on that has not reached its channel yet takes effect now rather than be lost.
      if (s->keyOnPending && s->keyOnChannel < 6) applyKeyOn(s, s->keyOnChannel);
      s->keyOnPending = 1;
      const uint8_t ch = v & 3;
      if (ch == 3) {
        s->keyOnChannel = 0xFF;
      } else {
        s->keyOnChannel = static_cast<uint8_t>(ch + ((v & 4) ? 3 : 0));
      }
      s->keyOnBits[0] = (v >> 4) & 1;  // operator 1
      s->keyOnBits[1] = (v >> 5) & 1;  // operator 2
      s->keyOnBits[2] = (v >> 6) & 1;  // operator 3
      s->keyOnBits[3] = (v >> 7) & 1;  // operator 4
      break;
    }
    case 0x2A:
      s->dacData = static_cast<uint16_t>(((v ^ 0x80) << 1) | (s->test2C[3] & 1));
      break;
    case 0x2B:
      s->dacEnable = v >> 7;
      break;
    case 0x2C:
      for (int b = 0; b < 8; ++b) s->test2C[b] = (v >> b) & 1;
      s->dacData = static_cast<uint16_t>((s->dacData & 0x1FE) | s->test2C[3]);
      break;
    default:
      break;
  }
}

// Slot of an operator register address (0x30-0x9F), or -1 for a missing channel.
int operatorSlot(uint32_t address) {
  const uint32_t ch = address & 3;
  if (ch == 3) return -1;
  const uint32_t row = (address >> 2) & 3;
  return static_cast<int>(row * 6 + ((address & 0x100) ? 3 : 0) + ch);
}

int channelIndex(uint32_t address) {
  const uint32_t ch = address & 3;
  if (ch == 3) return -1;
  return static_cast<int>(((address & 0x100) ? 3 : 0) + ch);
}

void applyOperatorRegister(Ym2612CycleState* s, uint32_t slot, uint32_t address, uint8_t v) {
  switch (address & 0xF0) {
    case 0x30:
      s->mul[slot] = (v & 15) ? static_cast<uint8_t>((v & 15) * 2) : 1;
      s->dt[slot] = (v >> 4) & 7;
      break;
    case 0x40: s->tl[slot] = v & 0x7F; break;
    case 0x50:
      s->ar[slot] = v & 0x1F;
      s->ks[slot] = v >> 6;
      break;
    case 0x60:
      s->dr[slot] = v & 0x1F;
      s->am[slot] = v >> 7;
      break;
    case 0x70: s->sr[slot] = v & 0x1F; break;
    case 0x80:
      s->rr[slot] = v & 15;
      s->sl[slot] = (v >> 4) == 15 ? 31 : (v >> 4);
      break;
    case 0x90: s->ssg[slot] = v & 15; break;
    default: break;
  }
}

void applyChannelRegister(Ym2612CycleState* s, uint32_t ch, uint32_t address, uint8_t v) {
  const uint32_t reg = address & 0xFC;
  const bool bank0 = (address & 0x100) == 0;
  switch (reg) {
    case 0xA0: {
      const uint16_t f = static_cast<uint16_t>(((s->freqLatch & 7) << 8) | v);
      s->fnum[ch] = f;
      s->block[ch] = (s->freqLatch >> 3) & 7;
      s->keyCode[ch] = static_cast<uint8_t>((s->block[ch] << 2) | kKeyCode[f >> 7]);
      break;
    }
    case 0xA4: s->freqLatch = v & 0x3F; break;
    case 0xA8:
      if (bank0) {
        const uint32_t e = address & 3;
        const uint16_t f = static_cast<uint16_t>(((s->freqLatch3 & 7) << 8) | v);
        s->fnum3[e] = f;
        s->block3[e] = (s->freqLatch3 >> 3) & 7;
        s->keyCode3[e] = static_cast<uint8_t>((s->block3[e] << 2) | kKeyCode[f >> 7]);
      }
      break;
    case 0xAC:
      if (bank0) s->freqLatch3 = v & 0x3F;
      break;
    case 0xB0:
      s->algorithm[ch] = v & 7;
      s->feedback[ch] = (v >> 3) & 7;
      break;
    case 0xB4:
      s->panLeft[ch] = v >> 7;
      s->panRight[ch] = (v >> 6) & 1;
      s->ams[ch] = (v >> 4) & 3;
      s->pms[ch] = v & 7;
      break;
    default: break;
  }
}

// Applies the pending data byte when the cycle reaches its slot or channel; `force`
// applies it at once (a newer write arrived before its slot came round).
void applyPending(Ym2612CycleState* s, bool force) {
  if (!s->regPending) return;
  const uint32_t address = s->regAddress;
  const uint32_t low = address & 0xFF;
  if (low >= 0x30 && low < 0xA0) {
    const int slot = operatorSlot(address);
    if (slot < 0) {
      s->regPending = 0;
      return;
    }
    if (!force && static_cast<uint32_t>(slot) != s->cycle) return;
    applyOperatorRegister(s, static_cast<uint32_t>(slot), address, s->regData);
  } else if (low >= 0xA0 && low < 0xB8) {
    // A8-AE carry channel 3's special frequencies; the latches take no channel.
    const int ch = ((low & 0xFC) == 0xA8 || (low & 0xFC) == 0xAC) ? 2 : channelIndex(address);
    if (ch < 0) {
      s->regPending = 0;
      return;
    }
    if (!force && static_cast<uint32_t>(ch) != s->cycle % 6) return;
    applyChannelRegister(s, static_cast<uint32_t>(ch), address, s->regData);
  }
  s->regPending = 0;
}

// Takes the bus latch: an address, or a data byte for the armed address.
void consumeLatch(Ym2612CycleState* s) {
  if (s->addressWrite) {
    s->addressWrite = 0;
    // Addresses 0x00-0x0F belong to another unit of the chip: the path disarms.
    if (s->writeData & 0xF0) {
      s->regAddress = s->writeData;
      s->regArmed = 1;
    } else {
      s->regArmed = 0;
    }
  }
  if (s->dataWrite) {
    s->dataWrite = 0;
    if (s->regArmed) {
      applyPending(s, true);
      const uint8_t v = static_cast<uint8_t>(s->writeData & 0xFF);
      s->busy = 1;
      s->busyCounter = YMC_BUSY_CYCLES;
      const uint32_t address = s->regAddress;
      if (address < 0x30) {
        applyModeRegister(s, address, v);  // bank 1 has no mode registers
      } else if ((address & 0xFF) >= 0x30 && (address & 0xFF) < 0xB8) {
        s->regData = v;
        s->regPending = 1;
      }
    }
  }
}

void registerPath(Ym2612CycleState* s) {
  applyPending(s, false);
  consumeLatch(s);
}

} // namespace

// [SECTION] Phase generator

uint32_t ym2612CycPhaseIncrement(const Ym2612CycleState* s, uint32_t slot) {
  const uint32_t ch = slotChannel(slot);
  const uint32_t row = slotRow(slot);
  uint32_t f = s->fnum[ch];
  uint32_t block = s->block[ch];
  uint32_t kc = s->keyCode[ch];
  if (ch == 2 && s->ch3Mode != 0 && row != 3) {
    // Special mode: S1 from A9, S3 from A8, S2 from AA; S4 keeps the channel's.
    static constexpr uint8_t entry[3] = {1, 0, 2};
    const uint32_t e = entry[row];
    f = s->fnum3[e];
    block = s->block3[e];
    kc = s->keyCode3[e];
  }
  f &= 0x7FF;
  block &= 7;
  kc &= 31;

  // Pitch modulation: the LFO step p (0-31) folds into 8 mirrored steps; bit 4 is the sign.
  const uint32_t p = s->lfoPm & 31;
  const uint32_t pms = s->pms[ch] & 7;
  uint32_t m = 0;
  if (pms) {
    uint32_t q = p & 7;
    if (p & 8) q = 7 - q;
    m = ((f >> 4) >> kPmShiftA[pms][q]) + ((f >> 4) >> kPmShiftB[pms][q]);
    if (pms > 5) m <<= (pms - 5);
    m >>= 2;
  }
  uint32_t f2 = (p & 16) ? (2 * f - m) : (2 * f + m);
  f2 &= 0xFFF;
  uint32_t base = ((f2 << block) & 0x7FFFF) >> 2;

  const uint32_t dt = s->dt[slot] & 7;
  if (dt & 3) {
    const uint32_t c = kc > 28 ? 28 : kc;
    static constexpr uint32_t extra[4] = {0, 0, 2, 3};
    const uint32_t sum = (c >> 2) + 9 + extra[dt & 3];
    const uint32_t d = kDetune[(sum & 1) * 4 + (c & 3)] >> (9 - (sum >> 1));
    base = (dt & 4) ? base - d : base + d;
    base &= 0x1FFFF;
  }
  const uint32_t mul = s->mul[slot] ? s->mul[slot] : 1;
  return ((base * mul) >> 1) & 0xFFFFF;
}

// [SECTION] Envelope generator

namespace {

uint32_t keyScale(const Ym2612CycleState* s, uint32_t slot) {
  const uint32_t ch = slotChannel(slot);
  uint32_t kc = s->keyCode[ch];
  const uint32_t row = slotRow(slot);
  if (ch == 2 && s->ch3Mode != 0 && row != 3) {
    static constexpr uint8_t entry[3] = {1, 0, 2};
    kc = s->keyCode3[entry[row]];
  }
  return (kc & 31) >> ((s->ks[slot] & 3) ^ 3);
}

// Envelope increment (a shift amount, 0 = no step) of `rate` (0-63) this sample.
uint32_t egIncrement(const Ym2612CycleState* s, uint32_t rate) {
  if (rate == 0 || !s->egClock) return 0;
  if (rate < 48) {
    const uint32_t sh = ((rate >> 2) + s->egShiftCount) & 15;
    if (sh == 12) return 1;
    if (sh == 13) return (rate >> 1) & 1;
    if (sh == 14) return rate & 1;
    return 0;
  }
  const uint32_t inc = kEgStep[rate & 3][s->egCounter & 3] + (rate >> 2) - 11;
  return inc > 4 ? 4 : inc;
}

uint32_t egRate(const Ym2612CycleState* s, uint32_t slot, uint8_t state) {
  uint32_t r;
  switch (state) {
    case YMC_EG_ATTACK: r = s->ar[slot] & 31; break;
    case YMC_EG_DECAY: r = s->dr[slot] & 31; break;
    case YMC_EG_SUSTAIN: r = s->sr[slot] & 31; break;
    default: r = ((s->rr[slot] & 15) << 1) | 1; break;
  }
  if (r == 0) return 0;
  r = 2 * r + keyScale(s, slot);
  return r > 63 ? 63 : r;
}

bool ssgInverted(const Ym2612CycleState* s, uint32_t slot) {
  const uint8_t ssg = s->ssg[slot];
  if (!(ssg & 8) || !s->keyState[slot]) return false;
  return (s->ssgInvert[slot] ^ ((ssg >> 2) & 1)) != 0;
}

void envelopeStep(Ym2612CycleState* s, uint32_t slot) {
  const uint32_t ch = slotChannel(slot);
  const bool csmKey = ch == 2 && s->csmActive;
  const bool k = s->keyReg[slot] || csmKey;
  const bool k0 = s->keyState[slot] != 0;
  const uint8_t ssg = s->ssg[slot];
  const bool ssgOn = (ssg & 8) != 0;
  uint32_t level = s->egLevel[slot] & 1023;
  uint8_t state = s->egState[slot] & 3;

  // SSG-EG at the end of a decay (level bit 9 reached while keyed).
  bool hold = false;
  if (ssgOn && k0 && k && state != YMC_EG_ATTACK && (level & 0x200)) {
    if (ssg & 1) {
      hold = true;
      if (ssg & 2) s->ssgInvert[slot] = 1;
    } else {
      if (ssg & 2) {
        s->ssgInvert[slot] ^= 1;
      } else {
        s->ssgPgReset[slot] = 1;
      }
      s->ssgRepeat[slot] = 1;
    }
  }

  const bool freshKey = k && !k0;
  const bool keyOn = freshKey || (k0 && k && s->ssgRepeat[slot]);
  const bool keyOff = k0 && !k;
  if (freshKey || s->ssgPgReset[slot]) s->pgReset[slot] = 1;
  s->ssgPgReset[slot] = 0;
  s->ssgRepeat[slot] = 0;

  if (keyOff && ssgOn && ((s->ssgInvert[slot] ^ ((ssg >> 2) & 1)) != 0)) {
    level = (0x200 - level) & 0x3FF;  // the inversion becomes the released level
  }
  if (freshKey) s->ssgInvert[slot] = 0;

  const bool envOff = ssgOn ? (level >> 9) != 0 : (level & 0x3F0) == 0x3F0;
  uint32_t next = level;
  int32_t add = 0;
  if (keyOn) {
    state = YMC_EG_ATTACK;
    const uint32_t rate = egRate(s, slot, YMC_EG_ATTACK);
    if ((rate >> 1) == 31) next = 0;
  } else {
    switch (state) {
      case YMC_EG_ATTACK: {
        if (level == 0) {
          state = YMC_EG_DECAY;
          break;
        }
        const uint32_t rate = egRate(s, slot, state);
        const uint32_t inc = egIncrement(s, rate);
        if (inc && (rate >> 1) != 31 && k) {
          add = (static_cast<int32_t>(~level) * (1 << inc)) >> 5;
        }
        break;
      }
      case YMC_EG_DECAY:
        if ((level >> 5) == (s->sl[slot] & 31)) {
          state = YMC_EG_SUSTAIN;
          break;
        }
        [[fallthrough]];
      case YMC_EG_SUSTAIN:
      case YMC_EG_RELEASE:
        if (!envOff) {
          const uint32_t inc = egIncrement(s, egRate(s, slot, state));
          if (inc) add = (1 << (inc - 1)) * (ssgOn ? 4 : 1);
        }
        break;
      default: break;
    }
    if (!k) state = YMC_EG_RELEASE;
  }
  if (!keyOn && !hold && state != YMC_EG_ATTACK && envOff) {
    state = YMC_EG_RELEASE;
    next = 1023;
  }
  if (hold && !ssgInverted(s, slot)) next = 1023;  // a plain hold sits at silence
  int32_t lv = static_cast<int32_t>(next) + add;
  if (lv < 0) lv = 0;
  s->egLevel[slot] = static_cast<uint16_t>(lv & 1023);
  s->egState[slot] = state;
  s->keyState[slot] = k ? 1 : 0;
}

void envelopeOutput(Ym2612CycleState* s, uint32_t slot) {
  uint32_t level = s->egLevel[slot] & 1023;
  if (ssgInverted(s, slot) && s->egState[slot] != YMC_EG_RELEASE) {
    level = level >= 0x200 ? 0 : (0x200 - level) & 0x3FF;
  }
  const uint32_t ch = slotChannel(slot);
  static constexpr uint8_t amShift[4] = {8, 3, 1, 0};
  const uint32_t am = s->am[slot] ? (static_cast<uint32_t>(s->lfoAm) >> amShift[s->ams[ch] & 3]) : 0;
  uint32_t out = level + (static_cast<uint32_t>(s->tl[slot] & 0x7F) << 3) + am;
  if (out > 1023) out = 1023;
  s->egOut[slot] = static_cast<uint16_t>(out);
}

// [SECTION] Operator and output stages

void operatorStage(Ym2612CycleState* s, uint32_t slot) {
  const uint32_t ch = slotChannel(slot);
  const uint32_t row = slotRow(slot);
  const uint32_t alg = s->algorithm[ch] & 7;

  int32_t mod = 0;
  if (row == 0) {
    const uint32_t fb = s->feedback[ch] & 7;
    if (fb) mod = (s->opOut[ch] + s->opPrev[ch]) >> (10 - fb);
  } else {
    const uint8_t in = kModIn[alg][row];
    int32_t sum = 0;
    for (uint32_t r = 0; r < 4; ++r) {
      if (in & (1u << r)) sum += s->opOut[r * 6 + ch];
      if (in & (16u << r)) sum += s->opPrev[r * 6 + ch];
    }
    mod = sum >> 1;
  }

  const uint32_t p = ((s->phase[slot] >> 10) + static_cast<uint32_t>(mod)) & 0x3FF;
  const uint32_t quarter = (p & 0x100) ? (~p & 0xFF) : (p & 0xFF);
  const uint32_t level = roms.logSine[quarter] + (static_cast<uint32_t>(s->egOut[slot] & 1023) << 2);
  int32_t out = 0;
  if (level < 8192) {
    out = static_cast<int32_t>(((roms.exp[~level & 0xFF] | 0x400u) << 2) >> (level >> 8));
    if (p & 0x200) out = -out;
  }
  s->opPrev[slot] = s->opOut[slot];
  s->opOut[slot] = static_cast<int16_t>(out);

  if (row == 0) s->chAcc[ch] = 0;
  if (kCarrier[alg] & (1u << row)) {
    int32_t acc = s->chAcc[ch] + (out >> 5);
    if (acc > 255) acc = 255;
    if (acc < -256) acc = -256;
    s->chAcc[ch] = static_cast<int16_t>(acc);
  }
  if (row == 3) s->chOut[ch] = s->chAcc[ch];

  // Phase generator for the same slot: reset on a key-on, else advance.
  if (s->pgReset[slot]) {
    s->pgReset[slot] = 0;
    s->phase[slot] = 0;
  } else {
    s->phase[slot] = (s->phase[slot] + ym2612CycPhaseIncrement(s, slot)) & 0xFFFFF;
  }
}

void outputStage(Ym2612CycleState* s, int16_t out[2]) {
  const uint32_t c = s->cycle;
  if ((c & 3) == 0) {
    const uint32_t ch = (c % 6) + (c < 12 ? 1 : 0);
    s->outChannel = static_cast<uint8_t>(ch);
    s->outPanLeft = s->panLeft[ch];
    s->outPanRight = s->panRight[ch];
    int32_t v = s->chOut[ch];
    if (ch == 5 && s->dacEnable) {
      const int32_t d = s->dacData & 0x1FF;
      v = (d & 0x100) ? d - 0x200 : d;
    }
    s->outValue = static_cast<int16_t>(v);
    out[0] = out[1] = 0;
  } else {
    out[0] = s->outPanLeft ? s->outValue : 0;
    out[1] = s->outPanRight ? s->outValue : 0;
  }
}

// [SECTION] Timers and LFO

void timersStep(Ym2612CycleState* s) {
  bool csmKey = false;
  if (s->timerALoad) {
    uint32_t cnt = s->timerACounter + 1u;
    if (cnt >= 1024) {
      cnt = s->timerAValue & 0x3FF;
      if (s->timerAEnable) s->timerAOverflow = 1;
      if (s->ch3Mode == 2) csmKey = true;
    }
    s->timerACounter = static_cast<uint16_t>(cnt);
  }
  s->csmActive = csmKey ? 1 : 0;
  s->csm = s->csmActive;
  s->timerBPrescaler = (s->timerBPrescaler + 1) & 15;
  if (s->timerBPrescaler == 0 && s->timerBLoad) {
    uint32_t cnt = s->timerBCounter + 1u;
    if (cnt >= 256) {
      cnt = s->timerBValue & 0xFF;
      if (s->timerBEnable) s->timerBOverflow = 1;
    }
    s->timerBCounter = static_cast<uint8_t>(cnt);
  }
}

void lfoStep(Ym2612CycleState* s) {
  if (s->lfoEnable) {
    if (++s->lfoCounter >= kLfoPeriod[s->lfoFreq & 7]) {
      s->lfoCounter = 0;
      s->lfoStep = (s->lfoStep + 1) & 127;
    }
  } else {
    s->lfoCounter = 0;
    s->lfoStep = 0;
  }
  const uint32_t st = s->lfoStep;
  s->lfoAm = static_cast<uint8_t>(2 * ((st & 64) ? (st & 63) : (63 - st)));
  s->lfoPm = static_cast<uint8_t>(st >> 2);
}

void envelopeClock(Ym2612CycleState* s) {
  s->egClock = 0;
  if (++s->egPrescaler >= 3) {
    s->egPrescaler = 0;
    s->egCounter = (s->egCounter + 1) & 0xFFF;
    s->egClock = 1;
    uint32_t n = 0;
    if (s->egCounter) {
      n = 1;
      while (!(s->egCounter & (1u << (n - 1)))) ++n;
    }
    s->egShiftCount = static_cast<uint8_t>(n);
  }
}

} // namespace

// [SECTION] Cycle

void ym2612CycClock(Ym2612CycleState* s, int16_t out[2]) {
  const uint32_t c = s->cycle % 24;
  s->cycle = c;
  s->slot = c;
  s->channel = c % 6;

  if (c == 0) envelopeClock(s);
  if (c == 1) timersStep(s);
  if (c == 23) lfoStep(s);

  // Key-on latch reaches its channel.
  if (s->keyOnChannel == c % 6) applyKeyOn(s, c % 6);

  outputStage(s, out);
  s->outLeft = out[0];
  s->outRight = out[1];

  operatorStage(s, (c + 19) % 24);
  envelopeStep(s, (c + 22) % 24);
  envelopeOutput(s, (c + 23) % 24);

  registerPath(s);

  if (s->busyCounter && --s->busyCounter == 0) s->busy = 0;
  if (s->statusHold) --s->statusHold;
  s->cycle = (c + 1) % 24;
}

// [SECTION] Reset, latch and status

void ym2612CycReset(Ym2612CycleState* s) {
  std::memset(s, 0, sizeof *s);
  for (int i = 0; i < 24; ++i) {
    s->egLevel[i] = 1023;
    s->egOut[i] = 1023;
    s->egState[i] = YMC_EG_RELEASE;
    s->mul[i] = 1;
  }
  for (int c = 0; c < 6; ++c) {
    s->panLeft[c] = 1;
    s->panRight[c] = 1;
  }
  s->keyOnChannel = 0xFF;
}

void ym2612CycLatch(Ym2612CycleState* s, uint32_t port, uint8_t data) {
  // The chip takes one bus write per cycle. A second write before the next cycle would
  // overwrite the first in the latch; it is applied first instead, so no write is lost.
  if (s->addressWrite || s->dataWrite) consumeLatch(s);
  s->writeData = static_cast<uint16_t>(((port & 2) << 7) | data);
  if (port & 1) {
    s->dataWrite = 1;
  } else {
    s->addressWrite = 1;
  }
}

uint8_t ym2612CycRead(Ym2612CycleState* s, uint32_t port) {
  (void)port;  // chip type 2: the status reads through every port
  s->status = static_cast<uint8_t>((s->busy << 7) | (s->timerBOverflow << 1) | s->timerAOverflow);
  s->statusHold = YMC_STATUS_HOLD_CYCLES;
  return s->statusHold ? s->status : 0;
}

void ym2612CycSanitise(Ym2612CycleState* s) {
  s->cycle %= 24;
  s->slot = s->cycle;
  s->channel = s->cycle % 6;
  s->lfoFreq &= 7;
  s->lfoStep &= 127;
  if (s->lfoCounter > 108) s->lfoCounter = 0;
  s->lfoPm &= 31;
  if (s->lfoAm > 126) s->lfoAm = 126;
  s->egPrescaler %= 3;
  s->egCounter &= 0xFFF;
  if (s->egShiftCount > 12) s->egShiftCount = 0;
  if (s->busyCounter > YMC_BUSY_CYCLES) s->busyCounter = YMC_BUSY_CYCLES;
  if (s->statusHold > YMC_STATUS_HOLD_CYCLES) s->statusHold = YMC_STATUS_HOLD_CYCLES;
  s->regAddress &= 0x1FF;
  s->writeData &= 0x1FF;
  for (int i = 0; i < 24; ++i) {
    s->phase[i] &= 0xFFFFF;
    s->egState[i] &= 3;
    s->egLevel[i] &= 1023;
    s->egOut[i] &= 1023;
    s->ks[i] &= 3;
    s->ar[i] &= 31;
    s->sr[i] &= 31;
    s->dr[i] &= 31;
    s->rr[i] &= 15;
    s->dt[i] &= 7;
    if (s->mul[i] == 0 || s->mul[i] > 30) s->mul[i] = 1;
    s->sl[i] &= 31;
    s->tl[i] &= 0x7F;
    s->am[i] &= 1;
    s->ssg[i] &= 15;
    s->ssgInvert[i] &= 1;
    if (s->opOut[i] > 8191 || s->opOut[i] < -8192) s->opOut[i] = 0;
    if (s->opPrev[i] > 8191 || s->opPrev[i] < -8192) s->opPrev[i] = 0;
  }
  for (int c = 0; c < 6; ++c) {
    s->fnum[c] &= 0x7FF;
    s->block[c] &= 7;
    s->keyCode[c] &= 31;
    s->fnum3[c] &= 0x7FF;
    s->block3[c] &= 7;
    s->keyCode3[c] &= 31;
    s->algorithm[c] &= 7;
    s->feedback[c] &= 7;
    s->panLeft[c] &= 1;
    s->panRight[c] &= 1;
    s->ams[c] &= 3;
    s->pms[c] &= 7;
    if (s->chAcc[c] > 255 || s->chAcc[c] < -256) s->chAcc[c] = 0;
    if (s->chOut[c] > 255 || s->chOut[c] < -256) s->chOut[c] = 0;
  }
  s->timerAValue &= 0x3FF;
  s->timerACounter &= 0x3FF;
  s->timerBValue &= 0xFF;
  s->timerBPrescaler &= 15;
  s->ch3Mode &= 3;
  if (s->keyOnChannel > 5) s->keyOnChannel = 0xFF;
  s->keyOnPending &= 1;
  s->dacData &= 0x1FF;
  if (s->outChannel > 5) s->outChannel = 0;
  if (s->outValue > 255 || s->outValue < -256) s->outValue = 0;
  s->outPanLeft &= 1;
  s->outPanRight &= 1;
}

// [SECTION] Unit and state restore

void ym2612CycUnitInit() {
  std::memset(&ym2612CycUnit, 0, sizeof ym2612CycUnit);
  ym2612CycReset(&ym2612CycUnit.chip);
}

void ym2612CycUnitReset() { ym2612CycReset(&ym2612CycUnit.chip); }

void ym2612CycUnitWrite(uint32_t port, uint8_t data) {
  ym2612CycLatch(&ym2612CycUnit.chip, port & 3, data);
}

uint8_t ym2612CycUnitRead(uint32_t port) {
  return static_cast<uint8_t>(ym2612CycRead(&ym2612CycUnit.chip, port & 3) & 0xFF);
}

void ym2612CycUnitUpdate(FmSample* out, int32_t n) {
  Ym2612CycleUnit& u = ym2612CycUnit;
  for (int32_t i = 0; i < n; ++i) {
    int16_t pair[2];
    ym2612CycClock(&u.chip, pair);
    u.pairs[u.index][0] = pair[0];
    u.pairs[u.index][1] = pair[1];
    u.index = (u.index + 1) % 24;
    if (u.index == 0) {
      int32_t l = 0, r = 0;
      for (int k = 0; k < 24; ++k) {
        l += u.pairs[k][0];
        r += u.pairs[k][1];
      }
      u.sumLeft = l;
      u.sumRight = r;
    }
    out[i].left = u.sumLeft * YM2612_CYCLE_GAIN;
    out[i].right = u.sumRight * YM2612_CYCLE_GAIN;
  }
}

namespace {
int32_t readI32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}
} // namespace

size_t ym2612CycUnitRestore(const uint8_t* data, size_t size) {
  if (!data || size < YM2612_CYCLE_UNIT_BYTES) return 0;
  Ym2612CycleUnit& u = ym2612CycUnit;
  // The record holds only fixed-width integers laid out as stored (little-endian host).
  std::memcpy(&u.chip, data, YM2612_CYCLE_STATE_BYTES);
  ym2612CycSanitise(&u.chip);
  const uint8_t* p = data + YM2612_CYCLE_STATE_BYTES;
  int32_t l = 0, r = 0;
  for (int k = 0; k < 24; ++k) {
    int16_t a, b;
    std::memcpy(&a, p + 4 * k, 2);
    std::memcpy(&b, p + 4 * k + 2, 2);
    // A cycle's output is a 9-bit channel value or 0.
    a = a > 255 ? 255 : (a < -256 ? -256 : a);
    b = b > 255 ? 255 : (b < -256 ? -256 : b);
    u.pairs[k][0] = a;
    u.pairs[k][1] = b;
    l += a;
    r += b;
  }
  p += 96;
  // The sums are rebuilt from the pairs at every wrap; a stored sum beyond what 24
  // pairs can add up to is replaced by the pairs' sum.
  const int32_t sl = readI32(p), sr = readI32(p + 4);
  u.sumLeft = (sl > 24 * 255 || sl < -24 * 256) ? l : sl;
  u.sumRight = (sr > 24 * 255 || sr < -24 * 256) ? r : sr;
  u.index = static_cast<uint32_t>(readI32(p + 8)) % 24;
  return YM2612_CYCLE_UNIT_BYTES;
}

} // namespace emu
