// The HD stage around the actors: sliding doors, ashtrays, props, the shake offset,
// paper and rain from the seeded stream; held weapons and items; round banners and the
// grid font.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/data/datatree.h"
#include "foundation/random/random.h"
#include "game/hd/hd_art_words.h"
#include "tests/game/hd_fixture.h"

namespace {

using hdtest::HdTest;
using hdtest::Quad;

// The one-shot hook is a plain function pointer with no context argument, so the names it receives
// have to be collected at file scope. HdScene's SetUp empties the list, which keeps one test's
// sounds out of the next.
std::vector<std::string> played;
void recordOneShot(const char* name) { played.emplace_back(name); }

class HdScene : public HdTest {
protected:
  void SetUp() override {
    HdTest::SetUp();
    if (HasFatalFailure()) return;
    played.clear();
    previousOneShot = hd::hdPlayOneShot;
    hd::hdPlayOneShot = recordOneShot;
  }
  void TearDown() override {
    hd::hdPlayOneShot = previousOneShot;
    HdTest::TearDown();
  }
  void (*previousOneShot)(const char*) = nullptr;
};

// [SECTION] Doors

TEST_F(HdScene, DoorOpensOnceNearAndClosesAfterwards) {
  gameSessionPairs.stageNumber = 1;
  gameplayClock.dt = 0.1f;
  // Door 2 (the second word) triggers within 105 of (1840, 336).
  player(0, 0, 1, 0, 0, 0);
  hdDrawInGame(); // away: arms the opening
  played.clear();
  ram.object(0, zv::ZV_OBJ_X, 1840 + 60).object(0, zv::ZV_OBJ_GROUND, 336 + 80); // 100 away
  std::vector<int32_t> frames;
  for (int i = 0; i < 4; ++i) {
    newFrame();
    hdDrawInGame();
    frames.push_back(hd::hdDoorFrame(1));
  }
  // The opening has run 0.1, 0.2, 0.3 and 0.4 s after the four draws, so the change at 0.25 s
  // first shows in the third.
  EXPECT_EQ(frames, (std::vector<int32_t>{2, 2, 3, 3})) << "3 from 0.25 s";
  EXPECT_EQ(played, std::vector<std::string>{"IGSFX_SlidingDoorOpening1"});
  // The drawn door image is the third frame of this door's art.
  bool open = false;
  for (const Quad& q : quads()) open |= q.v[0].u == hdtest::HdTest::entry("bg1-tailordoor3_224")->entry.u0;
  EXPECT_TRUE(open);
  ram.object(0, zv::ZV_OBJ_X, 1840 + 80); // 113 away
  frames.clear();
  for (int i = 0; i < 3; ++i) {
    newFrame();
    hdDrawInGame();
    frames.push_back(hd::hdDoorFrame(1));
  }
  // 80 across and 80 down make about 113, beyond the 105 of the trigger. Closing goes back through
  // frame 2 and reaches frame 1 on the third draw.
  EXPECT_EQ(frames, (std::vector<int32_t>{2, 2, 1}));
  EXPECT_EQ(played, (std::vector<std::string>{"IGSFX_SlidingDoorOpening1", "IGSFX_SlidingDoorClosing1"}));
}

// The check goes one way: each name built from the tables has to be in the art list, and further
// lines in the list don't matter.
TEST(HdArtWords, TheArtListDrawsExactlyTheTablesWords) {
  std::FILE* f = std::fopen(PELLMORA_SOURCE_DIR "/content/art/hd.txt", "rb");
  ASSERT_NE(f, nullptr);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  const int halves[hdart::HD_DOOR_COUNT] = {2, 1, 1, 2};
  for (int d = 0; d < hdart::HD_DOOR_COUNT; ++d) {
    for (int frame = 1; frame <= 3; ++frame) {
      const std::string name = "bg" + std::to_string(halves[d]) + "-" + hdart::HD_DOOR_WORDS[d] + "door" + std::to_string(frame);
      // The newline before and the space after ask for the whole first word of a line, so a longer
      // name that merely contains this one doesn't count.
      EXPECT_NE(text.find("\n" + name + " "), std::string::npos) << name;
    }
  }
  EXPECT_NE(text.find(std::string("bg1-") + hdart::HD_SIGN_LIGHT_WORD + "-lights"), std::string::npos);
}

// [SECTION] Ashtrays, props, shake

TEST_F(HdScene, AshtrayFallsOnlyWhenItsTableGoesAndLandsBroken) {
  gameSessionPairs.stageNumber = 2;
  hd::StagePiece& p = hd::hdPieces()[0]; // x 182
  hdDrawInGame();
  EXPECT_EQ(p.falling, 0) << "no table was ever near";
  // The item stands at x 200, 18 units from the ashtray at 182, near enough to hold it up. The
  // next draw only notes the support; the fall needs a later draw that finds the item gone.
  ram.item(3, zv::ZV_ITEM_TYPE2, 90).item(3, zv::ZV_ITEM_X, 200).item(3, zv::ZV_ITEM_FRAME, 1).item(3, zv::ZV_ITEM_KIND, 2);
  hdDrawInGame();
  EXPECT_EQ(p.supportedBefore, 1);
  EXPECT_EQ(p.falling, 0);
  // The fall takes one random word for its sideways speed. The test draws that word itself, then
  // seeds again so the code meets the same one. The draw count runs on through the second seeding.
  randomSeed(77);
  const uint64_t before = randomDrawCount();
  const float r = float(randomNextWord()) * 0x1p-32f;
  randomSeed(77);
  ram.item(3, zv::ZV_ITEM_KIND, 0).item(3, zv::ZV_ITEM_TYPE2, 0);
  hdDrawInGame();
  EXPECT_EQ(randomDrawCount() - before, 2u) << "one draw here, one in the replica above";
  EXPECT_EQ(p.falling, 1);
  EXPECT_FLOAT_EQ(p.vx, (2.0f * r - 1.0f) * 40.0f);
  for (int i = 0; i < 120 && p.falling; ++i) hdDrawInGame();
  EXPECT_EQ(p.falling, 0);
  EXPECT_EQ(p.broken, 1);
  EXPECT_FLOAT_EQ(p.height, 0.0f);
}

TEST_F(HdScene, APropIsTakenOverByANearbyItemThatIsNeitherKindZeroNorTwo) {
  hd::hdStageLoadProps(1); // prop 0: (356, 152), kind 38
  gameSessionPairs.stageNumber = 1;
  struct Row {
    int32_t kind;
    int32_t dx;
    int32_t active;
  };
  // The kind 2 item is close enough at 3 units but leaves the prop active; the kind 1 item takes
  // over at 9 units and not at 12.
  for (const Row& row : {Row{2, 3, 1}, Row{1, 12, 1}, Row{1, 9, 0}}) {
    hd::hdStageLoadProps(1);
    ram.item(4, zv::ZV_ITEM_TYPE2, 76).item(4, zv::ZV_ITEM_KIND, row.kind).item(4, zv::ZV_ITEM_X, 356 + row.dx).item(4, zv::ZV_ITEM_Y, 152);
    hd::hdClearSprites();
    hd::hdDrawItemPieces();
    EXPECT_EQ(hd::hdProps()[0].active, row.active) << row.kind << " at " << row.dx;
  }
}

TEST_F(HdScene, ShakeZeroDrawsEveryLayerOneUnitLowerThanShakeThree) {
  gameSessionPairs.stageNumber = 1;
  float top[2];
  const int32_t shakes[2] = {0, 3};
  for (int i = 0; i < 2; ++i) {
    ram.single(zv::ZV_SHAKE, shakes[i]);
    newFrame();
    hd::hdDrawBackground(0, 0);
    const std::vector<Quad> q = quads();
    ASSERT_EQ(q.size(), 1u);
    top[i] = q[0].top();
  }
  EXPECT_FLOAT_EQ(top[0] - top[1], 1.0f);
  gameSessionPairs.stageNumber = 2;
  ram.single(zv::ZV_SHAKE, 0x20);
  EXPECT_FLOAT_EQ(hd::hdStageVerticalOffset(), -256.0f + 3.0f);
}

// [SECTION] Particles

TEST_F(HdScene, SeededPaperParticlesMatchTheStreamInDrawOrder) {
  gameSessionPairs.stageNumber = 1;
  ram.single(zv::ZV_SCROLL_X, -50).single(zv::ZV_SCROLL_Y, 4);
  randomSeed(4242);
  // Copies of the words the spawn is about to take. Their order matters: y, z, kind, then the roll
  // for kind 3. A draw added or moved in the particle code would shift each value after it.
  uint32_t w[5];
  for (uint32_t& x : w) x = randomNextWord();
  randomSeed(4242);
  hd::hdUpdateParticles();
  const GrowArray<hd::HdParticle>& list = hd::hdParticles();
  ASSERT_EQ(list.count, 1) << "the next spawn waits 0.05 s or more";
  const hd::HdParticle& p = list.data[0];
  EXPECT_FLOAT_EQ(p.y, 4.0f + 140.0f + float(w[0]) * 0x1p-32f * 112.0f);
  EXPECT_FLOAT_EQ(p.z, 30.0f + float(w[1]) * 0x1p-32f * 130.0f);
  const int32_t kind = int32_t(w[2] % 0x7FFFFFFFu) % 3;
  // The fourth word can override the third: a remainder by 101 of 91 to 100 gives kind 3, and 0 to
  // 90 keeps the kind drawn before.
  EXPECT_EQ(p.kind, int32_t(w[3] % 0x7FFFFFFFu) % 101 > 90 ? 3 : kind);
  EXPECT_NEAR(p.x, 50.0f - 60.0f, 0.01f) << "spawned left of the view, then advanced with vx 0";
}

TEST_F(HdScene, RainSplashesBecomeWavesAndAreCulled) {
  gameSessionPairs.stageNumber = 3;
  gameplayClock.dt = 0.1f;
  hd::hdUpdateParticles(); // remembers the stage
  // Pushed after the first update, because an update that notices a new stage empties the list. At
  // -160 a second, a 0.1 s step takes it from 1 to -15, so the next update has to clamp it to 0.
  growArrayPush(&hd::hdParticles(), hd::HdParticle{-150, 100, 1, 0, 0, -160, 0, 4});
  // Finds the pushed particle by its x of -150. The pointer leads into a growing array that
  // updates add to and cull, so it is looked up again each time and not kept.
  auto mine = []() -> const hd::HdParticle* {
    const GrowArray<hd::HdParticle>& list = hd::hdParticles();
    for (int32_t i = 0; i < list.count; ++i) {
      if (list.data[i].x < -100.0f || list.data[i].x > 5000.0f) return &list.data[i];
    }
    return nullptr;
  };
  hd::hdUpdateParticles();
  ASSERT_NE(mine(), nullptr);
  EXPECT_EQ(mine()->kind, 6);
  EXPECT_FLOAT_EQ(mine()->z, 0.0f);
  hd::hdDrawParticles();
  EXPECT_LT(mine()->z, 0.0f) << "the draw pass does not clamp";
  int frames = 0;
  while (mine() && frames < 20) {
    hd::hdClearSprites();
    hd::hdUpdateParticles();
    hd::hdDrawParticles();
    ++frames;
  }
  EXPECT_EQ(mine(), nullptr);
  // Each frame adds 0.1 s in the update and 0.1 s in the draw, so 0.6 s pass in three frames and
  // the cull comes in the fourth at the latest.
  EXPECT_LE(frames, 4) << "0.6 s of age at two steps a frame, then the next cull";
}

TEST_F(HdScene, AStageChangeEmptiesTheParticles) {
  gameSessionPairs.stageNumber = 1;
  hd::hdUpdateParticles();
  ASSERT_GT(hd::hdParticles().count, 0);
  gameSessionPairs.stageNumber = 2;
  hd::hdUpdateParticles();
  EXPECT_EQ(hd::hdParticles().count, 0);
}

// [SECTION] Items and held weapons

class HdWeapons : public HdScene {
protected:
  void SetUp() override {
    HdScene::SetUp();
    if (HasFatalFailure()) return;
    gameSessionPairs.stageNumber = 1;
    tree = dataTreeNodeCreate();
    // The path follows from the player set below: the anim byte 6 is twice 3, with the low bit
    // clear for facing left, and the frame is 5.
    DataTreeNode* frame = tree->addChild("type1000")->addChild("anim3")->addChild("frame5");
    DataTreeNode* pos = frame->addChild("pos");
    integer(pos->addUnnamedChild(), 10);
    integer(pos->addUnnamedChild(), -20);
    hd::hdWeaponsSetTree(tree);
    player(0, 6, 5, 150, 100, 120);
    // A knife held by player 1, grip (3, 4).
    ram.item(0, zv::ZV_ITEM_KIND, 1).item(0, zv::ZV_ITEM_TYPE2, 60).item(0, zv::ZV_ITEM_FRAME, 1)
        .item(0, zv::ZV_ITEM_X, 150).item(0, zv::ZV_ITEM_Y, 110).item(0, zv::ZV_ITEM_GROUND, 120)
        .item(0, zv::ZV_ITEM_HOLDER, 0x81).item(0, zv::ZV_ITEM_HOLDER_HI, 0xEF)
        .item(0, zv::ZV_ITEM_GRIP_X, 3).item(0, zv::ZV_ITEM_GRIP_Y, 4);
  }
  void TearDown() override {
    // The weapon code is given a pointer to the tree, so it is cleared before the tree is
    // destroyed.
    hd::hdWeaponsSetTree(nullptr);
    dataTreeNodeDestroy(tree);
    HdScene::TearDown();
  }
  static void integer(DataTreeNode* node, int32_t v) {
    node->type = DATA_TREE_INT;
    node->number = v;
  }
  // Draws slot 0 afresh and gives its sprite, or null when nothing was drawn. The pointer is into
  // the sprite list, which the next call clears, so callers take it anew after each change.
  static const hd::HdSprite* drawn() {
    hd::hdClearSprites();
    hd::hdUpdateWeaponTable();
    hd::hdDrawWeapon(0);
    const GrowArray<hd::HdSprite>& list = hd::hdSpriteList();
    return list.count ? &list.data[0] : nullptr;
  }
  DataTreeNode* tree = nullptr;
};

TEST_F(HdWeapons, AKnifeSitsAtItsGripFacingEitherWay) {
  const hd::HdSprite* s = drawn();
  ASSERT_NE(s, nullptr);
  // Facing left: dx = -p0 - gripX = -13; dy = p1 + (y - ground) - gripY = -20 - 20 - 4.
  EXPECT_FLOAT_EQ(s->x, 150.0f - 13.0f);
  EXPECT_FLOAT_EQ(s->y, 110.0f - 44.0f);
  EXPECT_EQ(s->sortKey, 120 * 16 + 0 + 8);
  EXPECT_EQ(s->type, 30);
  ram.object(0, zv::ZV_OBJ_ANIM2, 7); // facing right, same anim
  s = drawn();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->x, 150.0f + 7.0f);
}

