// The demo cartridge played through the host entries: what the HD layer and the front end
// rely on (enemy types, BCD score and timer, scrolling, lives, the stage ends and their
// timings, game over), robustness under random input, and the frame lock (every frame's
// work ends in the wait for the next interrupt).
//
// Still wanted: a weapon dropped by a knock-down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "tests/content/support/cart_runner.h"

namespace {

using namespace zv;
using namespace carttest;

constexpr uint32_t kFps = 60;

class CartridgePlay : public ::testing::Test {
 protected:
  void start(const char* statePath) {
    ASSERT_TRUE(cart_.load(PELLMORA_DEMO_ROM)) << PELLMORA_DEMO_ROM;
    ASSERT_TRUE(cart_.loadState(readOrEmpty(statePath))) << statePath;
    cart_.frame();
    ASSERT_EQ(cart_.phase(), uint32_t(MB_PHASE_PLAY));
  }
  // Slots 2-7 holding a stage-event actor: kind 8, anim 11, eventPhase 2.
  int eventSlot() const {
    for (uint32_t s = 2; s < 8; ++s)
      if (cart_.obj(s, ZV_OBJ_KIND) == 8 && cart_.obj(s, ZV_OBJ_ANIM2) / 2 == 11 &&
          (cart_.obj(s, ZV_OBJ_EVENT_PHASE) & 3) == 2)
        return int(s);
    return -1;
  }
  uint32_t enemiesBesides(int slot) const {
    uint32_t n = 0;
    for (uint32_t s = 2; s < 8; ++s)
      if (int(s) != slot && cart_.obj(s, ZV_OBJ_KIND) != 0) ++n;
    return n;
  }
  // B and C held on pad 0, then Up, Up, Down, Down.
  void stageEndSequence() {
    cart_.hold(PAD1, B, true);
    cart_.hold(PAD1, C, true);
    cart_.frame();
    for (Button b : {UP, UP, DOWN, DOWN}) cart_.tap(PAD1, b);
    cart_.hold(PAD1, B, false);
    cart_.hold(PAD1, C, false);
  }
  struct StageEnd {
    int32_t eventType = 0;
    uint32_t framesToChange = 0;  // from the event actor's first frame to the next stage (or loop marker)
    int32_t scrollBefore = 0;     // scrollX in the frame before the change
    bool othersGone = true;       // no other enemy while the event actor showed
  };
  // Runs from the sequence to the stage change (or the loop marker, on stage 3).
  StageEnd finishStage() {
    StageEnd r;
    const uint32_t stage = cart_.mailByte(MB_STAGE);
    stageEndSequence();
    uint32_t shown = 0;
    for (uint32_t f = 0; f < 1200; ++f) {
      const int32_t scroll = cart_.single(ZV_SCROLL_X);
      cart_.frame();
      const int slot = eventSlot();
      if (slot >= 0) {
        if (!shown) r.eventType = cart_.obj(uint32_t(slot), ZV_OBJ_TYPE2) / 2;
        ++shown;
        if (enemiesBesides(slot)) r.othersGone = false;
        continue;
      }
      if (!shown) continue;
      const bool marker = cart_.single(ZV_LOOP_MARKER_0) == ZV_LOOP_MARKER_DONE &&
                          cart_.single(ZV_LOOP_MARKER_1) == ZV_LOOP_MARKER_DONE;
      if (cart_.mailByte(MB_STAGE) != stage || marker) {
        r.framesToChange = shown;
        r.scrollBefore = scroll;
        break;
      }
    }
    return r;
  }

