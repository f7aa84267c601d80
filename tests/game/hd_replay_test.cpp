// 600 frames of the demo cartridge in play, recorded through the emulator, redrawn by the
// HD frame with the packed sample atlas: every frame of play on a stage draws at least one
// actor, and the whole run is clean under the sanitizers.
#include <gtest/gtest.h>

#include "tests/game/hd_fixture.h"
#include "tests/game/support/hd_replay.h"

namespace {

class HdReplay : public hdtest::HdTest {
protected:
  void loadArt() override {
    useFolder(PELLMORA_SAMPLE_ATLAS_DIR);
    ASSERT_EQ(atlasLoad("TexturesUI/TexturesUI", ATLAS_UI_ALIAS), 1);
  }
};

TEST_F(HdReplay, EveryFrameOfPlayDrawsAnActor) {
  const hdreplay::Recording rec = hdreplay::record(PELLMORA_DEMO_ROM, PELLMORA_START_STATE_1P, 600);
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  gameSession.player1Character = 0;
  int32_t checked = 0, quadsSeen = 0;
  for (uint32_t f = 0; f < rec.frames; ++f) {
    newFrame();
    const bool stageShown = gameSessionPairs.stageNumber >= 1 && gameSessionPairs.stageNumber <= 3 && !hdStage.loopDone;
    hdDrawInGame();
    bool actor = false;
    const GrowArray<hd::HdSprite>& list = hd::hdSpriteList();
    for (int32_t i = 0; i < list.count; ++i) actor |= list.data[i].isActor == 1;
    if (f > 0 && rec.playing[f - 1] && stageShown) {
      EXPECT_TRUE(actor) << "frame " << f;
      ++checked;
    }
    quadsSeen += spriteBatchState().quads;
    rec.apply(f, ram.data());
    hdUpdateInGame();
    hdDrawFadeQuad();
  }
  EXPECT_GT(checked, 500);
  EXPECT_GT(quadsSeen, 600 * 5) << "scenery, actors and reflections";
  EXPECT_EQ(gameSessionPairs.stageNumber, 1);
}

} // namespace
