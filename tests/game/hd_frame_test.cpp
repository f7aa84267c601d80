// The in-game HD frame on the null device: what hdDrawInGame reserves for actors, their
// reflections and the shadow layer; and hdUpdateInGame's frame logic on builder RAM
// (write-backs, health cap, stage tracking, loops, fades, rumble).
#include <gtest/gtest.h>

#include <string>

#include "game/profile/profile.h"
#include "media/input/input.h"
#include "media/input/rumble.h"
#include "tests/game/hd_fixture.h"

namespace {

using hdtest::HdTest;
using hdtest::Quad;

uint32_t hdVertexColourOf(uint32_t argb) { return hd::hdVertexColour(argb); }

// [SECTION] Actors

class HdActors : public HdTest {
protected:
  // The actors' art alone: no scenery in the frame.
  std::vector<hdtest::TestEntry> atlasEntries() const override {
    // Keeps the names that begin with "type", so the quad counts below consist of actors and the
    // shadow layer alone.
    std::vector<hdtest::TestEntry> out;
    for (const hdtest::TestEntry& e : hdtest::defaultEntries()) {
      if (std::string(e.name).rfind("type", 0) == 0) out.push_back(e);
    }
    return out;
  }
  // Three actors with different ground lines, so that each gets its own sort key. Types are stored
  // doubled, so 8 and 12 stand for types 4 and 6.
  void SetUp() override {
    HdTest::SetUp();
    if (HasFatalFailure()) return;
    gameSessionPairs.stageNumber = 1;
    gameSession.player1Character = 0;
    // With these scroll values a stage x is drawn at x - 61.25 and a stage y at y - 8.25, which
    // the expected coordinates below use.
    ram.single(zv::ZV_SCROLL_X, -100).single(zv::ZV_SCROLL_Y, 8);
    // Player 1: anim2 6 (anim 3, facing left), frame 5, 20 units above its feet line.
    player(0, 6, 5, 150, 100, 120);
    // An enemy of type 4 named "G...", standing on its line.
    ram.object(2, zv::ZV_OBJ_KIND, 1).object(2, zv::ZV_OBJ_TYPE2, 8).object(2, zv::ZV_OBJ_FRAME, 1)
        .object(2, zv::ZV_OBJ_ANIM2, 1).object(2, zv::ZV_OBJ_X, 200).object(2, zv::ZV_OBJ_Y, 130)
        .object(2, zv::ZV_OBJ_GROUND, 130).name(2, "GARN");
    // A type-6 enemy while the stand-in is shown.
    ram.object(3, zv::ZV_OBJ_KIND, 1).object(3, zv::ZV_OBJ_TYPE2, 12).object(3, zv::ZV_OBJ_FRAME, 1)
        .object(3, zv::ZV_OBJ_X, 300).object(3, zv::ZV_OBJ_Y, 140).object(3, zv::ZV_OBJ_GROUND, 140);
    shadowTexture = entry("type1000-anim3-5_224")->page;
    hdHooks.shadowColourTexture = [] { return shadowTexture; };
  }
  // Static so that the hook's lambda can reach it without a capture. It points to a page of the
  // atlas loaded for the current test, so every set-up assigns it anew.
  static ClTexture* shadowTexture;
};
ClTexture* HdActors::shadowTexture = nullptr;

// The order of reservation is checked as well as the depths: reflections first, the layer that
// tints them next, then the sprites.
TEST_F(HdActors, ReflectionsThenShadowLayerThenSpritesInKeyOrder) {
  hdDrawInGame();
  const std::vector<Quad> q = quads();
  ASSERT_EQ(q.size(), 7u) << "three reflections, the shadow layer, three sprites";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(q[i].mask, SPRITE_PASS_SHADOW) << i;
  EXPECT_EQ(q[3].mask, SPRITE_PASS_WIDE_STAGE);
  for (int i = 4; i < 7; ++i) EXPECT_EQ(q[i].mask, SPRITE_PASS_WIDE_STAGE) << i;

  // Keys: player 120*16 + 0, enemy 130*16 + 2, the stand-in 6696.
  const float keys[3] = {1920, 2082, 6696};
  for (int i = 0; i < 3; ++i) {
    // z falls by 0.001 per key, so a larger key lies nearer. For the player it is 900 - 1.92 =
    // 898.08 in the reflection and 498.08 in the sprite; the batch depth is the square, the vertex
    // z the negative.
    const float zr = 900.0f - keys[i] * 0.001f, zs = 500.0f - keys[i] * 0.001f;
    EXPECT_FLOAT_EQ(q[i].depth, zr * zr) << i;
    EXPECT_FLOAT_EQ(q[4 + i].depth, zs * zs) << i;
    EXPECT_FLOAT_EQ(q[4 + i].v[0].z, -zs) << i;
    EXPECT_EQ(q[i].v[0].colour, 0xFFFFFFFFu) << "reflections are white";
    EXPECT_EQ(q[4 + i].v[0].colour, hdVertexColourOf(0x80FFFFFFu)) << "colour mode 0";
  }

  // The player's reflection: mirrored, F = 0.4 on stage 1, hanging from the bottom edge.
  // y' = 100 + 1.4 * 20 = 128; left = 150 - 12 + 24 - 20 - 1 = 141; top = 128 - 20 + 3 =
  // 111, bottom 141, top' = 141 + 0.4 * 30 = 153; camera x -100 + 39 - 0.25, y -(8 + 0.25).
  const Quad& r = q[0];
  EXPECT_FLOAT_EQ(r.v[0].x, 99.75f) << "mirrored: left and right exchanged";
  EXPECT_FLOAT_EQ(r.v[1].x, 79.75f);
  EXPECT_FLOAT_EQ(r.v[0].y, 144.75f);
  EXPECT_FLOAT_EQ(r.v[2].y, 132.75f);
  EXPECT_FLOAT_EQ(r.v[0].u, 0.10f);
  // The image's top row, v 0.20, sits at the lower screen edge 144.75, which turns the reflection
  // upside down. It is 12 units high instead of 30, the factor 0.4.
  EXPECT_FLOAT_EQ(r.v[0].v, 0.20f);
  EXPECT_FLOAT_EQ(r.v[2].v, 0.40f);

  // The player's sprite: top = 100 - 20 + 3 = 83 -> 74.75, bottom 113 -> 104.75.
  const Quad& s = q[4];
  EXPECT_FLOAT_EQ(s.v[0].x, 99.75f);
  EXPECT_FLOAT_EQ(s.v[1].x, 79.75f);
  EXPECT_FLOAT_EQ(s.v[0].y, 74.75f);
  EXPECT_FLOAT_EQ(s.v[2].y, 104.75f);
  EXPECT_FLOAT_EQ(s.v[0].u, 0.10f) << "u0 sits at the (now right-hand) first vertex";
  EXPECT_FLOAT_EQ(s.v[1].u, 0.30f);

  // The shadow layer: the whole wide stage at depth 810000, the stage's tint.
  const Quad& sh = q[3];
  // 810000 is 900 squared. Every reflection has a positive key and so a smaller depth than the
  // layer.
  EXPECT_FLOAT_EQ(sh.depth, 810000.0f);
  EXPECT_EQ(sh.v[0].colour, 0x1D000000u);
  EXPECT_FLOAT_EQ(sh.left(), 0.0f);
  EXPECT_FLOAT_EQ(sh.right(), 398.0f);
  EXPECT_FLOAT_EQ(sh.bottom(), 224.0f);
  EXPECT_FLOAT_EQ(sh.v[0].z, -900.0f);

  // The enemy faces right (anim2 bit 0): not mirrored, art type 4 on stage 1. Its image
  // (fw 12, trim 2): left = 200 - 6 + 2 = 196 -> 134.75.
  EXPECT_FLOAT_EQ(q[5].v[0].x, 134.75f);
  EXPECT_FLOAT_EQ(q[5].v[0].u, 0.50f);
  // The stand-in: top-left of its full frame at (2768, 288) + trim (1, 2).
  EXPECT_FLOAT_EQ(q[6].v[0].x, 2768.0f + 1.0f - 61.25f);
  EXPECT_FLOAT_EQ(q[6].v[0].y, 288.0f + 2.0f - 8.25f);
  EXPECT_FLOAT_EQ(q[6].v[0].u, 0.80f);
  EXPECT_EQ(hdStage.placeholderActive, 0) << "the type-6 enemy ends the stand-in for the next frame";
}

TEST_F(HdActors, TheTypeSixEnemyShowsFromTheFrameAfterTheStandIn) {
  hdDrawInGame();
  hd::hdClearSprites();
  newFrame();
  hdDrawInGame();
  const std::vector<Quad> q = quadsWithMask(SPRITE_PASS_WIDE_STAGE);
  ASSERT_EQ(q.size(), 4u) << "three actors and the shadow layer";
  EXPECT_FLOAT_EQ(q.back().v[0].u, 0.70f) << "the type-6 enemy's own image, last by key";
}

TEST_F(HdActors, StageTwoDrawsTheVariantArt) {
  gameSessionPairs.stageNumber = 2;
  hdStage.placeholderActive = 0;
  EXPECT_EQ(hd::hdObjectType(2), 400);
  hdDrawInGame();
  bool found = false;
  for (const Quad& q : quadsWithMask(SPRITE_PASS_WIDE_STAGE)) found |= q.v[0].u == 0.60f;
  EXPECT_TRUE(found) << "type400-anim0-1";
}

// The actors in RAM stay the same throughout, so an empty batch is due to the stage number or to
// loopDone. Each draw gets a fresh batch to keep the counts apart.
TEST_F(HdActors, NothingIsDrawnOnStagesZeroAndFourNorAfterALoop) {
  for (int32_t stage : {0, 4}) {
    gameSessionPairs.stageNumber = stage;
    newFrame();
    hdDrawInGame();
    EXPECT_EQ(quads().size(), 0u) << stage;
  }
  gameSessionPairs.stageNumber = 1;
  hdStage.loopDone = 1;
  newFrame();
  hdDrawInGame();
  EXPECT_EQ(quads().size(), 0u);
}

// The player drops out of both passes without disturbing the others: two reflections remain, and
// two sprites plus the shadow layer.
TEST_F(HdActors, AMissingImageLeavesNoEntry) {
  ram.object(0, zv::ZV_OBJ_FRAME, 6); // type1000-anim3-6 is not in the atlas
  hdDrawInGame();
  EXPECT_EQ(quadsWithMask(SPRITE_PASS_SHADOW).size(), 2u);
  EXPECT_EQ(quadsWithMask(SPRITE_PASS_WIDE_STAGE).size(), 3u);
}

// An object's type, the stage and the first letter of its name, with the art number they must lead
// to.
struct ArtRow {
  int32_t type, stage;
  char first;
  int32_t art;
};
class HdArtTypes : public HdTest, public testing::WithParamInterface<ArtRow> {};
// The name matters for some types: type 4 on stage 2 takes art 400 for 'G' but 401 for 'B'. Type
// 12 has no variants here and keeps its number.
TEST_P(HdArtTypes, ObjectTypeFollowsTypeNameAndStage) {
  const ArtRow& row = GetParam();
  gameSessionPairs.stageNumber = row.stage;
  const char name[2] = {row.first, 0};
  // Slot 4 lies beyond the two player slots, whose art depends on the chosen character instead.
  ram.object(4, zv::ZV_OBJ_TYPE2, row.type * 2).name(4, name);
  EXPECT_EQ(hd::hdObjectType(4), row.art);
}
INSTANTIATE_TEST_SUITE_P(Rows, HdArtTypes,
                         testing::Values(ArtRow{4, 1, 'G', 4}, ArtRow{4, 2, 'G', 400}, ArtRow{4, 3, 'G', 401},
                                         ArtRow{4, 1, 'B', 40}, ArtRow{4, 2, 'B', 401}, ArtRow{4, 3, 'B', 400},
                                         ArtRow{5, 1, 'D', 5}, ArtRow{5, 2, 'X', 501}, ArtRow{5, 3, 'X', 500},
                                         ArtRow{9, 1, 'Y', 900}, ArtRow{9, 2, 'Y', 9}, ArtRow{9, 3, 'Y', 90},
                                         ArtRow{9, 1, 'Z', 901}, ArtRow{9, 3, 'Z', 9}, ArtRow{12, 2, 'G', 12}));

// A character number n in the known range leads to art (n + 1) * 1000, so 2 gives 3000 and 1 gives
// 2000. Slot 1 follows player 2's character once the game has two players; until then its stored
// type 1 stands.
TEST_F(HdTest, PlayerSlotsTakeTheirCharactersArt) {
  gameSession.player1Character = 2;
  gameSession.player2Character = 1;
  ram.object(0, zv::ZV_OBJ_TYPE2, 2).object(1, zv::ZV_OBJ_TYPE2, 2);
  EXPECT_EQ(hd::hdObjectType(0), 3000);
  EXPECT_EQ(hd::hdObjectType(1), 1) << "one-player game: slot 1 keeps its type";
  gamePlayerCount = 2;
  EXPECT_EQ(hd::hdObjectType(1), 2000);
  gameSession.player1Character = 7;
  EXPECT_EQ(hd::hdObjectType(0), 1) << "an unknown character keeps the type";
}

TEST_F(HdTest, SortPutsMinusOneFirstThenKeysThenActorTypeAndSlot) {
  using hd::HdSprite;
  // The first four values are the key, the slot, the actor flag and the type. Apart from the flag,
  // b, c and d share key 5 and differ in type and slot, so each later rule decides one comparison.
  const HdSprite a{-1, 99, 0, 99, nullptr, 0, 0, 0, 0}, b{5, 3, 1, 4, nullptr, 0, 0, 0, 0},
      c{5, 2, 1, 9, nullptr, 0, 0, 0, 0}, d{5, 1, 1, 9, nullptr, 0, 0, 0, 0}, e{5, 99, 0, 99, nullptr, 0, 0, 0, 0};
  EXPECT_EQ(hd::hdCompareSprites(a, b), -1);
  EXPECT_EQ(hd::hdCompareSprites(b, a), 1);
  EXPECT_EQ(hd::hdCompareSprites(a, a), 0);
  EXPECT_EQ(hd::hdCompareSprites(c, b), -1) << "larger type first";
  EXPECT_EQ(hd::hdCompareSprites(d, c), -1) << "then the smaller slot";
  // Type and slot are compared between actors only, so e's large numbers have no effect.
  EXPECT_EQ(hd::hdCompareSprites(e, b), 0) << "a non-actor equals at the same key";
}

// [SECTION] Frame logic

TEST_F(HdTest, WriteBacksLandOnTheirHostBytes) {
  // The starting values differ from what the update writes, so an unchanged byte would show.
  // 0x0106 has a high byte of 1, which must survive while the low byte becomes 2.
  ram.object(0, zv::ZV_OBJ_CONTINUES, 9).object(1, zv::ZV_OBJ_TYPE2, 0x0106);
  hdStage.loopsCompleted = 1;
  hdUpdateInGame();
  // Read as raw bytes, because a 16-bit value is held with its low byte at the lower address.
  // Objects are 0x100 apart, with slot 0 at 0xEF00 and slot 1 at 0xF000.
  const uint8_t* b = ram.data();
  EXPECT_EQ(b[0xFD04], 6) << "the difficulty of loop 1";
  EXPECT_EQ(b[0xFD05], 0) << "never the emulated byte";
  EXPECT_EQ(b[0xEF00 + 0xA4], 1);
  EXPECT_EQ(b[0xF000 + 0xA4], 1);
  EXPECT_EQ(b[0xF000 + 0x0C], 2) << "type2's low byte";
  EXPECT_EQ(b[0xF000 + 0x0D], 1) << "its high byte untouched";
}

// The cap must act in the same update that sets playStarted, not one frame later. It cuts both
// player slots, 104 and 60, to 52, although the game has one player.
TEST_F(HdTest, HealthCapCutsInTheFrameThatStartsPlay) {
  ram.object(0, zv::ZV_OBJ_HP, 104).object(0, zv::ZV_OBJ_BAR_LENGTH, 12).object(1, zv::ZV_OBJ_HP, 60);
  hdUpdateInGame();
  EXPECT_EQ(gameSession.playStarted, 1);
  EXPECT_EQ(zv::zvRamObject(ram.data(), 0, zv::ZV_OBJ_HP), 52);
  EXPECT_EQ(zv::zvRamObject(ram.data(), 1, zv::ZV_OBJ_HP), 52);
}

TEST_F(HdTest, AfterNineteenLoopsTheCapIsThirtyAndTheDifficultyEight) {
  // 19 is the first count with these values, 20 the next, and 400 shows that they do not move
  // further.
  for (int32_t loops : {19, 20, 400}) {
    hdStage.loopsCompleted = loops;
    gameSession.playStarted = 1;
    // Set again each round because the update has cut it to 30. Since 50 is below the starting cap
    // of 52, a cut proves that the lower cap is in force.
    ram.object(0, zv::ZV_OBJ_HP, 50);
    hdUpdateInGame();
    EXPECT_EQ(zv::zvRamObject(ram.data(), 0, zv::ZV_OBJ_HP), 30) << loops;
    EXPECT_EQ(ram.data()[0xFD04], 8) << loops;
  }
  // A count below zero is treated like the start of the game.
  EXPECT_EQ(hdLoopHealthCap(-3), 52);
}

// The scroll of the last frame and of this one, with the stage before and after the update.
struct StageRow {
  const char* what;
  int32_t stage, previousScroll, scroll, hp;
  int32_t stageAfter;
};
class HdStageTracking : public HdTest, public testing::WithParamInterface<StageRow> {};
// The stage moves on when the scroll was below -64 and is now exactly 0: from -65 it does, from
// -64 it does not, and a scroll of -1 is not enough. Stage 0 instead ends once player 1 has
// health, and stage 3 is the last.
TEST_P(HdStageTracking, StageAdvancesOnlyOnAReturnToZero) {
  const StageRow& row = GetParam();
  gameSessionPairs.stageNumber = row.stage;
  gameSessionPairs.previousScrollX = row.previousScroll;
  ram.single(zv::ZV_SCROLL_X, row.scroll).object(0, zv::ZV_OBJ_HP, row.hp);
  hdUpdateInGame();
  EXPECT_EQ(gameSessionPairs.stageNumber, row.stageAfter) << row.what;
  // The scroll is remembered as a signed 16-bit value, so 0xFFC0 is kept as -64. The next frame's
  // comparison depends on this sign.
  EXPECT_EQ(gameSessionPairs.previousScrollX, int32_t(int16_t(uint16_t(row.scroll)))) << row.what;
}
INSTANTIATE_TEST_SUITE_P(
    Rows, HdStageTracking,
    testing::Values(StageRow{"stage 0 waits for hp", 0, 0, 0, 0, 0}, StageRow{"stage 0 ends on hp", 0, 0, -30, 5, 1},
                    StageRow{"-100 to 0 advances", 1, -100, 0, 5, 2}, StageRow{"-64 to 0 does not", 1, -64, 0, 5, 1},
                    StageRow{"-100 to -1 does not", 1, -100, -1, 5, 1}, StageRow{"stage 2 to 3", 2, -65, 0, 5, 3},
                    StageRow{"0xFFC0 reads -64", 1, -100, 0xFFC0, 5, 1}, StageRow{"stage 3 stays", 3, -100, 0, 5, 3}));

TEST_F(HdTest, StageTwoResetsTheAshtraysAndRequestsAFadeIn) {
  gameSessionPairs.stageNumber = 1;
  // The builder's scroll is still 0, so the coming update sees a return from -200 to 0 and moves
  // to stage 2.
  gameSessionPairs.previousScrollX = -200;
  // Leftovers of stage 1, a broken piece and a running fade-out, which the change of stage has to
  // clear.
  hd::hdPieces()[0].broken = 1;
  gameSession.fadeOutRunning = 1;
  hdUpdateInGame();
  EXPECT_EQ(gameSessionPairs.stageNumber, 2);
  EXPECT_EQ(hd::hdPieces()[0].broken, 0);
  EXPECT_EQ(hdStage.fadeInRequest, 1);
  EXPECT_EQ(gameSession.fadeOutRunning, 0);
  EXPECT_EQ(hd::hdProps()[0].kind, 45) << "the stage-2 props";
}

TEST_F(HdTest, LoopMarkerCompletesALoopAndTheNextDrawIsEmpty) {
  gameSessionPairs.stageNumber = 3;
  // Gives the draw below something it could show, so the empty batch comes from loopDone and not
  // from a lack of actors.
  player(0, 6, 5, 150, 100, 120);
  ram.loopMarker(true);
  hdUpdateInGame();
  EXPECT_EQ(hdStage.loopDone, 1);
  EXPECT_EQ(hdStage.loopsCompleted, 1);
  EXPECT_EQ(gameSessionPairs.stageNumber, 1);
  EXPECT_EQ(hdStage.placeholderActive, 1);
  EXPECT_EQ(hd::hdProps()[0].kind, 38) << "the stage-1 props";
  newFrame();
  hdDrawInGame();
  EXPECT_EQ(quads().size(), 0u);
  // loopDone holds as long as the marker is in RAM; the first update without it clears the flag
  // and drawing may resume.
  ram.loopMarker(false);
  hdUpdateInGame();
  EXPECT_EQ(hdStage.loopDone, 0);
}

// Steps of 0.5 are exact in a float, so the timer reads 4.0 after eight updates, with the fade-out
// running, and 4.5 after nine, which ends the loop. The limit of 20 stops the test if that never
// happens.
TEST_F(HdTest, EndOfLoopEventCompletesTheLoopAtFourAndAHalfSeconds) {
  gameSessionPairs.stageNumber = 3;
  gameplayClock.dt = 0.5f;
  hdStage.endOfLoopEvent = 1;
  int frames = 0;
  while (!hdStage.loopDone && frames < 20) {
    hdUpdateInGame();
    ++frames;
    if (!hdStage.loopDone && gameSession.stageEventTimer >= 4.0f) {
      EXPECT_EQ(gameSession.fadeOutRunning, 1);
    }
  }
  EXPECT_EQ(frames, 9) << "T reaches 4.5 s in the ninth half-second step";
  EXPECT_EQ(hdStage.endOfLoopEvent, 0);
  EXPECT_FLOAT_EQ(gameSession.stageEventTimer, 0.0f);
}

// Steps of 0.25 add up without rounding, so the number of updates is certain: 6 for flag A and 18
// for flag B. A flag is cleared when its fade-out starts, so it cannot start a second one.
TEST_F(HdTest, FlagsAAndBStartTheirFadeOutsAtOneAndAHalfAndFourAndAHalfSeconds) {
  struct Row {
    int32_t a, b;
    float at;
  };
  for (const Row& row : {Row{1, 0, 1.5f}, Row{0, 1, 4.5f}}) {
    // Clears the fade-out left running by the previous row, without which the loop below would not
    // be entered.
    gameSession = GameSession{};
    gameSession.stageEventFlagA = row.a;
    gameSession.stageEventFlagB = row.b;
    gameSessionPairs.stageNumber = 2;
    gameplayClock.dt = 0.25f;
    float t = 0.0f;
    while (!gameSession.fadeOutRunning && t < 10.0f) {
      hdUpdateInGame();
      t += 0.25f;
    }
    EXPECT_FLOAT_EQ(t, row.at) << row.a << row.b;
    EXPECT_EQ(gameSession.stageEventFlagA + gameSession.stageEventFlagB, 0);
  }
}

TEST_F(HdTest, FadeAlphaTakesEightLevels) {
  // Entry k is 255 * (7 - k) / 7 rounded down, so k = 1 gives 218 and k = 6 gives 36. Level 0.5
  // shows the path: 0.5 to the power 1.6 is about 0.33, times 7 is about 2.3, so k = 2 and the
  // alpha is 182.
  const uint32_t expected[8] = {255, 218, 182, 145, 109, 72, 36, 0};
  for (int k = 0; k < 8; ++k) {
    // The smallest level that gives k: (k / 7)^(1 / 1.6), nudged up.
    const float level = k == 7 ? 1.0f : std::pow(float(k) / 7.0f, 1.0f / 1.6f) + 1e-4f;
    EXPECT_EQ(hdFadeAlpha(level), expected[k]) << k;
  }
  EXPECT_EQ(hdFadeAlpha(0.9999f), 36u) << "0 only at exactly 1";
}

TEST_F(HdTest, FadeQuadCoversTheStageWithTheAlpha) {
  hdStage.fadeLevel = 0.5f;
  hdDrawFadeQuad();
  const std::vector<Quad> q = quads();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].mask, SPRITE_PASS_FADE);
  // Only the alpha byte is set, so the quad is black; at level 0.5 it is 182 shifted into the top
  // byte.
  EXPECT_EQ(q[0].v[0].colour, hdFadeAlpha(0.5f) << 24);
  EXPECT_FLOAT_EQ(q[0].left(), -10000.0f);
  EXPECT_FLOAT_EQ(q[0].bottom(), 10000.0f);
  // A hook returning 1 keeps the quad from being added. The batch is not emptied in between, so
  // the count stays at the one quad from before.
  hdHooks.fadeQuadHeld = [] { return int32_t(1); };
  hdDrawFadeQuad();
  EXPECT_EQ(quads().size(), 1u) << "held while paused";
}