  CartRunner cart_;
};

// [SECTION] Playing forward

TEST_F(CartridgePlay, RightHeldAndATappedFor3000Frames) {
  start(PELLMORA_START_STATE_1P);
  std::set<int32_t> types;
  int32_t firstTimer = cart_.single(ZV_TIMER), lastTimer = firstTimer;
  int32_t minScroll = 0, maxScore = 0;
  bool timerFell = false;
  cart_.hold(PAD1, RIGHT, true);
  for (uint32_t f = 0; f < 3000; ++f) {
    cart_.hold(PAD1, A, f % 16 < 2);
    cart_.frame();
    ASSERT_EQ(cart_.fault(), 0u) << "frame " << f;
    for (uint32_t s = 2; s < 8; ++s)
      if (cart_.obj(s, ZV_OBJ_KIND) != 0) types.insert(cart_.obj(s, ZV_OBJ_TYPE2) / 2);
    for (uint16_t host : ZV_OBJ_SCORE_HOST) ASSERT_TRUE(bcdByte(cart_.ram()[ZV_OBJECT_BASE + host])) << "frame " << f;
    const int32_t timer = cart_.single(ZV_TIMER);
    ASSERT_TRUE(bcdByte(timer)) << "frame " << f;
    if (timer < lastTimer) timerFell = true;
    lastTimer = timer;
    maxScore = std::max(maxScore, zvRamScore(cart_.ram(), 0));
    minScroll = std::min(minScroll, cart_.single(ZV_SCROLL_X));
    ASSERT_EQ(cart_.obj(1, ZV_OBJ_LIVES), 255) << "frame " << f;
  }
  EXPECT_TRUE(types.count(4) && types.count(5) && types.count(9));
  EXPECT_GT(maxScore, 0);
  EXPECT_TRUE(timerFell);
  EXPECT_LT(minScroll, 0);
  EXPECT_EQ(cart_.overruns(), 0u);
}

TEST_F(CartridgePlay, PlayStartsWithTheMarksTheHdLayerWaitsFor) {
  start(PELLMORA_START_STATE_1P);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_HP), 104);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_BAR_LENGTH), 12);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_HUD_HP), 104);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_TYPE2), 2);
  EXPECT_EQ(cart_.single(ZV_SCROLL_X), 0);
  EXPECT_EQ(cart_.single(ZV_TIMER), 0x99);
  EXPECT_EQ(cart_.obj(1, ZV_OBJ_LIVES), 255);
  EXPECT_EQ(cart_.obj(1, ZV_OBJ_KIND), 0);
}

// [SECTION] Stage ends

TEST_F(CartridgePlay, StageEndsFollowTheHdFadeTimings) {
  start(PELLMORA_START_STATE_1P);
  cart_.frames(30);
  const StageEnd s1 = finishStage();
  EXPECT_EQ(s1.eventType, 6);
  EXPECT_TRUE(s1.othersGone);
  // The HD picture fades out from 1.5 s after the type-6 event and is black by 2 s.
  EXPECT_EQ(s1.framesToChange, 150u);
  EXPECT_LT(s1.scrollBefore, -64);
  EXPECT_EQ(cart_.single(ZV_SCROLL_X), 0);
  EXPECT_EQ(cart_.mailByte(MB_STAGE), 2u);
  EXPECT_EQ(cart_.phase(), uint32_t(MB_PHASE_PLAY));

  cart_.frames(30);
  const StageEnd s2 = finishStage();
  EXPECT_EQ(s2.eventType, 8);
  EXPECT_TRUE(s2.othersGone);
  EXPECT_EQ(s2.framesToChange, 330u);  // fade from 4.5 s
  EXPECT_LT(s2.scrollBefore, -64);
  EXPECT_EQ(cart_.single(ZV_SCROLL_X), 0);
  EXPECT_EQ(cart_.mailByte(MB_STAGE), 3u);

  cart_.frames(30);
  const StageEnd s3 = finishStage();
  EXPECT_EQ(s3.eventType, 7);
  EXPECT_TRUE(s3.othersGone);
  EXPECT_EQ(s3.framesToChange, 360u);
  // The marker shows for exactly one frame, and the next round begins.
  EXPECT_EQ(cart_.ram()[0x00], 0x00);
  EXPECT_EQ(cart_.ram()[0x01], 0x40);
  EXPECT_EQ(cart_.ram()[0x02], 0x00);
  EXPECT_EQ(cart_.ram()[0x03], 0x40);
  EXPECT_EQ(cart_.phase(), uint32_t(MB_PHASE_ROUND_START));
  EXPECT_EQ(cart_.mailByte(MB_ROUND), 2u);
  cart_.frame();
  EXPECT_EQ(cart_.single(ZV_LOOP_MARKER_0), 0);
  EXPECT_EQ(cart_.single(ZV_LOOP_MARKER_1), 0);
  for (uint32_t f = 0; f < 120 && cart_.phase() != MB_PHASE_PLAY; ++f) cart_.frame();
  EXPECT_EQ(cart_.phase(), uint32_t(MB_PHASE_PLAY));
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_HP), 104);
  EXPECT_EQ(cart_.mailByte(MB_STAGE), 1u);
  EXPECT_EQ(cart_.fault(), 0u);
  EXPECT_EQ(cart_.overruns(), 0u);
}

