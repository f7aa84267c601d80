// YM2413 table core: per-sample synthesis from level, sine and frequency tables.
//
// [SECTION] Tables
// [SECTION] Instruments, frequencies and keys
// [SECTION] Register writes
// [SECTION] Envelope generator
// [SECTION] Synthesis
// [SECTION] Init, reset and state
//
// Per sample, in order: the LFO phases advance; the melody channels (9, or 6 in rhythm
// mode) compute modulator then carrier; the rhythm sounds; then every envelope steps
// and every phase and the noise register advance.
#include "emulator/console/sound/ym2413_internal.h"

#include "emulator/console/sound/ym2413_chip_tables.h"

#include "emulator/console/sound/sound.h"
#include "emulator/console/state_reader.h"

#include <cmath>
#include <cstring>

namespace emu {

Ym2413State ym2413;
int32_t ym2413LevelTable[OPLL_LEVEL_ENTRIES];
int32_t ym2413SineTable[2][1024];
uint32_t ym2413FreqTable[1024];

// [SECTION] Tables

// Instruments at reset, bytes as registers 0x00-0x07 (entry 0 is the user instrument).
const uint8_t ym2413InstrumentRom[19][8] = {
    {0x49, 0x4C, 0x4C, 0x12, 0x00, 0x00, 0x00, 0x00},
    {0x61, 0x61, 0x1E, 0x17, 0xF0, 0x78, 0x00, 0x17},
    {0x13, 0x41, 0x1E, 0x0D, 0xD7, 0xF7, 0x13, 0x13},
    {0x13, 0x01, 0x99, 0x04, 0xF2, 0xF4, 0x11, 0x23},
    {0x21, 0x61, 0x1B, 0x07, 0xAF, 0x64, 0x40, 0x27},
    {0x22, 0x21, 0x1E, 0x06, 0xF0, 0x75, 0x08, 0x18},
    {0x31, 0x22, 0x16, 0x05, 0x90, 0x71, 0x00, 0x13},
    {0x21, 0x61, 0x1D, 0x07, 0x82, 0x80, 0x10, 0x17},
    {0x23, 0x21, 0x2D, 0x16, 0xC0, 0x70, 0x07, 0x07},
    {0x61, 0x61, 0x1B, 0x06, 0x64, 0x65, 0x10, 0x17},
    {0x61, 0x61, 0x0C, 0x18, 0x85, 0xF0, 0x70, 0x07},
    {0x23, 0x01, 0x07, 0x11, 0xF0, 0xA4, 0x00, 0x22},
    {0x97, 0xC1, 0x24, 0x07, 0xFF, 0xF8, 0x22, 0x12},
    {0x61, 0x10, 0x0C, 0x05, 0xF2, 0xF4, 0x40, 0x44},
    {0x01, 0x01, 0x55, 0x03, 0xF3, 0x92, 0xF3, 0xF3},
    {0x61, 0x41, 0x89, 0x03, 0xF1, 0xF4, 0xF0, 0x13},
    {0x01, 0x01, 0x16, 0x00, 0xFD, 0xF8, 0x2F, 0x6D},  // bass drum
    {0x01, 0x01, 0x00, 0x00, 0xD8, 0xD8, 0xF9, 0xF8},  // hi-hat, snare drum
    {0x05, 0x01, 0x00, 0x00, 0xF8, 0xBA, 0x49, 0x55},  // tom, top cymbal
};

// Vibrato: fnum offsets by fnum bits 8-6 and the 8-step LFO phase. Row r follows the
// triangle r, r/2, 0, -r/2, -r, -r/2, 0, r/2 (halves truncated towards zero).
const int8_t ym2413PmTable[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},     {1, 0, 0, 0, -1, 0, 0, 0},   {2, 1, 0, -1, -2, -1, 0, 1},
    {3, 1, 0, -1, -3, -1, 0, 1},  {4, 2, 0, -2, -4, -2, 0, 2}, {5, 2, 0, -2, -5, -2, 0, 2},
    {6, 3, 0, -3, -6, -3, 0, 3},  {7, 3, 0, -3, -7, -3, 0, 3}};

