// YM2413 cycle core: one operator per cycle, 18 cycles per output sample.
//
// [SECTION] Patches and tables
// [SECTION] Register path
// [SECTION] Phase, key scaling and envelope
// [SECTION] Operator, rhythm and output
// [SECTION] Cycle
// [SECTION] Unit and state restore
#include "emulator/console/sound/ym2413_cycle_internal.h"

#include "emulator/console/sound/ym2413_chip_tables.h"

#include "emulator/console/sound/sound.h"

#include <cmath>
#include <cstring>

namespace emu {

// Emulates the chip one operator per cycle, with slots 0-17 taking turns and each pass making one
// sample. A bus write first sits in a one-byte latch. The next cycle takes it, and a channel
// register then waits until a slot of its own channel comes round. Each cycle runs the slot's
// envelope, forms its attenuation and phase index, looks up the sine and leaves its value for the
// following cycle to output; modulators run three slots before their carriers, which read the
// result from the shared channel state. The unit functions at the end wrap one global chip,
// collect 18 cycle outputs into a held sum and reload stored state.
Ym2413CycleUnit ym2413CycUnit;

// [SECTION] Patches and tables

// tl dc dm fb, then (modulator, carrier) pairs: am vib et ksr mul ksl ar dr sl rr.
const Ym2413CyclePatch ym2413CycPatches[18] = {
    {30, 1, 0, 7, {0, 0}, {1, 1}, {1, 1}, {1, 0}, {1, 1}, {0, 0}, {13, 7}, {0, 8}, {0, 1}, {0, 7}},
    {26, 0, 1, 5, {0, 0}, {0, 1}, {0, 0}, {1, 0}, {3, 1}, {0, 0}, {13, 15}, {8, 7}, {2, 1}, {3, 3}},
    {25, 0, 0, 0, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {3, 1}, {2, 0}, {15, 12}, {2, 4}, {1, 2}, {1, 3}},
    {14, 0, 0, 7, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 1}, {0, 0}, {10, 6}, {8, 4}, {7, 2}, {0, 7}},
    {30, 0, 0, 6, {0, 0}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {0, 0}, {14, 7}, {0, 6}, {0, 2}, {0, 8}},
    {22, 0, 0, 5, {0, 0}, {0, 0}, {1, 1}, {1, 0}, {1, 2}, {0, 0}, {14, 7}, {0, 1}, {0, 1}, {0, 8}},
    {29, 0, 0, 7, {0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {0, 0}, {8, 8}, {2, 1}, {1, 0}, {0, 7}},
    {45, 1, 0, 4, {0, 0}, {0, 0}, {1, 1}, {0, 0}, {3, 1}, {0, 0}, {10, 7}, {2, 2}, {0, 0}, {0, 7}},
    {27, 0, 0, 6, {0, 0}, {1, 1}, {1, 1}, {0, 0}, {1, 1}, {0, 0}, {6, 6}, {4, 5}, {1, 1}, {0, 7}},
    {11, 1, 1, 0, {0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 1}, {0, 0}, {8, 15}, {5, 7}, {7, 0}, {1, 7}},
    {3, 1, 0, 1, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {3, 1}, {2, 0}, {15, 14}, {10, 4}, {1, 0}, {0, 4}},
    {36, 0, 0, 7, {0, 1}, {0, 1}, {0, 0}, {1, 0}, {7, 1}, {0, 0}, {15, 15}, {8, 8}, {2, 1}, {2, 2}},
    {12, 0, 0, 5, {0, 0}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}, {12, 15}, {2, 5}, {2, 4}, {0, 2}},
    {21, 0, 0, 3, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 0}, {12, 9}, {9, 5}, {0, 0}, {3, 2}},
    {9, 0, 0, 3, {0, 0}, {1, 1}, {1, 0}, {0, 0}, {1, 1}, {2, 0}, {15, 14}, {1, 4}, {4, 1}, {0, 3}},
    // The rhythm rows' carrier halves (bass drum, snare drum, top cymbal) come from the
    // rhythm instruments' carrier bytes: a carrier with attack rate 0 never sounds.
    {24, 0, 1, 7, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {0, 0}, {13, 15}, {15, 8}, {6, 6}, {10, 13}},
    {0, 0, 0, 0, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {0, 0}, {12, 13}, {8, 8}, {10, 15}, {7, 8}},
    {0, 0, 0, 0, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {5, 1}, {0, 0}, {15, 11}, {8, 10}, {5, 5}, {9, 5}},
};

