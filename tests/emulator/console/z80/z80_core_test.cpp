// Run loop, timing, interrupts, HALT, R, bus paths, lifecycle and restore of the Z80 core.
//
// Still wanted: a scheduler-level test of irqLine raised and cleared one line later.

#include <gtest/gtest.h>

#include "tests/emulator/console/z80/z80_test_fixture.h"

namespace {

using namespace emu;
using z80test::gMachine;

// Runs short Z80 programs and checks registers, memory, clock counts and bus traffic afterwards. A
// test loads its bytes, sets the state through s(), then advances with step(), whose result is
// compared in T-states, or with z80Run(), which takes an absolute clock target. z80Run() starts
// work while cycles is below the target, so a target of cycles + 1 lets one more instruction or
// interrupt entry through. A T-state is 15 clocks here: a NOP of 4 T-states ends at 60. Timing,
// interrupt modes and flag results come from three parameterized tables.
class Z80Core : public z80test::Z80Fixture {};

// [SECTION] Timing

struct TimingCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint8_t f;  // flags before
  // B is the high byte, so 0x0200 gives DJNZ, INI and OUTI a B of 2, while LDI and LDIR count down
  // the whole pair.
  uint32_t bc;
  uint32_t tstates;
};

class Z80Timing : public z80test::Z80Fixture, public ::testing::WithParamInterface<TimingCase> {};

// Measures one instruction from a fixed state, so that a row differs from the next only by its
// bytes, flags and BC.
TEST_P(Z80Timing, OneInstructionCosts) {
  const TimingCase& c = GetParam();
  for (size_t k = 0; k < c.bytes.size(); ++k) m->mem[0x0100 + k] = c.bytes[k];
  s().pc = 0x0100;
  s().sp = 0x8000;
  // A becomes 0 and F the row's flags, which decides whether the conditional rows branch.
  s().af = c.f;
  s().bc = c.bc;
  // Indexed rows use a displacement of 1 and so touch 0x4001, away from the program at 0x0100 and
  // the stack below 0x8000.
  s().ix = 0x4000;
  EXPECT_EQ(step(), c.tstates);
}

// Conditional and repeating instructions appear once for each outcome, because the extra cost is
// charged only when the branch is taken or the block repeats. DJNZ with B = 2 leaves 1 and costs
// 13, with B = 1 it leaves 0 and costs 8. LDIR with BC = 2 still has a byte to go and costs 21,
// against 16 for a last LDI.
INSTANTIATE_TEST_SUITE_P(
    Table, Z80Timing,
    ::testing::Values(
        TimingCase{"Nop", {0x00}, 0, 0, 4}, TimingCase{"LdBN", {0x06, 1}, 0, 0, 7},
        TimingCase{"JrTaken", {0x18, 2}, 0, 0, 12}, TimingCase{"JrNzTaken", {0x20, 2}, 0, 0, 12},
        TimingCase{"JrNzNotTaken", {0x20, 2}, Z80_FLAG_Z, 0, 7},
        TimingCase{"DjnzTaken", {0x10, 2}, 0, 0x0200, 13}, TimingCase{"DjnzDone", {0x10, 2}, 0, 0x0100, 8},
        TimingCase{"RetNzTaken", {0xC0}, 0, 0, 11}, TimingCase{"RetNzNotTaken", {0xC0}, Z80_FLAG_Z, 0, 5},
        TimingCase{"CallNzTaken", {0xC4, 0, 0x20}, 0, 0, 17},
        TimingCase{"CallNzNotTaken", {0xC4, 0, 0x20}, Z80_FLAG_Z, 0, 10},
        TimingCase{"JpZNotTaken", {0xCA, 0, 0x20}, 0, 0, 10}, TimingCase{"Rst38", {0xFF}, 0, 0, 11},
        TimingCase{"ExSpHl", {0xE3}, 0, 0, 19}, TimingCase{"LdBIxd", {0xDD, 0x46, 1}, 0, 0, 19},
        TimingCase{"IncIxh", {0xDD, 0x24}, 0, 0, 9}, TimingCase{"LdIxhN", {0xDD, 0x26, 1}, 0, 0, 12},
        TimingCase{"DdNop", {0xDD, 0x00}, 0, 0, 8}, TimingCase{"RlcIxd", {0xDD, 0xCB, 1, 0x06}, 0, 0, 23},
        TimingCase{"BitIxd", {0xDD, 0xCB, 1, 0x46}, 0, 0, 20}, TimingCase{"CbRlcB", {0xCB, 0x00}, 0, 0, 8},
        TimingCase{"CbRlcHl", {0xCB, 0x06}, 0, 0, 15}, TimingCase{"CbBitHl", {0xCB, 0x46}, 0, 0, 12},
        TimingCase{"EdUnassigned00", {0xED, 0x00}, 0, 0, 8}, TimingCase{"EdUnassignedFF", {0xED, 0xFF}, 0, 0, 8},
        TimingCase{"Ed77", {0xED, 0x77}, 0, 0, 8}, TimingCase{"Rld", {0xED, 0x6F}, 0, 0, 18},
        TimingCase{"LdIA", {0xED, 0x47}, 0, 0, 9}, TimingCase{"Retn", {0xED, 0x45}, 0, 0, 14},
        TimingCase{"LdNnBc", {0xED, 0x43, 0, 0x20}, 0, 0, 20}, TimingCase{"Ini", {0xED, 0xA2}, 0, 0x0200, 20},
        TimingCase{"Outi", {0xED, 0xA3}, 0, 0x0200, 16}, TimingCase{"LdiLast", {0xED, 0xA0}, 0, 1, 16},
        TimingCase{"LdirRepeat", {0xED, 0xB0}, 0, 2, 21}, TimingCase{"InirRepeat", {0xED, 0xB2}, 0, 0x0200, 25},
        TimingCase{"DdEdNeg", {0xDD, 0xED, 0x44}, 0, 0, 12}),
    [](const auto& row) { return std::string(row.param.name); });