TEST_F(HdWeapons, HideAnimAndMissingEntries) {
  DataTreeNode* frame = tree->findChild("type1000")->findChild("anim3")->findChild("frame5");
  integer(frame->addChild("anim"), 3);
  const hd::HdSprite* s = drawn();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->entry, hdtest::HdTest::entry("type30-anim3-1_224")) << "the tree's weapon anim";
  integer(frame->addChild("hide"), 1);
  EXPECT_EQ(drawn(), nullptr);
  // No entry for frame 6: the knife stays at its own position with its own anim.
  ram.object(0, zv::ZV_OBJ_FRAME, 6);
  s = drawn();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->x, 150.0f);
  EXPECT_FLOAT_EQ(s->y, 110.0f);
  EXPECT_EQ(s->entry, hdtest::HdTest::entry("type30-anim0-1_224"));
  // A holder byte that names no slot gives no grip.
  ram.object(0, zv::ZV_OBJ_FRAME, 5).item(0, zv::ZV_ITEM_HOLDER_HI, 0xFF);
  // Frame 5 still carries its hide entry here, so the drawn knife also shows that hide counts only
  // while a holder is found.
  s = drawn();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->x, 150.0f);
}

TEST_F(HdWeapons, APosWithOneIntegerOrANonIntegerHideIsAbsent) {
  DataTreeNode* frame = tree->findChild("type1000")->findChild("anim3")->findChild("frame5");
  DataTreeNode* pos = frame->findChild("pos");
  // pos keeps two children, but just one is an integer now, so the pair is dropped as a whole.
  pos->child(1)->type = DATA_TREE_FLOAT;
  DataTreeNode* hide = frame->addChild("hide");
  hide->type = DATA_TREE_TEXT_WITH_LENGTH;
  const hd::HdSprite* s = drawn();
  ASSERT_NE(s, nullptr) << "a hide that is no integer hides nothing";
  EXPECT_FLOAT_EQ(s->x, 150.0f) << "a pos without two integers gives no grip";
}