namespace {

// Indexed by the top four bits of the frequency number; eight units equal one octave step of the
// block in keyScaleLevel.
constexpr uint8_t kKslRom[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};

// Quarter sine as a negative base-2 logarithm with 256 units per halving, and the fraction of a
// power of two scaled to 1024. Working in logarithms turns attenuation into an addition in
// opOutput.
struct Roms {
  uint16_t logSine[256];
  uint16_t exp[256];
};
Roms buildRoms() {
  Roms r{};
  for (int i = 0; i < 256; ++i) {
    // Sampling at i + 0.5 keeps the sine off zero, where the logarithm would be infinite: entry 0
    // is 2137 and entry 255 is 0.
    const double s = std::sin((i + 0.5) * 3.14159265358979323846 / 512.0);
    r.logSine[i] = static_cast<uint16_t>(std::lround(-std::log2(s) * 256.0));
    r.exp[i] = static_cast<uint16_t>(std::lround((std::pow(2.0, i / 256.0) - 1.0) * 1024.0));
  }
  return r;
}
// Filled at run time during static initialisation, because the library maths is not
// constant-evaluated here. The chip must therefore not be clocked from another source file's
// static initialiser.
const Roms roms = buildRoms();

// Slots run in groups of six, three modulators and then their three carriers. Slot 7 is the
// modulator of channel 4 and slot 10 its carrier: (10 / 6) * 3 + 10 % 3 = 4.
inline uint32_t slotChannel(uint32_t slot) { return (slot / 6) * 3 + slot % 3; }
inline bool slotCarrier(uint32_t slot) { return ((slot / 3) & 1) != 0; }
inline bool rhythmOn(const Ym2413CycleState* s) { return (s->rhythm & 0x20) != 0; }

// Unpacks the eight user registers into the layout of the built-in rows. Bytes 0/1, 4/5 and 6/7
// are modulator/carrier pairs, but 2 and 3 are not: byte 3 mixes the carrier's key scale level
// with both waveform bits and the feedback. The carrier has no total level, since its channel
// volume takes that place.
Ym2413CyclePatch decodeUser(const uint8_t* r) {
  Ym2413CyclePatch p{};
  for (int k = 0; k < 2; ++k) {
    p.am[k] = r[k] >> 7;
    p.vib[k] = (r[k] >> 6) & 1;
    p.et[k] = (r[k] >> 5) & 1;
    p.ksr[k] = (r[k] >> 4) & 1;
    p.mul[k] = r[k] & 15;
    p.ar[k] = r[4 + k] >> 4;
    p.dr[k] = r[4 + k] & 15;
    p.sl[k] = r[6 + k] >> 4;
    p.rr[k] = r[6 + k] & 15;
  }
  p.ksl[0] = r[2] >> 6;
  p.tl = r[2] & 0x3F;
  p.ksl[1] = r[3] >> 6;
  p.dc = (r[3] >> 4) & 1;
  p.dm = (r[3] >> 3) & 1;
  p.fb = r[3] & 7;
  return p;
}

} // namespace

Ym2413CyclePatch ym2413CycSlotPatch(const Ym2413CycleState* s, uint32_t ch) {
  // Rhythm mode overrides the instrument number on channels 6-8, so it must be tested first; on
  // channels 7 and 8 that field then serves as a volume.
  if (rhythmOn(s) && ch >= 6) return ym2413CycPatches[15 + (ch - 6)];
  const uint32_t inst = s->instrument[ch % 9] & 15;
  // Decoded afresh on each call, so a change to a user register is heard from the next slot that
  // plays instrument 0.
  if (inst == 0) return decodeUser(s->userPatch);
  return ym2413CycPatches[inst - 1];
}

