// Items of the demo cartridge as the HD layer sees them: stage furniture standing at the
// props' spots with kind 2 and frame 0 until hit (the HD prop hands over when it moves;
// a table shakes with kind 2 and frame 1 first, which is what the ashtray on it stands on),
// weapons picked up, held (holder 0x81, holderHi the holder's slot) and thrown, food and
// money.
#include <gtest/gtest.h>

#include "tests/content/support/cart_runner.h"

namespace {

using namespace zv;
using namespace carttest;

class CartridgeItems : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cart_.load(PELLMORA_DEMO_ROM));
    ASSERT_TRUE(cart_.loadState(readOrEmpty(PELLMORA_START_STATE_1P)));
    cart_.frames(2);
  }
  // Moves the view (and the player with it) next to a spot, so that the walk there ends
  // before the first wave's enemies arrive.
  void viewAt(int32_t x) {
    cart_.command(MB_CMD_SCROLL, uint16_t(x));
    cart_.frame();
    ASSERT_EQ(cart_.mailWord(MB_DONE), uint32_t(MB_CMD_SCROLL));
  }
  int findItem(int32_t type, int32_t x) const {
    for (uint32_t m = 0; m < 8; ++m)
      if (cart_.item(m, ZV_ITEM_KIND) != 0 && cart_.item(m, ZV_ITEM_TYPE2) / 2 == type &&
          (x < 0 || std::abs(cart_.item(m, ZV_ITEM_X) - x) < 12))
        return int(m);
    return -1;
  }
  // Walks player 1 until its feet are at (x, ground), within 2 units; false on timeout.
  bool walkTo(int32_t x, int32_t ground, uint32_t limit = 900) {
    for (uint32_t f = 0; f < limit; ++f) {
      const int32_t px = cart_.obj(0, ZV_OBJ_X), pg = cart_.obj(0, ZV_OBJ_GROUND);
      const bool xDone = std::abs(px - x) <= 2, gDone = std::abs(pg - ground) <= 1;
      if (xDone && gDone) {
        cart_.releaseAll();
        cart_.frame();
        return true;
      }
      cart_.hold(PAD1, RIGHT, !xDone && px < x);
      cart_.hold(PAD1, LEFT, !xDone && px > x);
      cart_.hold(PAD1, DOWN, !gDone && pg < ground);
      cart_.hold(PAD1, UP, !gDone && pg > ground);
      cart_.frame();
    }
    cart_.releaseAll();
    return false;
  }
  void face(bool right) {
    cart_.tap(PAD1, right ? RIGHT : LEFT);
  }
  CartRunner cart_;
};

TEST_F(CartridgeItems, BinsStandUntouchedUntilHitThenLeaveTheirContents) {
  int bin = findItem(ZV_ITEM_TYPE_BIN, 356);
  ASSERT_GE(bin, 0);
  uint32_t m = uint32_t(bin);
  // At the HD prop's spot (356, 152), kind 2 and frame 0 while nobody touches it.
  EXPECT_EQ(cart_.item(m, ZV_ITEM_X), 356);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_Y), 152);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_KIND), 2);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_FRAME), 0);
  viewAt(300);
  ASSERT_TRUE(walkTo(356 - 24, 152));
  face(true);
  bool hit = false;
  for (uint32_t i = 0; i < 20 && !hit; ++i) {
    cart_.tap(PAD1, A);
    cart_.frames(2);
    // A hit bin moves to a slot the HD layer draws (0-5).
    bin = findItem(ZV_ITEM_TYPE_BIN, 356);
    ASSERT_GE(bin, 0);
    m = uint32_t(bin);
    hit = cart_.item(m, ZV_ITEM_KIND) != 2;
  }
  ASSERT_TRUE(hit);
  EXPECT_LT(m, 6u);
  // The HD prop hands over while the item is still within 10 of its spot.
  EXPECT_EQ(cart_.item(m, ZV_ITEM_KIND), 4);
  EXPECT_LT(std::abs(cart_.item(m, ZV_ITEM_X) - 356), 10);
  EXPECT_GE(cart_.item(m, ZV_ITEM_FRAME), 1);
  EXPECT_GE(findItem(ZV_ITEM_TYPE_APPLE, -1), 0) << "the bin held an apple";
  cart_.frames(60);
  EXPECT_EQ(findItem(ZV_ITEM_TYPE_BIN, -1), -1) << "gone after blinking";
}