namespace {

constexpr uint8_t kKslRow7[16] = {0, 48, 64, 74, 80, 86, 90, 94, 96, 100, 102, 104, 106, 108, 110, 112};

constexpr auto buildKsl() {
  struct T { uint8_t v[8][16]; } t{};
  for (int b = 0; b < 8; ++b)
    for (int f = 0; f < 16; ++f) {
      const int v = kKslRow7[f] - 16 * (7 - b);
      t.v[b][f] = static_cast<uint8_t>(v < 0 ? 0 : v);
    }
  return t;
}
constexpr auto kKsl = buildKsl();

struct RateTables {
  uint8_t row[96];
  uint8_t shift[96];
};
constexpr RateTables buildRates() {
  RateTables t{};
  for (int i = 0; i < 96; ++i) {
    if (i < 16) {
      t.row[i] = 14;
      t.shift[i] = 0;
    } else if (i < 68) {
      t.row[i] = static_cast<uint8_t>((i - 16) & 3);
      t.shift[i] = static_cast<uint8_t>(13 - (i - 16) / 4);
    } else if (i < 76) {
      t.row[i] = static_cast<uint8_t>(4 + (i - 68));
      t.shift[i] = 0;
    } else {
      t.row[i] = 12;
      t.shift[i] = 0;
    }
  }
  return t;
}
constexpr RateTables kRates = buildRates();

constexpr uint32_t kAmWrap = static_cast<uint32_t>(YM2413_AM_STEPS) << 24;

void buildTables() {
  for (int x = 0; x < 256; ++x) {
    const double m = std::floor(65536.0 / std::pow(2.0, (x + 1) * 0.03125 * 0.125));
    const int32_t mi = static_cast<int32_t>(m);
    const int32_t n = (mi >> 5) + ((mi >> 4) & 1);
    for (int i = 0; i < 11; ++i) {
      ym2413LevelTable[2 * x + 512 * i] = n >> i;
      ym2413LevelTable[2 * x + 1 + 512 * i] = -(n >> i);
    }
  }
  for (int i = 0; i < 1024; ++i) {
    const float a = static_cast<float>(2 * i + 1) * static_cast<float>(3.14159265358979323846) *
                    static_cast<float>(1.0 / 1024.0);
    const double m = std::sin(static_cast<double>(a));
    const double o = std::log(1.0 / std::fabs(m)) * 8.0 / std::log(2.0) * 32.0;
    int32_t n = static_cast<int32_t>(2.0 * o);
    n = (n >> 1) + (n & 1);
    ym2413SineTable[0][i] = 2 * n + (m < 0 ? 1 : 0);
    ym2413SineTable[1][i] = i < 512 ? ym2413SineTable[0][i] : OPLL_LEVEL_ENTRIES;
  }
  for (int i = 0; i < 1024; ++i) ym2413FreqTable[i] = static_cast<uint32_t>(i) * 4096u;
}

struct TableInit {
  TableInit() { buildTables(); }
} tableInit;

} // namespace

const uint8_t ym2413KslTable[8][16] = {
#define ROW(b) {kKsl.v[b][0], kKsl.v[b][1], kKsl.v[b][2], kKsl.v[b][3], kKsl.v[b][4], kKsl.v[b][5], \
                kKsl.v[b][6], kKsl.v[b][7], kKsl.v[b][8], kKsl.v[b][9], kKsl.v[b][10], kKsl.v[b][11], \
                kKsl.v[b][12], kKsl.v[b][13], kKsl.v[b][14], kKsl.v[b][15]}
    ROW(0), ROW(1), ROW(2), ROW(3), ROW(4), ROW(5), ROW(6), ROW(7)
