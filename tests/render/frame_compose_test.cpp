// The frame's composition, headless on llvmpipe through the real path: graphics start-up,
// the card scene added to the draw list, the hand-over to the render thread, the back
// buffer read back. The expected frames are computed here from blitFit's rectangles; the
// movie pass from a pattern written into the frame texture; the shadow pass against a
// separable convolution of the bloom kernel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/concurrency/jobs.h"
#include "render/atlas.h"
#include "render/camera.h"
#include "render/canvas.h"
#include "render/draw_list.h"
#include "render/frame_compose.h"
#include "render/immediate_quad.h"
#include "render/post_effect.h"
#include "render/prim_batch.h"
#include "render/prim_batch_internal.h"
#include "render/render_target.h"
#include "render/sprite_batch.h"
#include "render/sprite_batch_internal.h"
#include "render/texture.h"
#include "tests/platform/gfx/gfx_test_support.h"
#include "tests/render/device_fixture.h"
#include "tools/framecap/card_scene.h"

namespace {

using namespace devicetest;
using gfxtest::pixelAt;
using gfxtest::Rgba;

struct Rect {
  double x0, y0, x1, y1;
  bool contains(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  // Distance from (x, y) to the nearest of the four edge lines, within the edge's span.
  double edgeDistance(double x, double y) const {
    double d = 1e9;
    if (y >= y0 - 3 && y <= y1 + 3) d = std::min({d, std::abs(x - x0), std::abs(x - x1)});
    if (x >= x0 - 3 && x <= x1 + 3) d = std::min({d, std::abs(y - y0), std::abs(y - y1)});
    return d;
  }
};

Rgba rgbaOf(uint32_t argb) {
  return Rgba{static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF), static_cast<int>(argb & 0xFF), 255};
}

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

class Compose : public DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    renderSetDeviceFactory(nullptr); // the real device: headless GL
    char cwd[PATH_MAX] = "";
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    previousFolder_ = cwd;
    ASSERT_EQ(chdir(PELLMORA_SOURCE_DIR "/content"), 0);
    ASSERT_EQ(jobSystemInit(), 1);
  }
  void TearDown() override {
    graphicsReleaseAll();
    renderSetShadowStage(0);
    renderSetMovieState(COMPOSE_MOVIE_STATE_IDLE);
    DeviceTest::TearDown();
    jobSystemShutdown();
    ASSERT_EQ(chdir(previousFolder_.c_str()), 0);
  }

  void start(int w, int h) {
    args({"-fullscreen", "0", "-w", std::to_string(w), "-h", std::to_string(h)});
    GraphicsProfileFields profile = GRAPHICS_PROFILE_DEFAULTS;
    graphicsStartup(&profile);
    ASSERT_EQ(renderBackBuffer().width, w);
    ASSERT_EQ(renderBackBuffer().height, h);
    const CompositionTargets& t = compositionTargets();
    ASSERT_TRUE(t.stage && t.wide && t.shadow && t.fourThree);
  }

  // One frame of the card scene (plus whatever extra adds to the sprite batch).
  template <typename Extra>
  void frame(Extra extra) {
    spriteBatchBeginFrame();
    ASSERT_EQ(framecap::cardSceneAdd(), 4);
    extra();
    renderFrameSubmit(1.0f / 60.0f);
  }
  void frame() {
    frame([] {});
  }

  std::vector<uint8_t> read(ClGfxTexture2D* texture) {
    std::vector<uint8_t> rgba;
    EXPECT_EQ(renderGfx().context->readBack(texture, &rgba), 1);
    return rgba;
  }
  std::vector<uint8_t> backBuffer() { return read(renderBackBuffer().colour); }

  std::string previousFolder_;
};

// The card frame's regions in back-buffer pixels, from the chain's blitFit rectangles.
struct CardRegions {
  Rect full, red, green, white;
};

CardRegions cardRegions(int w, int h) {
  const Rect full = fit(1920, 1080, static_cast<float>(w), static_cast<float>(h));
  // "ZV" (0, 0, 160, 112) in the stage, 3x into the 4:3 target, fitted into 1920 x 1080.
  const Rect inFourThree = carry(Rect{0, 0, 160, 112}, 320, 224, fit(320, 224, 960, 672));
  const Rect redFull = carry(inFourThree, 960, 672, fit(960, 672, 1920, 1080));
  // "ZVWide" (0, 212, 398, 12) in the wide stage, fitted into 1920 x 1080.
  const Rect whiteFull = carry(Rect{0, 212, 398, 224}, 398, 224, fit(398, 224, 1920, 1080));
  return CardRegions{full, carry(redFull, 1920, 1080, full), carry(Rect{96, 864, 384, 1008}, 1920, 1080, full),
                     carry(whiteFull, 1920, 1080, full)};
}

