// Byte order through the 68000's eyes: the HD layer's write-backs as the demo cartridge
// reads them, and fields the cartridge sets (mailbox commands) as the accessors read them.
#include <gtest/gtest.h>

#include "tests/content/support/cart_runner.h"

namespace {

using namespace zv;
using carttest::CartRunner;

class ZvRamCartridge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cart_.load(PELLMORA_DEMO_ROM)) << PELLMORA_DEMO_ROM;
    ASSERT_TRUE(cart_.loadState(carttest::readOrEmpty(PELLMORA_START_STATE_1P)));
  }
  // What the HD layer writes back after every frame in a game on loop 0.
  void hostWriteBacks() {
    uint8_t* ram = cart_.ram();
    for (uint32_t slot = 0; slot < 2; ++slot) {
      zvRamSetContinues(ram, slot, 1);
      zvRamSetType2Low(ram, slot, 2);
    }
    zvRamSetDifficulty(ram, 4);
  }
  CartRunner cart_;
};

TEST_F(ZvRamCartridge, TheProgramReadsTheHostsWriteBacks) {
  // Spoil the values first so the frame can only report what the setters put there.
  cart_.frames(2);
  uint8_t* ram = cart_.ram();
  ram[ZV_DIFFICULTY.offset] = 0;
  zvRamSetContinues(ram, 0, 7);
  zvRamSetType2Low(ram, 0, 9);
  cart_.frame();
  ASSERT_EQ(cart_.mailByte(MB_DIFFICULTY), 0u);
  ASSERT_EQ(cart_.mailByte(MB_CONTINUES), 7u);
  hostWriteBacks();
  cart_.frame();
  EXPECT_EQ(cart_.mailByte(MB_DIFFICULTY), 4u);
  EXPECT_EQ(cart_.mailByte(MB_CONTINUES), 1u);
  EXPECT_EQ(cart_.mailByte(MB_TYPE2_LOW), 2u);
  EXPECT_EQ(cart_.mailByte(MB_DIFFICULTY_USED), 4u);
  EXPECT_EQ(cart_.fault(), 0u);
}

TEST_F(ZvRamCartridge, DifficultyWrittenOneByteOffIsAnotherByte) {
  cart_.frame();
  uint8_t* ram = cart_.ram();
  ram[ZV_DIFFICULTY.offset] = 0;
  ram[ZV_DIFFICULTY.offset ^ 1] = 6;  // host 0xFD05: emulated 0xFFFD04
  cart_.frame();
  EXPECT_EQ(cart_.mailByte(MB_DIFFICULTY), 0u);
  EXPECT_EQ(cart_.mailByte(MB_DIFFICULTY_USED), 4u);  // 0 counts as 4
  zvRamSetDifficulty(ram, 8);
  cart_.frame();
  EXPECT_EQ(cart_.mailByte(MB_DIFFICULTY_USED), 8u);
}

TEST_F(ZvRamCartridge, CommandedFieldsReadBackThroughTheAccessors) {
  cart_.frame();
  ASSERT_EQ(cart_.phase(), uint32_t(MB_PHASE_PLAY));
  struct Case {
    const char* name;
    uint16_t cmd, a0, a1;
    int32_t (*read)(const uint8_t* ram);
    int32_t expected;
  } cases[] = {
      {"timer", MB_CMD_TIMER, 0x45, 0, [](const uint8_t* r) { return zvRamSingle(r, ZV_TIMER); }, 0x45},
      {"lives", MB_CMD_LIVES, 0, 1, [](const uint8_t* r) { return zvRamObject(r, 0, ZV_OBJ_LIVES); }, 1},
      {"hp", MB_CMD_HP, 0, 77, [](const uint8_t* r) { return zvRamObject(r, 0, ZV_OBJ_HP); }, 77},
      {"hudHp follows hp", MB_CMD_HP, 0, 66, [](const uint8_t* r) { return zvRamObject(r, 0, ZV_OBJ_HUD_HP); }, 66},
      // The view at 64: scrollX is the word 0xFFC0, read signed.
      {"scrollX", MB_CMD_SCROLL, 64, 0, [](const uint8_t* r) { return zvRamSingle(r, ZV_SCROLL_X); }, -64},
  };
  for (const auto& c : cases) {
    cart_.command(c.cmd, c.a0, c.a1);
    cart_.frame();
    EXPECT_EQ(cart_.mailWord(MB_DONE), c.cmd) << c.name;
    EXPECT_EQ(cart_.mailWord(MB_COMMAND), 0u) << c.name;
    EXPECT_EQ(c.read(cart_.ram()), c.expected) << c.name;
  }
  EXPECT_EQ(cart_.ram()[ZV_SCROLL_X.offset], 0xC0);
  EXPECT_EQ(cart_.ram()[ZV_SCROLL_X.offset + 1], 0xFF);
}

TEST_F(ZvRamCartridge, RefusedCommandsChangeNothing) {
  cart_.frame();
  struct Case {
    const char* name;
    uint16_t cmd, a0, a1;
  } cases[] = {
      {"timer not BCD", MB_CMD_TIMER, 0x4A, 0},
      {"lives of the absent second player", MB_CMD_LIVES, 1, 3},
      {"hp of an empty slot", MB_CMD_HP, 6, 50},
      {"stage 4", MB_CMD_STAGE, 4, 0},
      {"spawn of a player type", MB_CMD_SPAWN, 1, 200},
      {"unknown command", 99, 0, 0},
  };
  for (const auto& c : cases) {
    cart_.command(c.cmd, c.a0, c.a1);
    cart_.frame();
    EXPECT_EQ(cart_.mailWord(MB_DONE), uint32_t(MB_REFUSED | c.cmd)) << c.name;
    EXPECT_EQ(cart_.obj(0, ZV_OBJ_LIVES), 2) << c.name;
    EXPECT_NE(cart_.single(ZV_TIMER), 0x4A) << c.name;
    EXPECT_EQ(cart_.mailByte(MB_STAGE), 1u) << c.name;
  }
}

} // namespace