// [SECTION] Register path

namespace {

// The caller must have checked the address with isChannelRegister, because the low nibble indexes
// nine-entry arrays directly.
void applyChannelRegister(Ym2413CycleState* s, uint8_t address, uint8_t v) {
  const uint32_t ch = address & 15;
  switch (address & 0xF0) {
    // The frequency number is split over two registers, so each write keeps the part held by the
    // other.
    case 0x10: s->fnum[ch] = static_cast<uint16_t>((s->fnum[ch] & 0x100) | v); break;
    case 0x20:
      s->fnum[ch] = static_cast<uint16_t>((s->fnum[ch] & 0xFF) | ((v & 1) << 8));
      s->block[ch] = (v >> 1) & 7;
      s->key[ch] = (v >> 4) & 1;
      s->sustain[ch] = (v >> 5) & 1;
      break;
    case 0x30:
      s->instrument[ch] = v >> 4;
      s->volume[ch] = v & 15;
      break;
    default: break;
  }
}

// Rejects the gaps, such as 0x19-0x1F, that would give a channel number above 8. Sanitising uses
// the same test on a restored pending address.
bool isChannelRegister(uint8_t address) {
  return address >= 0x10 && address < 0x40 && (address & 15) < 9;
}

// Takes the bus latch: an address, or a data byte for the latched address.
void consumeLatch(Ym2413CycleState* s) {
  // Address and data share one latch byte, so the address has to be moved out before a data byte
  // can arrive; ym2413CycWrite sees to that.
  if (s->addressWrite) {
    s->addressWrite = 0;
    s->address = s->latchData;
  }
  if (!s->dataWrite) return;
  s->dataWrite = 0;
  const uint8_t a = s->address;
  const uint8_t v = s->latchData;
  if (a < 0x08) {
    s->userPatch[a] = v;
  } else if (a == 0x0E) {
    s->rhythm = v & 0x3F;
  } else if (a == 0x0F) {
    s->test = v & 15;
  } else if (isChannelRegister(a)) {
    // There is room for only one waiting channel write. When another arrives first, the older one
    // is applied at once, ahead of its slot, so that it is not lost.
    if (s->pending) applyChannelRegister(s, s->pendingAddress, s->pendingData);
    s->pending = 1;
    s->pendingAddress = a;
    s->pendingData = v;
  }
}

// The waiting write is tested before the latch is taken, so a write taken in this cycle waits for
// a later slot of its channel, up to 15 cycles away, even if the current slot belongs to that
// channel.
void registerPath(Ym2413CycleState* s, uint32_t ch) {
  if (s->pending && (s->pendingAddress & 15) == ch) {
    applyChannelRegister(s, s->pendingAddress, s->pendingData);
    s->pending = 0;
  }
  consumeLatch(s);
}

// [SECTION] Phase, key scaling and envelope

uint32_t phaseIncrement(const Ym2413CycleState* s, uint32_t ch, const Ym2413CyclePatch& p, int k) {
  // Worked example: frequency number 288, block 4 and MUL 1 give 576 << 4 = 9216 per sample. The
  // 20-bit phase then wraps about every 114 samples, near 437 Hz at 49716 Hz.
  const uint32_t f = static_cast<uint32_t>(s->fnum[ch] & 0x1FF) * 2;
  int32_t base = static_cast<int32_t>(f << (s->block[ch] & 7));
  if (p.vib[k]) {
    // Vibrato: 0, +1/256, +1/128, +1/256, 0, -1/256, -1/128, -1/256 of the frequency.
    static constexpr int8_t shiftSign[8] = {0, 8, 7, 8, 0, -8, -7, -8};
    const int8_t sh = shiftSign[s->vibPhase & 7];
    if (sh > 0) base += base >> sh;
    if (sh < 0) base -= base >> -sh;
  }
  // The shift undoes the doubled multiples in the table; for MUL 0 it leaves half the base
  // frequency.
  return (static_cast<uint32_t>(base) * ym2413Multiple[p.mul[k] & 15]) >> 1;
}

// Attenuation in 0.375 dB that grows with pitch. Frequency number 0x150 in block 4 gives 59 + 32 -
// 64 = 27, hence 54 for setting 3 and 13 for setting 1. Low notes would go negative and are held
// at 0.
uint32_t keyScaleLevel(const Ym2413CycleState* s, uint32_t ch, uint8_t ksl) {
  if (!ksl) return 0;
  int32_t v = kKslRom[(s->fnum[ch] >> 5) & 15] + (s->block[ch] & 7) * 8 - 64;
  if (v < 0) v = 0;
  return (static_cast<uint32_t>(v) << 1) >> (3 - (ksl & 3));
}

// Returns the 4-bit rate for the slot's current state, before key scaling. Zero means that the
// level stands still.
uint32_t egRate(const Ym2413CycleState* s, uint32_t slot, uint32_t ch, const Ym2413CyclePatch& p,
                int k) {
  switch (s->egState[slot]) {
    case OPLLC_EG_DAMP: return 12;
    case OPLLC_EG_ATTACK: return p.ar[k];
    case OPLLC_EG_DECAY: return p.dr[k];
    // A sustained patch holds its level until key-off; a percussive one keeps fading at its
    // release rate while the key is down.
    case OPLLC_EG_SUSTAIN: return p.et[k] ? 0 : p.rr[k];
    default:
      // After key-off the carrier releases at rate 5 with the sustain bit, at rate 7 on a
      // percussive patch, else at its own rate.
      if (!s->keyState[slot] && k == 1) {
        if (s->sustain[ch]) return 5;
        if (!p.et[k]) return 7;
      }
      return p.rr[k];
  }
}

// The channel's own key bit and the rhythm bit are combined, so a drum whose channel is keyed
// stays on even after its rhythm bit is cleared.
bool slotKey(const Ym2413CycleState* s, uint32_t slot, uint32_t ch) {
  if (s->key[ch]) return true;
  if (!rhythmOn(s)) return false;
  switch (slot) {
    case 12: case 15: return s->rhythm & 0x10;  // bass drum
    case 16: return s->rhythm & 0x08;           // snare drum
    case 14: return s->rhythm & 0x04;           // tom
    case 17: return s->rhythm & 0x02;           // top cymbal
    case 13: return s->rhythm & 0x01;           // hi-hat
    default: return false;
  }
}

void envelope(Ym2413CycleState* s, uint32_t slot, uint32_t ch, const Ym2413CyclePatch& p, int k) {
  const bool key = slotKey(s, slot, ch);
  const bool was = s->keyState[slot] != 0;
  // A new note does not attack at once: the old sound is first faded out quickly in the damp
  // state. Only a change of the key starts this, so writing the key bit again while it is set does
  // not retrigger the note.
  if (key && !was) s->egState[slot] = OPLLC_EG_DAMP;
  if (!key && was && s->egState[slot] != OPLLC_EG_RELEASE) s->egState[slot] = OPLLC_EG_RELEASE;
  s->keyState[slot] = key ? 1 : 0;

  int32_t level = s->egLevel[slot] & 127;
  // Read after the key handling above, so a key change already selects the new state's rate in
  // this sample.
  const uint32_t r = egRate(s, slot, ch, p, k) & 15;
  uint32_t inc = 0;
  if (r) {
    // Key code 0-15 from the block and the top frequency bit. Block 4 with frequency number 0x150
    // gives 9, so rate 7 becomes 28 + 9 = 37 with key scaling, or 28 + 2 = 30 without.
    const uint32_t kc = ((s->block[ch] & 7) << 1) | ((s->fnum[ch] >> 8) & 1);
    uint32_t rate = 4 * r + (p.ksr[k] ? kc : kc >> 2);
    // Needed because rate 15 with a high key code reaches 75.
    if (rate > 63) rate = 63;
    // Rates 0-51 step once per 2^(13 - rate/4) samples in an 8-step pattern; 52-63 every
    // sample by 1-4.
    uint32_t row, shift;
    if (rate < 52) {
      row = rate & 3;
      shift = 13 - rate / 4;
    } else if (rate < 60) {
      row = 4 + (rate - 52);
      shift = 0;
    } else {
      row = 12;
      shift = 0;
    }
    const uint32_t c = s->egCounter;
    // The low counter bits decide whether this sample may step, and the next three pick the
    // pattern column. Rate 37 has row 1 and shift 4, so it is looked up every 16 samples and adds
    // 5 in 128.
    if ((c & ((1u << shift) - 1)) == 0) inc = ym2413EnvIncrement[row][(c >> shift) & 7];
  }
  switch (s->egState[slot]) {
    case OPLLC_EG_DAMP:
      level += static_cast<int32_t>(inc);
      // The threshold sits just below 127 because steps can overshoot. An operator already silent
      // at 127 passes straight through, so its attack begins on the sample after key-on.
      if (level >= 124) {
        level = 127;
        // The phase restarts only here, once the old sound has faded, and the same cycle already
        // reads the new phase.
        s->phase[slot] = 0;
        s->egState[slot] = OPLLC_EG_ATTACK;
        // Attack rate 15 skips the attack curve and goes straight to full level.
        if (p.ar[k] == 15) {
          level = 0;
          s->egState[slot] = OPLLC_EG_DECAY;
        }
      }
      break;
    case OPLLC_EG_ATTACK:
      // ~level is -(level + 1), so the step shrinks as the level nears 0: with an increment of 1,
      // 127 drops by 16 but 1 drops by 1. The shift rounds towards minus infinity, which is what
      // lets the last steps reach 0.
      if (inc) level += (~level * static_cast<int32_t>(inc)) >> 3;
      if (level <= 0) {
        level = 0;
        s->egState[slot] = OPLLC_EG_DECAY;
      }
      break;
    case OPLLC_EG_DECAY:
      level += static_cast<int32_t>(inc);
      // Sustain levels are 3 dB apart, 8 units each; level 0 leaves decay on its first sample.
      if (level >= static_cast<int32_t>(p.sl[k] & 15) * 8) s->egState[slot] = OPLLC_EG_SUSTAIN;
      break;
    default:
      level += static_cast<int32_t>(inc);
      break;
  }
  if (level > 127) level = 127;
  s->egLevel[slot] = static_cast<uint8_t>(level);
}

// [SECTION] Operator, rhythm and output

// 12-bit signed output at `index` (10-bit phase) and attenuation `att` (0.375 dB).
int32_t opOutput(uint32_t index, uint32_t att, bool halfWave) {
  index &= 0x3FF;
  if (att >= 127) return 0;  // envelope at its end: the operator is off
  if (halfWave && (index & 0x200)) return 0;
  // The second quarter of each half wave is read backwards, so index 0x100 maps to entry 255, the
  // peak.
  const uint32_t quarter = (index & 0x100) ? (~index & 0xFF) : (index & 0xFF);
  // One attenuation unit is 16 log units, so 16 of them (6 dB) halve the output.
  const uint32_t level = roms.logSine[quarter] + (att << 4);
  if (level >= 12 * 256) return 0;
  // The low byte gives the mantissa and the rest the shift. At the peak with no attenuation,
  // exp[255] = 1018 joins 0x400 to give 2042; at attenuation 16 the result is 1021.
  const int32_t v = static_cast<int32_t>((roms.exp[~level & 0xFF] | 0x400u) >> (level >> 8));
  return (index & 0x200) ? -v : v;
}

// Runs one slot in a fixed order: envelope, attenuation, phase index, lookup, then phase advance.
// The envelope has to come first because it may reset the phase.
void operatorStage(Ym2413CycleState* s, uint32_t slot) {
  const uint32_t ch = slotChannel(slot);
  const int k = slotCarrier(slot) ? 1 : 0;
  const Ym2413CyclePatch p = ym2413CycSlotPatch(s, ch);
  const bool rhythm = rhythmOn(s) && ch >= 6;

  s->kslValue[slot] = static_cast<uint8_t>(keyScaleLevel(s, ch, p.ksl[k]));
  envelope(s, slot, ch, p, k);

  uint32_t tl;
  if (k == 1) {
    // Volume steps are 3 dB, so 15 adds 120 units (45 dB).
    tl = static_cast<uint32_t>(s->volume[ch] & 15) * 8;
  } else if (rhythm && ch >= 7) {
    // These two sounds sit in modulator slots, which have no volume field of their own; the
    // channel's instrument nibble supplies it.
    tl = static_cast<uint32_t>(s->instrument[ch] & 15) * 8;  // hi-hat and tom volumes
  } else {
    tl = static_cast<uint32_t>(p.tl & 0x3F) * 2;
  }
  // The pattern counts in 0.1875 dB, so halving it gives attenuation units, at most 13.
  const uint32_t am = p.am[k] ? (ym2413AmPattern.v[s->amPosition % YM2413_AM_STEPS] >> 1) : 0;
  uint32_t att = s->egLevel[slot] + tl + s->kslValue[slot] + am;
  // The cap is also the value that opOutput treats as silence.
  if (att > 127) att = 127;
  s->egOutput = static_cast<uint8_t>(att);

  const uint32_t phaseIndex = (s->phase[slot] >> 10) & 0x3FF;
  uint32_t index = phaseIndex;
  const bool half = k ? p.dc : p.dm;
  const uint32_t noise = s->noise & 1;
  // The metallic sounds mix the phases of slots 13 and 17 whatever slot is running. Slot 13 sees
  // the phase slot 17 left in the previous sample, while slot 17 sees slot 13's already advanced
  // one.
  const uint32_t hh = (s->phase[13] >> 10) & 0x3FF;
  const uint32_t tc = (s->phase[17] >> 10) & 0x3FF;
  const uint32_t metal = ((hh >> 7) ^ (hh >> 2) ^ (tc >> 5)) & 1;
  if (rhythm && slot == 13) {
    // 0x100 and 0x300 are the positive and negative peaks of the sine, so these sounds are square
    // waves whose sign is chosen by the bits.
    index = (metal ^ noise) ? 0x300 : 0x100;  // hi-hat
  } else if (rhythm && slot == 16) {
    index = (((hh >> 8) & 1) ^ noise) ? 0x300 : 0x100;  // snare drum
  } else if (rhythm && slot == 17) {
    index = metal ? 0x300 : 0x100;  // top cymbal
  } else if (k == 0) {
    const uint32_t fb = p.fb & 7;
    if (fb && !(rhythm && ch >= 7)) {
      // Adds the last two modulator outputs, shifted by 7 for feedback 1 down to 1 for feedback 7.
      // A negative sum wraps correctly because opOutput keeps only the low ten bits.
      index += static_cast<uint32_t>((s->feedback[ch][0] + s->feedback[ch][1]) >> (8 - fb));
    }
  } else {
    // The modulator ran three cycles earlier in the same sample, so its output is current. One
    // full turn of phase is 1024 units.
    index += static_cast<uint32_t>(static_cast<int32_t>(s->modOut[ch]));
  }
  const int32_t out = opOutput(index, att, half);
  s->opOut[slot] = static_cast<int16_t>(out);
  if (k == 0) {
    s->modOut[ch] = static_cast<int16_t>(out);
    // The older value must be moved before the new one is stored.
    s->feedback[ch][1] = s->feedback[ch][0];
    s->feedback[ch][0] = static_cast<int16_t>(out);
  }

  // The values the next cycle outputs: carriers of melody channels into the melody
  // value, the five rhythm sounds (played twice as loud) into the rhythm value.
  const int32_t dac = out >> 3;
  s->outMelody = 0;
  s->outRhythm = 0;
  if (rhythm) {
    // In rhythm mode the hi-hat and tom are heard although they occupy modulator slots.
    if (slot != 12) s->outRhythm = 2 * dac;  // the bass drum's modulator is not heard
  } else if (k == 1) {
    s->outMelody = dac;
  }

  s->phase[slot] = (s->phase[slot] + phaseIncrement(s, ch, p, k)) & 0xFFFFF;
}

// Called after slot 17 only, so all slots of one sample share the same modulation, envelope and
// noise values.
void endOfSample(Ym2413CycleState* s) {
  if (++s->amCounter >= 64) {
    s->amCounter = 0;
    // A full AM cycle takes 210 * 64 = 13440 samples, about 3.7 Hz.
    s->amPosition = static_cast<uint16_t>((s->amPosition + 1) % YM2413_AM_STEPS);
  }
  if (++s->vibCounter >= 1024) {
    s->vibCounter = 0;
    s->vibPhase = (s->vibPhase + 1) & 7;
  }
  ++s->egCounter;
  // A 23-bit shift register with feedback: from 1 the next value is (1 ^ 0x800302) >> 1 =
  // 0x400181. Bit 23 of the mask becomes the new top bit.
  if (s->noise & 1) s->noise ^= 0x800302;
  s->noise >>= 1;
  if (s->noise == 0) s->noise = 1;  // an all-zero register would never leave zero
}

} // namespace