// The line is raised and interrupts are enabled, so a poll made before the target check would
// clear iff1 and move pc to 0x0038.
TEST_F(Z80Core, TargetAtOrBelowCyclesRunsNothingAndDoesNotPoll) {
  program({0x00});
  s().cycles = 1000;
  s().irqLine = 1;
  s().iff1 = s().iff2 = 1;
  s().im = 1;
  // Zero and 999 lie behind the current time and 1000 equals it; time must not move backwards for
  // a late target.
  for (uint32_t target : {0u, 999u, 1000u}) {
    z80Run(target);
    EXPECT_EQ(s().cycles, 1000u);
    EXPECT_EQ(s().pc, 0x0100u);
    EXPECT_EQ(s().iff1, 1);
  }
}

// The target limits when an instruction may start, not when it ends. LD BC costs 10 T-states, 150
// clocks, on top of the 60 already spent, and the 149 clocks past the target stay in cycles for
// the next run to account for.
TEST_F(Z80Core, LastInstructionEndsPastTargetAndKeepsExcess) {
  program({0x00, 0x01, 0x34, 0x12});  // NOP; LD BC,0x1234
  z80Run(61);                         // NOP ends at 60 < 61, LD BC starts and ends at 210
  EXPECT_EQ(s().cycles, 210u);
  EXPECT_EQ(s().bc, 0x1234u);
}

TEST_F(Z80Core, ChargesSaturateAfterLockUp) {
  // A write handler that locks the bus mid-instruction; CALL's taken charge comes after it.
  gMachine->onWrite = [](uint16_t, uint8_t) { z80State.cycles = 0xFFFFFFFFu; };
  program({0xC4, 0x00, 0x20, 0x00});  // CALL NZ,0x2000
  s().af = 0;
  s().sp = 0x8000;
  s().cycles = 0;
  // The taken CALL owes 7 more T-states, 105 clocks. Added with wraparound, 0xFFFFFFFF would
  // become 104, far below this target, and the loop would carry on; saturation keeps cycles at the
  // maximum so the run ends.
  z80Run(0xFFFFFFF0u);
  EXPECT_EQ(s().cycles, 0xFFFFFFFFu);
  EXPECT_EQ(s().pc, 0x2000u);  // the run returned after that instruction
}

// [SECTION] Interrupts

