// Texture sets and draw bindings: finding records again by their members, full pools, the
// purge, and what drawBindingApply sets through the recording device (in front of GL, so
// the shaders have their real texture slots).
// Cases still wanted: a set of three or more textures (nothing makes one).
#include <gtest/gtest.h>

#include <memory>

#include "tests/render/texture_fixture.h"

using namespace texturetest;
using rendertest::debugLines;

namespace {

// Gives each test three small loaded textures, the shader programs and a call log, with the debug
// lines emptied.
class DrawBindingTest : public TextureTest {
protected:
  DrawBindingTest() : TextureTest(true, true) {}
  void SetUp() override {
    TextureTest::SetUp();
    // A failed assertion in the base SetUp returns from that function alone, so it has to be
    // checked before building on the device.
    if (HasFatalFailure()) return;
    ASSERT_EQ(shaderProgramsCreate(), 17);
    registerInstanceColour();
    for (int i = 0; i < 3; ++i) {
      const std::string name = std::string("t") + static_cast<char>('a' + i);
      ClTexture& t = textures3[i];
      // The index is passed to the pattern, and the names come out as ta, tb and tc.
      const std::vector<uint8_t> png = writePng(pattern(2, 2, false, static_cast<uint32_t>(i)));
      ASSERT_EQ(t.createFromMemory(png.data(), static_cast<uint32_t>(png.size()), name.c_str(), 0, 1), TEXTURE_OK);
    }
    // Tests compare the exact number of debug lines, so whatever set-up printed must not count.
    debugLines().clear();
  }
  void TearDown() override {
    // The textures are members and outlive TearDown, so their device objects are released while
    // the device is still there.
    for (ClTexture& t : textures3) t.releaseDevice();
    TextureTest::TearDown();
  }
  size_t calls(uint32_t kind) const { return log->count(kind); }
  // Adds up blend, rasterizer, depth-stencil and sampler calls; a sum of zero proves that none of
  // the four was made.
  size_t stateCalls() const {
    return calls(GFX_CALL_SET_BLEND_STATE) + calls(GFX_CALL_SET_RASTERIZER_STATE) + calls(GFX_CALL_SET_DEPTH_STENCIL_STATE) +
           calls(GFX_CALL_PS_SET_SAMPLERS);
  }