// [SECTION] Cycle

void ym2413CycClock(Ym2413CycleState* s, int32_t out[2]) {
  const uint32_t c = s->cycle % 18;
  s->cycle = c;
  // Copied out before the slot runs, so each output belongs to the previous cycle.
  out[0] = s->outMelody;
  out[1] = s->outRhythm;
  registerPath(s, slotChannel(c));
  operatorStage(s, c);
  if (c == 17) endOfSample(s);
  s->cycle = (c + 1) % 18;
}

void ym2413CycReset(Ym2413CycleState* s, uint32_t type) {
  std::memset(s, 0, sizeof *s);
  s->chipType = type;
  s->patchSet = 0;
  for (int i = 0; i < 18; ++i) {
    // Released at level 127 is silence, the state in which a slot waits for its first key-on.
    s->egState[i] = OPLLC_EG_RELEASE;
    s->egLevel[i] = 127;
  }
  s->egOutput = 127;
  s->rhythmSelect = 6;
  s->noise = 1;
}

// Only latches the byte; the chip acts on it at the next clock. Bit 0 of the port selects data,
// otherwise the byte is an address.
void ym2413CycWrite(Ym2413CycleState* s, uint32_t port, uint8_t data) {
  // One bus write per cycle: a second one before the next cycle applies the first
  // rather than overwrite it in the latch.
  if (s->addressWrite || s->dataWrite) consumeLatch(s);
  s->latchData = data;
  if (port & 1) {
    s->dataWrite = 1;
  } else {
    s->addressWrite = 1;
  }
}

