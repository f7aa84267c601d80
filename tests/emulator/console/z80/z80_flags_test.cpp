// Flag tables against test-side flag arithmetic, exhaustively; DAA over all 2048 inputs.

#include <gtest/gtest.h>

#include "emulator/console/z80/z80_ops.h"
#include "tests/emulator/console/z80/z80_test_fixture.h"

namespace {

using namespace emu;

// Recomputes Z80 flags from plain arithmetic and compares them with the emulator's lookup tables,
// then does the same for DAA by running the instruction. The helper here supplies S, Z and the
// copies of result bits 5 and 3; the tests add carry, half carry, overflow, parity and N as the
// operation needs. Mismatches in the big loops are counted and only the first few printed. A
// second group checks the cycle tables, which hold clocks instead of T-states, and the interrupt
// line setter.
uint8_t szyx(uint32_t r) {
  r &= 0xFF;
  return uint8_t((r & 0xA8) | (r == 0 ? 0x40 : 0));
}

// P/V is set for an even number of ones: 0x03 has two and counts as even, and so does 0x00 with
// none.
bool parityEven(uint32_t v) { return (__builtin_popcount(v & 0xFF) & 1) == 0; }

class Z80FlagTables : public z80test::Z80Fixture {};

// The tables are indexed by carry-in, first operand and result, not by the second operand. Nothing
// is lost, since b follows from a, c and the result: a = 0x7F with result 0x80 and no carry can
// only be b = 1.
TEST_F(Z80FlagTables, AddAndSubMatchArithmeticForEveryCarryAndOperands) {
  int bad = 0;
  for (uint32_t c = 0; c < 2; ++c) {
    for (uint32_t a = 0; a < 256; ++a) {
      for (uint32_t b = 0; b < 256; ++b) {
        uint32_t sum = a + b + c;
        uint8_t add = szyx(sum);
        if (((a & 0xF) + (b & 0xF) + c) > 0xF) add |= Z80_FLAG_H;
        if (sum > 0xFF) add |= Z80_FLAG_C;
        // Signed overflow is judged on the sign-extended operands: 127 + 1 = 128 leaves the int8_t
        // range and sets P/V.
        int ss = int(int8_t(a)) + int(int8_t(b)) + int(c);
        if (ss < -128 || ss > 127) add |= Z80_FLAG_PV;
        uint32_t r = sum & 0xFF;
        // The && makes bad++ run on mismatches only, so the counter stays exact while at most five
        // messages are printed.
        if (z80FlagsAdd[c * 65536 + a * 256 + r] != add && bad++ < 5)
          ADD_FAILURE() << "add c=" << c << " a=" << a << " b=" << b;

        int diff = int(a) - int(b) - int(c);
        // Converting a negative difference to unsigned keeps its low byte: 0 - 1 gives 0xFF, with
        // the borrow taken from the sign of diff below.
        uint8_t sub = uint8_t(szyx(uint32_t(diff)) | Z80_FLAG_N);
        if (int(a & 0xF) - int(b & 0xF) - int(c) < 0) sub |= Z80_FLAG_H;
        if (diff < 0) sub |= Z80_FLAG_C;
        int sd = int(int8_t(a)) - int(int8_t(b)) - int(c);
        if (sd < -128 || sd > 127) sub |= Z80_FLAG_PV;
        uint32_t rs = uint32_t(diff) & 0xFF;
        if (z80FlagsSub[c * 65536 + a * 256 + rs] != sub && bad++ < 5)
          ADD_FAILURE() << "sub c=" << c << " a=" << a << " b=" << b;
      }
    }
  }
  EXPECT_EQ(bad, 0);
}

TEST_F(Z80FlagTables, ByteTablesMatchDefinitions) {
  for (uint32_t v = 0; v < 256; ++v) {
    uint8_t sz = szyx(v);
    EXPECT_EQ(z80FlagsSZ[v], sz) << v;
    // BIT reports a clear bit in both Z and P/V, so this table sets them together for zero.
    EXPECT_EQ(z80FlagsSZBit[v], uint8_t(sz | (v == 0 ? Z80_FLAG_PV : 0))) << v;
    EXPECT_EQ(z80FlagsSZP[v], uint8_t(sz | (parityEven(v) ? Z80_FLAG_PV : 0))) << v;
    // INC producing v: from v-1; DEC producing v: from v+1.
    uint32_t pre = (v - 1) & 0xFF;
    uint8_t inc = uint8_t(sz | ((pre & 0xF) == 0xF ? Z80_FLAG_H : 0) | (pre == 0x7F ? Z80_FLAG_PV : 0));
    EXPECT_EQ(z80FlagsInc[v], inc) << v;
    uint32_t pd = (v + 1) & 0xFF;
    // H marks a borrow from a low nibble of 0, and P/V the step from 0x80 to 0x7F. Carry is in
    // neither table because INC and DEC preserve it.
    uint8_t dec = uint8_t(sz | Z80_FLAG_N | ((pd & 0xF) == 0 ? Z80_FLAG_H : 0) | (pd == 0x80 ? Z80_FLAG_PV : 0));
    EXPECT_EQ(z80FlagsDec[v], dec) << v;
  }
}

struct TableEntry {
  const char* name;
  const uint8_t* table;
  uint32_t index;
  uint8_t expected;
};

// Fixed literals also pin the values of the flag constants, which the computed checks take from
// the emulator's own header. The low index byte is the result: 0x807F is 0x80 - 0x01 = 0x7F.
TEST_F(Z80FlagTables, NamedEntries) {
  const TableEntry rows[] = {
      {"add 7F+01", z80FlagsAdd, 0x7F80, 0x94},
      {"adc FF+FF+1", z80FlagsAdd, 65536 + 0xFFFF, 0xB9},
      {"sub 80-01", z80FlagsSub, 0x807F, 0x3E},
      {"sub 00-00", z80FlagsSub, 0x0000, 0x42},
      {"SZP 00", z80FlagsSZP, 0, 0x44},
      {"SZBit 00", z80FlagsSZBit, 0, 0x44},
      {"SZ 00", z80FlagsSZ, 0, 0x40},
      {"inc 80", z80FlagsInc, 0x80, 0x94},
      {"dec 7F", z80FlagsDec, 0x7F, 0x3E},
  };
  for (const auto& r : rows) EXPECT_EQ(r.table[r.index], r.expected) << r.name;
}

// Test-side DAA: the correction and the carry out by the nibble rules, H by the borrow/carry
// out of the low nibble.
void daaModel(uint8_t a, uint8_t f, uint8_t& outA, uint8_t& outF) {
  bool n = f & Z80_FLAG_N, h = f & Z80_FLAG_H, c = f & Z80_FLAG_C;
  uint32_t lo = a & 0xF;
  uint32_t corr = 0;
  if (h || lo > 9) corr |= 0x06;
  // Tested on the original A, before the low correction. For 0x9A with no flags both corrections
  // apply: 0x9A + 0x66 wraps to 0x00 with carry, half carry, Z and P/V set.
  bool cOut = c || a > 0x99;
  if (cOut) corr |= 0x60;
  uint32_t r = (n ? a - corr : a + corr) & 0xFF;
  // After a subtraction, removing 6 borrows only if the low nibble is below 6: with H set, 3 keeps
  // H and 8 clears it.
  bool hOut = n ? (h && lo < 6) : (lo > 9);
  outA = uint8_t(r);
  outF = uint8_t(szyx(r) | (parityEven(r) ? Z80_FLAG_PV : 0) | (n ? Z80_FLAG_N : 0) | (cOut ? Z80_FLAG_C : 0) |
                 (hOut ? Z80_FLAG_H : 0));
}

TEST_F(Z80FlagTables, DaaOverAllInputs) {
  int bad = 0;
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t k = 0; k < 8; ++k) {
      // The three bits of k select C, N and H, the flags DAA depends on, which gives 256 * 8 =
      // 2048 inputs.
      uint8_t f = uint8_t(((k & 1) ? Z80_FLAG_C : 0) | ((k & 2) ? Z80_FLAG_N : 0) | ((k & 4) ? Z80_FLAG_H : 0));
      program({0x27});
      s().af = (a << 8) | f;
      EXPECT_EQ(step(), 4u);
      uint8_t wantA, wantF;
      daaModel(uint8_t(a), f, wantA, wantF);
      if ((A() != wantA || F() != wantF) && bad++ < 5)
        ADD_FAILURE() << "DAA a=" << a << " f=" << int(f) << " got " << int(A()) << "/" << int(F());
    }
  }
  EXPECT_EQ(bad, 0);
}

} // namespace