// Every pixel 3 or more pixels from a region edge against the colour the chain gives.
void expectCardFrame(const std::vector<uint8_t>& rgba, int w, int h) {
  const CardRegions r = cardRegions(w, h);
  int64_t checked = 0, wrong = 0;
  std::string first;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      double edge = 1e9;
      for (const Rect* q : {&r.full, &r.red, &r.green, &r.white}) edge = std::min(edge, q->edgeDistance(cx, cy));
      if (edge < 3.0) continue;
      Rgba expected{0, 0, 0, 255};
      if (r.full.contains(cx, cy)) expected = rgbaOf(framecap::CARD_QUADS[0].colour);
      if (r.red.contains(cx, cy)) expected = rgbaOf(framecap::CARD_QUADS[1].colour);
      if (r.green.contains(cx, cy)) expected = rgbaOf(framecap::CARD_QUADS[2].colour);
      if (r.white.contains(cx, cy)) expected = rgbaOf(framecap::CARD_QUADS[3].colour);
      const Rgba got = pixelAt(rgba, static_cast<uint32_t>(w), static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      ++checked;
      if (std::abs(got.r - expected.r) > 2 || std::abs(got.g - expected.g) > 2 || std::abs(got.b - expected.b) > 2) {
        if (wrong++ == 0)
          first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got.r) + "," +
                  std::to_string(got.g) + "," + std::to_string(got.b) + " not " + std::to_string(expected.r) + "," +
                  std::to_string(expected.g) + "," + std::to_string(expected.b);
      }
    }
  }
  EXPECT_GT(checked, static_cast<int64_t>(w) * h * 9 / 10);
  EXPECT_EQ(wrong, 0) << "first: " << first;
}

TEST_F(Compose, CardAt1280x720GivesTheChainsColoursEverywhere) {
  start(1280, 720);
  // The regions the issue names, as the chain gives them.
  const CardRegions r = cardRegions(1280, 720);
  EXPECT_NEAR(r.red.x0, 125.714, 1e-3);
  EXPECT_NEAR(r.red.x1, 640.0, 1e-3);
  EXPECT_NEAR(r.red.y1, 360.0, 1e-3);
  EXPECT_NEAR(r.green.x0, 64.0, 1e-3);
  EXPECT_NEAR(r.green.y1, 672.0, 1e-3);
  EXPECT_NEAR(r.white.y0, 681.43, 1e-2);
  frame();
  expectCardFrame(backBuffer(), 1280, 720);
  // A second frame gives the same pixels (the pooled 1920 x 1080 target came back).
  const std::vector<uint8_t> once = backBuffer();
  frame();
  EXPECT_EQ(backBuffer(), once);
  EXPECT_EQ(renderTargetPoolCount(), 1) << "the 1920 x 1080 target went back to the pool and was taken again";
}

// The render frame's other producers and its resets: primitive items of the frame's
// double-buffer index are built (masks 4 and 2) and their counts set to 0, the draw list
// and the immediate-quad counter emptied; the other index's items wait for their frame.
TEST_F(Compose, TheFrameBuildsThePrimitiveBatchesAndEndsWithTheResets) {
  start(1280, 720);
  const int32_t index = 1 - renderDoubleBufferIndex(); // the frame's, after the flip
  PrimItem item{};
  item.binding = drawBindingGet(shaderFind("sh_blend_color"));
  item.colour = 0xFFFFFFFFu;
  item.size = 1.0f;
  item.mask = SPRITE_PASS_UNDRAWN_4;
  ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_BILLBOARD, index, item), 1);
  item.mask = SPRITE_PASS_UNDRAWN_2;
  ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_SHAPE, index, item), 1);
  ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_SHAPE, 1 - index, item), 1);
  frame();
  EXPECT_EQ(renderDoubleBufferIndex(), index);
  EXPECT_EQ(spriteBatchState().quads, 4 + 2) << "the card's quads, the billboard (mask 4) and the shape (mask 2)";
  EXPECT_EQ(primLastSplit(PRIM_KIND_BILLBOARD).items, 0) << "mask 2's call, the last, finds no billboard";
  EXPECT_EQ(primLastSplit(PRIM_KIND_SHAPE).items, 1) << "mask 2's call built the shape";
  EXPECT_EQ(primLastSplit(PRIM_KIND_SHAPE).reserved, 1);
  EXPECT_EQ(primItemTable(PRIM_KIND_BILLBOARD, index).count, 0);
  EXPECT_EQ(primItemTable(PRIM_KIND_SHAPE, index).count, 0);
  EXPECT_EQ(primItemTable(PRIM_KIND_SHAPE, 1 - index).count, 1) << "the other index is not this frame's";
  EXPECT_EQ(drawListCount(), 0);
  EXPECT_EQ(quadImmediateCount(), 0);
  EXPECT_EQ(spriteBatchMapped(), 0) << "the frame ended the batch's frame";
  expectCardFrame(backBuffer(), 1280, 720);
  primBatchesResetCounts(1 - index);
}