#undef ROW
};

// [SECTION] Instruments, frequencies and keys

namespace {

bool rhythmMode() { return (ym2413.rhythm & 0x20) != 0; }

// In rhythm mode channels 6-8 play the rhythm instruments and take their volumes from
// both nibbles of their volume byte (7: hi-hat high, snare low; 8: tom high, cymbal low).
void applyVolume(uint32_t ch) {
  Ym2413Channel& c = ym2413.ch[ch];
  const uint32_t v = c.volumeByte;
  c.op[1].totalLevel = (v & 15) * 8;
  if (rhythmMode() && (ch == 7 || ch == 8)) c.op[0].totalLevel = (v >> 4) * 8;
}

void loadInstrument(uint32_t ch, uint32_t inst) {
  Ym2413Channel& c = ym2413.ch[ch];
  const uint8_t* b = ym2413.instruments[inst];
  c.instrument = inst;
  for (int k = 0; k < 2; ++k) {
    Ym2413Operator& o = c.op[k];
    const uint8_t r = b[k];
    o.amOn = r >> 7;
    o.vibOn = (r >> 6) & 1;
    o.egType = (r >> 5) & 1;
    o.ksrShift = (r & 0x10) ? 0 : 2;
    o.mul = ym2413Multiple[r & 15];
    o.attackRate = b[4 + k] >> 4;
    o.decayRate = b[4 + k] & 15;
    o.sustainLevel = static_cast<uint32_t>(b[6 + k] >> 4) * 8;
    o.releaseRate = b[6 + k] & 15;
  }
  static constexpr uint32_t kslShift[4] = {8, 2, 1, 0};
  c.op[0].kslShift = kslShift[b[2] >> 6];
  c.op[0].totalLevel = static_cast<uint32_t>(b[2] & 0x3F) * 2;
  c.op[1].kslShift = kslShift[b[3] >> 6];
  c.op[1].waveform = (b[3] >> 4) & 1;
  c.op[0].waveform = (b[3] >> 3) & 1;
  c.feedback = b[3] & 7;
  applyVolume(ch);
}

void setFrequency(uint32_t ch) {
  Ym2413Channel& c = ym2413.ch[ch];
  const uint32_t fnum = c.blockFnum & 0x1FF;
  const uint32_t block = (c.blockFnum >> 9) & 7;
  c.keyCode = (block << 1) | (fnum >> 8);
  c.kslBase = kKsl.v[block][fnum >> 5];
}

void setKey(Ym2413Operator& o, uint32_t bit, bool on) {
  const uint32_t before = o.keyFlags;
  o.keyFlags = on ? (before | bit) : (before & ~bit);
  if (!before && o.keyFlags) {
    o.envState = OPLL_EG_DAMP;  // quick fade, then the attack restarts the phase
  } else if (before && !o.keyFlags && o.envState != OPLL_EG_OFF) {
    o.envState = OPLL_EG_RELEASE;
  }
}

void setRhythmKeys(uint32_t v) {
  const bool on = (v & 0x20) != 0;
  setKey(ym2413.ch[6].op[0], 2, on && (v & 0x10));
  setKey(ym2413.ch[6].op[1], 2, on && (v & 0x10));
  setKey(ym2413.ch[7].op[1], 2, on && (v & 0x08));
  setKey(ym2413.ch[8].op[0], 2, on && (v & 0x04));
  setKey(ym2413.ch[8].op[1], 2, on && (v & 0x02));
  setKey(ym2413.ch[7].op[0], 2, on && (v & 0x01));
}

} // namespace

// [SECTION] Register writes