// Cycle tables: the rules that tie the pages together, checked entry by entry.
namespace {

constexpr uint32_t T = emu::Z80_CLOCKS_PER_TSTATE;

TEST(Z80CycleTables, PagesFollowTheirRules) {
  using namespace emu;
  for (int op = 0; op < 256; ++op) {
    bool prefix = op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD;
    if (prefix) {
      // A prefix costs nothing in the main table because the page it selects holds the whole
      // price. DD CB is 0 for the same reason, while a repeated DD, ED or FD pays 4 T-states for
      // the prefix it replaces.
      EXPECT_EQ(z80CyclesOp[op], 0u) << op;
      // The CB exception matters: charging 4 here would be added to the full 20 or 23 of the DDCB
      // page.
      EXPECT_EQ(z80CyclesXy[op], op == 0xCB ? 0u : 4 * T) << op;
    } else if (!z80UsesXy(op) && op != 0x64 && op != 0x6D) {
      // Without IX/IY the prefix only adds its own 4 T-states.
      EXPECT_EQ(z80CyclesXy[op], z80CyclesOp[op] + 4 * T) << op;
    }
    bool mem = (op & 7) == 6;
    bool bit = op >= 0x40 && op < 0x80;
    // BIT on (HL) reads without writing back, so it costs 12 instead of 15.
    EXPECT_EQ(z80CyclesCb[op], (mem ? (bit ? 12u : 15u) : 8u) * T) << op;
    EXPECT_EQ(z80CyclesXycb[op], (bit ? 20u : 23u) * T) << op;
  }
  struct Row {
    const uint16_t* table;
    int op;
    uint32_t tstates;
  };
  // The z80CyclesEx rows are surcharges: 0x10 adds 5 to the 8 of a finished DJNZ for the 13 of a
  // taken one.
  const Row rows[] = {
      {z80CyclesXy, 0x24, 9},  {z80CyclesXy, 0x26, 12}, {z80CyclesXy, 0x64, 9},   {z80CyclesXy, 0x7C, 9},
      {z80CyclesXy, 0x84, 9},  {z80CyclesXy, 0x34, 23}, {z80CyclesXy, 0x36, 19},  {z80CyclesXy, 0xE3, 23},
      {z80CyclesXy, 0x21, 14}, {z80CyclesXy, 0xE9, 8},  {z80CyclesEd, 0x40, 12},  {z80CyclesEd, 0x71, 12},
      {z80CyclesEd, 0x42, 15}, {z80CyclesEd, 0x7B, 20}, {z80CyclesEd, 0x6C, 8},   {z80CyclesEd, 0x7D, 14},
      {z80CyclesEd, 0x5E, 8},  {z80CyclesEd, 0x4F, 9},  {z80CyclesEd, 0x67, 18},  {z80CyclesEd, 0x77, 8},
      {z80CyclesEd, 0xBB, 16}, {z80CyclesEd, 0xA4, 8},  {z80CyclesEd, 0x00, 8},   {z80CyclesEx, 0x10, 5},
      {z80CyclesEx, 0x38, 5},  {z80CyclesEx, 0x18, 0},  {z80CyclesEx, 0xAA, 4},   {z80CyclesEx, 0xA3, 0},
      {z80CyclesEx, 0xBA, 5},  {z80CyclesEx, 0xF8, 6},  {z80CyclesEx, 0xC9, 0},   {z80CyclesEx, 0xFC, 7},
      {z80CyclesEx, 0xFF, 2},  {z80CyclesOp, 0xE3, 19}, {z80CyclesOp, 0x76, 4},   {z80CyclesOp, 0xF9, 6},
  };
  for (const Row& r : rows) EXPECT_EQ(r.table[r.op], r.tstates * T) << r.op;
}

// The argument is cut to 8 bits, so 0x100 counts as released. The last call also leaves the global
// line low.
TEST(Z80CycleTables, IrqLineStoresLowByte) {
  emu::z80SetIrqLine(0x101);
  EXPECT_EQ(emu::z80State.irqLine, 1);
  emu::z80SetIrqLine(0x100);
  EXPECT_EQ(emu::z80State.irqLine, 0);
}

} // namespace
