// Z80 cycle tables (constant, master clocks) and flag tables (built by z80Init).
//
// [SECTION] Cycle tables
// [SECTION] Flag tables

#include <array>

#include "emulator/console/z80/z80_internal.h"

namespace emu {

// [SECTION] Cycle tables

namespace {

using TStates = std::array<uint8_t, 256>;

// Entries widen from 8 to 16 bits because scaled times outgrow a byte: at 15 clocks per T-state,
// 23 T-states become 345.
constexpr std::array<uint16_t, 256> toClocks(const TStates& t) {
  std::array<uint16_t, 256> out{};
  for (int i = 0; i < 256; ++i) out[i] = uint16_t(t[i] * Z80_CLOCKS_PER_TSTATE);
  return out;
}

// Conditional instructions hold their not-taken time here, such as 7 for JR NZ (0x20) and 10 for
// CALL NZ (0xC4); makeExT supplies the rest. Unconditional forms hold the full time, such as 12
// for JR (0x18) and 17 for CALL (0xCD).
constexpr TStates kOpT = {
  4, 10,  7,  6,  4,  4,  7,  4,  4, 11,  7,  6,  4,  4,  7,  4,
  8, 10,  7,  6,  4,  4,  7,  4, 12, 11,  7,  6,  4,  4,  7,  4,
  7, 10, 16,  6,  4,  4,  7,  4,  7, 11, 16,  6,  4,  4,  7,  4,
  7, 10, 13,  6, 11, 11, 10,  4,  7, 11, 13,  6,  4,  4,  7,  4,
  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
  7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,
  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,
  5, 10, 10, 10, 10, 11,  7, 11,  5, 10, 10,  0, 10, 17,  7, 11,
  5, 10, 10, 11, 10, 11,  7, 11,  5,  4, 10, 11, 10,  0,  7, 11,
  5, 10, 10, 19, 10, 11,  7, 11,  5,  4, 10,  4, 10,  0,  7, 11,
  5, 10, 10,  4, 10, 11,  7, 11,  5,  6, 10,  4, 10,  0,  7, 11,
};

// The byte forms on IXh/IXl/IYh/IYl cost 9 (LD ..,n 12) on purpose; see KNOWN_DIFFERENCES.md.
constexpr TStates kXyT = {
   8, 14, 11, 10,  8,  8, 11,  8,  8, 15, 11, 10,  8,  8, 11,  8,
  12, 14, 11, 10,  8,  8, 11,  8, 16, 15, 11, 10,  8,  8, 11,  8,
  11, 14, 20, 10,  9,  9, 12,  8, 11, 15, 20, 10,  9,  9, 12,  8,
  11, 14, 17, 10, 23, 23, 19,  8, 11, 15, 17, 10,  8,  8, 11,  8,
   8,  8,  8,  8,  9,  9, 19,  8,  8,  8,  8,  8,  9,  9, 19,  8,
   8,  8,  8,  8,  9,  9, 19,  8,  8,  8,  8,  8,  9,  9, 19,  8,
   9,  9,  9,  9,  9,  9, 19,  9,  9,  9,  9,  9,  9,  9, 19,  9,
  19, 19, 19, 19, 19, 19,  8, 19,  8,  8,  8,  8,  9,  9, 19,  8,
   8,  8,  8,  8,  9,  9, 19,  8,  8,  8,  8,  8,  9,  9, 19,  8,
   8,  8,  8,  8,  9,  9, 19,  8,  8,  8,  8,  8,  9,  9, 19,  8,
   8,  8,  8,  8,  9,  9, 19,  8,  8,  8,  8,  8,  9,  9, 19,  8,
   8,  8,  8,  8,  9,  9, 19,  8,  8,  8,  8,  8,  9,  9, 19,  8,
   9, 14, 14, 14, 14, 15, 11, 15,  9, 14, 14,  0, 14, 21, 11, 15,
   9, 14, 14, 15, 14, 15, 11, 15,  9,  8, 14, 15, 14,  4, 11, 15,
   9, 14, 14, 23, 14, 15, 11, 15,  9,  8, 14,  8, 14,  4, 11, 15,
   9, 14, 14,  8, 14, 15, 11, 15,  9, 10, 14,  8, 14,  4, 11, 15,
};

// The low three opcode bits pick the operand, and 6 means (HL). So 0x47 costs 8, 0x46 costs 12
// because BIT only reads memory, and 0xC6 costs 15 because SET also writes back.
constexpr TStates makeCbT() {
  TStates t{};
  for (int op = 0; op < 256; ++op) {
    bool mem = (op & 7) == 6;
    if (!mem) t[op] = 8;
    else if (op >= 0x40 && op < 0x80) t[op] = 12;  // BIT b,(HL)
    else t[op] = 15;
  }
  return t;
}

// Unlike the CB page, the low three bits make no difference, since each opcode here works on the
// indexed memory byte. The time covers the whole four-byte sequence: opXyCb charges it once, after
// fetching the final opcode.
constexpr TStates makeXycbT() {
  TStates t{};
  for (int op = 0; op < 256; ++op) t[op] = (op >= 0x40 && op < 0x80) ? 20 : 23;
  return t;
}

constexpr TStates makeEdT() {
  TStates t{};
  for (int op = 0; op < 256; ++op) t[op] = 8;
  for (int op = 0x40; op < 0x80; ++op) {
    // Only 0x40-0x7F follows this column pattern; 0x4B, for instance, has low bits 3 and costs 20.
    // The 0 in column 7 is a placeholder: the assignments after the loop replace all eight of
    // those entries, so they must stay after it.
    constexpr uint8_t byLow3[8] = {12, 12, 15, 20, 8, 14, 8, 0};
    t[op] = byLow3[op & 7];
  }
  t[0x47] = t[0x4F] = t[0x57] = t[0x5F] = 9;  // LD I,A / LD R,A / LD A,I / LD A,R
  t[0x67] = t[0x6F] = 18;                     // RRD, RLD
  t[0x77] = t[0x7F] = 8;
  // Block instructions, four in each group. The repeating groups at 0xB0 and 0xB8 hold the time of
  // a final pass; makeExT has the surcharge for a pass that repeats.
  for (int base : {0xA0, 0xA8, 0xB0, 0xB8})
    for (int k = 0; k < 4; ++k) t[base + k] = 16;
  return t;
}

// Surcharges that come on top of a base time, not times in themselves. One table serves two pages:
// the 0xA2, 0xAA, 0xB0 and 0xB8 entries belong to ED opcodes, the others to unprefixed ones. DJNZ
// taken is 8 + 5 = 13, and a repeating LDIR pass is 16 + 5 = 21.
constexpr TStates makeExT() {
  TStates t{};
  t[0x10] = 5;                                      // DJNZ taken
  t[0x20] = t[0x28] = t[0x30] = t[0x38] = 5;        // JR cc taken
  t[0xA2] = t[0xAA] = 4;                            // INI, IND (on purpose; see KNOWN_DIFFERENCES.md)
  for (int base : {0xB0, 0xB8})
    for (int k = 0; k < 4; ++k) t[base + k] = 5;    // a repeated block pass
  for (int k = 0; k < 8; ++k) {
    // With the base times, a taken RET cc comes to 5 + 6 = 11 and a taken CALL cc to 10 + 7 = 17,
    // the same as the unconditional CALL.
    t[0xC0 + 8 * k] = 6;                            // RET cc taken
    t[0xC4 + 8 * k] = 7;                            // CALL cc taken
    t[0xC7 + 8 * k] = 2;                            // restart; 0xFF is read by the interrupt
  }
  return t;
}

constexpr auto kOp = toClocks(kOpT);
constexpr auto kCb = toClocks(makeCbT());
constexpr auto kEd = toClocks(makeEdT());
constexpr auto kXy = toClocks(kXyT);
constexpr auto kXycb = toClocks(makeXycbT());
constexpr auto kEx = toClocks(makeExT());

// Spot checks of the scaling: 4, 19, 23 and 8 T-states at 15 clocks each.
static_assert(kOp[0x00] == 60 && kXy[0x46] == 285 && kXycb[0x06] == 345 && kEd[0x00] == 120);
// Prefix bytes must cost nothing in these tables because the time of the prefixed page already
// includes them. A non-zero kXy[0xCB] would be counted on top of what opXyCb charges.
static_assert(kOp[0xCB] == 0 && kOp[0xDD] == 0 && kOp[0xED] == 0 && kOp[0xFD] == 0 && kXy[0xCB] == 0);

} // namespace

// Spells out each element because a plain array cannot be initialised from a std::array. constinit
// makes the build fail if an element is not a compile-time constant.
#define Z80_TABLE(name, src) \
  constinit const uint16_t name[256] = { \
    src[0x00], src[0x01], src[0x02], src[0x03], src[0x04], src[0x05], src[0x06], src[0x07], \
    src[0x08], src[0x09], src[0x0A], src[0x0B], src[0x0C], src[0x0D], src[0x0E], src[0x0F], \
    src[0x10], src[0x11], src[0x12], src[0x13], src[0x14], src[0x15], src[0x16], src[0x17], \
    src[0x18], src[0x19], src[0x1A], src[0x1B], src[0x1C], src[0x1D], src[0x1E], src[0x1F], \
    src[0x20], src[0x21], src[0x22], src[0x23], src[0x24], src[0x25], src[0x26], src[0x27], \
    src[0x28], src[0x29], src[0x2A], src[0x2B], src[0x2C], src[0x2D], src[0x2E], src[0x2F], \
    src[0x30], src[0x31], src[0x32], src[0x33], src[0x34], src[0x35], src[0x36], src[0x37], \
    src[0x38], src[0x39], src[0x3A], src[0x3B], src[0x3C], src[0x3D], src[0x3E], src[0x3F], \
    src[0x40], src[0x41], src[0x42], src[0x43], src[0x44], src[0x45], src[0x46], src[0x47], \
    src[0x48], src[0x49], src[0x4A], src[0x4B], src[0x4C], src[0x4D], src[0x4E], src[0x4F], \
    src[0x50], src[0x51], src[0x52], src[0x53], src[0x54], src[0x55], src[0x56], src[0x57], \
    src[0x58], src[0x59], src[0x5A], src[0x5B], src[0x5C], src[0x5D], src[0x5E], src[0x5F], \
    src[0x60], src[0x61], src[0x62], src[0x63], src[0x64], src[0x65], src[0x66], src[0x67], \
    src[0x68], src[0x69], src[0x6A], src[0x6B], src[0x6C], src[0x6D], src[0x6E], src[0x6F], \
    src[0x70], src[0x71], src[0x72], src[0x73], src[0x74], src[0x75], src[0x76], src[0x77], \
    src[0x78], src[0x79], src[0x7A], src[0x7B], src[0x7C], src[0x7D], src[0x7E], src[0x7F], \
    src[0x80], src[0x81], src[0x82], src[0x83], src[0x84], src[0x85], src[0x86], src[0x87], \
    src[0x88], src[0x89], src[0x8A], src[0x8B], src[0x8C], src[0x8D], src[0x8E], src[0x8F], \
    src[0x90], src[0x91], src[0x92], src[0x93], src[0x94], src[0x95], src[0x96], src[0x97], \
    src[0x98], src[0x99], src[0x9A], src[0x9B], src[0x9C], src[0x9D], src[0x9E], src[0x9F], \
    src[0xA0], src[0xA1], src[0xA2], src[0xA3], src[0xA4], src[0xA5], src[0xA6], src[0xA7], \
    src[0xA8], src[0xA9], src[0xAA], src[0xAB], src[0xAC], src[0xAD], src[0xAE], src[0xAF], \
    src[0xB0], src[0xB1], src[0xB2], src[0xB3], src[0xB4], src[0xB5], src[0xB6], src[0xB7], \
    src[0xB8], src[0xB9], src[0xBA], src[0xBB], src[0xBC], src[0xBD], src[0xBE], src[0xBF], \
    src[0xC0], src[0xC1], src[0xC2], src[0xC3], src[0xC4], src[0xC5], src[0xC6], src[0xC7], \
    src[0xC8], src[0xC9], src[0xCA], src[0xCB], src[0xCC], src[0xCD], src[0xCE], src[0xCF], \
    src[0xD0], src[0xD1], src[0xD2], src[0xD3], src[0xD4], src[0xD5], src[0xD6], src[0xD7], \
    src[0xD8], src[0xD9], src[0xDA], src[0xDB], src[0xDC], src[0xDD], src[0xDE], src[0xDF], \
    src[0xE0], src[0xE1], src[0xE2], src[0xE3], src[0xE4], src[0xE5], src[0xE6], src[0xE7], \
    src[0xE8], src[0xE9], src[0xEA], src[0xEB], src[0xEC], src[0xED], src[0xEE], src[0xEF], \
    src[0xF0], src[0xF1], src[0xF2], src[0xF3], src[0xF4], src[0xF5], src[0xF6], src[0xF7], \
    src[0xF8], src[0xF9], src[0xFA], src[0xFB], src[0xFC], src[0xFD], src[0xFE], src[0xFF], \
  }

Z80_TABLE(z80CyclesOp, kOp);
Z80_TABLE(z80CyclesCb, kCb);
Z80_TABLE(z80CyclesEd, kEd);
Z80_TABLE(z80CyclesXy, kXy);
Z80_TABLE(z80CyclesXycb, kXycb);
Z80_TABLE(z80CyclesEx, kEx);

#undef Z80_TABLE

constinit uint32_t z80CycleRatio = 0x100000;
// The pointers start out null, so they have to be set before anything indexes through them.
constinit const uint16_t* z80CycleTables[6] = {};

// [SECTION] Flag tables

constinit uint8_t z80FlagsSZ[256] = {};
constinit uint8_t z80FlagsSZBit[256] = {};
constinit uint8_t z80FlagsSZP[256] = {};
constinit uint8_t z80FlagsInc[256] = {};
constinit uint8_t z80FlagsDec[256] = {};
// Indexed by carry in, old accumulator and result, as c * 65536 + a * 256 + r. All entries are
// zero until z80BuildFlagTables has run.
constinit uint8_t z80FlagsAdd[2 * 256 * 256] = {};
constinit uint8_t z80FlagsSub[2 * 256 * 256] = {};

// Looks flags up by result instead of by operand: carry in, the old value and the result together
// determine the operand, so each combination has one answer. Every entry is assigned whole, so
// running this again gives the same tables.
void z80BuildFlagTables() {
  for (int c = 0; c < 2; ++c) {
    for (int a = 0; a < 256; ++a) {
      for (int r = 0; r < 256; ++r) {
        uint8_t sz = uint8_t(r == 0 ? Z80_FLAG_Z : (r & Z80_FLAG_S)) | uint8_t(r & Z80_FLAGS_YX);
        // val is the operand that turns a into r (add) or a into r (subtract), modulo 256.
        int addVal = (r - a - c) & 0xFF;
        uint8_t add = sz;
        // Without carry in, a sum wrapped exactly when the result is smaller than a. With carry
        // in, an equal result also means a wrap: a = r = 0x0F implies an operand of 0xFF, and 0x0F
        // + 0xFF + 1 = 0x10F. The same test serves the low nibble for H and the full byte for C.
        if (c == 0 ? (r & 0xF) < (a & 0xF) : (r & 0xF) <= (a & 0xF)) add |= Z80_FLAG_H;
        if (c == 0 ? r < a : r <= a) add |= Z80_FLAG_C;
        // Overflow needs both operands to have the same sign and the result the other one. For
        // 0x7F + 1 = 0x80 the two factors are 0xFE and 0x81, which share bit 7.
        if (((addVal ^ a ^ 0x80) & (addVal ^ r)) & 0x80) add |= Z80_FLAG_PV;
        z80FlagsAdd[c * 65536 + a * 256 + r] = add;

        int subVal = (a - r - c) & 0xFF;
        uint8_t sub = sz | Z80_FLAG_N;
        // Mirror of the addition test: a borrow leaves the result above a, or equal to it when a
        // borrow came in. For 0x10 - 1 = 0x0F, nibble 0xF exceeds 0, so H is set, while 0x0F <
        // 0x10 leaves C clear.
        if (c == 0 ? (r & 0xF) > (a & 0xF) : (r & 0xF) >= (a & 0xF)) sub |= Z80_FLAG_H;
        if (c == 0 ? r > a : r >= a) sub |= Z80_FLAG_C;
        // Subtraction overflows when the operands differ in sign and the result's sign differs
        // from a's, as in 0x80 - 1 = 0x7F.
        if (((subVal ^ a) & (r ^ a)) & 0x80) sub |= Z80_FLAG_PV;
        z80FlagsSub[c * 65536 + a * 256 + r] = sub;
      }
    }
  }
  for (int v = 0; v < 256; ++v) {
    int bits = __builtin_popcount(unsigned(v));
    uint8_t sz = uint8_t(v == 0 ? Z80_FLAG_Z : (v & Z80_FLAG_S)) | uint8_t(v & Z80_FLAGS_YX);
    z80FlagsSZ[v] = sz;
    // For BIT, v is the value left after masking, and a clear bit sets PV along with Z.
    z80FlagsSZBit[v] = v == 0 ? uint8_t(sz | Z80_FLAG_PV) : sz;
    // PV is parity here, set for an even number of one bits: 0x03 sets it, 0x01 does not, and 0
    // counts as even.
    z80FlagsSZP[v] = (bits & 1) == 0 ? uint8_t(sz | Z80_FLAG_PV) : sz;
    uint8_t inc = sz;
    // The index is the value after the increment, so 0x80 means 0x7F overflowed, and a zero low
    // nibble means a carry out of bit 3. C is absent because INC and DEC preserve it; it has to be
    // merged in from the old flags.
    if (v == 0x80) inc |= Z80_FLAG_PV;
    if ((v & 0x0F) == 0) inc |= Z80_FLAG_H;
    z80FlagsInc[v] = inc;
    uint8_t dec = sz | Z80_FLAG_N;
    // Also indexed by the result: 0x7F can only come from 0x80, and a low nibble of 0xF only from
    // a borrow.
    if (v == 0x7F) dec |= Z80_FLAG_PV;
    if ((v & 0x0F) == 0x0F) dec |= Z80_FLAG_H;
    z80FlagsDec[v] = dec;
  }
}

} // namespace emu