TEST_F(HdTest, FadeInRisesByTwicePerSecondUntilOne) {
  gameplayClock.dt = 0.1f;
  hdStage.fadeInRequest = 1;
  hdStage.fadeLevel = 0.0f;
  // Each update adds 2 * 0.1 = 0.2, so four give 0.8. Two more would reach 1.2, which shows that
  // the level stops at 1 and the request ends there.
  for (int i = 0; i < 4; ++i) hdUpdateInGame();
  EXPECT_NEAR(hdStage.fadeLevel, 0.8f, 1e-5f);
  for (int i = 0; i < 2; ++i) hdUpdateInGame();
  EXPECT_FLOAT_EQ(hdStage.fadeLevel, 1.0f);
  EXPECT_EQ(hdStage.fadeInRequest, 0);
}

// [SECTION] Rumble

class HdRumble : public HdTest {
protected:
  void SetUp() override {
    HdTest::SetUp();
    if (HasFatalFailure()) return;
    rumbleInit();
    rumbleSetGate(1);
    // Players are tied to devices by handle, not by number: player 1's handle is in input slot 3
    // and player 2's in slot 5. The tests therefore look for player 1's presets on 3 and player
    // 2's on 5.
    inputSlots.type[3] = INPUT_SLOT_CONTROLLER;
    inputSlots.handle[3] = 0x1234;
    inputSlots.type[5] = INPUT_SLOT_CONTROLLER;
    inputSlots.handle[5] = 0x5678;
    gameSessionPairs.player1ControllerHandle = 0x1234;
    gameSessionPairs.player2ControllerHandle = 0x5678;
    profile.rumble = 1;
    gameSessionPairs.profile = &profile;
  }
  void TearDown() override {
    rumbleShutdown();
    // The input slots are global and the base fixture does not reset them, so they are emptied
    // here.
    inputSlots.type[3] = inputSlots.type[5] = INPUT_SLOT_NONE;
    inputSlots.handle[3] = inputSlots.handle[5] = 0;
    HdTest::TearDown();
  }
  // The presets started on a device slot, from the channels in use.
  static std::vector<int32_t> presetsOn(int32_t slot) {
    std::vector<int32_t> out;
    for (int32_t c = 0; c < RUMBLE_CHANNEL_COUNT; ++c) {
      const RumbleChannel* ch = rumbleChannel(c);
      // A channel counts as in use while it holds a timer; a preset id without one is left over
      // and must not be reported.
      if (ch && ch->timer && ch->slot == slot) out.push_back(ch->preset.id);
    }
    return out;
  }
  // Frees the channels so that the next check sees new presets alone. The game's memory of earlier
  // health, kinds and hits is left as it was, which the checks for a change rely on.
  static void stopAll() {
    rumbleShutdown();
    rumbleInit();
    rumbleSetGate(1);
  }
  UserProfile profile{};
};