TEST_F(CartridgePlay, StageOneBossWaitsDormantBelowItsStandIn) {
  start(PELLMORA_START_STATE_1P);
  cart_.command(MB_CMD_SCROLL, 2400);
  cart_.frames(3);
  ASSERT_EQ(cart_.mailWord(MB_DONE), uint32_t(MB_CMD_SCROLL));
  int boss = -1;
  for (uint32_t s = 2; s < 8; ++s)
    if (cart_.obj(s, ZV_OBJ_TYPE2) == 12) boss = int(s);
  ASSERT_GE(boss, 0);
  EXPECT_EQ(cart_.obj(uint32_t(boss), ZV_OBJ_KIND), 32);
  EXPECT_NEAR(cart_.obj(uint32_t(boss), ZV_OBJ_X), 2768, 64);
  cart_.frames(120);
  EXPECT_EQ(cart_.obj(uint32_t(boss), ZV_OBJ_KIND), 32) << "still waiting while the players are away";
  cart_.command(MB_CMD_BOSS);
  cart_.frame();
  EXPECT_EQ(cart_.mailWord(MB_DONE), uint32_t(MB_CMD_BOSS));
  EXPECT_NE(cart_.obj(uint32_t(boss), ZV_OBJ_KIND), 32);
  EXPECT_EQ(cart_.obj(uint32_t(boss), ZV_OBJ_TYPE2), 12);
  EXPECT_EQ(cart_.single(ZV_SCROLL_X), -CART_STAGE1_END);
}

// [SECTION] Enemies, the HUD's fields, difficulty, the timer

