// CPU-written textures on llvmpipe behind the recording device: a loaded texture locked,
// written and drawn; the 1920 x 1080 frame texture through three lock-write-unlock-draw
// cycles; one upload per unlock and nothing read back from the GPU.
// Cases still wanted: a dynamic texture (nothing makes one yet).
#include <gtest/gtest.h>

#include "tests/render/texture_fixture.h"

using namespace texturetest;

namespace {

// Tests clear `log` right before the step they measure, so its counts leave out the fixture's
// setup and whatever ran earlier.
class TextureLock : public TextureTest {
protected:
  TextureLock() : TextureTest(true, true) {}
  void SetUp() override {
    TextureTest::SetUp();
    // A fatal ASSERT in the base SetUp returns from that function only, so without this check the
    // shader calls would run on a half-built fixture.
    if (HasFatalFailure()) return;
    useScratchShaders({});
    ASSERT_EQ(shaderProgramsCreate(), 17);
    registerInstanceColour();
  }

  // The log holds untyped pointers and the cast is unchecked, so call this only for the objects of
  // a texture copy, while both textures still exist.
  static uint32_t usageOf(const void* object) { return static_cast<const ClGfxTexture2D*>(object)->desc().usage; }

  // Copies logged since the last clear, and whether each went from a staging texture into a
  // default one (an upload); any other copy or a read-back means bytes came off the GPU.
  void expectUploadsOnly(size_t uploads) {
    size_t copies = 0;
    for (const GfxCall& call : log->calls) {
      if (call.kind == GFX_CALL_READ_BACK) ADD_FAILURE() << "a read-back";
      if (call.kind != GFX_CALL_COPY_RESOURCE) continue;
      ++copies;
      // objects[0] is the destination of the copy and objects[1] its source, so a copy from
      // default back to staging fails both checks.
      EXPECT_EQ(usageOf(call.objects[0]), static_cast<uint32_t>(GFX_USAGE_DEFAULT)) << "into a default texture";
      EXPECT_EQ(usageOf(call.objects[1]), static_cast<uint32_t>(GFX_USAGE_STAGING)) << "from the CPU copy";
    }
    EXPECT_EQ(copies, uploads);
  }
};

TEST_F(TextureLock, ALoadedTextureBecomesStagingWhileLockedAndDrawsWhatWasWritten) {
  const Picture loaded = pattern(6, 4, false, 1);
  ASSERT_TRUE(testsupport::writeFileBytes("l.png", writePng(loaded)));
  ClTexture* t = textureLoad("l", 1, 4);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->desc.usage, static_cast<uint32_t>(GFX_USAGE_IMMUTABLE));
  uint32_t pitch = 0;
  uint8_t* texels = t->lock(&pitch);
  ASSERT_TRUE(texels);
  EXPECT_EQ(t->desc.usage, static_cast<uint32_t>(GFX_USAGE_STAGING));
  EXPECT_EQ(t->view, nullptr) << "a staging texture has no view";
  // The pitch may be larger than the 24 bytes of a row (6 texels of 4 bytes), so rows are stepped
  // by `pitch` in the mapped memory and by 24 in the packed picture.
  ASSERT_GE(pitch, 6u * 4);
  for (uint32_t y = 0; y < 4; ++y) {
    EXPECT_EQ(std::memcmp(texels + y * pitch, loaded.rgba.data() + y * 24, 24), 0) << "the lock keeps the contents, row " << y;
  }
  uint32_t again = 0;
  EXPECT_EQ(t->lock(&again), texels) << "a second lock returns the same pointer";
  EXPECT_EQ(again, pitch);
  const Picture written = pattern(6, 4, false, 77);
  for (uint32_t y = 0; y < 4; ++y) std::memcpy(texels + y * pitch, written.rgba.data() + y * 24, 24);
  t->unlock();
  EXPECT_EQ(t->mapped, nullptr);
  EXPECT_EQ(t->desc.usage, static_cast<uint32_t>(GFX_USAGE_DEFAULT));
  ASSERT_TRUE(t->view) << "default again, with a new view";
  // Cleared after the real unlock, so any call found in the log comes from the redundant one
  // below.
  log->clear();
  t->unlock();
  EXPECT_TRUE(log->calls.empty()) << "an unlock without a lock does nothing";
  EXPECT_EQ(drawn(t), written.rgba);
  EXPECT_EQ(glError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureLock, TheFrameTextureCyclesThreeTimesWithOneUploadEachAndNoReadBack) {
  constexpr uint32_t kW = 1920, kH = 1080;
  ClTexture* frame = textureCreateStaging(kW, kH, GFX_FORMAT_B8G8R8A8_UNORM, "frame");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->view, nullptr);
  ClShader* copy = shaderFind("sh_copy_no_filt");
  bindTarget(kW, kH);
  for (uint32_t cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    log->clear();
    uint32_t pitch = 0;
    uint8_t* texels = frame->lock(&pitch);
    ASSERT_TRUE(texels);
    EXPECT_EQ(frame->desc.usage, static_cast<uint32_t>(GFX_USAGE_STAGING));
    // Exactly 7680 bytes, so the rows carry no padding.
    ASSERT_EQ(pitch, kW * 4);
    // B, G, R, A in memory: 0xAARRGGBB texels.
    for (uint32_t y = 0; y < kH; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(texels + static_cast<size_t>(y) * pitch);
      // Red moves by 50 and blue by 1 per cycle, so a picture left from the cycle before fails.
      // For cycle 1, x 100, y 3: red 750 & 0xFF = 238, green 3, blue (100 ^ 3) + 1 = 104, giving
      // 0xFFEE0368.
      for (uint32_t x = 0; x < kW; ++x) row[x] = 0xFF000000u | ((x * 7 + cycle * 50) & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) + cycle) % 256;
    }
    frame->unlock();
    ASSERT_TRUE(frame->view);
    // Checked before the clear, the draw and the read of the target, so that only the calls of the
    // lock and the unlock are counted.
    expectUploadsOnly(1);
    EXPECT_EQ(log->count(GFX_CALL_MAP), 1u);
    EXPECT_EQ(log->count(GFX_CALL_UNMAP), 1u);
    // The target is bound once for all cycles. Clearing it to zero wipes the last picture, and a
    // pixel the quad misses keeps alpha 0 where 255 is wanted.
    clearTarget(0, 0, 0, 0);
    drawQuad(copy, frame->view, 0xFFFFFFFFu, 0, 0, kW, kH);
    const std::vector<uint8_t> out = readTarget();
    size_t wrong = 0;
    for (uint32_t y = 0; y < kH; ++y) {
      for (uint32_t x = 0; x < kW; ++x) {
        const Rgba want{static_cast<int>((x * 7 + cycle * 50) & 0xFF), static_cast<int>(y & 0xFF),
                        static_cast<int>(((x ^ y) + cycle) % 256), 255};
        // `wrong` goes up for every differing pixel, as the increment runs only after a mismatch,
        // but just the first five are printed out of about two million.
        if (rendertest::pixelAt(out, kW, x, y) != want && wrong++ < 5) ADD_FAILURE() << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
  textureDestroy(frame);
}

TEST_F(TextureLock, ALoadedTextureLockedAgainReusesItsCpuCopy) {
  ASSERT_TRUE(testsupport::writeFileBytes("r.png", writePng(pattern(4, 4, false))));
  ClTexture* t = textureLoad("r", 1, 4);
  ASSERT_TRUE(t);
  uint32_t pitch = 0;
  ASSERT_TRUE(t->lock(&pitch));
  t->unlock();
  // The first lock and unlock are left out of the log. If the second lock had to fetch the
  // contents from the default texture, that copy would be counted beside the upload and the
  // expected 1 would fail.
  log->clear();
  uint8_t* texels = t->lock(&pitch);
  ASSERT_TRUE(texels);
  const Picture second = pattern(4, 4, true, 5);
  for (uint32_t y = 0; y < 4; ++y) std::memcpy(texels + y * pitch, second.rgba.data() + y * 16, 16);
  t->unlock();
  expectUploadsOnly(1);
  EXPECT_EQ(drawn(t), second.rgba);
}

TEST_F(TextureLock, AWrapperAndAnEmptyTextureCannotBeLocked) {
  GfxTexture2DDesc d{8, 8, 1, 1, GFX_FORMAT_R8G8B8A8_UNORM, {1, 0}, GFX_USAGE_DEFAULT,
                     GFX_BIND_RENDER_TARGET | GFX_BIND_SHADER_RESOURCE, 0, 0};
  // Declared before `wrapper`, so it is destroyed after it.
  rendertest::Ref<ClGfxTexture2D> other(set.device->createTexture2D(d, nullptr));
  ClTexture wrapper;
  textureWrap(&wrapper, other.get());
  EXPECT_EQ(wrapper.width, 8.0f);
  EXPECT_TRUE(wrapper.view) << "bound as a shader resource: a view";
  // Starts at a value other than 0, so the check below proves that a refused lock writes the
  // pitch.
  uint32_t pitch = 99;
  EXPECT_EQ(wrapper.lock(&pitch), nullptr) << "the texture belongs to someone else";
  EXPECT_EQ(pitch, 0u);
  ClTexture empty;
  EXPECT_EQ(empty.lock(&pitch), nullptr);
  // Wrapping null over an earlier texture must also reset the size and the view it left behind.
  textureWrap(&wrapper, nullptr);
  EXPECT_EQ(wrapper.width, 0.0f);
  EXPECT_EQ(wrapper.view, nullptr);
}

} // namespace