struct IrqCase {
  const char* name;
  uint8_t im;
  uint8_t i;
  // What the acknowledge callback returns. With 0xC3 or 0xCD in bits 16 to 23, the mode 0 rows
  // jump to or call the low 16 bits; the other mode 0 rows end at a restart address.
  uint32_t ack;
  uint32_t pc;
  uint32_t clocks;
  // Whether a return address goes on the stack; the mode 0 jump is the one row that leaves sp
  // alone.
  bool pushed;
  int ackCalls;
};

class Z80Irq : public z80test::Z80Fixture, public ::testing::WithParamInterface<IrqCase> {};

// Enters an interrupt from a program at 0x0100 and checks where it lands and what it costs. The
// entry alone passes the target of 1, so the run returns before the handler's first instruction
// and pc still shows the vector.
TEST_P(Z80Irq, TakesInterruptByMode) {
  const IrqCase& c = GetParam();
  m->ackValue = c.ack;
  // These four bytes are the two mode 2 vectors. I = 0x12 reads 0x34 at 0x12FF and 0x56 at 0x1300,
  // giving 0x5634; I = 0xFF reads 0x78 at 0xFFFF and wraps to 0x9A at 0x0000, giving 0x9A78.
  load(0x12FF, {0x34});
  load(0x1300, {0x56});
  load(0x0000, {0x9A});
  load(0xFFFF, {0x78});
  program({0x00});
  s().sp = 0x8000;
  s().im = c.im;
  s().i = c.i;
  s().iff1 = s().iff2 = 1;
  s().irqLine = 1;
  z80Run(1);
  EXPECT_EQ(s().pc, c.pc);
  // The internal wz register takes the destination as well, which later shows in bits 5 and 3 of
  // BIT n,(HL).
  EXPECT_EQ(s().wz, c.pc);
  EXPECT_EQ(s().cycles, c.clocks);
  EXPECT_EQ(s().iff1, 0);
  EXPECT_EQ(s().iff2, 0);
  EXPECT_EQ(gMachine->ackCalls, c.ackCalls);
  if (c.pushed) {
    EXPECT_EQ(s().sp, 0x7FFEu);
    // The return address is stored low byte first and names the NOP that has not run yet.
    EXPECT_EQ(m->mem[0x7FFE] | (m->mem[0x7FFF] << 8), 0x0100);
  } else {
    EXPECT_EQ(s().sp, 0x8000u);
  }
}

// Clock counts are T-states times 15: 195 is 13, 180 is 12 and 285 is 19. Mode 1 has a fixed
// vector and makes no acknowledge call, hence its ackCalls of 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, Z80Irq,
    ::testing::Values(IrqCase{"Mode1", 1, 0x12, 0xFFFFFFFF, 0x0038, 195, true, 0},
                      IrqCase{"Mode0ConsoleAck", 0, 0x12, 0xFFFFFFFF, 0x0038, 195, true, 1},
                      IrqCase{"Mode0Rst08", 0, 0x12, 0x0000CF08, 0x0008, 195, true, 1},
                      IrqCase{"Mode0Jump", 0, 0x12, 0x00C31234, 0x1234, 180, false, 1},
                      IrqCase{"Mode0Call", 0, 0x12, 0x00CD1234, 0x1234, 285, true, 1},
                      IrqCase{"Mode2ReadsI12FF", 2, 0x12, 0xFFFFFFFF, 0x5634, 285, true, 1},
                      IrqCase{"WrapMode2IFF", 2, 0xFF, 0xFFFFFFFF, 0x9A78, 285, true, 1},
                      IrqCase{"Mode3ActsAsMode0", 3, 0x12, 0xFFFFFFFF, 0x0038, 195, true, 1}),
    [](const auto& row) { return std::string(row.param.name); });

// The table lookup is a data read, so it has to pass through the memRead hook, low byte first,
// instead of the direct fetch pages.
TEST_F(Z80Core, Mode2VectorIsReadThroughMemRead) {
  program({0x00});
  s().sp = 0x8000;
  s().im = 2;
  s().i = 0x12;
  s().iff1 = s().iff2 = 1;
  s().irqLine = 1;
  z80Run(1);
  // ASSERT stops the test here if the count is wrong, since indexing a shorter vector would be
  // undefined.
  ASSERT_EQ(m->memReadsAt.size(), 2u);
  EXPECT_EQ(m->memReadsAt[0], 0x12FF);
  EXPECT_EQ(m->memReadsAt[1], 0x1300);
}