TEST_F(HdWeapons, APipeKeepsItsCharactersArtWhenAnEnemyTakesIt) {
  gamePlayerCount = 2;
  gameSession.player2Character = 1;
  // The type byte 62 is twice 31, and character 1 after it makes the art type 311. Holder byte
  // 0xEF is player 1, so 0xF0 is player 2.
  ram.item(0, zv::ZV_ITEM_TYPE2, 62).item(0, zv::ZV_ITEM_HOLDER_HI, 0xF0);
  player(1, 0, 1, 300, 100, 120);
  const hd::HdSprite* s = drawn();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, 311);
  EXPECT_EQ(s->entry, hdtest::HdTest::entry("type311-anim0-1_224"));
  // The pipe keeps 311 because the earlier draw, with player 2 holding it, had settled its art, so
  // that draw has to come first.
  ram.item(0, zv::ZV_ITEM_HOLDER_HI, 0xF3);
  s = drawn();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, 311);
}

TEST_F(HdWeapons, BlinkingItemsAndUnmirroredTypes) {
  ram.item(1, zv::ZV_ITEM_KIND, 4).item(1, zv::ZV_ITEM_TYPE2, 146).item(1, zv::ZV_ITEM_FRAME, 1).item(1, zv::ZV_ITEM_ANIM2, 0);
  struct Row {
    int32_t blink;
    bool shown;
  };
  // The cycle is four long and hides its second half: 6 % 4 = 2 is hidden. Negative values stay
  // shown, as the signed remainder of -2 is -2; a plain test of bit 1 would hide both negative
  // rows.
  for (const Row& row : {Row{0, true}, Row{1, true}, Row{2, false}, Row{3, false}, Row{6, false}, Row{-2, true}, Row{-1, true}}) {
    ram.item(1, zv::ZV_ITEM_BLINK, row.blink);
    hd::hdClearSprites();
    hd::hdDrawWeapon(1);
    const GrowArray<hd::HdSprite>& list = hd::hdSpriteList();
    ASSERT_EQ(list.count == 1, row.shown) << row.blink;
  }
}