TEST_F(HdRumble, PresetsFollowHealthKindAndShake) {
  gamePlayerCount = 2;
  gameSession.playStarted = 1;
  // Health is judged against the value remembered from the last frame, here 30 against 0 in RAM.
  gameSessionPairs.previousHpPlayer2 = 30;
  ram.object(1, zv::ZV_OBJ_HP, 0);
  hdUpdateInGame();
  EXPECT_EQ(presetsOn(5), std::vector<int32_t>{8}) << "player 2's hp fell to 0";
  EXPECT_TRUE(presetsOn(3).empty());

  stopAll();
  ram.object(0, zv::ZV_OBJ_KIND, 36);
  hdUpdateInGame();
  EXPECT_EQ(presetsOn(3), std::vector<int32_t>{5});
  stopAll();
  // Kind is still 36 and equals the remembered one, so nothing starts, although the channels are
  // free again.
  hdUpdateInGame();
  EXPECT_TRUE(presetsOn(3).empty()) << "only on the change";
  ram.object(0, zv::ZV_OBJ_KIND, 40);
  hdUpdateInGame();
  EXPECT_EQ(presetsOn(3), std::vector<int32_t>{7});

  stopAll();
  // The shake belongs to the whole picture, so both players' devices get preset 3. Unlike the
  // kind, it needs no change and starts again on every update.
  ram.single(zv::ZV_SHAKE, 5);
  hdUpdateInGame();
  EXPECT_EQ(presetsOn(3), std::vector<int32_t>{3});
  EXPECT_EQ(presetsOn(5), std::vector<int32_t>{3});
  stopAll();
  hdUpdateInGame();
  EXPECT_EQ(presetsOn(3), std::vector<int32_t>{3}) << "every frame while it holds";
  stopAll();
  ram.single(zv::ZV_SHAKE, 7); // low bits 3
  hdUpdateInGame();
  EXPECT_TRUE(presetsOn(3).empty());
}