TEST_F(Compose, CardAt1280x1024IsLetterboxedOnBlack) {
  start(1280, 1024);
  frame();
  const std::vector<uint8_t> rgba = backBuffer();
  expectCardFrame(rgba, 1280, 1024);
  for (int y : {0, 100, 151, 872, 950, 1023}) {
    for (int x : {0, 640, 1279}) EXPECT_EQ(pixelAt(rgba, 1280, x, y), (Rgba{0, 0, 0, 255})) << x << ", " << y;
  }
  EXPECT_EQ(pixelAt(rgba, 1280, 1000, 152), rgbaOf(framecap::CARD_QUADS[0].colour)) << "row 152 is the picture's first";
}

TEST_F(Compose, WhileAMovieShowsOnlyTheFrameTextureReachesTheScreenStretched) {
  start(1280, 720);
  ClTexture* texture = graphicsFrameTexture();
  ASSERT_TRUE(texture);
  EXPECT_EQ(renderMovieFrameTexture(), texture);
  ASSERT_EQ(texture->width, 1920.0f);
  ASSERT_EQ(texture->height, 1080.0f);
  // 16 x 16 texel blocks, each its own colour (B, G, R, A in memory).
  auto blockColour = [](uint32_t bx, uint32_t by) { return Rgba{int(bx * 2 % 256), int(by * 3 % 256), int((bx ^ by) * 5 % 256), 255}; };
  uint32_t pitch = 0;
  uint8_t* texels = texture->lock(&pitch);
  ASSERT_TRUE(texels);
  for (uint32_t y = 0; y < 1080; ++y) {
    for (uint32_t x = 0; x < 1920; ++x) {
      const Rgba c = blockColour(x / 16, y / 16);
      uint8_t* p = texels + static_cast<size_t>(y) * pitch + x * 4;
      p[0] = static_cast<uint8_t>(c.b);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.r);
      p[3] = 255;
    }
  }
  texture->unlock();
  for (int32_t state : {1, 2}) {
    renderSetMovieState(state);
    frame();
    const std::vector<uint8_t> rgba = backBuffer();
    int64_t wrong = 0, checked = 0;
    for (int y = 0; y < 720; ++y) {
      for (int x = 0; x < 1280; ++x) {
        // The texel under the pixel's centre, away from a block edge.
        const double tx = (x + 0.5) * 1.5, ty = (y + 0.5) * 1.5;
        const double ex = std::fmod(tx, 16.0), ey = std::fmod(ty, 16.0);
        if (ex < 1.0 || ex > 15.0 || ey < 1.0 || ey > 15.0) continue;
        ++checked;
        const Rgba want = blockColour(static_cast<uint32_t>(tx) / 16, static_cast<uint32_t>(ty) / 16);
        const Rgba got = pixelAt(rgba, 1280, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        if (std::abs(got.r - want.r) > 2 || std::abs(got.g - want.g) > 2 || std::abs(got.b - want.b) > 2) ++wrong;
      }
    }
    EXPECT_GT(checked, 1280 * 720 / 2);
    EXPECT_EQ(wrong, 0) << "movie state " << state << ": the card's quads are not drawn, only the pattern";
  }
  // The movie ends: the card comes back.
  renderSetMovieState(0);
  frame();
  expectCardFrame(backBuffer(), 1280, 720);
}

