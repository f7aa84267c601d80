// The HD frame through the program's own chain, headless on llvmpipe: graphics start-up at
// 1920 x 1080, a builder RAM with one actor of a solid test colour on stage 1, the HD
// frame drawn, the frame handed to the render thread and composed into the back buffer,
// which is read back. The actor's colour lands inside the rectangle the wide-stage mapping
// and the composition's fits give; the stage number the HD frame hands over is the one
// the composition uses. With HD_PICTURE_DIR set the frame is also written there as PNG.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/concurrency/jobs.h"
#include "foundation/text/name_hash.h"
#include "game/app/frame.h"
#include "game/hd/hd.h"
#include "game/session/session.h"
#include "render/atlas.h"
#include "render/atlas_file_writer.h"
#include "render/canvas.h"
#include "render/frame_compose.h"
#include "render/immediate_quad.h"
#include "render/sprite_batch.h"
#include "render/texture.h"
#include "tests/game/support/zv_ram_builder.h"
#include "tests/platform/gfx/gfx_test_support.h"
#include "tests/render/device_fixture.h"
#include "tests/render/file_samples.h"
#include "tests/render/texture_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint8_t kRed = 200, kGreen = 40, kBlue = 80;

struct Rect {
  double x0, y0, x1, y1;
};

// The quad blitFit draws for a source of w x h into a destination of dw x dh.
Rect fit(float w, float h, float dw, float dh) {
  BlitQuad q{};
  EXPECT_EQ(blitFitQuad(w, h, BlitRect{0, 0, dh, dw}, &q), 1);
  return Rect{q.x, q.y, q.x + q.width, q.y + q.height};
}

// r (in a source of sw x sh) carried into the quad `into`.
Rect carry(const Rect& r, double sw, double sh, const Rect& into) {
  const double sx = (into.x1 - into.x0) / sw, sy = (into.y1 - into.y0) / sh;
  return Rect{into.x0 + r.x0 * sx, into.y0 + r.y0 * sy, into.x0 + r.x1 * sx, into.y0 + r.y1 * sy};
}

class HdCompose : public devicetest::DeviceTest {
protected:
  void SetUp() override {
    // The base folder (the working folder when the paths start): the program's shaders
    // and a one-entry atlas of the test colour.
    char cwd[4096] = "";
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    previous_ = cwd;
    folder_ = testsupport::makeScratchDir("hd-compose");
    ASSERT_FALSE(folder_.empty());
    std::filesystem::create_directory_symlink(PELLMORA_SOURCE_DIR "/content/Shaders", folder_ + "/Shaders");
    writeAtlas();
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    renderSetDeviceFactory(nullptr); // the real device: headless GL
    ASSERT_EQ(jobSystemInit(), 1);
    ASSERT_EQ(textureManagerInit(), 1); // start-up's texture map (graphicsReleaseAll frees it)
    args({"-fullscreen", "0", "-w", "1920", "-h", "1080"});
    GraphicsProfileFields profile = GRAPHICS_PROFILE_DEFAULTS;
    graphicsStartup(&profile);
    ASSERT_EQ(renderBackBuffer().width, 1920);
    ASSERT_EQ(atlasLoad("TexturesUI/HdCompose", ATLAS_UI_ALIAS), 1);
    gameSession = GameSession{};
    gameSessionPairs = GameSessionPairs{};
    gamePlayerCount = 1;
    hdStage = HdStageState{};
    hdHooks = HdHooks{};
    hdHooks.setShadowStage = renderSetShadowStage; // as start-up installs it
    gameplayClock = ClockChannel{1.0f / 60.0f, 0.0};
    hdStageInit();
    hdGameStart();
    hdSetWorkRam(ram_.data());
  }
  void TearDown() override {
    hdSetWorkRam(nullptr);
    hdStageShutdown();
    hdHooks = HdHooks{};
    graphicsReleaseAll();
    renderSetShadowStage(0);
    DeviceTest::TearDown();
    jobSystemShutdown();
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) ADD_FAILURE() << "could not return to " << previous_;
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

