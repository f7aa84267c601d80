// Set-up of the sprite-batch tests: the texture fixture with the batch created and the
// device marked ready, and a producer that writes one rectangle the way the draw list does.
#pragma once

#include "render/render_gfx.h"
#include "render/sprite_batch.h"
#include "render/sprite_batch_internal.h"
#include "tests/render/texture_fixture.h"

namespace spritetest {

struct Rect {
  float x, y, w, h;
};

class SpriteBatchTest : public texturetest::TextureTest {
protected:
  using TextureTest::TextureTest;

  void SetUp() override {
    TextureTest::SetUp();
    if (HasFatalFailure()) return;
    renderSetDeviceReady(1);
    ASSERT_EQ(spriteBatchCreate(), 1);
  }
  void TearDown() override {
    spriteBatchRelease();
    renderSetDeviceReady(0);
    TextureTest::TearDown();
  }

  // One quad: vertices 0 (x, y), 1 (x + w, y), 2 (x, y + h), 3 (x + w, y + h) with texture
  // corners (0, 0)-(1, 1), colour 0xAARRGGBB stored red-blue exchanged, indices
  // f, f+1, f+2, f+1, f+3, f+2. Returns the quad's slice (vertices null when refused).
  static SpriteBatchSlice quad(Rect r, uint32_t mask, float depth, DrawBinding* binding, uint32_t argb = 0xFFFFFFFFu) {
    SpriteBatchSlice s = spriteBatchReserve(1, 4, 6);
    if (!s.vertices) return s;
    const uint32_t colour = (argb & 0xFF00FF00u) | (argb >> 16 & 0xFF) | (argb & 0xFF) << 16;
    const float xs[4] = {r.x, r.x + r.w, r.x, r.x + r.w}, ys[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
    for (int i = 0; i < 4; ++i) {
      s.vertices[i] = SpriteVertex{i % 2 ? 1.0f : 0.0f, i / 2 ? 1.0f : 0.0f, colour, 0, 0, 1, xs[i], ys[i], depth};
    }
    const uint32_t f = s.firstVertex;
    const uint32_t idx[6] = {f, f + 1, f + 2, f + 1, f + 3, f + 2};
    std::memcpy(s.indices, idx, sizeof idx);
    s.masks[0] = mask;
    s.indexRanges[0] = SpriteIndexRange{s.firstIndex, 6};
    s.depths[0] = depth;
    s.bindings[0] = binding;
    s.clipIds[0] = 0;
    return s;
  }

  static void buildAll() {
    for (const SpriteBatchListBuild& b : SPRITE_BATCH_BUILD_ORDER) spriteBatchBuildList(b.list, b.mask);
  }
  static const SpriteDrawList& list(int32_t i) { return spriteBatchState().lists[i]; }
};

} // namespace spritetest