TEST_F(CartridgeItems, APipeIsPickedUpHeldAndThrown) {
  viewAt(500);
  const int found = findItem(ZV_ITEM_TYPE_PIPE, 560);
  ASSERT_GE(found, 0);
  const uint32_t m = uint32_t(found);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_KIND), 2);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_FRAME), 1);
  ASSERT_TRUE(walkTo(560, cart_.item(m, ZV_ITEM_GROUND)));
  cart_.tap(PAD1, A);
  cart_.frames(12);
  ASSERT_EQ(cart_.item(m, ZV_ITEM_HOLDER), ZV_ITEM_HOLDER_HELD);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_HOLDER_HI), 0xEF) << "held by slot 0";
  EXPECT_EQ(cart_.item(m, ZV_ITEM_GROUND), cart_.obj(0, ZV_OBJ_GROUND));
  EXPECT_GT(cart_.item(m, ZV_ITEM_GRIP_X), 0);
  // C throws it: it flies (kind 8) from the hand and comes down.
  face(true);
  cart_.tap(PAD1, C);
  cart_.frames(6);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_KIND), 8);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_HOLDER), 0);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_HOLDER_HI), 0);
  EXPECT_LT(cart_.item(m, ZV_ITEM_Y), cart_.item(m, ZV_ITEM_GROUND));
  const int32_t x0 = cart_.item(m, ZV_ITEM_X);
  cart_.frames(60);
  EXPECT_NE(cart_.item(m, ZV_ITEM_KIND), 8);
  EXPECT_GT(cart_.item(m, ZV_ITEM_X), x0);
}

TEST_F(CartridgeItems, TablesShakeOnKindTwoFrameOneThenSlideAway) {
  cart_.command(MB_CMD_STAGE, 2);
  cart_.frame();
  ASSERT_EQ(cart_.mailByte(MB_STAGE), 2u);
  viewAt(450);
  const int found = findItem(ZV_ITEM_TYPE_TABLE, 495);
  ASSERT_GE(found, 0);
  uint32_t m = uint32_t(found);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_Y), 194);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_KIND), 2);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_FRAME), 0);
  ASSERT_TRUE(walkTo(495 - 24, 194));
  face(true);
  // The HD layer's ashtray stands while some item of type2 90 or 91 within 50 of it has
  // frame 1 and kindLow 2, and falls on the frame that stops.
  uint32_t supported = 0;
  bool fell = false;
  for (uint32_t i = 0; i < 200 && !fell; ++i) {
    if (i % 12 == 0) cart_.hold(PAD1, A, true);
    if (i % 12 == 2) cart_.hold(PAD1, A, false);
    cart_.frame();
    const int now = findItem(ZV_ITEM_TYPE_TABLE, 495);
    if (now < 0) break;
    m = uint32_t(now);
    const bool standsOn = cart_.item(m, ZV_ITEM_TYPE2) == 90 && std::abs(cart_.item(m, ZV_ITEM_X) - 526) < 50 &&
                          cart_.item(m, ZV_ITEM_FRAME) == 1 && cart_.item(m, ZV_ITEM_KIND_LOW) == 2;
    if (standsOn) ++supported;
    else if (supported) fell = true;
  }
  EXPECT_GE(supported, 1u);
  EXPECT_TRUE(fell);
  EXPECT_EQ(cart_.item(m, ZV_ITEM_KIND), 4);
}

TEST_F(CartridgeItems, FoodHealsAndMoneyScores) {
  // Stage 3 has money at (560, 170) and a chicken at (760, 200).
  cart_.command(MB_CMD_STAGE, 3);
  cart_.frame();
  viewAt(500);
  const int money = findItem(ZV_ITEM_TYPE_MONEY, 560);
  ASSERT_GE(money, 0);
  const int32_t before = zvRamScore(cart_.ram(), 0);
  ASSERT_TRUE(walkTo(560, 170));
  cart_.tap(PAD1, A);
  cart_.frames(12);
  EXPECT_EQ(findItem(ZV_ITEM_TYPE_MONEY, -1), -1);
  EXPECT_EQ(zvRamScore(cart_.ram(), 0), before + 1000);
  cart_.command(MB_CMD_HP, 0, 20);
  cart_.frame();
  viewAt(700);
  const int chicken = findItem(ZV_ITEM_TYPE_CHICKEN, 760);
  ASSERT_GE(chicken, 0);
  ASSERT_TRUE(walkTo(760, 200));
  const int32_t hp = cart_.obj(0, ZV_OBJ_HP);
  cart_.tap(PAD1, A);
  cart_.frames(12);
  EXPECT_GT(cart_.obj(0, ZV_OBJ_HP), hp);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_HP), 104);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_HUD_HP), 104);
}

} // namespace