void ym2413WriteReg(uint32_t address, uint8_t v) {
  if (address > 0x3F) return;
  if (address < 0x08) {
    ym2413.instruments[0][address] = v;
    const uint32_t last = rhythmMode() ? 6 : 9;
    for (uint32_t ch = 0; ch < last; ++ch)
      if (ym2413.ch[ch].instrument == 0) loadInstrument(ch, 0);
    return;
  }
  if (address == 0x0E) {
    const uint32_t old = ym2413.rhythm;
    const uint32_t nv = v & 0x3F;
    ym2413.rhythm = nv;
    if ((nv & 0x20) && !(old & 0x20)) {
      for (uint32_t k = 0; k < 3; ++k) loadInstrument(6 + k, 16 + k);
    } else if (!(nv & 0x20) && (old & 0x20)) {
      for (uint32_t k = 0; k < 3; ++k) loadInstrument(6 + k, ym2413.instVol[6 + k] >> 4);
    }
    setRhythmKeys(nv);
    return;
  }
  const uint32_t ch = address & 15;
  if (ch > 8) return;
  Ym2413Channel& c = ym2413.ch[ch];
  switch (address & 0xF0) {
    case 0x10:
      c.blockFnum = (c.blockFnum & 0xF00) | v;
      setFrequency(ch);
      break;
    case 0x20:
      c.blockFnum = (c.blockFnum & 0xFF) | (static_cast<uint32_t>(v & 0x0F) << 8);
      c.sustainOn = (v >> 5) & 1;
      setFrequency(ch);
      setKey(c.op[0], 1, v & 0x10);
      setKey(c.op[1], 1, v & 0x10);
      break;
    case 0x30: {
      const uint32_t inst = v >> 4;
      const bool changed = inst != (ym2413.instVol[ch] >> 4u);
      ym2413.instVol[ch] = v;
      c.volumeByte = v;
      const bool rhythmChannel = rhythmMode() && ch >= 6;
      if (changed && !rhythmChannel) loadInstrument(ch, inst);
      applyVolume(ch);
      break;
    }
    default: break;
  }
}

void ym2413Write(uint32_t port, uint8_t data) {
  if (port & 2) {
    ym2413.enable = data & 1;
  } else if (port & 1) {
    ym2413WriteReg(ym2413.address, data);
  } else {
    ym2413.address = data;
  }
}

uint8_t ym2413Enable() { return ym2413.enable; }

// [SECTION] Envelope generator