TEST_F(HdRumble, NothingWithRumbleOffOrWithoutAnInputSlot) {
  gameSession.playStarted = 1;
  // Two triggers are active at once, a shake that repeats and a kind that has just changed, so
  // silence must come from the profile's switch.
  ram.single(zv::ZV_SHAKE, 5).object(0, zv::ZV_OBJ_KIND, 36);
  profile.rumble = 0;
  hdUpdateInGame();
  EXPECT_TRUE(presetsOn(3).empty());
  profile.rumble = 1;
  gameSessionPairs.player1ControllerHandle = 0x9999; // no slot holds it
  // A new kind, because the change to 36 may already have been used up by the update above.
  ram.object(0, zv::ZV_OBJ_KIND, 40);
  hdUpdateInGame();
  EXPECT_TRUE(presetsOn(3).empty());
  // Looks at every channel, not just slot 3, so a preset sent to some other device would be
  // noticed too.
  for (int32_t c = 0; c < RUMBLE_CHANNEL_COUNT; ++c) EXPECT_EQ(rumbleChannel(c)->timer, nullptr);
}

TEST_F(HdRumble, TwoHitsWithinATenthRumbleOnceAndAStrongGrabAlways) {
  // The target value is the high byte of an object's address, so 0xEF means slot 0 and 0xF1 means
  // slot 2.
  ram.object(0, zv::ZV_OBJ_ACTION_STATE, 2).object(0, zv::ZV_OBJ_TARGET_A, 0xF1); // engaged with slot 2
  hdUpdateInGame();
  EXPECT_EQ(presetsOn(3), std::vector<int32_t>{1});
  stopAll();
  gameplayClock.dt = 0.05f;
  // The enemy in slot 2 now acts against player 1, which would count as a second hit. At a step of
  // 0.05 it comes within a tenth of a second of the first.
  ram.object(2, zv::ZV_OBJ_ACTION_STATE, 10).object(2, zv::ZV_OBJ_TARGET_A, 0xEF);
  // The case rests on the first update having recorded whom player 1 is engaged with.
  ASSERT_EQ(gameSessionPairs.player1EngagedSlot, 2);
  hdUpdateInGame();
  EXPECT_TRUE(presetsOn(3).empty()) << "blocked by the first hit's record";
  // A grab by a type-7 enemy rumbles even inside the block.
  ram.object(0, zv::ZV_OBJ_ACTION_STATE, 8).object(4, zv::ZV_OBJ_TARGET_A, 0xEF).object(4, zv::ZV_OBJ_TYPE2, 14);
  hdUpdateInGame();
  // Preset 5 is the grab's and differs from the hit's preset 1, so the result shows which of the
  // two events got through.
  EXPECT_EQ(presetsOn(3), std::vector<int32_t>{5});
}

} // namespace