// After EI one more instruction completes before the line is looked at. This lets a handler ending
// in EI and RET return before the next interrupt, so the stack does not grow.
TEST_F(Z80Core, EiDefersInterruptPastNextInstruction) {
  program({0xFB, 0x00, 0x00});  // EI; NOP; NOP
  s().sp = 0x8000;
  s().im = 1;
  s().irqLine = 1;
  z80Run(60);  // EI
  EXPECT_EQ(s().afterEi, 1);
  z80Run(61);  // the poll is skipped: NOP runs
  EXPECT_EQ(s().pc, 0x0102u);
  EXPECT_EQ(s().afterEi, 0);
  z80Run(121);  // now the interrupt
  EXPECT_EQ(s().pc, 0x0038u);
  // Low byte of the return address 0x0102, the second NOP.
  EXPECT_EQ(m->mem[0x7FFE], 0x02);
}

TEST_F(Z80Core, RunOfEisKeepsDeferring) {
  program({0xFB, 0xFB, 0xFB, 0x00});
  s().sp = 0x8000;
  s().im = 1;
  s().irqLine = 1;
  // Three EIs at 60 clocks end exactly at 180. Each one renews the deferral, so none of the gaps
  // between them admits the interrupt.
  z80Run(180);
  EXPECT_EQ(s().pc, 0x0103u);
  z80Run(181);
  EXPECT_EQ(s().pc, 0x0104u);  // NOP after the last EI completes first
  z80Run(241);
  EXPECT_EQ(s().pc, 0x0038u);
}

// Taking an interrupt does not drop irqLine: a device holding it high interrupts again as soon as
// the handler enables interrupts and the one-instruction delay is over.
TEST_F(Z80Core, LevelLineRetakenAfterEi) {
  load(0x0038, {0xFB, 0x00, 0x00});  // handler: EI; NOP
  program({0x00});
  s().sp = 0x8000;
  s().im = 1;
  s().iff1 = s().iff2 = 1;
  s().irqLine = 1;
  z80Run(1);  // taken at once
  EXPECT_EQ(s().pc, 0x0038u);
  z80Run(s().cycles + 1);  // EI
  z80Run(s().cycles + 1);  // NOP
  EXPECT_EQ(s().pc, 0x003Au);
  z80Run(s().cycles + 1);
  EXPECT_EQ(s().pc, 0x0038u);  // line still asserted: taken again
  // Read through the current sp because the second entry pushed below the first return address,
  // which is still on the stack.
  EXPECT_EQ(m->mem[s().sp] | (m->mem[s().sp + 1] << 8), 0x003A);
}

TEST_F(Z80Core, HaltStepsToTargetCountingR) {
  program({0x76});
  s().r = 0x7E;
  // At 60 clocks a pass, 600 clocks are ten passes including the HALT itself, and R advances once
  // for each.
  z80Run(600);
  EXPECT_EQ(s().cycles, 600u);
  EXPECT_EQ(s().pc, 0x0100u);
  EXPECT_EQ(s().halt, 1);
  // 0x7E + 10 is 0x88: r runs on as a plain byte past bit 7, while r2 holds the bit 7 that a
  // program reads back.
  EXPECT_EQ(s().r, uint8_t(0x7E + 10));
  // Interrupt while halted pushes the address after the HALT.
  s().sp = 0x8000;
  s().im = 1;
  s().iff1 = s().iff2 = 1;
  s().irqLine = 1;
  // The target is one clock past the current 600, just enough to poll. While halted pc stays on
  // the HALT byte, so the entry must push pc + 1 or the return would halt again.
  z80Run(601);
  EXPECT_EQ(s().halt, 0);
  EXPECT_EQ(s().pc, 0x0038u);
  EXPECT_EQ(m->mem[0x7FFE] | (m->mem[0x7FFF] << 8), 0x0101);
}

TEST_F(Z80Core, LdRThenLdAR) {
  program({0xED, 0x4F, 0xED, 0x5F});  // LD R,A; LD A,R
  s().af = 0x8000;
  s().iff2 = 1;
  step();
  // The load happens after the instruction's own two fetches were counted, so r holds A exactly.
  EXPECT_EQ(s().r, 0x80);
  EXPECT_EQ(s().r2, 0x80);
  step();
  // The two fetches of LD A,R are counted before the read: 0x80 + 2 = 0x82.
  EXPECT_EQ(A(), 0x82);
  EXPECT_EQ(F(), Z80_FLAG_S | Z80_FLAG_PV);  // P/V = iff2
}