TEST_F(HdWeapons, MoneyIsNeverMirrored) {
  for (int32_t type : {70, 73}) {
    ram.item(2, zv::ZV_ITEM_KIND, 1).item(2, zv::ZV_ITEM_TYPE2, type * 2).item(2, zv::ZV_ITEM_FRAME, 1).item(2, zv::ZV_ITEM_ANIM2, 0);
    hd::hdClearSprites();
    hd::hdDrawWeapon(2);
    ASSERT_EQ(hd::hdSpriteList().count, 1) << type;
    EXPECT_EQ(hd::hdSpriteList().data[0].mirror, type == 70 ? 0 : 1) << type;
  }
}

// [SECTION] Banners and grid text

float centreX(const Quad& q) { return (q.left() + q.right()) / 2; }

TEST_F(HdScene, StartBannerLettersSlideInFromFourHundredUnits) {
  hdStage.startBanner = 1;
  hdStage.bannerTimer = 0.0f;
  hdStage.roundNumber = 1;
  hd::hdDrawScores();
  const std::vector<Quad> q = quads();
  ASSERT_EQ(q.size(), 11u) << "ROUND, one digit, START";
  // At timer 0 the whole distance is still to go: the first letter is at 87 + 400 = 487, and the
  // last one of START at 247 + 64 - 400 = -89.
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(centreX(q[i]), 87.0f + 16.0f * float(i) + 400.0f) << i;
  EXPECT_FLOAT_EQ((q[5].top() + q[5].bottom()) / 2, -56.0f);
  for (int j = 0; j < 5; ++j) EXPECT_FLOAT_EQ(centreX(q[6 + j]), 247.0f + 16.0f * float(j) - 400.0f) << j;
  EXPECT_EQ(q[0].mask, SPRITE_PASS_WIDE_STAGE);
}