TEST_F(Compose, AMovieWithoutItsTextureShowsBlack) {
  start(1280, 720);
  graphicsFrameTextureRelease();
  EXPECT_EQ(renderMovieFrameTexture(), nullptr);
  renderSetMovieState(2);
  frame();
  const std::vector<uint8_t> rgba = backBuffer();
  for (int y : {0, 300, 719})
    for (int x : {0, 300, 1279}) EXPECT_EQ(pixelAt(rgba, 1280, x, y), (Rgba{0, 0, 0, 255}));
}

// The expected blur of one opaque white pixel: the kernel across then down, each pass
// rounded to 8 bits, the texture clamped at its edges.
std::vector<int> blurModel(int w, int h, int px, int py, const float* weights) {
  std::vector<int> img(static_cast<size_t>(w) * h, 0);
  img[static_cast<size_t>(py) * w + px] = 255;
  auto pass = [&](const std::vector<int>& src, int dx, int dy) {
    std::vector<int> out(src.size());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        double sum = weights[0] * src[static_cast<size_t>(y) * w + x];
        for (int d = 1; d <= 7; ++d) {
          for (int s : {-1, 1}) {
            const int sx = std::clamp(x + s * d * dx, 0, w - 1), sy = std::clamp(y + s * d * dy, 0, h - 1);
            sum += weights[2 * d - (s > 0 ? 1 : 0)] * src[static_cast<size_t>(sy) * w + sx];
          }
        }
        out[static_cast<size_t>(y) * w + x] = static_cast<int>(std::lround(std::clamp(sum, 0.0, 255.0)));
      }
    }
    return out;
  };
  return pass(pass(img, 1, 0), 0, 1);
}

// One white pixel at (x, y) in the shadow list, written straight into the sprite batch as
// the game layer writes its shadow quads.
void shadowPixel(float x, float y) {
  const SpriteBatchSlice s = spriteBatchReserve(1, 4, 6);
  ASSERT_TRUE(s.vertices);
  const float corners[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
  for (int i = 0; i < 4; ++i) s.vertices[i] = SpriteVertex{0, 0, 0xFFFFFFFFu, 0, 0, 1, corners[i][0], corners[i][1], 0};
  const uint32_t f = s.firstVertex;
  const uint32_t idx[6] = {f, f + 1, f + 2, f + 1, f + 3, f + 2};
  std::copy(idx, idx + 6, s.indices);
  s.masks[0] = SPRITE_PASS_SHADOW;
  s.indexRanges[0] = SpriteIndexRange{s.firstIndex, 6};
  s.depths[0] = 0.0f;
  s.bindings[0] = drawBindingGet(shaderFind("sh_blend_color"));
  s.clipIds[0] = 0;
}

TEST_F(Compose, ShadowStageOneBlursTheShadowListAndStageZeroLeavesTheTargetAlone) {
  start(1280, 720);
  ClGfxTexture2D* shadow = compositionTargets().shadow->first()->colourTexture;
  renderSetShadowStage(1);
  frame([] { shadowPixel(200, 112); });
  const std::vector<uint8_t> blurred = read(shadow);
  float weights[POST_EFFECT_TAPS];
  postEffectKernel(SHADOW_STAGE_TABLE[1].bloomStrength, POST_EFFECT_TAPS, weights);
  const std::vector<int> expected = blurModel(398, 224, 200, 112, weights);
  int maxDiff = 0;
  for (int y = 0; y < 224; ++y) {
    for (int x = 0; x < 398; ++x) {
      const Rgba p = pixelAt(blurred, 398, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      for (int c : {p.r, p.g, p.b, p.a}) maxDiff = std::max(maxDiff, std::abs(c - expected[static_cast<size_t>(y) * 398 + x]));
    }
  }
  EXPECT_LE(maxDiff, 2) << "the shadow target is the bloom of the shadow list";
  EXPECT_GT(pixelAt(blurred, 398, 207, 112).a, 0) << "spread 7 pixels";
  EXPECT_LT(pixelAt(blurred, 398, 200, 112).a, 255) << "and softened";

  // Stages 0 and 2 have no shadow colour: the target keeps what the last frame left.
  for (int32_t stage : {0, 2}) {
    renderSetShadowStage(stage);
    frame([] { shadowPixel(50, 50); });
    EXPECT_EQ(read(shadow), blurred) << "stage " << stage;
  }
  // The card is unchanged by the shadow pass (nothing draws the shadow target back yet).
  expectCardFrame(backBuffer(), 1280, 720);
  // A stage outside the table counts as 0.
  renderSetShadowStage(7);
  frame([] { shadowPixel(50, 50); });
  EXPECT_EQ(read(shadow), blurred);
}

} // namespace