namespace {

// Rate of the current phase: key-on starts with a quick damp (rate 12) of whatever was
// sounding, then the attack restarts the phase. After key-off a carrier releases at rate 5
// with the channel's sustain bit, at rate 7 on a percussive instrument, else at its RR.
uint32_t egRate(const Ym2413Channel& c, const Ym2413Operator& o, bool carrier) {
  switch (o.envState) {
    case OPLL_EG_DAMP: return 12;
    case OPLL_EG_ATTACK: return o.attackRate;
    case OPLL_EG_DECAY: return o.decayRate;
    case OPLL_EG_SUSTAIN: return o.egType ? 0 : o.releaseRate;
    case OPLL_EG_RELEASE:
      if (carrier && c.sustainOn) return 5;
      if (carrier && !o.egType) return 7;
      return o.releaseRate;
    default: return 0;
  }
}

// Rate 0 holds the envelope; rates 1-15 use rate index 16 + 4 x rate + key-scale rate
// (capped at 95), whose row and shift say how much to step at this counter value.
// Attack moves by a fraction of the remaining attenuation; the other phases add.
void envelopeStep(Ym2413Channel& c, Ym2413Operator& o, bool carrier, uint32_t counter) {
  if (o.envState == OPLL_EG_OFF) return;
  const uint32_t r = egRate(c, o, carrier) & 15;
  uint32_t inc = 0;
  if (r) {
    uint32_t idx = 16 + 4 * r + ((c.keyCode & 15) >> (o.ksrShift & 3));
    if (idx > 95) idx = 95;
    o.rateIndex = idx;
    o.rateShift = kRates.shift[idx];
    o.rateRow = kRates.row[idx] * 8u;
    if ((counter & ((1u << o.rateShift) - 1)) == 0)
      inc = ym2413EnvIncrement[kRates.row[idx]][(counter >> o.rateShift) & 7];
  } else {
    o.rateIndex = OPLL_NO_RATE;
  }
  switch (o.envState) {
    case OPLL_EG_DAMP:
      o.volume += static_cast<int32_t>(inc);
      if (o.volume >= OPLL_EG_MAX - 3) {
        o.phase = 0;
        o.volume = OPLL_EG_MAX;
        o.envState = OPLL_EG_ATTACK;
        if (o.attackRate == 15) {
          o.volume = 0;
          o.envState = OPLL_EG_DECAY;
        }
      }
      break;
    case OPLL_EG_ATTACK:
      if (inc) o.volume += (~o.volume * static_cast<int32_t>(inc)) >> 3;
      if (o.volume <= 0) {
        o.volume = 0;
        o.envState = OPLL_EG_DECAY;
      }
      break;
    case OPLL_EG_DECAY:
      o.volume += static_cast<int32_t>(inc);
      if (o.volume >= static_cast<int32_t>(o.sustainLevel)) o.envState = OPLL_EG_SUSTAIN;
      break;
    case OPLL_EG_SUSTAIN:
    case OPLL_EG_RELEASE:
      o.volume += static_cast<int32_t>(inc);
      break;
    default: break;
  }
  if (o.volume >= OPLL_EG_MAX && o.envState <= OPLL_EG_DECAY) {
    o.volume = 255;
    o.envState = OPLL_EG_OFF;
  }
}

// [SECTION] Synthesis

inline uint32_t attenuation(const Ym2413Channel& c, const Ym2413Operator& o, uint32_t am) {
  uint32_t e = static_cast<uint32_t>(o.volume) + o.totalLevel + (am & (o.amOn ? ~0u : 0u));
  if (o.kslShift < 8) e += c.kslBase >> o.kslShift;
  return e;
}

inline int32_t opAt(const Ym2413Operator& o, uint32_t index, uint32_t env) {
  if (env >= OPLL_QUIET) return 0;
  const uint32_t i = static_cast<uint32_t>(ym2413SineTable[o.waveform & 1][index & 1023]) + env * 32;
  return i < static_cast<uint32_t>(OPLL_LEVEL_ENTRIES) ? ym2413LevelTable[i] : 0;
}

inline uint32_t phaseIndex(const Ym2413Operator& o) { return (o.phase >> 16) & 1023; }

// Modulator (with feedback) then carrier; returns the carrier output.
int32_t channelOut(Ym2413Channel& c, uint32_t am) {
  Ym2413Operator& m = c.op[0];
  Ym2413Operator& k = c.op[1];
  int32_t fb = 0;
  if (c.feedback) fb = (c.feedbackHistory[0] + c.feedbackHistory[1]) >> (8 - c.feedback);
  const int32_t mo = opAt(m, phaseIndex(m) + static_cast<uint32_t>(fb), attenuation(c, m, am));
  c.feedbackHistory[1] = c.feedbackHistory[0];
  c.feedbackHistory[0] = mo;
  return opAt(k, phaseIndex(k) + static_cast<uint32_t>(mo), attenuation(c, k, am));
}

void advancePhase(Ym2413Channel& c, Ym2413Operator& o, uint32_t pmStep) {
  const uint32_t fnum = c.blockFnum & 0x1FF;
  const uint32_t block = (c.blockFnum >> 9) & 7;
  int32_t f2 = static_cast<int32_t>(2 * fnum);
  if (o.vibOn) f2 += ym2413PmTable[fnum >> 6][pmStep & 7];
  if (f2 < 0) f2 = 0;
  o.increment = ((ym2413FreqTable[f2 & 1023] << block) * (o.mul & 31)) >> 7;
  o.phase += o.increment;
}

int32_t rhythmOut(uint32_t am) {
  Ym2413Channel& bd = ym2413.ch[6];
  Ym2413Channel& c7 = ym2413.ch[7];
  Ym2413Channel& c8 = ym2413.ch[8];
  int32_t sum = channelOut(bd, am);
  const uint32_t hh = phaseIndex(c7.op[0]);
  const uint32_t tc = phaseIndex(c8.op[1]);
  const uint32_t noise = ym2413.noiseRegister & 1;
  // Metallic square from the two phases' bits; the hi-hat adds noise, the snare takes
  // the hi-hat phase's top bit against the noise.
  const uint32_t metal = ((hh >> 7) ^ (hh >> 2) ^ (tc >> 5)) & 1;
  sum += opAt(c7.op[0], (metal ^ noise) ? 0x300 : 0x100, attenuation(c7, c7.op[0], am));
  sum += opAt(c7.op[1], (((hh >> 8) & 1) ^ noise) ? 0x300 : 0x100, attenuation(c7, c7.op[1], am));
  sum += opAt(c8.op[0], phaseIndex(c8.op[0]), attenuation(c8, c8.op[0], am));
  sum += opAt(c8.op[1], metal ? 0x300 : 0x100, attenuation(c8, c8.op[1], am));
  return sum;
}

} // namespace