TEST_F(Z80Core, RCountsLowSevenBitsUnderKeptBit7) {
  program({0xED, 0x4F, 0x00, 0x00, 0xED, 0x5F});
  // Traced: r goes from 0xFF to 0x00 and 0x01 over the NOPs, then to 0x03 with the two fetches of
  // LD A,R. Bit 7 comes from the loaded value, giving 0x83.
  s().af = 0xFF00;  // R = 0xFF: the next fetches wrap the byte, bit 7 still reads as loaded
  step();
  step();
  step();
  step();
  EXPECT_EQ(A(), 0x83);
}

// [SECTION] Bus paths and wraps

TEST_F(Z80Core, WordReadAtFFFFWrapsToZero) {
  load(0xFFFF, {0x34});
  load(0x0000, {0x12});
  program({0x2A, 0xFF, 0xFF});  // LD HL,(0xFFFF)
  step();
  EXPECT_EQ(s().hl, 0x1234u);
  // wz is the address plus one, and has to wrap to 16 bits as well.
  EXPECT_EQ(s().wz, 0x0000u);
}

TEST_F(Z80Core, PushAtSpOneWrapsHighByte) {
  program({0xC5});  // PUSH BC
  s().sp = 0x0001;
  s().bc = 0xABCD;
  step();
  // The high byte goes to sp - 1 = 0x0000 and the low byte to sp - 2, which wraps to 0xFFFF.
  EXPECT_EQ(s().sp, 0xFFFFu);
  EXPECT_EQ(m->mem[0xFFFF], 0xCD);
  EXPECT_EQ(m->mem[0x0000], 0xAB);
}

TEST_F(Z80Core, ImmediateWordWrapsAtTopOfMemory) {
  load(0xFFFE, {0x21, 0x34});  // LD HL,nn with its high byte at 0x0000
  load(0x0000, {0x12});
  // The opcode sits at 0xFFFE, so the operand bytes come from 0xFFFF and 0x0000 and pc must
  // continue at 0x0001.
  s().pc = 0xFFFE;
  step();
  EXPECT_EQ(s().hl, 0x1234u);
  EXPECT_EQ(s().pc, 0x0001u);
}

TEST_F(Z80Core, SixteenBitIncAndAddWrap) {
  program({0x23, 0x09, 0x0B});  // INC HL; ADD HL,BC; DEC BC
  s().hl = 0xFFFF;
  s().bc = 0x0000;
  step();
  EXPECT_EQ(s().hl, 0x0000u);
  s().hl = 0x8000;
  s().bc = 0x8000;
  step();
  EXPECT_EQ(s().hl, 0x0000u);
  EXPECT_EQ(F() & Z80_FLAG_C, Z80_FLAG_C);
  // ADD HL,rr sets wz to the old HL plus one, here 0x8000 + 1, and not to a value made from the
  // sum.
  EXPECT_EQ(s().wz, 0x8001u);
  step();
  EXPECT_EQ(s().bc, 0x7FFFu);
}

// Instruction bytes, displacements and immediates come straight from readPages, while data
// operands go through memRead.
TEST_F(Z80Core, OpcodeFetchNeverCallsMemRead) {
  // Fetch pages hold the program; memRead would see a different memory.
  static uint8_t fetchOnly[65536];
  std::memset(fetchOnly, 0, sizeof fetchOnly);
  const uint8_t prog[] = {0x3E, 0x11, 0xDD, 0x21, 0x00, 0x30, 0xDD, 0x7E, 0x05, 0xCB, 0x47,
                          0xED, 0x44, 0xFD, 0xCB, 0x01, 0x46, 0xC3, 0x00, 0x01};
  std::memcpy(fetchOnly + 0x0100, prog, sizeof prog);
  for (int k = 0; k < 64; ++k) z80Bus.readPages[k] = fetchOnly + k * 1024;
  s().pc = 0x0100;
  // Seven instructions: LD A,n; LD IX,nn; LD A,(IX+5); BIT 0,A; NEG; BIT 0,(IY+1); and the JP back
  // to 0x0100.
  for (int k = 0; k < 7; ++k) step();
  EXPECT_EQ(s().pc, 0x0100u);
  // Only the two data reads: (IX+5) and (IY+1).
  ASSERT_EQ(m->memReadsAt.size(), 2u);
  EXPECT_EQ(m->memReadsAt[0], 0x3005);
  EXPECT_EQ(m->memReadsAt[1], 0x0001);
}