TEST_F(CartridgePlay, EnemyHealthBarRunsDownAndThePlayerNamesHisFoe) {
  start(PELLMORA_START_STATE_1P);
  // One named type-5 enemy with a star right in front of player 1 (the first wave's
  // enemies are still on their way in).
  const int32_t px = cart_.obj(0, ZV_OBJ_X);
  std::set<int> before;
  for (uint32_t s = 2; s < 8; ++s)
    if (cart_.obj(s, ZV_OBJ_KIND) != 0) before.insert(int(s));
  cart_.command(MB_CMD_SPAWN, 5, uint16_t(px + 30), MB_SPAWN_STAR | MB_SPAWN_NAMED);
  cart_.frame();
  ASSERT_EQ(cart_.mailWord(MB_DONE), uint32_t(MB_CMD_SPAWN));
  int e = -1;
  for (uint32_t s = 2; s < 8; ++s)
    if (cart_.obj(s, ZV_OBJ_KIND) != 0 && !before.count(int(s)) && cart_.obj(s, ZV_OBJ_TYPE2) == 10) e = int(s);
  ASSERT_GE(e, 2);
  const uint32_t slot = uint32_t(e);
  const int32_t full = cart_.obj(slot, ZV_OBJ_BAR_LENGTH) * 8 + 8;
  EXPECT_EQ(cart_.obj(slot, ZV_OBJ_HUD_HP), full);
  EXPECT_EQ(cart_.obj(slot, ZV_OBJ_TYPE2), 10);
  EXPECT_EQ(cart_.obj(slot, ZV_OBJ_NAME_FIRST), 'D');
  EXPECT_NE(cart_.obj(slot, ZV_OBJ_LIVES), 0) << "a star";
  // Punch it until it is beaten; its bar only falls, and the player engages it.
  int32_t last = full;
  bool engaged = false;
  for (uint32_t f = 0; f < 1500 && cart_.obj(slot, ZV_OBJ_KIND) != 0; ++f) {
    // Close in, and now and then step toward the enemy so that the punches face it.
    const int32_t dx = cart_.obj(slot, ZV_OBJ_X) - cart_.obj(0, ZV_OBJ_X);
    const int32_t dg = cart_.obj(slot, ZV_OBJ_GROUND) - cart_.obj(0, ZV_OBJ_GROUND);
    const bool turn = f % 20 == 0;
    cart_.hold(PAD1, RIGHT, dx > 28 || (turn && dx > 0));
    cart_.hold(PAD1, LEFT, dx < -28 || (turn && dx < 0));
    cart_.hold(PAD1, DOWN, dg > 2);
    cart_.hold(PAD1, UP, dg < -2);
    cart_.hold(PAD1, A, f % 12 < 2);
    zvRamSetHp(cart_.ram(), 0, 104);  // the test's player does not die
    cart_.frame();
    const int32_t hud = cart_.obj(slot, ZV_OBJ_HUD_HP);
    EXPECT_LE(hud, last);
    last = hud;
    if (cart_.obj(0, ZV_OBJ_TARGET_A) == int32_t(ZV_SLOT_ADDRESS_HIGH + slot)) engaged = true;
  }
  EXPECT_TRUE(engaged);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(cart_.obj(slot, ZV_OBJ_KIND), 0) << "beaten and gone";
  EXPECT_NE(cart_.obj(0, ZV_OBJ_TARGET_A), int32_t(ZV_SLOT_ADDRESS_HIGH + slot)) << "no longer named once it left";
  EXPECT_GE(zvRamScore(cart_.ram(), 0), 1600) << "a starred type 5 is worth 1600";
}

// Damage an idle player takes from one type-4 enemy in 600 frames at a difficulty.
int32_t damageAt(CartRunner& cart, uint8_t difficulty) {
  cart.command(MB_CMD_SCROLL, 1700);
  cart.frame();
  cart.command(MB_CMD_SPAWN, 4, uint16_t(cart.obj(0, ZV_OBJ_X) + 40), 0);
  cart.frame();
  int32_t taken = 0;
  for (uint32_t f = 0; f < 600; ++f) {
    zvRamSetDifficulty(cart.ram(), difficulty);
    const int32_t before = cart.obj(0, ZV_OBJ_HP);
    cart.frame();
    const int32_t after = cart.obj(0, ZV_OBJ_HP);
    if (after < before) taken += before - after;
    zvRamSetHp(cart.ram(), 0, 104);
  }
  return taken;
}

TEST_F(CartridgePlay, TheDifficultyByteScalesTheEnemies) {
  start(PELLMORA_START_STATE_1P);
  const int32_t base = damageAt(cart_, 4);
  CartRunner& cart = cart_;
  ASSERT_TRUE(cart.loadState(readOrEmpty(PELLMORA_START_STATE_1P)));
  cart.frame();
  const int32_t hard = damageAt(cart, 8);
  EXPECT_GT(base, 0);
  // Twice the damage per hit (and no longer waits between strikes).
  EXPECT_GE(hard, 2 * base);
}