void ym2413Update(FmSample* out, int32_t n) {
  Ym2413State& s = ym2413;
  for (int32_t i = 0; i < n; ++i) {
    s.lfoAmPhase += s.lfoAmIncrement;
    if (s.lfoAmPhase >= kAmWrap) s.lfoAmPhase -= kAmWrap;
    const uint32_t am = ym2413AmPattern.v[(s.lfoAmPhase >> 24) % YM2413_AM_STEPS] >> 1;  // 0.1875 dB steps
    s.lfoPmPhase += s.lfoPmIncrement;
    const uint32_t pmStep = (s.lfoPmPhase >> 24) & 7;

    const bool rhythm = rhythmMode();
    const uint32_t melodyChannels = rhythm ? 6 : 9;
    int32_t melody = 0;
    for (uint32_t ch = 0; ch < melodyChannels; ++ch) melody += channelOut(s.ch[ch], am);
    const int32_t rhythmSum = rhythm ? rhythmOut(am) : 0;
    const int32_t v = ((melody + 2 * rhythmSum) * s.enable) * 2;
    out[i].left = v;
    out[i].right = v;

    s.envTimer += s.envTimerIncrement;
    while (s.envTimer >= s.envTimerPeriod) {
      s.envTimer -= s.envTimerPeriod;
      ++s.envCounter;
      for (uint32_t ch = 0; ch < 9; ++ch)
        for (int k = 0; k < 2; ++k) envelopeStep(s.ch[ch], s.ch[ch].op[k], k == 1, s.envCounter);
    }
    for (uint32_t ch = 0; ch < 9; ++ch)
      for (int k = 0; k < 2; ++k) advancePhase(s.ch[ch], s.ch[ch].op[k], pmStep);
    s.noiseAccumulator += s.noiseIncrement;
    while (s.noiseAccumulator >= 0x10000) {
      s.noiseAccumulator -= 0x10000;
      if (s.noiseRegister & 1) s.noiseRegister ^= 0x800302;
      s.noiseRegister >>= 1;
    }
  }
}

// [SECTION] Init, reset and state

namespace {
void setIncrements() {
  ym2413.lfoAmIncrement = 0x40000;
  ym2413.lfoPmIncrement = 0x4000;
  ym2413.envTimerIncrement = 0x10000;
  ym2413.envTimerPeriod = 0x10000;
  ym2413.noiseIncrement = 0x10000;
}
} // namespace

void ym2413Init() {
  std::memset(&ym2413, 0, sizeof ym2413);
  setIncrements();
  std::memcpy(ym2413.instruments, ym2413InstrumentRom, sizeof ym2413.instruments);
  for (uint32_t ch = 0; ch < 9; ++ch) loadInstrument(ch, 0);
  for (auto& c : ym2413.ch)
    for (auto& o : c.op) {
      o.envState = OPLL_EG_OFF;
      o.volume = 255;
    }
}

