// Render targets and the pool on llvmpipe: formats by type, the ClTextures of a target,
// binding, clearing and the target-sized projection, the pool's tokens and its exclusion of
// the bound group, the purge at destruction, and sizes the device refuses.
#include <gtest/gtest.h>

#include "tests/render/target_fixture.h"

using namespace targettest;

namespace {

class RenderTargetTest : public TargetTest {};

struct FormatRow {
  int32_t type;
  uint32_t format; // 0: the target is not made
};

TEST_F(RenderTargetTest, EachFormatTypeMakesItsColourFormatOrNothing) {
  const FormatRow rows[] = {{0, GFX_FORMAT_R8G8B8A8_UNORM},      {1, 0},
                            {2, GFX_FORMAT_B8G8R8A8_UNORM},      {3, GFX_FORMAT_R32_FLOAT},
                            {4, GFX_FORMAT_R10G10B10A2_UNORM},   {5, GFX_FORMAT_R16G16B16A16_FLOAT},
                            {6, GFX_FORMAT_R32G32B32A32_FLOAT},  {7, GFX_FORMAT_B8G8R8A8_UNORM},
                            {-3, GFX_FORMAT_B8G8R8A8_UNORM}};
  const int64_t objects = set.device->liveObjects();
  for (const FormatRow& r : rows) {
    SCOPED_TRACE(r.type);
    ClRenderTarget t(16, 8, r.type, 1);
    ASSERT_EQ(t.create(), r.format ? 1 : 0);
    if (!r.format) {
      EXPECT_FALSE(t.colourTexture || t.colourView || t.colour || t.depthTexture2D || t.depthView || t.depth)
          << "a refused target leaves nothing behind";
      continue;
    }
    EXPECT_EQ(t.colourTexture->desc().format, r.format);
    EXPECT_EQ(t.depthTexture2D->desc().format, static_cast<uint32_t>(GFX_FORMAT_R32_TYPELESS)) << "float depth for every type";
  }
  EXPECT_EQ(set.device->liveObjects(), objects);
  // addColorTarget: the first target's size, no depth, the type's format; a refused type
  // adds nothing.
  ClRenderTargetGroup* g = group(40, 30);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->addColorTarget(RENDER_TARGET_RGBA16F), 1);
  EXPECT_EQ(g->addColorTarget(RENDER_TARGET_B5G6R5), 0);
  ASSERT_EQ(g->targets.count, 2);
  const ClRenderTarget* second = g->targets.data[1];
  EXPECT_EQ(second->colourTexture->desc().width, 40u);
  EXPECT_EQ(second->colourTexture->desc().height, 30u);
  EXPECT_EQ(second->hasDepth, 0);
  EXPECT_EQ(second->depth, nullptr);
}

TEST_F(RenderTargetTest, ATargetsTexturesAreNamedAndSized) {
  ClRenderTargetGroup* g = group(398, 224);
  ASSERT_TRUE(g);
  const ClRenderTarget* t = g->first();
  ASSERT_TRUE(t->colour && t->depth);
  EXPECT_STREQ(t->colour->name, "RTT COLOR 398x224");
  EXPECT_STREQ(t->depth->name, "RTT DEPTH 398x224");
  EXPECT_EQ(t->colour->width, 398.0f);
  EXPECT_EQ(t->colour->height, 224.0f);
  EXPECT_EQ(t->depth->width, 398.0f);
  EXPECT_EQ(t->depth->height, 224.0f);
  EXPECT_TRUE(t->depth->view) << "the depth texture can be read";
  EXPECT_EQ(t->colour->owns, 0);
  EXPECT_EQ(t->depth->owns, 0);
}

TEST_F(RenderTargetTest, BindingSetsTheBoundSizeAndClearingColoursEveryTarget) {
  ClRenderTargetGroup* g = group(48, 20);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->addColorTarget(RENDER_TARGET_RGBA8), 1);
  renderBindTargetGroup(g);
  EXPECT_EQ(renderBoundTargetGroup(), g);
  float w = 0, h = 0;
  renderBoundTargetSize(&w, &h);
  EXPECT_EQ(w, 48.0f);
  EXPECT_EQ(h, 20.0f);
  renderClear(0x80FF4020u, 1.0f);
  for (int32_t i = 0; i < 2; ++i) {
    const std::vector<uint8_t> rgba = readGroup(g, i);
    ASSERT_EQ(rgba.size(), 48u * 20 * 4);
    EXPECT_EQ(pixelAt(rgba, 48, 0, 0), (Rgba{0xFF, 0x40, 0x20, 0x80})) << "target " << i;
    EXPECT_EQ(pixelAt(rgba, 48, 47, 19), (Rgba{0xFF, 0x40, 0x20, 0x80})) << "target " << i;
  }
  renderPushTargetOrtho();
  Mat4 expected;
  matrixOrtho(&expected, MatrixOrthoParams{0, 48, 0, 20, -4000, 4000});
  EXPECT_EQ(std::memcmp(matrixCurrent(MATRIX_ROW_PROJECTION), &expected, sizeof expected), 0);
  renderPopMatrices();
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_PROJECTION), 0);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_VIEW), 0);

  // Null binds the back buffer (64 x 64 here) and clears it.
  renderBindTargetGroup(nullptr);
  EXPECT_EQ(renderBoundTargetGroup(), nullptr);
  renderBoundTargetSize(&w, &h);
  EXPECT_EQ(w, 64.0f);
  renderClear(0xFF102030u, 1.0f);
  EXPECT_EQ(pixelAt(readBackBuffer(), 64, 63, 63), (Rgba{0x10, 0x20, 0x30, 0xFF}));
  EXPECT_EQ(pixelAt(readGroup(g), 48, 5, 5), (Rgba{0xFF, 0x40, 0x20, 0x80})) << "the group kept its colour";
}

