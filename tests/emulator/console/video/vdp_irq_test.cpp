// Interrupt lines: the offered level, the acknowledge and the register writes that change a
// pending interrupt's line.
#include "tests/emulator/console/video/vdp_fixture.h"

namespace emu::vdptest {
namespace {

// One mix of pending and enabled flags with the level the chip must offer for it. The test puts
// the flags straight into the chip state, so no line has to be run first.
struct LevelCase {
  bool vPending, vEnabled, hPending, hEnabled;
  uint32_t level;
};

class VdpIrqLevel : public VdpTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(VdpIrqLevel, Offered) {
  const LevelCase& c = GetParam();
  mode5(false);
  vdpWriteReg(1, 0x44 | (c.vEnabled ? 0x20 : 0), 0);
  vdpWriteReg(0, c.hEnabled ? 0x10 : 0, 0);
  // A pending flag holds the same bit as its source's enable bit: 0x20 as in register 1, 0x10 as
  // in register 0.
  vdp.vIntPending = c.vPending ? 0x20 : 0;
  vdp.hIntPending = c.hPending ? 0x10 : 0;
  EXPECT_EQ(vdpIrqLevel(), c.level);
}

// The vertical interrupt wins when both can be offered, but a disabled one does not hide the
// horizontal one behind it. In the last row one source is pending and the other enabled, which
// must not add up to a level.
INSTANTIATE_TEST_SUITE_P(Levels, VdpIrqLevel,
                         ::testing::Values(LevelCase{true, true, true, true, 6},
                                           LevelCase{true, false, true, true, 4},
                                           LevelCase{false, true, true, true, 4},
                                           LevelCase{true, true, false, false, 6},
                                           LevelCase{false, false, true, false, 0},
                                           LevelCase{true, false, false, true, 0}));

using VdpIrq = VdpTest;

TEST_F(VdpIrq, InitInstallsAcknowledgeAndOutputs) {
  // SetUp() has put the recorders in place of the real outputs, so a second init is needed to see
  // what it installs.
  vdpInit();
  EXPECT_EQ(vdpAckIrq, &vdpAcknowledgeIrq);
  EXPECT_EQ(vdpSetIrq, &m68kSetIrq);
  EXPECT_EQ(vdpSetIrqDelayed, &m68kSetIrqDelayed);
}

TEST_F(VdpIrq, AcknowledgeClearsVerticalFirstThenHorizontal) {
  mode5(false);
  vdpWriteReg(1, 0x64, 0);
  vdpWriteReg(0, 0x10, 0);
  // Set after the enables: enabling a source that is already pending calls an output itself and
  // would add entries to irqCalls.
  vdp.vIntPending = 0x20;
  vdp.hIntPending = 0x10;
  vdp.status |= VDP_STATUS_VINT;

  EXPECT_EQ(vdpAcknowledgeIrq(6), 0xFFFFFFFFu);
  EXPECT_EQ(vdp.vIntPending, 0);
  EXPECT_EQ(vdp.hIntPending, 0x10);
  EXPECT_EQ(vdp.status & VDP_STATUS_VINT, 0);
  vdpAcknowledgeIrq(4);
  EXPECT_EQ(vdp.hIntPending, 0);
  EXPECT_EQ(irqCalls, (std::vector<IrqCall>{{false, 4}, {false, 0}}));
}

TEST_F(VdpIrq, AcknowledgeThroughTheCoreLeavesPendingLevel) {
  vdpInit();  // real outputs: the level lands in the 68000's state
  mode5(false);
  vdpWriteReg(1, 0x64, 0);
  vdpWriteReg(0, 0x10, 0);
  vdp.vIntPending = 0x20;
  vdp.hIntPending = 0x10;
  vdpAckIrq(6);
  // intLevel keeps the level shifted left by 8, so level 4 reads 0x400.
  EXPECT_EQ(m68k.intLevel, 4u << 8);
  vdpAckIrq(4);
  EXPECT_EQ(m68k.intLevel, 0u);
}

// Registers 0 and 1 before the write, the one write under test (r, v), and the output calls it
// must cause. v is the whole register, so rows for register 1 carry 0x44 along to stay in mode 5.
struct RegLineCase {
  const char* name;
  uint8_t reg0Before, reg1Before;
  uint32_t r, v;
  bool vPending, hPending;
  std::vector<IrqCall> calls;
};

class VdpIrqRegister : public VdpTest, public ::testing::WithParamInterface<RegLineCase> {};

TEST_P(VdpIrqRegister, Write) {
  const RegLineCase& c = GetParam();
  mode5(false);
  vdpWriteReg(0, c.reg0Before, 0);
  vdpWriteReg(1, c.reg1Before, 0);
  vdp.vIntPending = c.vPending ? 0x20 : 0;
  vdp.hIntPending = c.hPending ? 0x10 : 0;
  // Drops whatever the set-up writes recorded, so that the list holds the calls of the next write
  // alone.
  irqCalls.clear();
  vdpWriteReg(c.r, c.v, 0);
  EXPECT_EQ(irqCalls, c.calls);
}

// Enabling a source that is pending and becomes the offered level uses the delayed output; the
// other changes use the direct one. A write that leaves the enable bit alone (0x10 to 0x14), or
// enables a source that is not pending, must make no call at all.
INSTANTIATE_TEST_SUITE_P(
    Lines, VdpIrqRegister,
    ::testing::Values(
        RegLineCase{"hint_enabled_while_pending_is_delayed", 0x00, 0x44, 0, 0x10, false, true, {{true, 4}}},
        RegLineCase{"hint_disabled_while_pending_drops", 0x10, 0x44, 0, 0x00, false, true, {{false, 0}}},
        RegLineCase{"hint_change_under_vint_keeps_6", 0x00, 0x64, 0, 0x10, true, true, {{false, 6}}},
        RegLineCase{"hint_enable_not_pending_silent", 0x00, 0x44, 0, 0x10, false, false, {}},
        RegLineCase{"other_reg0_bits_silent", 0x10, 0x44, 0, 0x14, false, true, {}},
        RegLineCase{"vint_enabled_while_pending_is_delayed", 0x10, 0x44, 1, 0x64, true, true, {{true, 6}}},
        RegLineCase{"vint_disabled_falls_to_hint", 0x10, 0x64, 1, 0x44, true, true, {{false, 4}}},
        RegLineCase{"vint_disabled_no_hint", 0x00, 0x64, 1, 0x44, true, true, {{false, 0}}},
        RegLineCase{"vint_enable_not_pending_silent", 0x00, 0x44, 1, 0x64, false, true, {}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace emu::vdptest

namespace emu::vdptest {
namespace {

// The real core takes the vertical interrupt and calls the chip's acknowledge, which leaves
// the horizontal one pending.
TEST_F(VdpIrq, CoreTakesVerticalInterruptThroughAcknowledge) {
  vdpInit();
  mode5(false);
  vdpWriteReg(1, 0x64, 0);
  vdpWriteReg(0, 0x10, 0);
  m68kInit();
  // The array is indexed by word, hence the shift. Vector 24 + 6 = 30 lies at 30 * 4 = 0x78, high
  // word first.
  source[0x78 >> 1] = 0x0000;  // level 6 autovector -> 0x001000
  source[0x7A >> 1] = 0x1000;
  // The range covers both the handler at 0x1000 and the interrupted program at 0x2000.
  for (uint32_t i = 0x1000 >> 1; i < 0x3000 >> 1; ++i) source[i] = 0x4E71;  // NOPs
  // Supervisor mode is set before A7, which names the stack pointer of the current mode.
  m68kSetReg(M68K_REG_SR, 0x2000);  // supervisor, mask 0
  m68kSetReg(M68K_REG_A7, 0xFF8000);
  m68kSetReg(M68K_REG_PC, 0x2000);
  vdp.vIntPending = 0x20;
  vdp.hIntPending = 0x10;
  vdp.status |= VDP_STATUS_VINT;
  m68kSetIrq(vdpIrqLevel());
  // The handler has no return, so the run must be short: 700 clocks cannot cover the 2048 NOPs up
  // to 0x2000, and pc still shows that the vector was taken.
  m68kRun(m68k.cycles + 700);
  EXPECT_EQ(vdp.vIntPending, 0);
  EXPECT_EQ(vdp.status & VDP_STATUS_VINT, 0);
  EXPECT_EQ(vdp.hIntPending, 0x10);
  EXPECT_EQ(m68k.intLevel, 4u << 8);
  // The mask raised to 6 holds back level 4, which is why the horizontal flag is still set above.
  EXPECT_EQ(m68k.intMask, 6u << 8);
  EXPECT_GE(m68k.pc, 0x1000u);
  EXPECT_LT(m68k.pc, 0x2000u);
}

// Acknowledge by pending and enabled state.

struct AckCase {
  const char* name;
  bool vPending, vEnabled, hPending, hEnabled;
  uint32_t levelLeft;  // what the acknowledge leaves pending for the 68000
  bool vAfter, hAfter;
};

class VdpAck : public VdpTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(VdpAck, ClearsOneSourceAndOffersWhatIsLeft) {
  const AckCase& c = GetParam();
  mode5(false);
  vdpWriteReg(1, 0x44 | (c.vEnabled ? 0x20 : 0), 0);
  vdpWriteReg(0, c.hEnabled ? 0x10 : 0, 0);
  vdp.vIntPending = c.vPending ? 0x20 : 0;
  vdp.hIntPending = c.hPending ? 0x10 : 0;
  if (c.vPending) vdp.status |= VDP_STATUS_VINT;
  irqCalls.clear();
  // The argument is 6 in every row, even where the horizontal source gets cleared: the choice
  // follows the pending and enabled flags, not the level passed in.
  vdpAcknowledgeIrq(6);
  EXPECT_EQ(irqCalls, (std::vector<IrqCall>{{false, c.levelLeft}}));
  EXPECT_EQ(vdp.vIntPending != 0, c.vAfter);
  EXPECT_EQ(vdp.hIntPending != 0, c.hAfter);
  EXPECT_EQ((vdp.status & VDP_STATUS_VINT) != 0, c.vAfter) << "status bit 7 follows the vertical interrupt";
}

// A flag that survives need not be offered. In the third row the horizontal one stays pending but
// disabled, so level 0 is left; in the fourth the same holds for the vertical one.
INSTANTIATE_TEST_SUITE_P(
    States, VdpAck,
    ::testing::Values(AckCase{"both_enabled_leaves_4", true, true, true, true, 4, false, true},
                      AckCase{"vertical_alone_leaves_0", true, true, false, true, 0, false, false},
                      AckCase{"vertical_with_disabled_horizontal_leaves_0", true, true, true, false, 0, false, true},
                      // A disabled vertical interrupt is not the one being taken: the
                      // horizontal one is cleared.
                      AckCase{"disabled_vertical_clears_horizontal", true, false, true, true, 0, true, false},
                      AckCase{"horizontal_alone", false, true, true, true, 0, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace emu::vdptest