TEST_F(Z80Core, PortNumbersCarryAInHighByte) {
  program({0x3E, 0x12, 0xD3, 0x34, 0xDB, 0x56});  // LD A,0x12; OUT (0x34),A; IN A,(0x56)
  m->portInput = {0x99};
  step();
  step();
  ASSERT_EQ(m->portWrites.size(), 1u);
  EXPECT_EQ(m->portWrites[0].port, 0x1234);
  // After OUT (n),A only the low byte is incremented: A stays on top and 0x34 becomes 0x35.
  EXPECT_EQ(s().wz, 0x1235u);
  // A is kept at 0x12 for the port's high byte, and F is filled with ones so that any flag the IN
  // cleared would show.
  s().af = 0x12FF;
  step();
  ASSERT_EQ(m->portReadsAt.size(), 1u);
  EXPECT_EQ(m->portReadsAt[0], 0x1256);
  EXPECT_EQ(A(), 0x99);
  EXPECT_EQ(F(), 0xFF);  // IN A,(n) leaves F alone
  EXPECT_EQ(s().wz, 0x1257u);
}

// [SECTION] Undocumented flag rules of this core

struct FlagCase {
  const char* name;
  uint8_t op;
  // A in the high byte and F in the low byte, so one comparison covers the result and the flags.
  uint16_t af;
  uint16_t wantAf;
};

class Z80FlagOps : public z80test::Z80Fixture, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(Z80FlagOps, ResultAndFlags) {
  const FlagCase& c = GetParam();
  program({c.op});
  s().af = c.af;
  step();
  EXPECT_EQ(s().af, c.wantAf);
}