TEST_F(RenderTargetTest, FreeAcquiresDifferOnlyWhileTheFirstIsBound) {
  ClRenderTargetGroup* a = renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, 398, 224);
  ASSERT_TRUE(a);
  EXPECT_EQ(renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, 398, 224), a) << "unbound: the same group";
  renderBindTargetGroup(a);
  ClRenderTargetGroup* b = renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, 398, 224);
  ASSERT_TRUE(b);
  EXPECT_NE(b, a);
  renderBindTargetGroup(b);
  EXPECT_EQ(renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, 398, 224), a);
  EXPECT_NE(renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, 320, 224), a) << "another size is another group";
  EXPECT_EQ(renderTargetPoolCount(), 3);
}

TEST_F(RenderTargetTest, AHeldGroupIsNotHandedOutUntilReleased) {
  ClRenderTargetGroup* held = renderTargetPoolAcquire(RENDER_TARGET_TOKEN_HELD, 1920, 1080);
  ASSERT_TRUE(held);
  ClRenderTargetGroup* other = renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, 1920, 1080);
  ASSERT_TRUE(other);
  EXPECT_NE(other, held);
  EXPECT_EQ(renderTargetPoolAcquire(RENDER_TARGET_TOKEN_HELD, 1920, 1080), other) << "a free group can be held";
  ClRenderTargetGroup* third = renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, 1920, 1080);
  EXPECT_NE(third, held);
  EXPECT_NE(third, other);
  held->releaseToPool();
  EXPECT_EQ(renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, 1920, 1080), held) << "released: first in the pool again";
}

TEST_F(RenderTargetTest, DestroyingAGroupRemovesTheSetsAndBindingsOfBothTextures) {
  ClRenderTargetGroup* g = renderTargetGroupCreate(398, 224);
  ASSERT_TRUE(g);
  ClTexture* colour = g->first()->colour;
  ClTexture* depth = g->first()->depth;
  TextureSet* colourSet = textureSetGet(colour);
  TextureSet* depthSet = textureSetGet(depth);
  TextureSet* pair = textureSetGetPair(depth, colour);
  ASSERT_TRUE(colourSet && depthSet && pair);
  ASSERT_TRUE(drawBindingGetTextured(shaderFind("sh_copy_no_filt"), colourSet));
  ASSERT_TRUE(drawBindingGetTextured(shaderFind("sh_copy_filt"), pair));
  DrawBinding* untouched = drawBindingGet(shaderFind("sh_blend_color"));
  const TextureManager& m = textureManager();
  const int32_t setsBefore = m.sets.used, bindingsBefore = m.bindings.used;
  renderBindTargetGroup(g);
  renderTargetGroupDestroy(g);
  EXPECT_EQ(renderBoundTargetGroup(), nullptr) << "the bound group is forgotten";
  EXPECT_EQ(m.sets.used, setsBefore - 3);
  EXPECT_EQ(m.bindings.used, bindingsBefore - 2);
  for (int32_t i = 0; i < m.sets.used; ++i) {
    for (int32_t e = 0; e < m.sets.pointers[i]->count; ++e) {
      EXPECT_NE(m.sets.pointers[i]->entries[e].texture, colour);
      EXPECT_NE(m.sets.pointers[i]->entries[e].texture, depth);
    }
  }
  EXPECT_EQ(drawBindingGet(shaderFind("sh_blend_color")), untouched);
}

TEST_F(RenderTargetTest, PoolDestructionGivesEveryObjectBack) {
  const int64_t objects = set.device->liveObjects();
  ASSERT_TRUE(renderTargetPoolAcquire(RENDER_TARGET_TOKEN_HELD, 64, 32));
  ASSERT_TRUE(renderTargetPoolAcquire(RENDER_TARGET_TOKEN_HELD, 64, 32));
  ASSERT_TRUE(textureSetGet(renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, 16, 16)->first()->colour));
  EXPECT_GT(set.device->liveObjects(), objects);
  const int32_t sets = textureManager().sets.used;
  renderTargetPoolDestroy();
  EXPECT_EQ(renderTargetPoolCount(), 0);
  EXPECT_EQ(set.device->liveObjects(), objects);
  EXPECT_EQ(textureManager().sets.used, sets - 1);
  // The pool grows again after destruction (from its first capacity).
  EXPECT_TRUE(renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, 8, 8));
  EXPECT_EQ(renderTargetPoolCount(), 1);
}

struct BadSizeRow {
  const char* name;
  float w, h;
};

TEST_F(RenderTargetTest, SizesTheDeviceRefusesGiveNullAndPoolNothing) {
  const BadSizeRow rows[] = {{"PastTheLimit", 16385, 224}, {"Huge", 1e30f, 10},  {"Zero", 0, 224},
                             {"BelowOne", 0.5f, 0.5f},    {"Negative", -5, 5}, {"NotANumber", NAN, 10}};
  const int64_t objects = set.device->liveObjects();
  for (const BadSizeRow& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, r.w, r.h), nullptr);
    EXPECT_EQ(renderTargetGroupCreate(r.w, r.h), nullptr);
  }
  EXPECT_EQ(renderTargetPoolCount(), 0);
  EXPECT_EQ(set.device->liveObjects(), objects);
}

} // namespace
