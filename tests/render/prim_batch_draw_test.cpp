// Primitive batches drawn on the real device through a camera's perspective and view: what
// lies ahead is in the picture, the camera's right is the picture's right and its up the
// picture's top, and each kind covers the pixels its size gives at its distance.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/concurrency/jobs.h"
#include "foundation/concurrency/jobs_internal.h"
#include "render/camera.h"
#include "render/render_thread.h"
#include "render/prim_batch.h"
#include "render/prim_batch_internal.h"
#include "tests/render/sprite_batch_fixture.h"

using namespace spritetest;
using rendertest::Rgba;

namespace {

constexpr uint32_t kSize = 128;

class PrimBatchDraw : public SpriteBatchTest {
protected:
  PrimBatchDraw() : SpriteBatchTest(true) {}
  void SetUp() override {
    SpriteBatchTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(shaderProgramsCreate(), 17);
    registerInstanceColour();
    workersSetCountOverride(3);
    ASSERT_EQ(jobSystemInit(), 1);
    ASSERT_EQ(primBatchesInit(), 1);
    renderSetDoubleBufferIndex(0);
  }
  void TearDown() override {
    primBatchesResetCounts(0);
    primBatchesShutdown();
    jobSystemShutdown();
    workersSetCountOverride(0);
    SpriteBatchTest::TearDown();
  }

  PrimItem item(uint32_t argb, float x, float y, float z, float size) {
    PrimItem it{};
    it.mask = SPRITE_PASS_UNDRAWN_4;
    it.binding = drawBindingGet(shaderFind("sh_blend_color"));
    it.colour = argb;
    it.start[0] = x, it.start[1] = y, it.start[2] = z;
    it.size = size;
    return it;
  }
};

// The pixels of one colour: their bounding box and count.
struct Box {
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1, count = 0;
};
Box boxOf(const std::vector<uint8_t>& rgba, Rgba colour) {
  Box b;
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      if (!(rendertest::pixelAt(rgba, kSize, x, y) == colour)) continue;
      b.x0 = std::min(b.x0, static_cast<int>(x));
      b.y0 = std::min(b.y0, static_cast<int>(y));
      b.x1 = std::max(b.x1, static_cast<int>(x));
      b.y1 = std::max(b.y1, static_cast<int>(y));
      ++b.count;
    }
  }
  return b;
}

TEST_F(PrimBatchDraw, ItemsAheadAppearWhereTheCameraSeesThem) {
  // At (10, 5, 0) looking along -x with up +y: its right is -z. A 90 degree view, so at
  // distance 10 one world unit is 6.4 pixels of the 128-pixel picture.
  ClCamera camera;
  cameraSetPose(&camera, CameraPose{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {10, 5, 0}});
  camera.settings.perspective.fovDegrees = 90.0f;
  camera.settings.perspective.aspect = 1.0f;

  ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_BILLBOARD, 0, item(0xFFFF0000u, 0, 5, 0, 1.0f)), 1);  // centre
  ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_SHAPE, 0, item(0xFF00FF00u, 0, 5, -5, 1.0f)), 1);     // right
  PrimItem beam = item(0xFF0000FFu, 0, 8, 5, 0.5f);                                                  // above,
  beam.end[0] = 0, beam.end[1] = 8, beam.end[2] = -5;                                                // left to right
  ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_BEAM, 0, beam), 1);
  PrimItem behind = item(0xFFFFFF00u, 20, 5, 0, 3.0f); // behind the camera: never seen
  ASSERT_EQ(primBatchesTestAddItem(PRIM_KIND_BILLBOARD, 0, behind), 1);

  bindTarget(kSize, kSize);
  clearTarget(0, 0, 0, 0);
  camera.pushPerspective();
  camera.pushView();
  spriteBatchBeginFrame();
  primBatchesBuild(SPRITE_PASS_UNDRAWN_4, camera.worldPosition);
  buildAll();
  spriteBatchEndFrame();
  spriteBatchDrawList(1);
  camera.popView();
  camera.popProjection();
  const std::vector<uint8_t> out = readTarget();
  gfxtest::dumpPng("prim_batches_through_camera", out, kSize, kSize);

  // Billboard: half-size 1 at distance 10 -> 6.4 pixels each way of the centre (64).
  const Box red = boxOf(out, Rgba{255, 0, 0, 255});
  EXPECT_EQ(red.x0, 58);
  EXPECT_EQ(red.x1, 69);
  EXPECT_EQ(red.y0, 58);
  EXPECT_EQ(red.y1, 69);
  EXPECT_EQ(red.count, 12 * 12) << "a full square";
  // Shape: radius 1 around camera x +5 -> pixel 96; an octagon inside its square.
  const Box green = boxOf(out, Rgba{0, 255, 0, 255});
  EXPECT_NEAR((green.x0 + green.x1) / 2.0, 95.5, 1.0);
  EXPECT_NEAR((green.y0 + green.y1) / 2.0, 63.5, 1.0);
  EXPECT_NEAR(green.x1 - green.x0 + 1, 12.8, 1.5);
  EXPECT_GT(green.count, 0.75 * 12.8 * 12.8);
  EXPECT_LT(green.count, 0.92 * 12.8 * 12.8) << "corners cut";
  // Beam: 3 up (row 64 - 19.2 = 44.8), from camera x -5 to +5 (pixels 32-96), 3.2 wide.
  const Box blue = boxOf(out, Rgba{0, 0, 255, 255});
  EXPECT_NEAR(blue.x0, 32, 1);
  EXPECT_NEAR(blue.x1, 95, 1);
  EXPECT_NEAR((blue.y0 + blue.y1) / 2.0, 44.3, 1.0);
  EXPECT_LE(blue.y1 - blue.y0 + 1, 4);
  EXPECT_EQ(boxOf(out, Rgba{255, 255, 0, 255}).count, 0) << "behind the camera";
  EXPECT_EQ(red.count + green.count + blue.count + boxOf(out, Rgba{0, 0, 0, 0}).count, static_cast<int>(kSize * kSize))
      << "nothing else drawn";
}

} // namespace
