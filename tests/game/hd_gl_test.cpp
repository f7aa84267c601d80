// The HD frame drawn on llvmpipe: the wide-stage list (mask 128) into a 398 x 224 target
// as the stage pass draws it, then the fade list over it. One actor of a solid test
// colour lands in the rectangle the wide-stage mapping gives, at the colour mode's
// strength; the fade quad darkens it by its alpha. With HD_PICTURE_DIR set the frames are
// also written there as PNG files to look at.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/random/random.h"

#include "tests/game/hd_fixture.h"
#include "tests/game/support/hd_replay.h"

namespace {

constexpr uint8_t kRed = 200, kGreen = 40, kBlue = 80;

class HdGl : public hdtest::HdTest {
protected:
  HdGl() : HdTest(true) {}
  void SetUp() override {
    HdTest::SetUp();
    if (HasFatalFailure()) return;
    registerInstanceColour(); // as graphics start-up does
  }
  void loadArt() override {
    texturetest::Picture page{8, 8, std::vector<uint8_t>(256)};
    for (int i = 0; i < 64; ++i) {
      page.rgba[i * 4] = kRed;
      page.rgba[i * 4 + 1] = kGreen;
      page.rgba[i * 4 + 2] = kBlue;
      page.rgba[i * 4 + 3] = 255;
    }
    loadAtlas({{"type1000-anim3-5_224", 0, 0, 1, 1, 32, 32, 32, 32, 0, 0}}, page);
  }
  // Lists 3, then 2 when fade, into a cleared 398 x 224 target.
  std::vector<uint8_t> drawStage(bool fade, const char* picture) {
    buildAll();
    spriteBatchEndFrame();
    bindTarget(398, 224);
    clearTarget(0, 0, 0, 1);
    renderPushOrtho(398, 224);
    spriteBatchDrawList(3);
    if (fade) spriteBatchDrawList(2);
    matrixStackPop(MATRIX_ROW_PROJECTION);
    matrixStackPop(MATRIX_ROW_VIEW);
    std::vector<uint8_t> rgba = readTarget();
    if (const char* dir = std::getenv("HD_PICTURE_DIR")) {
      texturetest::Picture p{398, 224, rgba};
      testsupport::writeFileBytes(std::string(dir) + "/" + picture + ".png", texturetest::writePng(p));
    }
    return rgba;
  }
};

TEST_F(HdGl, AnActorShowsItsColourInsideTheMappedRectangle) {
  gameSessionPairs.stageNumber = 1;
  player(0, 6, 5, 100, 100, 100);
  hdDrawInGame();
  const std::vector<uint8_t> out = drawStage(false, "hd_actor");
  // Centre (100, 100), 32 x 32, camera x 0 + 39 - 0.25, y -(0 + 0.25): 122.75..154.75 x
  // 83.75..115.75. Colour mode 0 (0x80FFFFFF) through the premultiplied shader halves it.
  for (auto [x, y] : {std::pair{124u, 85u}, std::pair{138u, 100u}, std::pair{153u, 114u}}) {
    const rendertest::Rgba c = rendertest::pixelAt(out, 398, x, y);
    EXPECT_NEAR(c.r, kRed / 2, 2) << x << "," << y;
    EXPECT_NEAR(c.g, kGreen / 2, 2) << x << "," << y;
    EXPECT_NEAR(c.b, kBlue / 2, 2) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{121u, 100u}, std::pair{156u, 100u}, std::pair{138u, 82u}, std::pair{138u, 117u}}) {
    const rendertest::Rgba c = rendertest::pixelAt(out, 398, x, y);
    EXPECT_EQ(c.r + c.g + c.b, 0) << "outside " << x << "," << y;
  }
}