// Brings loaded state back within the limits the cycle code relies on for array indexes, shifts
// and output sizes. Flags are masked, while implausible samples become 0 instead of being clipped.
void ym2413CycSanitise(Ym2413CycleState* s) {
  s->cycle %= 18;
  s->patchSet = 0;
  for (int i = 0; i < 18; ++i) {
    if (s->egState[i] > OPLLC_EG_DAMP) s->egState[i] = OPLLC_EG_RELEASE;
    s->egLevel[i] &= 127;
    s->keyState[i] &= 1;
    if (s->kslValue[i] > 127) s->kslValue[i] = 127;
    s->phase[i] &= 0xFFFFF;
    if (s->opOut[i] > 2047 || s->opOut[i] < -2047) s->opOut[i] = 0;
  }
  for (int c = 0; c < 9; ++c) {
    s->fnum[c] &= 0x1FF;
    s->block[c] &= 7;
    s->sustain[c] &= 1;
    s->key[c] &= 1;
    s->instrument[c] &= 15;
    s->volume[c] &= 15;
    if (s->modOut[c] > 2047 || s->modOut[c] < -2047) s->modOut[c] = 0;
    for (auto& f : s->feedback[c])
      if (f > 2047 || f < -2047) f = 0;
  }
  s->rhythm &= 0x3F;
  s->test &= 15;
  s->pending &= 1;
  if (!isChannelRegister(s->pendingAddress)) s->pending = 0;
  s->amCounter &= 63;
  s->amPosition %= YM2413_AM_STEPS;
  s->vibCounter &= 1023;
  s->vibPhase &= 7;
  s->noise &= 0x7FFFFF;
  if (s->noise == 0) s->noise = 1;
  if (s->egOutput > 127) s->egOutput = 127;
  // A cycle's values are one 9-bit operator output (the rhythm value doubled).
  if (s->outMelody > 255 || s->outMelody < -256) s->outMelody = 0;
  if (s->outRhythm > 510 || s->outRhythm < -512) s->outRhythm = 0;
}