TEST_F(CartridgePlay, TimeUpCostsALifeAndTheTimerStartsOver) {
  start(PELLMORA_START_STATE_1P);
  cart_.command(MB_CMD_TIMER, 0x01);
  cart_.frame();
  ASSERT_EQ(cart_.single(ZV_TIMER), 0x01);
  uint32_t f = 0;
  for (; f < 2 * kFps && cart_.single(ZV_TIMER) != 0; ++f) cart_.frame();
  ASSERT_EQ(cart_.single(ZV_TIMER), 0);
  EXPECT_NE(cart_.single(ZV_TIME_UP), 0);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_HP), 0);
  for (f = 0; f < 4 * kFps && cart_.single(ZV_TIME_UP) != 0; ++f) cart_.frame();
  EXPECT_EQ(cart_.single(ZV_TIME_UP), 0);
  EXPECT_EQ(cart_.single(ZV_TIMER), 0x99);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_LIVES), 1);
}

// [SECTION] Lives, game over

TEST_F(CartridgePlay, AnIdleGameEndsWithinAMinute) {
  start(PELLMORA_START_STATE_1P);
  uint32_t f = 0;
  int32_t lastLives = cart_.obj(0, ZV_OBJ_LIVES);
  bool livesFell = false;
  for (; f < 3600 && cart_.phase() != MB_PHASE_GAME_OVER; ++f) {
    cart_.frame();
    const int32_t lives = cart_.obj(0, ZV_OBJ_LIVES);
    if (lives < lastLives) livesFell = true;
    lastLives = lives;
  }
  EXPECT_EQ(cart_.phase(), uint32_t(MB_PHASE_GAME_OVER)) << "after " << f << " frames";
  EXPECT_TRUE(livesFell);
  // Both player slots out: the front end's game-over test.
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_LIVES), 255);
  EXPECT_EQ(cart_.obj(1, ZV_OBJ_LIVES), 255);
  // An out player is kind 2, type 1, anim 0 and not drawn.
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_KIND), 2);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_ANIM2) / 2, 0);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_FRAME), 0);
}

TEST_F(CartridgePlay, TheHostsContinueKeepsAnIdleGameGoing) {
  // The HD layer writes continues = 1 every frame: without a button press a game still
  // ends, 10 s after the last life.
  start(PELLMORA_START_STATE_1P);
  uint32_t outAt = 0, lastDrawn = 0;
  for (uint32_t f = 0; f < 5000 && cart_.phase() != MB_PHASE_GAME_OVER; ++f) {
    zvRamSetContinues(cart_.ram(), 0, 1);
    zvRamSetContinues(cart_.ram(), 1, 1);
    cart_.frame();
    if (cart_.obj(0, ZV_OBJ_LIVES) == 255) {
      outAt = f;
      break;
    }
    if (cart_.obj(0, ZV_OBJ_FRAME) != 0) lastDrawn = f;
  }
  ASSERT_GT(outAt, 0u);
  // The last life ends (the player no longer drawn), the countdown runs 10 s, then out.
  EXPECT_NEAR(double(outAt - lastDrawn), 10.0 * kFps, 2.0);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_CONTINUES), 1);
}

TEST_F(CartridgePlay, AButtonDuringTheCountdownContinues) {
  start(PELLMORA_START_STATE_1P);
  uint32_t f = 0;
  for (; f < 4000; ++f) {
    cart_.frame();
    if (cart_.obj(0, ZV_OBJ_LIVES) == 0 && cart_.obj(0, ZV_OBJ_FRAME) == 0 && cart_.obj(0, ZV_OBJ_HP) == 0) {
      // Waiting to respawn (lives 0 left) or counting down: a second later only the
      // countdown still waits.
      cart_.frames(2 * kFps);
      if (cart_.obj(0, ZV_OBJ_FRAME) == 0) break;
    }
  }
  ASSERT_LT(f, 4000u);
  ASSERT_EQ(cart_.obj(0, ZV_OBJ_LIVES), 0);
  cart_.tap(PAD1, A);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_LIVES), 2);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_HP), 104);
  EXPECT_NE(cart_.obj(0, ZV_OBJ_FRAME), 0);
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_CONTINUES), 0);
  EXPECT_EQ(cart_.phase(), uint32_t(MB_PHASE_PLAY));
}

