// Set-up of the composition-piece tests on llvmpipe: the sprite-batch fixture with every
// shader, the immediate-quad buffers, the target pool with its post-effect list, the canvas
// system, and a back buffer of the test's size (a colour target with a 32-bit float depth
// texture, as device creation makes it) registered as the target of binds of null.
#pragma once

#include <memory>
#include <random>

#include "render/canvas.h"
#include "render/draw_list_internal.h"
#include "render/immediate_quad.h"
#include "render/post_effect.h"
#include "render/render_target.h"
#include "render/render_target_internal.h"
#include "tests/render/sprite_batch_fixture.h"

namespace targettest {

using rendertest::debugLines;
using rendertest::pixelAt;
using rendertest::Ref;
using rendertest::Rgba;

inline Rgba argbToRgba(uint32_t argb) {
  return Rgba{static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF), static_cast<int>(argb & 0xFF),
              static_cast<int>(argb >> 24)};
}

class TargetTest : public spritetest::SpriteBatchTest {
protected:
  explicit TargetTest(bool record = false) : SpriteBatchTest(true, record) {}

  void SetUp() override {
    SpriteBatchTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(shaderProgramsCreate(), 17);
    ASSERT_EQ(shaderProgramsReady(), 1);
    registerInstanceColour();
    ASSERT_EQ(quadImmediateCreate(), 1);
    ASSERT_EQ(renderTargetPoolCreate(), 1);
    useBackBuffer(64, 64);
    ASSERT_EQ(canvasSystemInit(), 1);
    debugLines().clear();
  }

  void TearDown() override {
    canvasSystemShutdown();
    renderTargetPoolDestroy();
    for (ClRenderTargetGroup* g : m_groups) renderTargetGroupDestroy(g);
    m_groups.clear();
    for (ClTexture* t : m_textures) textureDestroy(t);
    m_textures.clear();
    renderTargetSetBackBuffer(nullptr, nullptr);
    renderBindTargetGroup(nullptr);
    m_backView.reset();
    m_backDepthView.reset();
    m_back.reset();
    m_backDepth.reset();
    quadImmediateRelease();
    SpriteBatchTest::TearDown();
  }

  // A back buffer of w x h, bound, with the renderer's back-buffer size set to it.
  void useBackBuffer(uint32_t w, uint32_t h) {
    renderTargetSetBackBuffer(nullptr, nullptr);
    GfxTexture2DDesc d{w, h, 1, 1, GFX_FORMAT_R8G8B8A8_UNORM, {1, 0}, GFX_USAGE_DEFAULT,
                       GFX_BIND_RENDER_TARGET | GFX_BIND_SHADER_RESOURCE, 0, 0};
    m_back.reset(set.device->createTexture2D(d, nullptr));
    ASSERT_TRUE(m_back);
    m_backView.reset(set.device->createRenderTargetView(m_back.get(), nullptr));
    d.format = GFX_FORMAT_R32_TYPELESS;
    d.bindFlags = GFX_BIND_DEPTH_STENCIL;
    m_backDepth.reset(set.device->createTexture2D(d, nullptr));
    ASSERT_TRUE(m_backDepth);
    const GfxDepthStencilViewDesc dsv{GFX_FORMAT_D32_FLOAT, GFX_DSV_DIMENSION_TEXTURE2D, 0, 0};
    m_backDepthView.reset(set.device->createDepthStencilView(m_backDepth.get(), &dsv));
    ASSERT_TRUE(m_backView && m_backDepthView);
    renderGfxSet(set, static_cast<float>(w), static_cast<float>(h));
    renderTargetSetBackBuffer(m_backView.get(), m_backDepthView.get());
    renderBindTargetGroup(nullptr);
  }

  std::vector<uint8_t> readBackBuffer() {
    std::vector<uint8_t> rgba;
    EXPECT_EQ(set.context->readBack(m_back.get(), &rgba), 1);
    return rgba;
  }

  std::vector<uint8_t> readGroup(const ClRenderTargetGroupBase* g, int32_t index = 0) {
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(g && index < g->targets.count);
    if (g && index < g->targets.count) {
      EXPECT_EQ(set.context->readBack(g->targets.data[index]->colourTexture, &rgba), 1);
    }
    return rgba;
  }

  // A composition group destroyed at tear-down.
  ClRenderTargetGroup* group(float w, float h) {
    ClRenderTargetGroup* g = renderTargetGroupCreate(w, h);
    EXPECT_TRUE(g);
    if (g) m_groups.push_back(g);
    return g;
  }

  // A single-level RGBA8 texture of the picture's texels.
  ClTexture* texture(const texturetest::Picture& p) {
    const std::vector<uint8_t> png = texturetest::writePng(p);
    void* block = heapAlloc(HEAP_SYSTEM_FAST, sizeof(ClTexture));
    ClTexture* t = new (block) ClTexture();
    EXPECT_EQ(t->createFromMemory(png.data(), static_cast<uint32_t>(png.size()), "test picture", 0, 1), TEXTURE_OK);
    m_textures.push_back(t);
    return t;
  }

  static DrawBinding* binding(const char* shader, ClTexture* t) {
    return drawBindingGetTextured(shaderFind(shader), t ? textureSetGet(t) : nullptr);
  }
  static DrawBinding* groupBinding(const char* shader, const ClRenderTargetGroupBase* g) {
    return binding(shader, g->first()->colour);
  }

  // An opaque picture of random texels.
  static texturetest::Picture randomPicture(uint32_t w, uint32_t h, uint32_t seed) {
    texturetest::Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    std::mt19937 rng(seed);
    for (size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(rng());
    return p;
  }

  // Counts of pixels outside [x0, x1) x [y0, y1) that differ from outside, and inside that
  // differ from inside.
  struct RectCheck {
    int64_t wrongInside = 0, wrongOutside = 0;
  };
  static RectCheck checkRect(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h, int32_t x0, int32_t y0, int32_t x1,
                             int32_t y1, Rgba inside, Rgba outside) {
    RectCheck c;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const bool in = static_cast<int32_t>(x) >= x0 && static_cast<int32_t>(x) < x1 && static_cast<int32_t>(y) >= y0 &&
                        static_cast<int32_t>(y) < y1;
        const Rgba p = pixelAt(rgba, w, x, y);
        if (in && !(p == inside)) ++c.wrongInside;
        if (!in && !(p == outside)) ++c.wrongOutside;
      }
    }
    return c;
  }

private:
  Ref<ClGfxTexture2D> m_back, m_backDepth;
  Ref<ClGfxRenderTargetView> m_backView;
  Ref<ClGfxDepthStencilView> m_backDepthView;
  std::vector<ClRenderTargetGroup*> m_groups;
  std::vector<ClTexture*> m_textures;
};

} // namespace targettest