// [SECTION] Unit and state restore

void ym2413CycUnitInit() {
  std::memset(&ym2413CycUnit, 0, sizeof ym2413CycUnit);
  ym2413CycReset(&ym2413CycUnit.chip, 0);
}

// Resets the chip alone: the enable bit, the collected outputs and the held sum stay as they were.
void ym2413CycUnitReset() { ym2413CycReset(&ym2413CycUnit.chip, 0); }

void ym2413CycUnitWrite(uint32_t port, uint8_t data) {
  if (port & 2) {
    ym2413CycUnit.enable = data & 1;
  } else {
    ym2413CycWrite(&ym2413CycUnit.chip, port, data);
  }
}

// Bit 0 returns the enable bit, bits 1 and 2 read 0 and the upper five read 1.
uint8_t ym2413CycUnitRead() { return static_cast<uint8_t>(ym2413CycUnit.enable | 0xF8); }

// Here n counts chip cycles, not finished samples: each entry clocks one operator and repeats the
// latest complete sum, which changes every 18 entries. After init the first 17 entries are
// therefore 0.
void ym2413CycUnitUpdate(FmSample* out, int32_t n) {
  Ym2413CycleUnit& u = ym2413CycUnit;
  for (int32_t i = 0; i < n; ++i) {
    ym2413CycClock(&u.chip, u.outputs[u.index]);
    u.index = (u.index + 1) % 18;
    if (u.index == 0) {
      int32_t sum = 0;
      for (const auto& e : u.outputs) sum += e[0] + e[1];
      u.sum = sum;
    }
    // Clearing the enable bit mutes the result, but the chip keeps running underneath.
    const int32_t v = u.sum * static_cast<int32_t>(u.enable) * YM2413_CYCLE_GAIN;
    out[i].left = v;
    out[i].right = v;
  }
}