void ym2413Reset() {
  ym2413.envTimer = 0;
  ym2413.envCounter = 0;
  ym2413.noiseRegister = 1;
  std::memcpy(ym2413.instruments, ym2413InstrumentRom, sizeof ym2413.instruments);
  ym2413WriteReg(0x0F, 0);
  // The rhythm register is cleared too: a reset inside rhythm mode would otherwise keep
  // channels 6-8 on the rhythm instruments.
  ym2413WriteReg(0x0E, 0);
  for (uint32_t a = 0x3F; a >= 0x10; --a) ym2413WriteReg(a, 0);
  // Instrument 0 written over instrument 0 is no change: reload every channel so none
  // keeps a user instrument from before the reset.
  for (uint32_t ch = 0; ch < 9; ++ch) loadInstrument(ch, ym2413.instVol[ch] >> 4);
  for (auto& c : ym2413.ch) {
    c.feedbackHistory[0] = c.feedbackHistory[1] = 0;
    for (auto& o : c.op) {
      o.envState = OPLL_EG_OFF;
      o.volume = 255;
      o.keyFlags = 0;
      o.phase = 0;
    }
  }
}

const uint8_t* ym2413GetContext() { return reinterpret_cast<const uint8_t*>(&ym2413); }
size_t ym2413GetContextSize() { return sizeof ym2413; }

void ym2413Sanitise() {
  Ym2413State& s = ym2413;
  setIncrements();  // constants of this core, never taken from an image
  s.envTimer %= s.envTimerPeriod;
  s.lfoAmPhase %= kAmWrap;
  s.noiseAccumulator &= 0xFFFF;
  s.noiseRegister &= 0x7FFFFF;
  s.rhythm &= 0x3F;
  for (auto& c : s.ch) {
    c.blockFnum &= 0xFFF;
    c.keyCode &= 15;
    if (c.kslBase > 112) c.kslBase = 112;
    c.sustainOn &= 1;
    if (c.instrument > 18) c.instrument = 0;
    c.volumeByte &= 0xFF;
    c.feedback &= 7;
    for (auto& h : c.feedbackHistory)
      if (h > 4095 || h < -4095) h = 0;
    for (auto& o : c.op) {
      if (o.kslShift > 2) o.kslShift = 8;
      if (o.totalLevel > 126) o.totalLevel = 126;
      o.mul &= 31;
      o.ksrShift = o.ksrShift ? 2 : 0;
      o.attackRate &= 15;
      o.decayRate &= 15;
      o.releaseRate &= 15;
      if (o.sustainLevel > 120) o.sustainLevel = 120;
      o.egType &= 1;
      if (o.envState > OPLL_EG_DAMP) o.envState = OPLL_EG_OFF;
      if (o.volume < 0 || o.volume > 255) o.volume = 255;
      o.waveform &= 1;
      o.amOn &= 1;
      o.vibOn &= 1;
      o.keyFlags &= 3;
      if (o.rateIndex > 95) o.rateIndex = OPLL_NO_RATE;
      if (o.rateShift > 13) o.rateShift = 0;
      if (o.rateRow > 14 * 8) o.rateRow = 14 * 8;
    }
  }
  s.enable &= 1;
}

size_t ym2413RestoreState(const uint8_t* data, size_t size) {
  if (!data || size < YM2413_STATE_BYTES) return stateImageCorrupt("YM2413 section too short");
  // The record holds only fixed-width integers (little-endian host), so the stored
  // bytes are its fields; every index is then reduced to its range.
  std::memcpy(static_cast<void*>(&ym2413), data, YM2413_STATE_BYTES);
  ym2413Sanitise();
  return YM2413_STATE_BYTES;
}

} // namespace emu
