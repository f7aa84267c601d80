// Prefixed pages: CB, ED, DD/FD (chains included), DDCB/FDCB, block instructions, the table.

#include <gtest/gtest.h>

#include <set>

#include "tests/emulator/console/z80/z80_test_fixture.h"

namespace {

using namespace emu;
using z80test::gMachine;

// Exercises the prefixed opcode pages through short programs, then inspects the handler table
// itself. Programs start at 0x0100 and step() returns T-states; the tests check results together
// with wz, R and pc, where prefix handling tends to show. Two rules recur: an index prefix changes
// only instructions that use HL, H or L, and a repeating block instruction is run as separate
// passes that rewind pc to the ED byte. The table tests at the end compare handler addresses and
// names, so they fix which opcodes share code.
class Z80Pages : public z80test::Z80Fixture {};

// [SECTION] DDCB/FDCB

struct XycbCase {
  const char* name;
  uint8_t prefix;
  // Signed, so the rows reach both ends of the range, -128 and 127.
  int8_t d;
  uint8_t op;
  uint8_t before;
  uint8_t after;
  int copyReg;  // 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A; -1 none
};

class Z80Xycb : public z80test::Z80Fixture, public ::testing::WithParamInterface<XycbCase> {};

// Numbers match the low three opcode bits. 6 stands for memory in that encoding and has no
// register, so the caller skips it.
uint8_t reg(int k) {
  const Z80State& s = z80State;
  switch (k) {
    case 0: return uint8_t(s.bc >> 8);
    case 1: return uint8_t(s.bc);
    case 2: return uint8_t(s.de >> 8);
    case 3: return uint8_t(s.de);
    case 4: return uint8_t(s.hl >> 8);
    case 5: return uint8_t(s.hl);
    default: return uint8_t(s.af >> 8);
  }
}

// Indexed rotates, RES and SET write memory and also copy the result into the register named by
// the low opcode bits, unless these are 6.
TEST_P(Z80Xycb, WritesBackAndCopies) {
  const XycbCase& c = GetParam();
  program({c.prefix, 0xCB, uint8_t(c.d), c.op});
  s().ix = 0x1000;
  s().iy = 0x2000;
  s().bc = 0x1122;
  s().de = 0x3344;
  s().hl = 0x5566;
  s().af = 0x7700;
  uint32_t base = c.prefix == 0xDD ? 0x1000 : 0x2000;
  // Sign-extended before the unsigned addition and then cut to 16 bits: 0x1000 with d = -128 gives
  // 0x0F80.
  uint32_t at = (base + uint32_t(int32_t(c.d))) & 0xFFFF;
  m->mem[at] = c.before;
  uint8_t r0 = s().r;
  EXPECT_EQ(step(), 23u);
  EXPECT_EQ(m->mem[at], c.after);
  EXPECT_EQ(s().wz, at);
  EXPECT_EQ(z80EffAddr, at);
  // Only the prefix and the CB byte count as opcode fetches; the displacement and the final opcode
  // byte do not advance R.
  EXPECT_EQ(uint8_t(s().r - r0), 2);
  EXPECT_EQ(s().ix, 0x1000u);  // never a copy into IXh/IXl
  EXPECT_EQ(s().iy, 0x2000u);
  // Register bytes all differ, so a copy into the wrong one shows. Slot 6 is filler.
  const uint8_t untouched[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0x77};
  for (int k : {0, 1, 2, 3, 4, 5, 7}) {
    uint8_t want = k == c.copyReg ? c.after : untouched[k];
    EXPECT_EQ(reg(k), want) << "register " << k;
  }
}

// Res7CopyL traced: 0xBD is RES 7 with register code 5, so 0xFF at 0x0F80 becomes 0x7F there and
// in L. SLL shifts a one into bit 0, so 0x80 becomes 0x01.
INSTANTIATE_TEST_SUITE_P(
    Table, Z80Xycb,
    ::testing::Values(XycbCase{"RlcMem", 0xDD, 5, 0x06, 0x81, 0x03, -1},
                      XycbCase{"RlcCopyB", 0xDD, 5, 0x00, 0x81, 0x03, 0},
                      XycbCase{"RrcCopyC", 0xDD, -1, 0x09, 0x01, 0x80, 1},
                      XycbCase{"SllCopyH", 0xFD, 0, 0x34, 0x80, 0x01, 4},
                      XycbCase{"SrlCopyA", 0xFD, 127, 0x3F, 0x02, 0x01, 7},
                      XycbCase{"Res7CopyL", 0xDD, -128, 0xBD, 0xFF, 0x7F, 5},
                      XycbCase{"Set0CopyE", 0xFD, 3, 0xC3, 0x00, 0x01, 3},
                      XycbCase{"Set7Mem", 0xDD, 1, 0xFE, 0x00, 0x80, -1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Z80Pages, IndexedBitTakesBits53FromAddressHighByte) {
  program({0xDD, 0xCB, 0xFF, 0x46});  // BIT 0,(IX-1)
  s().ix = 0x1234;
  // The carry is set on entry to show that BIT keeps it.
  s().af = 0x0001;
  m->mem[0x1233] = 0xFE;
  EXPECT_EQ(step(), 20u);
  EXPECT_EQ(F(), Z80_FLAG_Z | Z80_FLAG_PV | Z80_FLAG_H | Z80_FLAG_C);  // 0x12 has neither bit 5 nor 3
  // The high byte 0x28 has both bits 5 and 3 set, while the tested value 0x80 has neither, so they
  // can only come from the address.
  program({0xDD, 0xCB, 0x00, 0x7E});  // BIT 7,(IX+0) with IX = 0x2800
  s().ix = 0x2800;
  m->mem[0x2800] = 0x80;
  step();
  EXPECT_EQ(F(), Z80_FLAG_S | Z80_FLAG_Y | Z80_FLAG_H | Z80_FLAG_X | Z80_FLAG_C);
}

// BIT n,(HL) takes bits 5 and 3 from the high byte of wz. The LD leaves wz = 0x2801, whereas HL
// and the tested byte would give zeros.
TEST_F(Z80Pages, BitHlTakesBits53FromWz) {
  program({0x3A, 0x00, 0x28, 0xCB, 0x46});  // LD A,(0x2800); BIT 0,(HL)
  s().hl = 0x0000;
  m->mem[0x0000] = 0x01;
  step();
  EXPECT_EQ(s().wz, 0x2801u);
  step();
  EXPECT_EQ(F() & Z80_FLAGS_YX, Z80_FLAGS_YX);
  EXPECT_EQ(F() & Z80_FLAG_Z, 0);
}

// Here the source is the register itself: B = 0x28 has bit 7 clear, so Z and P/V are set, and bits
// 5 and 3 copy through.
TEST_F(Z80Pages, BitRegisterTakesBits53FromRegister) {
  program({0xCB, 0x78});  // BIT 7,B
  s().bc = 0x2800;
  step();
  EXPECT_EQ(F(), Z80_FLAG_Z | Z80_FLAG_PV | Z80_FLAG_H | Z80_FLAGS_YX);
}

// [SECTION] CB page

TEST_F(Z80Pages, SllShiftsInOne) {
  program({0xCB, 0x30});
  s().bc = 0x8000;
  step();
  EXPECT_EQ(B(), 0x01);
  EXPECT_EQ(F(), Z80_FLAG_C);  // one bit set: odd parity
}

TEST_F(Z80Pages, RotateMemoryWritesBack) {
  program({0xCB, 0x1E});  // RR (HL)
  s().hl = 0x4000;
  s().af = 0x0001;
  m->mem[0x4000] = 0x02;
  EXPECT_EQ(step(), 15u);
  // The old carry enters bit 7 and bit 0 of 0x02 leaves as the new carry: 0x01 | 0x80 = 0x81 with
  // C clear.
  EXPECT_EQ(m->mem[0x4000], 0x81);
  EXPECT_EQ(F(), Z80_FLAG_S | Z80_FLAG_PV);
}

// [SECTION] DD/FD pages

TEST_F(Z80Pages, IndexedLoadsKeepHAndL) {
  // When an instruction has an (IX+d) operand, H and L in it remain the real registers; without
  // one they become IXh and IXl. Mixing the two up would load IXh in the first instruction or
  // store IXl in the third.
  program({0xDD, 0x66, 0x01, 0xDD, 0x26, 0x12, 0xDD, 0x75, 0xFF});  // LD H,(IX+1); LD IXh,0x12; LD (IX-1),L
  s().ix = 0x3000;
  s().hl = 0x0055;
  m->mem[0x3001] = 0xAB;
  EXPECT_EQ(step(), 19u);
  EXPECT_EQ(s().hl, 0xAB55u);
  EXPECT_EQ(s().ix, 0x3000u);
  EXPECT_EQ(s().wz, 0x3001u);
  EXPECT_EQ(step(), 12u);
  EXPECT_EQ(s().ix, 0x1200u);
  EXPECT_EQ(s().hl, 0xAB55u);
  step();
  // IX is 0x1200 by now, so IX - 1 is 0x11FF and the byte is the real L.
  EXPECT_EQ(m->mem[0x11FF], 0x55);
}

TEST_F(Z80Pages, LdIndexedImmediateReadsDisplacementFirst) {
  // The displacement 0xFE precedes the value 0x99; read in the other order, 0xFE would be stored
  // at a wrong address.
  program({0xFD, 0x36, 0xFE, 0x99});  // LD (IY-2),0x99
  s().iy = 0x0001;
  EXPECT_EQ(step(), 19u);
  EXPECT_EQ(m->mem[0xFFFF], 0x99);  // (IY+d) wraps at 64 KB
}

TEST_F(Z80Pages, PrefixDoesNotAffectExDeHlOrExx) {
  // Both instructions exchange the real HL even with a prefix, so IX must keep 0x3333.
  program({0xDD, 0xEB, 0xFD, 0xD9});
  s().hl = 0x1111;
  s().de = 0x2222;
  s().ix = 0x3333;
  s().hl2 = 0x4444;
  step();
  EXPECT_EQ(s().hl, 0x2222u);
  EXPECT_EQ(s().ix, 0x3333u);
  step();
  EXPECT_EQ(s().hl, 0x4444u);
}

TEST_F(Z80Pages, ChainedPrefixLastOneWins) {
  program({0xDD, 0xDD, 0x21, 0x34, 0x12, 0xDD, 0xFD, 0x21, 0x78, 0x56});
  uint8_t r0 = s().r;
  z80Run(61);  // past the first prefix pair, so the chain is not split at the target
  // The superseded DD costs 4 T-states and DD 21 nn nn costs 14, together 18.
  EXPECT_EQ(s().cycles, 18u * 15u);
  EXPECT_EQ(s().ix, 0x1234u);
  EXPECT_EQ(uint8_t(s().r - r0), 2);
  z80Run(s().cycles + 61);
  EXPECT_EQ(s().iy, 0x5678u);
  EXPECT_EQ(s().ix, 0x1234u);
}

TEST_F(Z80Pages, PrefixBeforeEdIsPlainEd) {
  program({0xFD, 0xED, 0x6B, 0x00, 0x30});  // LD HL,(0x3000), not IY
  m->mem[0x3000] = 0xCD;
  m->mem[0x3001] = 0xAB;
  uint8_t r0 = s().r;
  // The FD adds 4 T-states to the 20 of the ED load and otherwise has no effect.
  EXPECT_EQ(step(), 24u);
  EXPECT_EQ(s().hl, 0xABCDu);
  EXPECT_EQ(s().iy, 0u);
  EXPECT_EQ(uint8_t(s().r - r0), 3);
}

TEST_F(Z80Pages, IndexHaltStaysOnHaltByte) {
  program({0xFD, 0x76});
  EXPECT_EQ(step(), 8u);
  // pc rests on the 0x76 byte, past the prefix, so the next pass fetches HALT alone.
  EXPECT_EQ(s().pc, 0x0101u);
  EXPECT_EQ(s().halt, 1);
  EXPECT_EQ(step(), 4u);  // later passes are a plain HALT
}

// An endless prefix chain must not be treated as one instruction, or the run would never come
// back. Charging and checking the target at each prefix bounds the overshoot to less than the 60
// clocks of one more prefix.
TEST_F(Z80Pages, MemoryFullOfDdReturnsFromRun) {
  std::memset(m->mem, 0xDD, sizeof m->mem);
  s().pc = 0;
  s().irqLine = 1;  // interrupts disabled: the line must not matter
  z80Run(3420);
  EXPECT_GE(s().cycles, 3420u);
  EXPECT_LT(s().cycles, 3420u + 60u);
  EXPECT_LE(s().pc, 0xFFFFu);
  // It keeps going on the next call and wraps the address space harmlessly.
  z80Run(3420u * 300u);
  EXPECT_GE(s().cycles, 3420u * 300u);
}

TEST_F(Z80Pages, ChainSplitAtTargetResumesAsPrefix) {
  // The target falls inside DD FD 21 nn nn: the rest must still load IY.
  program({0xDD, 0xFD, 0x21, 0x34, 0x12, 0x00});
  z80Run(1);
  EXPECT_EQ(s().pc, 0x0101u);  // left on the FD byte
  EXPECT_EQ(s().cycles, 60u);
  // No prefix is remembered between runs. That works because the last prefix wins: the FD read
  // afresh gives the same result as the whole chain.
  z80Run(s().cycles + 1);
  EXPECT_EQ(s().iy, 0x1234u);
  EXPECT_EQ(s().ix, 0u);
  EXPECT_EQ(s().cycles, 60u + 14u * 15u);  // 4 + 14 T-states in all, as unsplit
}

// [SECTION] ED page

TEST_F(Z80Pages, UnassignedEdChangesOnlyPcAndR) {
  for (uint8_t op : {0x00, 0x3F, 0x77, 0x7F, 0x80, 0xA4, 0xBF, 0xFF}) {
    program({0xED, op});
    s().af = 0x1234;
    s().bc = 0x5678;
    s().hl = 0x9ABC;
    s().sp = 0x8000;
    s().wz = 0x4321;
    uint8_t r0 = s().r;
    // Whole-state snapshot: pc, R and cycles are then set to their new values and the rest
    // compared bytewise, which also catches registers that have no expectation of their own.
    Z80State before = s();
    EXPECT_EQ(step(), 8u) << int(op);
    EXPECT_EQ(s().pc, 0x0102u) << int(op);
    EXPECT_EQ(uint8_t(s().r - r0), 2) << int(op);
    before.pc = s().pc;
    before.r = s().r;
    before.cycles = s().cycles;
    EXPECT_EQ(std::memcmp(&before, &s(), Z80_STATE_IMAGE_SIZE), 0) << int(op);
  }
  EXPECT_TRUE(m->memWritesAt.empty());
}

TEST_F(Z80Pages, RetiBehavesAsRetn) {
  for (uint8_t op : {0x4D, 0x45, 0x7D}) {
    program({0xED, op});
    s().sp = 0x8000;
    load(0x8000, {0x34, 0x12});
    // The two flip-flops start out different, so the copy from iff2 to iff1 becomes visible for
    // all three opcodes.
    s().iff1 = 0;
    s().iff2 = 1;
    EXPECT_EQ(step(), 14u);
    EXPECT_EQ(s().pc, 0x1234u);
    EXPECT_EQ(s().wz, 0x1234u);
    EXPECT_EQ(s().iff1, 1) << int(op);
  }
}

TEST_F(Z80Pages, InFlagsOnlyAndInRegisterWz) {
  program({0xED, 0x70, 0xED, 0x40, 0xED, 0x78});
  s().bc = 0x1234;
  s().af = 0x5501;
  s().wz = 0x0777;
  m->portInput = {0x00, 0x81, 0x7F};
  step();
  // ED 70 reads the port for its flags and discards the value. An input of 0 sets Z and even
  // parity, and the carry is preserved.
  EXPECT_EQ(s().af, 0x5500u | Z80_FLAG_Z | Z80_FLAG_PV | Z80_FLAG_C);
  EXPECT_EQ(s().bc, 0x1234u);
  step();  // IN B,(C): wz untouched
  EXPECT_EQ(B(), 0x81);
  EXPECT_EQ(s().wz, 0x0777u);
  step();  // IN A,(C): wz = BC + 1
  EXPECT_EQ(A(), 0x7F);
  // The previous step loaded B with 0x81, so BC is 0x8134 here and not the original 0x1234.
  EXPECT_EQ(s().wz, 0x8135u);
  ASSERT_EQ(m->portReadsAt.size(), 3u);
  EXPECT_EQ(m->portReadsAt[0], 0x1234);
}

// Unlike ADD HL, these set S, Z and P/V from the full 16-bit result, while H is the carry out of
// bit 11 and bits 5 and 3 come from the high byte. For 0x8000 - 1 = 0x7FFF, the high byte 0x7F
// sets both of them.
TEST_F(Z80Pages, AdcSbcHl16) {
  struct Row {
    uint8_t op;
    uint32_t hl, rr, fIn, hlOut;
    uint8_t fOut;
  };
  const Row rows[] = {
      {0x4A, 0x7FFF, 0x0000, 1, 0x8000, Z80_FLAG_S | Z80_FLAG_H | Z80_FLAG_PV},  // ADC HL,BC overflow
      {0x4A, 0xFFFF, 0x0000, 1, 0x0000, Z80_FLAG_Z | Z80_FLAG_H | Z80_FLAG_C},
      {0x42, 0x0000, 0x0000, 1, 0xFFFF, Z80_FLAG_S | Z80_FLAGS_YX | Z80_FLAG_H | Z80_FLAG_N | Z80_FLAG_C},
      {0x42, 0x8000, 0x0001, 0, 0x7FFF, Z80_FLAG_Y | Z80_FLAG_H | Z80_FLAG_X | Z80_FLAG_PV | Z80_FLAG_N},
      {0x42, 0x1234, 0x1234, 0, 0x0000, Z80_FLAG_Z | Z80_FLAG_N},
  };
  for (const Row& r : rows) {
    program({0xED, r.op});
    s().hl = r.hl;
    s().bc = r.rr;
    s().af = r.fIn;
    EXPECT_EQ(step(), 15u);
    EXPECT_EQ(s().hl, r.hlOut) << int(r.op) << " " << r.hl;
    EXPECT_EQ(F(), r.fOut) << int(r.op) << " " << r.hl;
    // Taken from HL before the operation; the mask turns 0xFFFF + 1 into 0.
    EXPECT_EQ(s().wz, (r.hl + 1) & 0xFFFF);
  }
}

TEST_F(Z80Pages, RldRrd) {
  program({0xED, 0x6F, 0xED, 0x67});
  s().hl = 0x5000;
  s().af = 0x1200;
  m->mem[0x5000] = 0x34;
  // The low nibble of A (2) moves into the low half of memory, the old low half (4) moves up, and
  // the old high half (3) lands in A.
  step();  // RLD: (HL) = 0x42, A = 0x13
  EXPECT_EQ(m->mem[0x5000], 0x42);
  EXPECT_EQ(A(), 0x13);
  EXPECT_EQ(s().wz, 0x5001u);
  step();  // RRD back
  EXPECT_EQ(m->mem[0x5000], 0x34);
  EXPECT_EQ(A(), 0x12);
  EXPECT_EQ(F(), z80FlagsSZP[0x12]);
}

// [SECTION] Block instructions

TEST_F(Z80Pages, LdirPassTimesAndResult) {
  program({0xED, 0xB0});
  s().hl = 0x4000;
  s().de = 0x5000;
  s().bc = 3;
  load(0x4000, {1, 2, 3});
  EXPECT_EQ(step(), 21u);
  // A repeating pass puts pc back on the ED byte, so step() sees a separate instruction with its
  // own 21 T-states and interrupts can come between passes.
  EXPECT_EQ(s().pc, 0x0100u);
  EXPECT_EQ(s().wz, 0x0101u);
  EXPECT_EQ(step(), 21u);
  EXPECT_EQ(step(), 16u);
  EXPECT_EQ(s().pc, 0x0102u);
  EXPECT_EQ(s().bc, 0u);
  EXPECT_EQ(F() & Z80_FLAG_PV, 0);
  EXPECT_EQ(m->mem[0x5000], 1);
  EXPECT_EQ(m->mem[0x5002], 3);
  EXPECT_EQ(s().hl, 0x4003u);
}

TEST_F(Z80Pages, InterruptTakenBetweenBlockPasses) {
  program({0xED, 0xB0});
  s().hl = 0x4000;
  s().de = 0x5000;
  s().bc = 3;
  s().sp = 0x8000;
  s().im = 1;
  s().iff1 = s().iff2 = 1;
  gMachine->onWrite = [](uint16_t a, uint8_t) {
    // The address test matters: the interrupt's own stack writes go through the same hook.
    if (a == 0x5000) z80State.irqLine = 1;  // raised during the first pass
  };
  // One pass takes 315 clocks; the extra clock lets the loop poll again and enter the interrupt
  // before a second pass, hence BC = 2.
  z80Run(21 * 15 + 1);
  EXPECT_EQ(s().pc, 0x0038u);
  EXPECT_EQ(s().bc, 2u);
  EXPECT_EQ(m->mem[0x7FFE] | (m->mem[0x7FFF] << 8), 0x0100);  // resumes at the ED byte
}

TEST_F(Z80Pages, CpirStopsOnMatch) {
  program({0xED, 0xB1});
  s().hl = 0x4000;
  s().bc = 5;
  s().af = 0x0300;
  load(0x4000, {1, 2, 3, 4});
  uint32_t t = 0;
  while (s().pc == 0x0100) t += step();
  // The loop above relies on pc being rewound while the search continues. 1 and 2 do not match A =
  // 3, the third byte does and ends it at 16.
  EXPECT_EQ(t, 21u + 21u + 16u);
  EXPECT_EQ(s().hl, 0x4003u);
  EXPECT_EQ(s().bc, 2u);
  // Z reports the match, and P/V stays set because BC has not reached zero.
  EXPECT_EQ(F() & (Z80_FLAG_Z | Z80_FLAG_PV | Z80_FLAG_N), Z80_FLAG_Z | Z80_FLAG_PV | Z80_FLAG_N);
}

TEST_F(Z80Pages, InirAndOtirPassTimes) {
  program({0xED, 0xB2});
  s().bc = 0x0210;
  s().hl = 0x4000;
  m->portInput = {0xAA, 0xBB};
  EXPECT_EQ(step(), 25u);
  EXPECT_EQ(step(), 20u);
  EXPECT_EQ(m->mem[0x4000], 0xAA);
  EXPECT_EQ(m->mem[0x4001], 0xBB);
  EXPECT_EQ(B(), 0);
  EXPECT_EQ(s().wz, 0x0111u);  // BC + 1 before the last decrement
  ASSERT_EQ(m->portReadsAt.size(), 2u);
  // Input uses B before it is decremented: 0x0210 for the first port and 0x0110 for the second.
  EXPECT_EQ(m->portReadsAt[1], 0x0110);

  program({0xED, 0xB3});
  s().bc = 0x0220;
  // Points back at the bytes the INIR part stored, so OTIR sends 0xAA and 0xBB again.
  s().hl = 0x4000;
  EXPECT_EQ(step(), 21u);
  EXPECT_EQ(step(), 16u);
  ASSERT_EQ(m->portWrites.size(), 2u);
  EXPECT_EQ(m->portWrites[0].port, 0x0120);  // B already decremented
  EXPECT_EQ(m->portWrites[0].value, 0xAA);
  EXPECT_EQ(m->portWrites[1].port, 0x0020);
  // Output decrements B first, so wz is BC + 1 with B already 0, where INIR added one to the value
  // before the decrement.
  EXPECT_EQ(s().wz, 0x0021u);
  EXPECT_EQ(F() & Z80_FLAG_Z, Z80_FLAG_Z);
}

TEST_F(Z80Pages, LddAndCpdStepDown) {
  program({0xED, 0xA8, 0xED, 0xA9});
  s().hl = 0x4001;
  s().de = 0x5001;
  s().bc = 2;
  s().af = 0x0000;
  s().wz = 0x1000;
  m->mem[0x4001] = 0x08;
  step();
  EXPECT_EQ(m->mem[0x5001], 0x08);
  EXPECT_EQ(s().hl, 0x4000u);
  EXPECT_EQ(s().de, 0x5000u);
  EXPECT_EQ(F(), Z80_FLAG_X | Z80_FLAG_PV);  // n + A = 0x08: bit 3
  step();
  // CPD lowers wz by one; LDD before it left 0x1000 alone.
  EXPECT_EQ(s().wz, 0x0FFFu);
  EXPECT_EQ(s().hl, 0x3FFFu);
  EXPECT_EQ(s().bc, 0u);
}

// [SECTION] The table

TEST(Z80Table, DdAndFdShareHandlersOutsideIndexForms) {
  int shared = 0;
  for (int op = 0; op < 256; ++op)
    if (z80OpTable[Z80_PAGE_DD * 256 + op] == z80OpTable[Z80_PAGE_FD * 256 + op]) ++shared;
  // The other 84 opcodes involve IX or IY and need a handler for each prefix.
  EXPECT_EQ(shared, 172);
  std::set<Z80Handler> bits;
  for (int op = 0x40; op < 0x80; ++op) bits.insert(z80OpTable[Z80_PAGE_XYCB * 256 + op]);
  // Indexed BIT writes no register, so the low three bits are irrelevant and 64 opcodes need one
  // handler per bit number.
  EXPECT_EQ(bits.size(), 8u);
  std::set<Z80Handler> xycb(z80OpTable.begin() + Z80_PAGE_XYCB * 256, z80OpTable.end());
  // 192 rotate, RES and SET forms with a handler each, plus the 8 for BIT. This page is the last
  // in the table.
  EXPECT_EQ(xycb.size(), 200u);
  std::set<Z80Handler> cb(z80OpTable.begin(), z80OpTable.begin() + 256);
  EXPECT_EQ(cb.size(), 256u);
  std::set<Z80Handler> ed(z80OpTable.begin() + Z80_PAGE_ED * 256, z80OpTable.begin() + Z80_PAGE_ED * 256 + 256);
  EXPECT_EQ(ed.size(), 59u + 1u);  // NEG, RETN and IM repeats share handlers; plus the empty one
  for (auto h : z80OpTable) EXPECT_NE(h, nullptr);
}

// Shared handlers go by one representative opcode: FD 00 uses the DD name, indexed BIT the form
// with low bits 6, and ED 7C the NEG at 44.
TEST(Z80Table, HandlerNames) {
  struct Row {
    int page, op;
    const char* name;
  };
  const Row rows[] = {{Z80_PAGE_CB, 0x3F, "z80OpCb3F"},   {Z80_PAGE_DD, 0xE5, "z80OpDdE5"},
                      {Z80_PAGE_FD, 0xE5, "z80OpFdE5"},   {Z80_PAGE_FD, 0x00, "z80OpDd00"},
                      {Z80_PAGE_XYCB, 0x46, "z80OpXycb46"}, {Z80_PAGE_XYCB, 0x41, "z80OpXycb46"},
                      {Z80_PAGE_XYCB, 0x7F, "z80OpXycb7E"}, {Z80_PAGE_ED, 0x00, "z80OpEdNone"},
                      {Z80_PAGE_ED, 0xB0, "z80OpEdB0"},     {Z80_PAGE_ED, 0x7C, "z80OpEd44"},
                      {Z80_PAGE_ED, 0x4D, "z80OpEd45"},     {Z80_PAGE_ED, 0x76, "z80OpEd56"}};
  for (const Row& r : rows) {
    // The longest name in these rows has 11 characters plus the terminator; z80OpName is not told
    // the size, so longer names need a larger buffer.
    char name[16];
    z80OpName(r.page, r.op, name);
    EXPECT_STREQ(name, r.name);
  }
}

} // namespace