  void writeAtlas() {
    texturetest::Picture page{8, 8, std::vector<uint8_t>(256)};
    for (int i = 0; i < 64; ++i) {
      page.rgba[i * 4] = kRed;
      page.rgba[i * 4 + 1] = kGreen;
      page.rgba[i * 4 + 2] = kBlue;
      page.rgba[i * 4 + 3] = 255;
    }
    AtlasWriterAtlas model;
    model.baseName = "HdCompose";
    model.pageCount = 1;
    model.entries.push_back(AtlasFileEntry{nameHash("type1000-anim3-5_224"), 0, 0, 0, 1, 1, 32, 32, 32, 32, 0, 0});
    std::filesystem::create_directories(folder_ + "/TexturesUI");
    ASSERT_TRUE(testsupport::writeFileBytes(folder_ + "/TexturesUI/HdCompose.atf", filesamples::atlasImage(model)));
    ASSERT_TRUE(testsupport::writeFileBytes(folder_ + "/TexturesUI/HdCompose_0.png", texturetest::writePng(page)));
  }

  zvtest::ZvRamBuilder ram_;
  std::string previous_, folder_;
};

TEST_F(HdCompose, AnActorOnStageOneShowsItsColourWhereTheMappingsPutIt) {
  // Player 1 standing at (100, 100) on the ground line 100: its 32 x 32 frame covers
  // 122.75..154.75 x 83.75..115.75 of the 398 x 224 wide stage (camera x 0 + 39 - 0.25).
  gameSessionPairs.stageNumber = 1;
  ram_.object(0, zv::ZV_OBJ_KIND, 1)
      .object(0, zv::ZV_OBJ_TYPE2, 2)
      .object(0, zv::ZV_OBJ_ANIM2, 6)
      .object(0, zv::ZV_OBJ_FRAME, 5)
      .object(0, zv::ZV_OBJ_X, 100)
      .object(0, zv::ZV_OBJ_Y, 100)
      .object(0, zv::ZV_OBJ_GROUND, 100);
  spriteBatchBeginFrame();
  hdDrawInGame();
  renderFrameSubmit(1.0f / 60.0f);
  EXPECT_EQ(renderShadowStage(), hdShadowStage()) << "the composition uses the stage the HD frame handed over";

  std::vector<uint8_t> rgba;
  ASSERT_EQ(renderGfx().context->readBack(renderBackBuffer().colour, &rgba), 1);
  if (const char* dir = std::getenv("HD_PICTURE_DIR")) {
    texturetest::Picture p{1920, 1080, rgba};
    testsupport::writeFileBytes(std::string(dir) + "/hd_compose.png", texturetest::writePng(p));
  }
  // The wide stage fitted into the 1920 x 1080 target, that fitted into the back buffer.
  const Rect wide = carry(fit(398, 224, 1920, 1080), 1920, 1080, fit(1920, 1080, 1920, 1080));
  const Rect actor = carry(Rect{122.75, 83.75, 154.75, 115.75}, 398, 224, wide);
  // Colour mode 0 (0x80FFFFFF) through the premultiplied shader leaves half the colour
  // with alpha 128 in the wide target; the blended copy of the wide picture multiplies by
  // that alpha again. The fitted copies filter, so only pixels well inside are exact.
  const auto expected = [](uint8_t c) { return c / 2.0 * 128.0 / 255.0; };
  int inside = 0;
  for (int y = int(actor.y0) + 6; y < int(actor.y1) - 6; y += 7) {
    for (int x = int(actor.x0) + 6; x < int(actor.x1) - 6; x += 7) {
      const gfxtest::Rgba c = gfxtest::pixelAt(rgba, 1920, uint32_t(x), uint32_t(y));
      EXPECT_NEAR(c.r, expected(kRed), 3) << x << "," << y;
      EXPECT_NEAR(c.g, expected(kGreen), 3) << x << "," << y;
      EXPECT_NEAR(c.b, expected(kBlue), 3) << x << "," << y;
      ++inside;
    }
  }
  EXPECT_GT(inside, 100);
  // Beside it, the same distance out, the stage is empty (black).
  for (auto [x, y] : {std::pair{actor.x0 - 12, (actor.y0 + actor.y1) / 2}, std::pair{actor.x1 + 12, (actor.y0 + actor.y1) / 2},
                      std::pair{(actor.x0 + actor.x1) / 2, actor.y0 - 12}, std::pair{(actor.x0 + actor.x1) / 2, actor.y1 + 12}}) {
    const gfxtest::Rgba c = gfxtest::pixelAt(rgba, 1920, uint32_t(x), uint32_t(y));
    EXPECT_EQ(c.r + c.g + c.b, 0) << "outside " << x << "," << y;
  }
}

} // namespace