  // Sets refer to textures by address, so these must stay in place while a set or binding uses
  // them.
  ClTexture textures3[3];
  ClTexture* a = &textures3[0];
  ClTexture* b = &textures3[1];
  ClTexture* c = &textures3[2];
};

// Getting a record a second time must return the same pointer, since a new one each time would use
// up the fixed pools.
TEST_F(DrawBindingTest, SetsAndBindingsAreFoundAgainByTheirMembers) {
  TextureSet* sa = textureSetGet(a);
  ASSERT_TRUE(sa);
  EXPECT_EQ(textureSetGet(a), sa);
  EXPECT_EQ(sa->count, 1);
  EXPECT_EQ(sa->entries[0].slot, 0);
  EXPECT_EQ(sa->entries[0].texture, a);
  EXPECT_EQ(sa->entries[1].texture, nullptr);
  TextureSet* ab = textureSetGetPair(a, b);
  // Order is part of the key, because the position in the pair decides the slot: the same two
  // textures swapped make another set.
  TextureSet* ba = textureSetGetPair(b, a);
  ASSERT_TRUE(ab && ba);
  EXPECT_NE(ab, ba);
  EXPECT_NE(ab, sa);
  EXPECT_EQ(textureSetGetPair(a, b), ab);
  EXPECT_EQ(ab->entries[1].slot, 1);
  EXPECT_EQ(ab->entries[1].texture, b);
  EXPECT_EQ(textureSetGet(nullptr), nullptr);
  EXPECT_EQ(textureSetGetPair(a, nullptr), nullptr);

  ClShader* shader = shaderFind("sh_blend_tex_mult_color");
  DrawBinding* plain = drawBindingGet(shader);
  DrawBinding* textured = drawBindingGetTextured(shader, sa);
  ASSERT_TRUE(plain && textured);
  EXPECT_NE(plain, textured);
  EXPECT_EQ(plain->set, nullptr);
  EXPECT_EQ(drawBindingGet(shader), plain);
  // A null set means untextured, so this call and drawBindingGet share one record.
  EXPECT_EQ(drawBindingGetTextured(shader, nullptr), plain);
  EXPECT_EQ(drawBindingGetTextured(shader, sa), textured);
  EXPECT_NE(drawBindingGetTextured(shaderFind("sh_copy_filt"), sa), textured);
  EXPECT_EQ(drawBindingGet(nullptr), nullptr) << "a shader name that does not exist";
  EXPECT_EQ(drawBindingGet(shaderFind("sh_no_such_shader")), nullptr);
}

TEST_F(DrawBindingTest, FullPoolsGiveNullWithOneLineEach) {
  // The textures are never loaded, as a set needs their addresses and not their contents. The
  // extra one is for the request that no longer fits.
  auto many = std::make_unique<ClTexture[]>(TEXTURE_SET_POOL + 1);
  for (int32_t i = 0; i < TEXTURE_SET_POOL; ++i) ASSERT_TRUE(textureSetGet(&many[i])) << i;
  EXPECT_EQ(textureSetGet(&many[TEXTURE_SET_POOL]), nullptr);
  EXPECT_EQ(textureSetGetPair(a, b), nullptr);
  // One line for each of the two refused requests, the single and the pair.
  EXPECT_EQ(debugLines().size(), 2u);
  EXPECT_TRUE(textureSetGet(&many[5])) << "an existing set is still found";

  ClShader* shader = shaderFind("sh_copy_filt");
  ASSERT_TRUE(drawBindingGet(shader));
  // The untextured binding already holds one place, so POOL - 1 textured ones fill the rest. The
  // set lookups find existing records, which holds as long as the binding pool is no larger than
  // the set pool.
  for (int32_t i = 0; i < DRAW_BINDING_POOL - 1; ++i) ASSERT_TRUE(drawBindingGetTextured(shader, textureSetGet(&many[i]))) << i;
  debugLines().clear();
  EXPECT_EQ(drawBindingGetTextured(shader, textureSetGet(&many[DRAW_BINDING_POOL - 1])), nullptr);
  EXPECT_EQ(drawBindingGet(shaderFind("sh_copy_no_filt")), nullptr);
  EXPECT_EQ(debugLines().size(), 2u);
  EXPECT_EQ(drawBindingApply(nullptr), 0) << "callers draw nothing";
  // Purged while the array still exists, because the sets point into it.
  for (int32_t i = 0; i < TEXTURE_SET_POOL; ++i) textureSetPurge(&many[i]);
  EXPECT_EQ(textureManager().sets.used, 0);
  EXPECT_EQ(textureManager().bindings.used, 1) << "the untextured binding stays";
}

// Texture a is in three of the five sets, as first entry in sa and ab and as second in ca. Those
// three go with their four bindings, leaving 5 - 3 = 2 sets and 7 - 4 = 3 bindings.
TEST_F(DrawBindingTest, APurgeRemovesExactlyTheSetsHoldingTheTextureAndTheirBindings) {
  ClShader* s1 = shaderFind("sh_copy_filt");
  ClShader* s2 = shaderFind("sh_blend_tex_mult_color");
  TextureSet* sa = textureSetGet(a);
  TextureSet* sb = textureSetGet(b);
  TextureSet* ab = textureSetGetPair(a, b);
  TextureSet* bc = textureSetGetPair(b, c);
  TextureSet* ca = textureSetGetPair(c, a);
  DrawBinding* keep1 = drawBindingGetTextured(s1, sb);
  DrawBinding* keep2 = drawBindingGetTextured(s2, bc);
  DrawBinding* keep3 = drawBindingGet(s1);
  drawBindingGetTextured(s1, sa);
  drawBindingGetTextured(s2, sa);
  drawBindingGetTextured(s1, ab);
  drawBindingGetTextured(s2, ca);
  ASSERT_EQ(textureManager().sets.used, 5);
  ASSERT_EQ(textureManager().bindings.used, 7);
  (void)ab;
  (void)ca;
  textureSetPurge(a);
  EXPECT_EQ(textureManager().sets.used, 2);
  EXPECT_EQ(textureManager().bindings.used, 3);
  // The purged pointers are not touched again; the loop walks the records still in use and checks
  // both entries.
  for (int32_t i = 0; i < textureManager().sets.used; ++i) {
    const TextureSet* s = textureManager().sets.pointers[i];
    EXPECT_TRUE(s == sb || s == bc);
    EXPECT_NE(s->entries[0].texture, a);
    EXPECT_NE(s->entries[1].texture, a);
  }
  EXPECT_EQ(textureSetGet(b), sb) << "the survivors keep their records";
  EXPECT_EQ(drawBindingGetTextured(s1, sb), keep1);
  EXPECT_EQ(drawBindingGetTextured(s2, bc), keep2);
  EXPECT_EQ(drawBindingGet(s1), keep3);
  // A lookup that missed its record would have made a new one, so the unchanged count confirms
  // that the three above were found.
  EXPECT_EQ(textureManager().bindings.used, 3);
}

// Left behind, the pair would point at a texture that no longer exists. The set holding a alone
// and its binding must survive.
TEST_F(DrawBindingTest, UnloadingATexturePurgesItsSetsFirst) {
  useScratchShaders({});
  ASSERT_TRUE(testsupport::writeFileBytes("u.png", writePng(pattern(2, 2, false))));
  ClTexture* u = textureLoad("u", 1, 4);
  ASSERT_TRUE(u);
  drawBindingGetTextured(shaderFind("sh_copy_filt"), textureSetGetPair(a, u));
  drawBindingGetTextured(shaderFind("sh_copy_filt"), textureSetGet(a));
  textureUnload("u");
  EXPECT_EQ(textureFind("u"), nullptr);
  ASSERT_EQ(textureManager().sets.used, 1);
  EXPECT_EQ(textureManager().sets.pointers[0]->entries[0].texture, a);
  EXPECT_EQ(textureManager().bindings.used, 1);
}

TEST_F(DrawBindingTest, ApplySetsOnlyWhatChanged) {
  ClShader* shader = shaderFind("sh_copy_filt");
  DrawBinding* first = drawBindingGetTextured(shader, textureSetGet(a));
  DrawBinding* other = drawBindingGetTextured(shader, textureSetGet(b));
  DrawBinding* colour = drawBindingGet(shaderFind("sh_blend_color"));
  // Forces the next apply to send its render state, so the single blend call expected below does
  // not depend on what set-up left bound.
  renderStateForce();
  log->clear();
  ASSERT_EQ(drawBindingApply(first), 1);
  EXPECT_EQ(calls(GFX_CALL_SET_PROGRAM), 1u);
  EXPECT_GE(calls(GFX_CALL_VS_SET_CONSTANT_BUFFERS) + calls(GFX_CALL_PS_SET_CONSTANT_BUFFERS), 1u) << "the commit";
  EXPECT_EQ(calls(GFX_CALL_SET_BLEND_STATE), 1u);
  EXPECT_EQ(calls(GFX_CALL_PS_SET_SHADER_RESOURCES), 1u);
  EXPECT_EQ(drawBindingCurrentShader(), shader);
  // The shader is bound first, the textures last.
  size_t program = 0, texture = 0;
  // Each kind was counted once above, so the indices are the calls' positions. If neither were
  // found both would stay 0 and the comparison would fail.
  for (size_t i = 0; i < log->calls.size(); ++i) {
    if (log->calls[i].kind == GFX_CALL_SET_PROGRAM) program = i;
    if (log->calls[i].kind == GFX_CALL_PS_SET_SHADER_RESOURCES) texture = i;
  }
  EXPECT_LT(program, texture);
  EXPECT_EQ(log->calls[texture].objects[0], a->view);

  log->clear();
  ASSERT_EQ(drawBindingApply(first), 1);
  EXPECT_EQ(calls(GFX_CALL_SET_PROGRAM), 0u) << "the same binding binds nothing new";
  EXPECT_EQ(stateCalls(), 0u);
  EXPECT_EQ(calls(GFX_CALL_PS_SET_SHADER_RESOURCES), 0u);

  log->clear();
  ASSERT_EQ(drawBindingApply(other), 1);
  EXPECT_EQ(calls(GFX_CALL_SET_PROGRAM), 0u) << "another set on the same shader rebinds only the textures";
  EXPECT_EQ(stateCalls(), 0u);
  ASSERT_EQ(calls(GFX_CALL_PS_SET_SHADER_RESOURCES), 1u);

  log->clear();
  // Another shader and no texture set: the program changes while the texture slots are left alone.
  ASSERT_EQ(drawBindingApply(colour), 1);
  EXPECT_EQ(calls(GFX_CALL_SET_PROGRAM), 1u);
  EXPECT_EQ(calls(GFX_CALL_PS_SET_SHADER_RESOURCES), 0u) << "a binding without textures binds none";
  log->clear();
  // Texture b was the last one bound, yet it is bound again, because switching shaders drops the
  // remembered textures.
  ASSERT_EQ(drawBindingApply(other), 1);
  EXPECT_EQ(calls(GFX_CALL_SET_PROGRAM), 1u);
  EXPECT_EQ(calls(GFX_CALL_PS_SET_SHADER_RESOURCES), 1u) << "the shader change forgot the textures";

  drawBindingCacheClear();
  log->clear();
  ASSERT_EQ(drawBindingApply(other), 1);
  EXPECT_EQ(calls(GFX_CALL_SET_PROGRAM), 1u) << "a cleared cache binds everything again";
  EXPECT_EQ(calls(GFX_CALL_PS_SET_SHADER_RESOURCES), 1u);
}

TEST_F(DrawBindingTest, ANullBindingOrABrokenShaderDoesNothing) {
  // The vertex stage uses an undeclared name and cannot compile, while the pixel stage is valid.
  useScratchShaders({{"test_broken.vsh", "#version 330 core\nvoid main() { gl_Position = vec4(oops); }\n"},
                     {"test_broken.psh", "#version 330 core\nout vec4 f;\nvoid main() { f = vec4(1.0); }\n"}});
  RenderStateDesc d;
  renderStateDesc2D(&d);
  ClShader* broken = shaderCreateNamed("test_broken", "broken", &d);
  ASSERT_TRUE(broken);
  ASSERT_EQ(broken->working, 0);
  DrawBinding* binding = drawBindingGetTextured(broken, textureSetGet(a));
  ASSERT_TRUE(binding) << "the binding exists; drawing it is what is refused";
  // Puts a working shader in the cache first, so the last check can tell that a refused binding
  // did not replace it.
  ASSERT_EQ(drawBindingApply(drawBindingGet(shaderFind("sh_copy_filt"))), 1);
  log->clear();
  EXPECT_EQ(drawBindingApply(binding), 0);
  EXPECT_EQ(drawBindingApply(nullptr), 0);
  // Both refusals come before any device call, so nothing is half bound.
  EXPECT_TRUE(log->calls.empty());
  EXPECT_EQ(drawBindingCurrentShader(), shaderFind("sh_copy_filt")) << "the cache is untouched";
}

} // namespace