// Traced for ScfOrsFAndA: F = 0xC8 keeps S and Z (0xC0), bit 3 comes from F and bit 5 from A =
// 0x20, and the carry is set, giving 0xE9. CCF moves the old carry into H before inverting it, so
// 0x01 becomes 0x10.
INSTANTIATE_TEST_SUITE_P(
    Table, Z80FlagOps,
    ::testing::Values(
        // SCF/CCF: bits 5 and 3 = old F's OR A's.
        FlagCase{"ScfOrsFAndA", 0x37, 0x20C8, 0x20E9}, FlagCase{"ScfFromF", 0x37, 0x0008, 0x0009},
        FlagCase{"CcfSetsHFromC", 0x3F, 0x0001, 0x0010}, FlagCase{"CcfClearC", 0x3F, 0x2800, 0x2829},
        FlagCase{"CplBits53FromA", 0x2F, 0x00C5, 0xFFFF}, FlagCase{"RlcaCarry", 0x07, 0x80C4, 0x01C5},
        FlagCase{"RraThroughCarry", 0x1F, 0x0101, 0x8001}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Z80Core, CpTakesBits53FromOperandNotResult) {
  program({0xFE, 0x28});  // CP 0x28 with A = 0x00: result 0xD8 has bit 3 and no bit 5
  s().af = 0x0000;
  step();
  EXPECT_EQ(F() & Z80_FLAGS_YX, 0x28);
  EXPECT_EQ(A(), 0x00);
}

// [SECTION] Lifecycle and restore

TEST_F(Z80Core, InitSetsRegistersAndTables) {
  s().bc = 0x1234;
  z80Init(z80test::fxAck);
  // Only the Z flag is set after init; the other tests rely on this start value.
  EXPECT_EQ(s().af, 0x0040u);
  EXPECT_EQ(s().bc, 0u);
  EXPECT_EQ(s().cycles, 0u);
  EXPECT_EQ(s().irqAck, &z80test::fxAck);
  EXPECT_EQ(z80CycleRatio, 0x100000u);
  const uint16_t* want[6] = {z80CyclesOp, z80CyclesCb, z80CyclesEd, z80CyclesXy, z80CyclesXycb, z80CyclesEx};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(z80CycleTables[k], want[k]) << k;
}

// Reset clears control state only. The interrupt line is driven from outside and cycles is the
// time base for z80Run targets, so clearing either would put the CPU out of step with its
// surroundings.
TEST_F(Z80Core, ResetKeepsGeneralRegistersLineAndTime) {
  s().pc = 0x1234;
  s().bc = 0x5678;
  s().sp = 0x9ABC;
  s().i = 3;
  s().im = 2;
  s().r = 9;
  s().iff1 = s().iff2 = 1;
  s().halt = 1;
  s().wz = 7;
  s().irqLine = 1;
  s().cycles = 4444;
  z80Reset();
  EXPECT_EQ(s().pc, 0u);
  EXPECT_EQ(s().i, 0);
  EXPECT_EQ(s().im, 0);
  EXPECT_EQ(s().r, 0);
  EXPECT_EQ(s().iff1, 0);
  EXPECT_EQ(s().halt, 0);
  EXPECT_EQ(s().wz, 0u);
  EXPECT_EQ(s().bc, 0x5678u);
  EXPECT_EQ(s().sp, 0x9ABCu);
  EXPECT_EQ(s().irqLine, 1);
  EXPECT_EQ(s().cycles, 4444u);
}

TEST_F(Z80Core, RestoreMasksSlotsAndBooleans) {
  // A hostile image: every slot with its upper half set, flip-flops not 0 or 1.
  uint8_t image[Z80_STATE_IMAGE_SIZE];
  for (int k = 0; k < 13; ++k) {
    // Distinct low halves, 0x1111 up to 0xDDDD, expose two swapped registers as well as a missing
    // mask.
    uint32_t v = 0xABCD0000u | uint32_t(0x1111 * (k + 1) & 0xFFFF);
    std::memcpy(image + 4 * k, &v, 4);
  }
  const uint8_t bytes[12] = {0x55, 0x80, 7, 9, 200, 2, 0x12, 0, 0, 1, 5, 0};
  std::memcpy(image + 52, bytes, 12);
  uint32_t cyc = 3420;
  std::memcpy(image + 64, &cyc, 4);
  std::memset(image + 68, 0, 4);
  EXPECT_EQ(z80RestoreState(image, sizeof image - 1, z80test::fxAck), 0);  // short: refused
  EXPECT_EQ(z80RestoreState(nullptr, sizeof image, z80test::fxAck), 0);
  // A refused image must leave the running state whole, so the checks have to come before the
  // first register is written.
  EXPECT_EQ(s().af, 0x0040u);  // untouched
  EXPECT_EQ(z80RestoreState(image, sizeof image, z80test::fxAck), 1);
  // Listed in the order of the image's 32-bit slots; a change to that layout has to be made here
  // too.
  const uint32_t* slots[13] = {&s().pc, &s().sp, &s().af, &s().bc, &s().de, &s().hl, &s().ix,
                               &s().iy, &s().wz, &s().af2, &s().bc2, &s().de2, &s().hl2};
  for (int k = 0; k < 13; ++k) EXPECT_EQ(*slots[k], uint32_t(0x1111 * (k + 1) & 0xFFFF)) << k;
  EXPECT_EQ(s().r, 0x55);
  EXPECT_EQ(s().r2, 0x80);
  // 7, 9 and 200 were stored for iff1, iff2 and halt, and any nonzero value is restored as 1.
  EXPECT_EQ(s().iff1, 1);
  EXPECT_EQ(s().iff2, 1);
  EXPECT_EQ(s().halt, 1);
  EXPECT_EQ(s().im, 2);
  EXPECT_EQ(s().i, 0x12);
  EXPECT_EQ(s().irqLine, 1);
  EXPECT_EQ(s().afterEi, 1);
  EXPECT_EQ(s().cycles, 3420u);
  // The callback comes from the argument, as a function pointer in a saved image would mean
  // nothing in another process.
  EXPECT_EQ(s().irqAck, &z80test::fxAck);
  // The restored pc fetches inside the 64 pages.
  z80Run(s().cycles + 1);
  EXPECT_LE(s().pc, 0xFFFFu);
}

} // namespace