// [SECTION] Two players and random input

TEST_F(CartridgePlay, TwoPlayersMoveIndependently) {
  start(PELLMORA_START_STATE_2P);
  ASSERT_EQ(cart_.mailByte(MB_PLAYERS), 2u);
  ASSERT_NE(cart_.obj(1, ZV_OBJ_LIVES), 255);
  const int32_t x0 = cart_.obj(0, ZV_OBJ_X), x1 = cart_.obj(1, ZV_OBJ_X);
  cart_.hold(PAD1, RIGHT, true);
  cart_.frames(40);
  cart_.hold(PAD1, RIGHT, false);
  EXPECT_GE(cart_.obj(0, ZV_OBJ_X), x0 + 40);
  EXPECT_EQ(cart_.obj(1, ZV_OBJ_X), x1);
  const int32_t g0 = cart_.obj(0, ZV_OBJ_GROUND), g1 = cart_.obj(1, ZV_OBJ_GROUND);
  cart_.hold(PAD2, DOWN, true);
  cart_.frames(10);
  cart_.hold(PAD2, DOWN, false);
  cart_.frame();
  EXPECT_EQ(cart_.obj(0, ZV_OBJ_GROUND), g0);
  EXPECT_GT(cart_.obj(1, ZV_OBJ_GROUND), g1);
  EXPECT_EQ(cart_.mailByte(MB_PAD1), 0u);
  cart_.hold(PAD2, RIGHT, true);
  cart_.frame();
  EXPECT_EQ(cart_.mailByte(MB_PAD1), uint32_t(emu::emuPadButtonBits[RIGHT]));
  EXPECT_EQ(cart_.mailByte(MB_PAD0), 0u);
}

TEST_F(CartridgePlay, RandomInputOnBothPadsNeverFaults) {
  start(PELLMORA_START_STATE_2P);
  uint32_t seed = 12345;
  std::set<uint32_t> phases;
  for (uint32_t f = 0; f < 20000; ++f) {
    if (f % 4 == 0) {
      for (int32_t pad : {PAD1, PAD2})
        for (uint32_t b = 0; b < 8; ++b) {
          seed = seed * 1103515245u + 12345u;
          cart_.hold(pad, Button(b), (seed >> 16) % 3 == 0);
        }
    }
    cart_.frame();
    ASSERT_EQ(cart_.fault(), 0u) << "frame " << f << " PC 0x" << std::hex << cart_.mailWord(MB_FAULT_PC + 2);
    phases.insert(cart_.phase());
  }
  for (uint32_t p : phases) EXPECT_GE(p, uint32_t(MB_PHASE_TITLE)) << p;
  EXPECT_EQ(cart_.overruns(), 0u);
}

// [SECTION] Sound

double rms(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t v : s) sum += double(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

TEST_F(CartridgePlay, StagesHaveMusicAndTheTitleIsQuiet) {
  ASSERT_TRUE(cart_.load(PELLMORA_DEMO_ROM));
  std::vector<int16_t> title, play;
  for (uint32_t f = 0; f < 240; ++f) {
    cart_.frame();
    if (f >= 120) title.insert(title.end(), cart_.samples(), cart_.samples() + 2 * cart_.lastSamples());
  }
  ASSERT_EQ(cart_.phase(), uint32_t(MB_PHASE_TITLE));
  ASSERT_TRUE(cart_.loadState(readOrEmpty(PELLMORA_START_STATE_1P)));
  for (uint32_t f = 0; f < 600; ++f) {
    cart_.frame();
    play.insert(play.end(), cart_.samples(), cart_.samples() + 2 * cart_.lastSamples());
  }
  EXPECT_LT(rms(title), 50.0);
  EXPECT_GT(rms(play), 1000.0);
  EXPECT_LT(rms(play), 16000.0);
  EXPECT_NEAR(double(play.size()) / 2 / 600, 48000.0 * 262 * 3420 / 53693175.0, 2.0);
}

} // namespace