TEST_F(HdScene, RoundTenDrawsItsDigitsAtOneEightyThreeAndOneNinetyNine) {
  hdStage.startBanner = 1;
  hdStage.bannerTimer = 2.0f;
  hdStage.roundNumber = 10;
  hd::hdDrawScores();
  const std::vector<Quad> q = quads();
  ASSERT_EQ(q.size(), 12u);
  const float u0 = hdtest::HdTest::entry("IM-NUM0_224")->entry.u0, u1 = hdtest::HdTest::entry("IM-NUM1_224")->entry.u0;
  // The ones digit is drawn first and the tens digit 16 units to its left.
  EXPECT_FLOAT_EQ(q[5].v[0].u, u0);
  EXPECT_FLOAT_EQ(centreX(q[5]), 199.0f);
  EXPECT_FLOAT_EQ(q[6].v[0].u, u1);
  EXPECT_FLOAT_EQ(centreX(q[6]), 183.0f);
  EXPECT_FLOAT_EQ((q[5].top() + q[5].bottom()) / 2, 72.0f);
}

TEST_F(HdScene, CumulativeScoresShowOnlyFromTheSecondLoop) {
  hdStage.startBanner = 1;
  hdStage.bannerTimer = 2.0f;
  hdStage.roundNumber = 1;
  hdStage.totalScore[0] = 1234;
  auto gridQuads = [] {
    int n = 0;
    for (const Quad& q : quads()) n += q.depth == -1802.0f;
    return n;
  };
  hd::hdDrawScores();
  EXPECT_EQ(gridQuads(), 0);
  newFrame();
  hdStage.loopsCompleted = 1;
  hd::hdDrawScores();
  EXPECT_EQ(gridQuads(), 4) << "the total alone: no string tables here, so no title";
}

