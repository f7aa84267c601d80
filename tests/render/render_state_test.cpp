// Render state: the hashes of the default and 2D descriptions against byte images built
// here from the D3D11 values, and which blocks renderStateApply sets, seen through the
// recording device over the null device.
// Cases still wanted: a stencil reference change alone (covered indirectly by the blend rows).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "tests/render/render_fixture.h"

using namespace rendertest;

namespace {

// Little-endian byte images of the D3D11 records.
struct Image {
  std::vector<uint8_t> bytes;
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  void u8(uint8_t v) { bytes.push_back(v); }
};

Image samplerImage(float minLod) {
  Image i;
  i.u32(0x14);                                   // MIN_MAG_LINEAR_MIP_POINT
  i.u32(3), i.u32(3), i.u32(3);                  // CLAMP
  i.f32(0.0f);                                   // MipLODBias
  i.u32(1);                                      // MaxAnisotropy
  i.u32(8);                                      // ALWAYS
  i.f32(0), i.f32(0), i.f32(0), i.f32(1.0f);     // BorderColor
  i.f32(minLod), i.f32(FLT_MAX);
  return i;
}

Image blendImage() {
  Image i;
  i.u32(0), i.u32(0); // AlphaToCoverage, IndependentBlend
  for (int t = 0; t < 8; ++t) {
    i.u32(0);                   // BlendEnable
    i.u32(2), i.u32(1), i.u32(1); // ONE, ZERO, ADD
    i.u32(2), i.u32(1), i.u32(1);
    i.u8(0x0F), i.u8(0), i.u8(0), i.u8(0);
  }
  return i;
}

Image rasterImage(uint32_t cull, uint32_t frontCcw, uint32_t depthClip) {
  Image i;
  i.u32(3), i.u32(cull), i.u32(frontCcw); // SOLID
  i.u32(0), i.f32(0.0f), i.f32(0.0f);     // bias, clamp, slope
  i.u32(depthClip), i.u32(0), i.u32(0), i.u32(0);
  return i;
}

Image depthImage(uint32_t func) {
  Image i;
  i.u32(0), i.u32(1), i.u32(func), i.u32(0); // depth off, write ALL, func, stencil off
  i.u8(0xFF), i.u8(0xFF), i.u8(0), i.u8(0);
  for (int f = 0; f < 2; ++f) i.u32(1), i.u32(1), i.u32(1), i.u32(8); // KEEP KEEP KEEP ALWAYS
  return i;
}

void expectBlock(const void* block, size_t size, uint32_t hash, const Image& image, const char* what) {
  ASSERT_EQ(image.bytes.size(), size) << what;
  EXPECT_EQ(std::memcmp(block, image.bytes.data(), size), 0) << what << ": the bytes differ from D3D11's";
  EXPECT_EQ(hash, crc32Raw(image.bytes.data(), size)) << what;
}

TEST(RenderStateHashes, DefaultsAndPresetHashTheD3D11ByteImages) {
  struct Row {
    const char* name;
    void (*fill)(RenderStateDesc*);
    float minLod;
    uint32_t cull, frontCcw, depthClip, depthFunc;
  };
  const Row rows[] = {
      {"defaults", renderStateDescDefaults, 0.0f, 3, 0, 1, 8},
      {"2D", renderStateDesc2D, -FLT_MAX, 1, 1, 0, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderStateDesc d;
    std::memset(&d, 0xCD, sizeof d); // whatever was there before must not leak into a hash
    row.fill(&d);
    EXPECT_EQ(d.samplerCount, 0);
    EXPECT_EQ(d.sampleMask, 0xFFFFFFFFu);
    EXPECT_EQ(d.stencilRef, 0u);
    for (int s = 0; s < RENDER_STATE_SAMPLERS; ++s)
      expectBlock(&d.samplers[s], 52, d.samplerHashes[s], samplerImage(row.minLod), "sampler");
    expectBlock(&d.blend, 264, d.blendHash, blendImage(), "blend");
    expectBlock(&d.rasterizer, 40, d.rasterizerHash, rasterImage(row.cull, row.frontCcw, row.depthClip), "rasterizer");
    expectBlock(&d.depthStencil, 52, d.depthStencilHash, depthImage(row.depthFunc), "depth-stencil");
  }
}

// Four bytes at `at` chosen so that crc32Raw of the block equals `want`. The CRC step
// without inversion is linear over GF(2): solve for the 32 bits.
template <typename Block>
void forgeHash(Block* block, size_t at, uint32_t want) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(block);
  std::memset(bytes + at, 0, 4);
  const uint32_t base = crc32Raw(block, sizeof(Block));
  uint32_t columns[32];
  for (int bit = 0; bit < 32; ++bit) {
    Block probe{};
    reinterpret_cast<uint8_t*>(&probe)[at + bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
    columns[bit] = crc32Raw(&probe, sizeof(Block));
  }
  // Gaussian elimination: a basis by leading bit, each with the input bits that make it.
  uint32_t basis[32] = {}, combo[32] = {};
  for (int c = 0; c < 32; ++c) {
    uint32_t v = columns[c], m = 1u << c;
    for (int bit = 31; bit >= 0 && v; --bit) {
      if (!((v >> bit) & 1)) continue;
      if (!basis[bit]) {
        basis[bit] = v;
        combo[bit] = m;
        break;
      }
      v ^= basis[bit];
      m ^= combo[bit];
    }
  }
  uint32_t target = base ^ want, x = 0;
  for (int bit = 31; bit >= 0; --bit) {
    if (!((target >> bit) & 1)) continue;
    ASSERT_NE(basis[bit], 0u);
    target ^= basis[bit];
    x ^= combo[bit];
  }
  ASSERT_EQ(target, 0u);
  std::memcpy(bytes + at, &x, 4);
  ASSERT_EQ(crc32Raw(block, sizeof(Block)), want);
}

class RenderStateApply : public RenderTest {
protected:
  RenderStateApply() : RenderTest(false) {}

  ClShader* make(const char* name, const RenderStateDesc& d) {
    ClShader* s = shaderCreateNamed("prog_tex_mult_color", name, &d);
    EXPECT_TRUE(s && s->working) << name;
    return s;
  }
  size_t calls(uint32_t kind) const { return log->count(kind); }
  size_t stateCalls() const {
    return calls(GFX_CALL_SET_BLEND_STATE) + calls(GFX_CALL_SET_RASTERIZER_STATE) + calls(GFX_CALL_SET_DEPTH_STENCIL_STATE) +
           calls(GFX_CALL_PS_SET_SAMPLERS);
  }
};

TEST_F(RenderStateApply, TheForcedDrawSetsEveryBlockAndTheSameShaderNothing) {
  RenderStateDesc d;
  renderStateDesc2D(&d);
  d.samplerCount = 3;
  ClShader* s = make("a", d);
  renderStateForce();
  log->clear();
  renderStateApply(&s->desc, s);
  EXPECT_EQ(calls(GFX_CALL_SET_BLEND_STATE), 1u);
  EXPECT_EQ(calls(GFX_CALL_SET_RASTERIZER_STATE), 1u);
  EXPECT_EQ(calls(GFX_CALL_SET_DEPTH_STENCIL_STATE), 1u);
  EXPECT_EQ(calls(GFX_CALL_PS_SET_SAMPLERS), 3u);
  EXPECT_EQ(renderStateForced(), 0);
  log->clear();
  renderStateApply(&s->desc, s);
  EXPECT_EQ(log->calls.size(), 0u) << "nothing changed: no call at all";
  renderStateForce();
  renderStateApply(&s->desc, s);
  EXPECT_EQ(stateCalls(), 6u) << "every frame's first draw sets everything again";
}

TEST_F(RenderStateApply, ASampleMaskAloneSetsOnlyTheBlend) {
  RenderStateDesc d;
  renderStateDesc2D(&d);
  d.samplerCount = 1;
  ClShader* a = make("a", d);
  d.sampleMask = 0x0000FFFFu;
  ClShader* b = make("b", d);
  renderStateApply(&a->desc, a);
  log->clear();
  renderStateApply(&b->desc, b);
  ASSERT_EQ(stateCalls(), 1u);
  ASSERT_EQ(calls(GFX_CALL_SET_BLEND_STATE), 1u);
  EXPECT_EQ(log->calls[0].args[0], 0x0000FFFFu);
  log->clear();
  renderStateApply(&a->desc, a);
  EXPECT_EQ(calls(GFX_CALL_SET_BLEND_STATE), 1u);
  EXPECT_EQ(stateCalls(), 1u);
}

TEST_F(RenderStateApply, AShorterSamplerListLeavesTheLaterSamplers) {
  RenderStateDesc d;
  renderStateDesc2D(&d);
  d.samplerCount = 2;
  d.samplers[1].filter = GFX_FILTER_MIN_MAG_MIP_POINT;
  ClShader* two = make("two", d);
  d.samplerCount = 1;
  d.samplers[0].filter = GFX_FILTER_MIN_MAG_MIP_LINEAR;
  ClShader* one = make("one", d);
  renderStateApply(&two->desc, two);
  log->clear();
  renderStateApply(&one->desc, one);
  ASSERT_EQ(calls(GFX_CALL_PS_SET_SAMPLERS), 1u);
  for (const GfxCall& c : log->calls) {
    if (c.kind == GFX_CALL_PS_SET_SAMPLERS) {
      EXPECT_EQ(c.args[0], 0u) << "only slot 0 is set";
    }
  }
  EXPECT_EQ(stateCalls(), 1u);
}

TEST_F(RenderStateApply, CountsOutsideZeroToElevenAreClamped) {
  RenderStateDesc d;
  renderStateDesc2D(&d);
  d.samplerCount = 40;
  ClShader* many = make("many", d);
  EXPECT_EQ(many->desc.samplerCount, RENDER_STATE_SAMPLERS);
  EXPECT_EQ(many->textureSlotCount, RENDER_STATE_SAMPLERS);
  d.samplerCount = -3;
  ClShader* none = make("none", d);
  EXPECT_EQ(none->textureSlotCount, 0);
  renderStateForce();
  log->clear();
  RenderStateDesc wild = many->desc;
  wild.samplerCount = 40; // a caller's own description, not clamped by the shader
  renderStateApply(&wild, many);
  EXPECT_EQ(calls(GFX_CALL_PS_SET_SAMPLERS), 11u);
}

// A block forged to another block's hash is still set: the hash is not its identity.
TEST_F(RenderStateApply, ABlockForgedToAnEqualHashIsStillSet) {
  RenderStateDesc d;
  renderStateDesc2D(&d);
  ClShader* a = make("a", d);
  RenderStateDesc forged = d;
  forged.blend.renderTarget[0].blendEnable = 1;
  forged.blend.renderTarget[0].srcBlend = GFX_BLEND_SRC_ALPHA;
  // Target 7 is not used while independent blend is off: its last word takes the forge.
  forgeHash(&forged.blend, offsetof(GfxBlendDesc, renderTarget[7].blendOpAlpha), d.blendHash);
  forged.rasterizer.cullMode = GFX_CULL_BACK;
  forgeHash(&forged.rasterizer, offsetof(GfxRasterizerDesc, antialiasedLineEnable), d.rasterizerHash);
  renderStateDescHash(&forged);
  ASSERT_EQ(forged.blendHash, d.blendHash);
  ASSERT_EQ(forged.rasterizerHash, d.rasterizerHash);
  ClShader* b = make("b", forged);
  renderStateApply(&a->desc, a);
  log->clear();
  renderStateApply(&b->desc, b);
  EXPECT_EQ(calls(GFX_CALL_SET_BLEND_STATE), 1u);
  EXPECT_EQ(calls(GFX_CALL_SET_RASTERIZER_STATE), 1u);
  EXPECT_EQ(calls(GFX_CALL_SET_DEPTH_STENCIL_STATE), 0u);
  // An equal description in another shader shares the state: nothing to set.
  ClShader* c = make("c", d);
  renderStateApply(&a->desc, a);
  log->clear();
  renderStateApply(&c->desc, c);
  EXPECT_EQ(stateCalls(), 0u);
}

TEST_F(RenderStateApply, TheProgramTableRowsFollowTheirDescriptions) {
  ASSERT_EQ(shaderProgramsCreate(), 17);
  struct Row {
    const char* name;
    int32_t samplers;
    uint32_t filter0;
    float maxLod0;
    int32_t blend;
    uint32_t src, dst, srcA, dstA;
    int32_t depth;
  };
  constexpr uint32_t L = GFX_FILTER_MIN_MAG_MIP_LINEAR, P = GFX_FILTER_MIN_MAG_MIP_POINT, A = GFX_FILTER_ANISOTROPIC,
                     LP = GFX_FILTER_MIN_MAG_LINEAR_MIP_POINT;
  const Row rows[] = {
      {"sh_blend_tex_premult_color", 1, L, FLT_MAX, 1, 2, 6, 2, 2, 1},
      {"sh_blend_tex_premult_color_point_sample", 1, P, 0, 1, 2, 6, 2, 2, 1},
      {"sh_blend_color", 0, LP, FLT_MAX, 1, 5, 6, 5, 2, 1},
      {"sh_blend_tex_mult_color", 1, L, FLT_MAX, 1, 5, 6, 5, 2, 1},
      {"sh_add_color", 1, L, FLT_MAX, 1, 5, 2, 5, 2, 1},
      {"sh_add_tex_mult_color", 1, A, FLT_MAX, 1, 5, 2, 1, 6, 1},
      {"sh_multiply_color", 0, LP, FLT_MAX, 1, 9, 1, 2, 1, 1},
      {"postfx_blur15", 2, LP, FLT_MAX, 0, 2, 1, 2, 1, 0},
      {"PostFx_extractThreshold", 2, LP, FLT_MAX, 0, 2, 1, 2, 1, 0},
      {"system_copy_nofiltering", 1, P, 0, 1, 2, 6, 2, 1, 0},
      {"system_copy_nofiltering_no_blending", 1, P, 0, 0, 2, 1, 2, 1, 0},
      {"system_copy_tv", 3, P, 0, 0, 2, 1, 2, 1, 0},
      {"system_copy_rewind", 3, P, 0, 0, 2, 1, 2, 1, 0},
      {"sh_copy_no_filt", 1, P, FLT_MAX, 0, 2, 1, 2, 1, 0},
      {"sh_copy_filt", 1, L, FLT_MAX, 0, 2, 1, 2, 1, 0},
      {"sh_copy_filt_blend", 1, L, FLT_MAX, 1, 5, 6, 2, 2, 0},
      {"sh_copy_no_filt_blend", 1, P, FLT_MAX, 1, 5, 6, 2, 2, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ClShader* s = shaderFind(r.name);
    ASSERT_TRUE(s);
    const RenderStateDesc& d = s->desc;
    EXPECT_EQ(d.samplerCount, r.samplers);
    EXPECT_EQ(d.samplers[0].filter, r.filter0);
    EXPECT_EQ(d.samplers[0].maxLod, r.maxLod0);
    EXPECT_EQ(d.samplers[0].addressU, GFX_TEXTURE_ADDRESS_CLAMP);
    EXPECT_EQ(d.samplers[0].minLod, -FLT_MAX) << "every row starts from the 2D preset";
    if (r.filter0 == A) {
      EXPECT_EQ(d.samplers[0].maxAnisotropy, 16u);
    }
    const GfxRenderTargetBlendDesc& t = d.blend.renderTarget[0];
    EXPECT_EQ(t.blendEnable, r.blend);
    if (r.blend) {
      EXPECT_EQ(t.srcBlend, r.src);
      EXPECT_EQ(t.destBlend, r.dst);
      EXPECT_EQ(t.srcBlendAlpha, r.srcA);
      EXPECT_EQ(t.destBlendAlpha, r.dstA);
      EXPECT_EQ(t.blendOp, GFX_BLEND_OP_ADD);
      EXPECT_EQ(t.blendOpAlpha, GFX_BLEND_OP_ADD);
    }
    EXPECT_EQ(t.renderTargetWriteMask, 0xF);
    EXPECT_EQ(d.depthStencil.depthEnable, r.depth);
    EXPECT_EQ(d.depthStencil.depthWriteMask, GFX_DEPTH_WRITE_MASK_ZERO);
    EXPECT_EQ(d.depthStencil.depthFunc, GFX_COMPARISON_LESS_EQUAL);
    EXPECT_EQ(d.rasterizer.cullMode, GFX_CULL_NONE);
    RenderStateDesc again = d;
    renderStateDescHash(&again);
    EXPECT_EQ(again.blendHash, d.blendHash) << "the stored hashes are the blocks'";
  }
  // system_copy_tv's later samplers: linear with mip point, largest mip 0.
  const ClShader* tv = shaderFind("system_copy_tv");
  EXPECT_EQ(tv->desc.samplers[1].filter, LP);
  EXPECT_EQ(tv->desc.samplers[2].maxLod, 0.0f);
}

} // namespace