size_t ym2413CycUnitRestore(const uint8_t* data, size_t size) {
  // Checked before anything is copied, so a refused load leaves the unit unchanged.
  if (!data || size < YM2413_CYCLE_UNIT_BYTES) return 0;
  Ym2413CycleUnit& u = ym2413CycUnit;
  std::memcpy(&u.chip, data, YM2413_CYCLE_STATE_BYTES);
  ym2413CycSanitise(&u.chip);
  const uint8_t* p = data + YM2413_CYCLE_STATE_BYTES;
  int32_t sum = 0;
  for (int e = 0; e < 18; ++e) {
    for (int k = 0; k < 2; ++k) {
      int32_t v;
      std::memcpy(&v, p + 8 * e + 4 * k, 4);
      // The rhythm value is stored doubled, so its range is twice as wide.
      const int32_t lim = k ? 512 : 256;
      if (v >= lim || v < -lim) v = 0;
      u.outputs[e][k] = v;
      sum += v;
    }
  }
  p += 144;
  int32_t storedSum;
  uint32_t index, enable;
  std::memcpy(&storedSum, p, 4);
  std::memcpy(&index, p + 4, 4);
  std::memcpy(&enable, p + 8, 4);
  // The stored sum is preferred because, partway through a sample, the outputs already mix new
  // cycles with old ones and would add up differently. The recomputed sum replaces it only when it
  // is out of range.
  u.sum = (storedSum > 18 * 767 || storedSum < -18 * 768) ? sum : storedSum;
  u.index = index % 18;
  u.enable = enable & 1;
  return YM2413_CYCLE_UNIT_BYTES;
}

} // namespace emu