TEST_F(HdScene, ClearBannerLandsInPlace) {
  hdStage.clearBanner = 1;
  hdStage.bannerTimer = 2.0f;
  hdStage.roundNumber = 3;
  hd::hdDrawScores();
  const std::vector<Quad> q = quads();
  ASSERT_EQ(q.size(), 11u);
  EXPECT_FLOAT_EQ(centreX(q[0]), 87.0f);
  EXPECT_FLOAT_EQ(centreX(q[5]), 199.0f);
  EXPECT_FLOAT_EQ(centreX(q[10]), 247.0f + 64.0f);
  // Past 4 s the banner leaves along a fourth root: halfway, at 4.25, it still has about 0.84, and
  // at 4.5 it has 0.
  EXPECT_NEAR(hd::hdBannerProgress(4.25f), std::pow(0.5f, 0.25f), 1e-6f);
  EXPECT_FLOAT_EQ(hd::hdBannerProgress(4.5f), 0.0f);
}

TEST_F(HdScene, GridTextCentresLinesByThePartRule) {
  hdDrawGridText(1802, 1, 100, 50, u"hello\nworld", 0, 0);
  const std::vector<Quad> q = quads();
  ASSERT_EQ(q.size(), 11u) << "the break unit draws a space";
  // A line is centred by the characters from its start to the end of the whole text, not by its
  // own length: 11 give 44, and at world 5 are left, which give 20.
  EXPECT_FLOAT_EQ(q[0].left(), 100.0f - 44.0f) << "the first line starts at x - 4 n";
  EXPECT_FLOAT_EQ(q[0].top(), 50.0f);
  EXPECT_FLOAT_EQ(q[5].left(), 56.0f + 40.0f) << "the newline's space";
  EXPECT_FLOAT_EQ(q[6].left(), 100.0f - 20.0f) << "world: 5 units after the break";
  EXPECT_FLOAT_EQ(q[6].top(), 58.0f);
  EXPECT_FLOAT_EQ(q[0].depth, -1802.0f);
  EXPECT_EQ(q[0].mask, SPRITE_PASS_WIDE_STAGE);
  // 'h' draws 'H' (72, glyph 40): u from 40 * 0.52 * 8 / 520.
  EXPECT_NEAR(q[0].v[0].u, 40 * 0.008f, 1e-6f);
  EXPECT_NEAR(q[0].v[1].u, 41 * 0.008f, 1e-6f);
  EXPECT_FLOAT_EQ(q[0].v[0].v, 0.80f);
  EXPECT_FLOAT_EQ(q[0].v[2].v, 0.88f);
}

TEST_F(HdScene, GridTextGlyphsRowsAndBlankCells) {
  // The literal holds a backslash followed by the letter n, not a newline, and that pair breaks
  // the line as well. Both still draw, so the five quads are a, A, the backslash, the n and B.
  hdDrawGridText(10, 0, 0, 0, u"aA{\u00e9\\nB", 1, 2);
  const std::vector<Quad> q = quads();
  ASSERT_EQ(q.size(), 5u) << "'{' and U+00E9 are blank cells";
  EXPECT_FLOAT_EQ(q[0].v[0].u, q[1].v[0].u) << "a is A";
  EXPECT_FLOAT_EQ(q[0].v[0].v, 0.88f) << "second row";
  EXPECT_EQ(q[0].mask, SPRITE_PASS_FULL_BEFORE) << "outside the stage layers";
  EXPECT_FLOAT_EQ(q[2].left(), 32.0f) << "two blank cells advanced";
  EXPECT_FLOAT_EQ(q[2].v[0].u, 0.0f) << "the backslash before n draws a space";
  EXPECT_FLOAT_EQ(q[4].left(), 0.0f) << "after the break";
  EXPECT_FLOAT_EQ(q[4].top(), 10.0f) << "line gap 2 + 8";
  newFrame();
  hdDrawGridText(10, 0, 0, 0, u"", 0, 0);
  EXPECT_EQ(quads().size(), 0u);
}

} // namespace