TEST_F(HdGl, ColourModeOneDrawsAtFullStrengthAndTheFadeDarkensByItsAlpha) {
  gameSessionPairs.stageNumber = 1;
  gameSessionPairs.hdColourMode = 1;
  player(0, 6, 5, 100, 100, 100);
  hdStage.fadeLevel = 0.5f;
  hdDrawInGame();
  hdDrawFadeQuad();
  const std::vector<uint8_t> out = drawStage(true, "hd_fade");
  const float keep = 1.0f - float(hdFadeAlpha(0.5f)) / 255.0f;
  const rendertest::Rgba c = rendertest::pixelAt(out, 398, 138, 100);
  EXPECT_NEAR(c.r, kRed * keep, 2);
  EXPECT_NEAR(c.g, kGreen * keep, 2);
  EXPECT_NEAR(c.b, kBlue * keep, 2);
}

} // namespace

namespace {

// The recorded demo frames with the packed sample atlas, the wide stage drawn after 300
// frames of play: most of the picture is stage art.
class HdGlReplay : public hdtest::HdTest {
protected:
  HdGlReplay() : HdTest(true) {}
  void SetUp() override {
    HdTest::SetUp();
    if (HasFatalFailure()) return;
    registerInstanceColour();
  }
  void loadArt() override {
    useFolder(PELLMORA_SAMPLE_ATLAS_DIR);
    ASSERT_EQ(atlasLoad("TexturesUI/TexturesUI", ATLAS_UI_ALIAS), 1);
  }
};

TEST_F(HdGlReplay, AFrameOfPlayIsMostlyStageArt) {
  const hdreplay::Recording rec = hdreplay::record(PELLMORA_DEMO_ROM, PELLMORA_START_STATE_1P, 301);
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  randomSeed(20261231); // as start-up seeds the stream the paper draws from
  gameSessionPairs.hdColourMode = 1;
  for (uint32_t f = 0; f < 300; ++f) {
    newFrame();
    hdDrawInGame();
    rec.apply(f, ram.data());
    hdUpdateInGame();
  }
  newFrame();
  hdDrawInGame();
  buildAll();
  spriteBatchEndFrame();
  bindTarget(398, 224);
  clearTarget(0, 0, 0, 1);
  renderPushOrtho(398, 224);
  spriteBatchDrawList(3);
  matrixStackPop(MATRIX_ROW_PROJECTION);
  matrixStackPop(MATRIX_ROW_VIEW);
  const std::vector<uint8_t> out = readTarget();
  if (const char* dir = std::getenv("HD_PICTURE_DIR")) {
    testsupport::writeFileBytes(std::string(dir) + "/hd_replay.png", texturetest::writePng(texturetest::Picture{398, 224, out}));
  }
  size_t lit = 0;
  for (size_t i = 0; i < out.size(); i += 4) lit += out[i] + out[i + 1] + out[i + 2] > 0;
  EXPECT_GT(lit, size_t(398 * 224) * 9 / 10);
}

} // namespace

namespace {

// Stages 2 and 3 are raised by 256 units: with the view at the stage's start their art
// still fills the wide stage.
TEST_F(HdGlReplay, RaisedStagesFillTheView) {
  gameSessionPairs.hdColourMode = 1;
  hd::hdStagePropsInactive(); // props stay from earlier games; this view shows none
  for (int32_t stage : {2, 3}) {
    gameSessionPairs.stageNumber = stage;
    hd::hdClearSprites(); // as the update between two frames does
    newFrame();
    hdDrawInGame();
    buildAll();
    spriteBatchEndFrame();
    bindTarget(398, 224);
    clearTarget(0, 0, 0, 1);
    renderPushOrtho(398, 224);
    spriteBatchDrawList(3);
    matrixStackPop(MATRIX_ROW_PROJECTION);
    matrixStackPop(MATRIX_ROW_VIEW);
    const std::vector<uint8_t> out = readTarget();
    if (const char* dir = std::getenv("HD_PICTURE_DIR")) {
      testsupport::writeFileBytes(std::string(dir) + "/hd_stage" + std::to_string(stage) + ".png",
                                  texturetest::writePng(texturetest::Picture{398, 224, out}));
    }
    size_t lit = 0;
    for (size_t i = 0; i < out.size(); i += 4) lit += out[i] + out[i + 1] + out[i + 2] > 0;
    EXPECT_GT(lit, size_t(398 * 224) * 9 / 10) << stage;
  }
}

} // namespace
