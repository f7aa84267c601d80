// The GL device on Mesa's llvmpipe, headless: D3D's conventions (clip y, depth range,
// winding, texture rows), description checks, formats, CPU-side maps and copies, the
// context's turn between threads, and the debug output.
// Cases still wanted: independent blend on several targets; stencil.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/debug/assert.h"
#include "platform/gfx/gfx_gl_internal.h"
#include "tests/platform/gfx/gfx_test_support.h"

using namespace gfxtest;

namespace {

// Copied byte for byte into vertex buffers, so the order of the fields is part of the layout: the
// position fills the first 12 bytes, the colour starts at byte 12, and the stride is 28.
struct Vertex {
  float x, y, z, r, g, b, a;
};

class GfxDevice : public ::testing::Test {
protected:
  void SetUp() override {
    kit.set = makeHeadless(8, 8);
    ASSERT_TRUE(kit.set.device);
  }
  // Runs after the test body has ended, so the Ref objects declared inside a test have let go of
  // their views and textures before the device is destroyed.
  void TearDown() override {
    kit.destroy();
  }
  ClGfxDevice* device() { return kit.set.device; }
  ClGfxContext* context() { return kit.set.context; }
  DrawKit kit;
};

TEST_F(GfxDevice, ClearOfTheBackBufferReadsBackExactBytes) {
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "the GL tests run with DISPLAY unset";
  Ref<ClGfxTexture2D> back(kit.set.swapChain->getBuffer(0));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->desc().width, 8u);
  Ref<ClGfxRenderTargetView> view(device()->createRenderTargetView(back.get(), nullptr));
  // Chosen to fall on whole bytes: 0.2 * 255 is 51, 0.6 * 255 is 153 and 1.0 gives 255, so the
  // comparison can be exact instead of allowing a rounding step.
  const float colour[4] = {0.2f, 0.6f, 1.0f, 1.0f};
  context()->clearRenderTargetView(view.get(), colour);
  std::vector<uint8_t> rgba;
  ASSERT_EQ(context()->readBack(back.get(), &rgba), 1);
  ASSERT_EQ(rgba.size(), 8u * 8 * 4);
  // The back buffer is 8 pixels wide, so i % 8 is the column and i / 8 the row. Checking all 64
  // pixels shows that the clear reached the whole surface.
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(pixelAt(rgba, 8, i % 8, i / 8), (Rgba{51, 153, 255, 255})) << i;
  EXPECT_EQ(kit.set.swapChain->present(1, 0), 0);
  EXPECT_EQ(kit.set.swapChain->presentCount(), 1u);
}

// Clip y = +1 is row 0, and a triangle clockwise on the target is the front face.
struct WindingRow {
  const char* name;
  uint32_t cull;
  // Swaps which winding counts as the front. With it set, culling back faces removes the clockwise
  // triangle, so that row expects the same result as culling front faces without it.
  int32_t frontCounterClockwise;
  bool clockwiseDrawn;
  bool counterClockwiseDrawn;
};

class GfxWinding : public GfxDevice, public ::testing::WithParamInterface<WindingRow> {};

TEST_P(GfxWinding, CullingKeepsTheDesignsFrontFaces) {
  const WindingRow& row = GetParam();
  kit.makeTarget(8, 8);
  kit.makeProgram(kPassVs, kPassPs);
  kit.makeLayout(positionColorElements());
  // Upper half (clip y > 0), red, clockwise as seen on the target (y down); lower half,
  // green, counter-clockwise.
  const Vertex v[] = {
      {-1, 1, 0, 1, 0, 0, 1}, {1, 1, 0, 1, 0, 0, 1}, {-1, 0, 0, 1, 0, 0, 1},  // clockwise on screen
      {-1, 0, 0, 0, 1, 0, 1}, {-1, -1, 0, 0, 1, 0, 1}, {1, -1, 0, 0, 1, 0, 1}, // counter-clockwise
  };
  kit.makeBuffers(v, sizeof v, {0, 1, 2, 3, 4, 5});
  GfxRasterizerDesc r{};
  r.fillMode = GFX_FILL_SOLID;
  r.cullMode = row.cull;
  r.frontCounterClockwise = row.frontCounterClockwise;
  r.depthClipEnable = 1;
  Ref<ClGfxRasterizerState> raster(device()->createRasterizerState(r));
  ASSERT_TRUE(raster);
  context()->rsSetState(raster.get());
  kit.clear(0, 0, 0, 1);
  kit.draw(sizeof(Vertex), 6);
  const std::vector<uint8_t> px = kit.read();
  dumpPng(std::string("winding_") + row.name, px, 8, 8);
  // Pixel (1, 1) has its centre at clip (-0.625, 0.625). At that height the red triangle reaches
  // from x = -1 to 0.25, so the pixel is well inside. Pixel (1, 6) is its mirror in the green one.
  EXPECT_EQ(pixelAt(px, 8, 1, 1), row.clockwiseDrawn ? (Rgba{255, 0, 0, 255}) : (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pixelAt(px, 8, 1, 6), row.counterClockwiseDrawn ? (Rgba{0, 255, 0, 255}) : (Rgba{0, 0, 0, 255}));
  // The red triangle lies on the top rows only.
  for (uint32_t y = 4; y < 8; ++y) EXPECT_NE(pixelAt(px, 8, 1, y), (Rgba{255, 0, 0, 255})) << y;
}

INSTANTIATE_TEST_SUITE_P(Gfx, GfxWinding,
                         ::testing::Values(WindingRow{"cullBack", GFX_CULL_BACK, 0, true, false},
                                           WindingRow{"cullFront", GFX_CULL_FRONT, 0, false, true},
                                           WindingRow{"cullBackCcwFront", GFX_CULL_BACK, 1, false, true},
                                           WindingRow{"cullNone", GFX_CULL_NONE, 0, true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(GfxDevice, DepthRunsZeroToOneAndClipOffClamps) {
  kit.makeTarget(8, 8);
  kit.makeProgram(kPassVs, kPassPs);
  kit.makeLayout(positionColorElements());
  // Three full-width bands at clip z -0.5 (outside 0..1), 0.5 and 1.5.
  const Vertex v[] = {
      {-1, 1, -0.5f, 1, 0, 0, 1},  {1, 1, -0.5f, 1, 0, 0, 1},  {-1, 0.5f, -0.5f, 1, 0, 0, 1},
      {1, 1, -0.5f, 1, 0, 0, 1},   {1, 0.5f, -0.5f, 1, 0, 0, 1}, {-1, 0.5f, -0.5f, 1, 0, 0, 1},
      {-1, 0, 0.5f, 0, 1, 0, 1},   {1, 0, 0.5f, 0, 1, 0, 1},   {-1, -0.5f, 0.5f, 0, 1, 0, 1},
      {1, 0, 0.5f, 0, 1, 0, 1},    {1, -0.5f, 0.5f, 0, 1, 0, 1}, {-1, -0.5f, 0.5f, 0, 1, 0, 1},
      {-1, -0.5f, 1.5f, 0, 0, 1, 1}, {1, -0.5f, 1.5f, 0, 0, 1, 1}, {-1, -1, 1.5f, 0, 0, 1, 1},
      {1, -0.5f, 1.5f, 0, 0, 1, 1}, {1, -1, 1.5f, 0, 0, 1, 1},   {-1, -1, 1.5f, 0, 0, 1, 1},
  };
  // The kit draws through an index buffer, so the 18 vertices, six for each band, get indices that
  // simply count upwards.
  std::vector<uint32_t> idx(18);
  for (uint32_t i = 0; i < 18; ++i) idx[i] = i;
  kit.makeBuffers(v, sizeof v, idx);
  // The first pass clips and the second does not. Under GL's own depth range of -1 to 1 the band
  // at z -0.5 would show in the first pass too, so its absence there proves the 0 to 1 range.
  for (int32_t clip : {1, 0}) {
    GfxRasterizerDesc r{};
    r.fillMode = GFX_FILL_SOLID;
    r.cullMode = GFX_CULL_NONE;
    r.depthClipEnable = clip;
    Ref<ClGfxRasterizerState> raster(device()->createRasterizerState(r));
    context()->rsSetState(raster.get());
    kit.clear(0, 0, 0, 1);
    kit.draw(sizeof(Vertex), 18);
    const std::vector<uint8_t> px = kit.read();
    SCOPED_TRACE(clip ? "depth clip on" : "depth clip off");
    // On 8 rows the bands cover rows 0-1, 4-5 and 6-7, and rows 2-3 stay empty. The sampled rows
    // 0, 4 and 7 therefore each belong to one band.
    EXPECT_EQ(pixelAt(px, 8, 3, 0), clip ? (Rgba{0, 0, 0, 255}) : (Rgba{255, 0, 0, 255})) << "z -0.5";
    EXPECT_EQ(pixelAt(px, 8, 3, 4), (Rgba{0, 255, 0, 255})) << "z 0.5";
    EXPECT_EQ(pixelAt(px, 8, 3, 7), clip ? (Rgba{0, 0, 0, 255}) : (Rgba{0, 0, 255, 255})) << "z 1.5";
    // The state object is released at the end of each pass, so it is unbound first and the context
    // is not left pointing at it.
    context()->rsSetState(nullptr);
  }
}

TEST_F(GfxDevice, DepthTestAgainstADepthTexture) {
  kit.makeTarget(8, 8);
  kit.makeProgram(kPassVs, kPassPs);
  kit.makeLayout(positionColorElements());
  // Typeless, because the same memory is seen in two ways: as depth when drawing and as R32_FLOAT
  // when read by a shader. The typed depth format with both bindings is one of the refused
  // descriptions further down.
  GfxTexture2DDesc dd{8, 8, 1, 1, GFX_FORMAT_R32_TYPELESS, {1, 0}, GFX_USAGE_DEFAULT,
                      GFX_BIND_DEPTH_STENCIL | GFX_BIND_SHADER_RESOURCE, 0, 0};
  Ref<ClGfxTexture2D> depthTexture(device()->createTexture2D(dd, nullptr));
  ASSERT_TRUE(depthTexture);
  Ref<ClGfxDepthStencilView> dsv(device()->createDepthStencilView(depthTexture.get(), nullptr));
  ASSERT_TRUE(dsv);
  GfxShaderResourceViewDesc sd{GFX_FORMAT_R32_FLOAT, GFX_SRV_DIMENSION_TEXTURE2D, 0, 1};
  Ref<ClGfxShaderResourceView> depthRead(device()->createShaderResourceView(depthTexture.get(), &sd));
  EXPECT_TRUE(depthRead) << "a typeless depth texture can be read by shaders";
  ClGfxRenderTargetView* rtv = kit.view.get();
  // Binds the colour target again together with the depth view, as the call sets both at once.
  // Passing only the depth view would lose the target that the kit reads back.
  context()->omSetRenderTargets(1, &rtv, dsv.get());
  // Depth 1 is the farthest value, so with LESS_EQUAL the first triangle passes wherever it
  // covers. Depth is cleared here separately from the colour, which the kit clears below.
  context()->clearDepthStencilView(dsv.get(), GFX_CLEAR_DEPTH, 1.0f, 0);
  GfxDepthStencilDesc ds{};
  ds.depthEnable = 1;
  ds.depthWriteMask = GFX_DEPTH_WRITE_MASK_ALL;
  ds.depthFunc = GFX_COMPARISON_LESS_EQUAL;
  ds.frontFace = ds.backFace = GfxDepthStencilOpDesc{1, 1, 1, GFX_COMPARISON_ALWAYS};
  Ref<ClGfxDepthStencilState> depth(device()->createDepthStencilState(ds));
  ASSERT_TRUE(depth);
  context()->omSetDepthStencilState(depth.get(), 0);
  // Near (z 0.25) red first, then far (z 0.75) green over the whole target.
  const Vertex v[] = {
      {-1, 1, 0.25f, 1, 0, 0, 1}, {0, 1, 0.25f, 1, 0, 0, 1}, {-1, -1, 0.25f, 1, 0, 0, 1},
      {-1, 3, 0.75f, 0, 1, 0, 1}, {3, -1, 0.75f, 0, 1, 0, 1}, {-1, -1, 0.75f, 0, 1, 0, 1},
  };
  kit.makeBuffers(v, sizeof v, {0, 1, 2, 3, 4, 5});
  kit.clear(0, 0, 0, 1);
  GfxRasterizerDesc r{GFX_FILL_SOLID, GFX_CULL_NONE, 0, 0, 0, 0, 1, 0, 0, 0};
  Ref<ClGfxRasterizerState> raster(device()->createRasterizerState(r));
  context()->rsSetState(raster.get());
  kit.draw(sizeof(Vertex), 6);
  const std::vector<uint8_t> px = kit.read();
  // Pixel (0, 4) lies inside both triangles. Green is drawn last, so red survives there only if
  // its depth of 0.25 was stored and 0.75 then failed against it. Pixel (7, 4) is covered by green
  // alone.
  EXPECT_EQ(pixelAt(px, 8, 0, 4), (Rgba{255, 0, 0, 255})) << "the near triangle stays in front";
  EXPECT_EQ(pixelAt(px, 8, 7, 4), (Rgba{0, 255, 0, 255}));
}

// Every accepted colour format is a render target that clears and reads back as RGBA8.
struct FormatRow {
  uint32_t format;
  // For 8 bits, 0.25 * 255 is 63.75 and rounds to 64, and 0.75 * 255 is 191.25 and rounds to 191.
  // Channels the format lacks read as 0, and a missing alpha as 255, as in the R32_FLOAT row.
  Rgba expected; // of a clear to (0.25, 0.5, 0.75, 1)
};

class GfxFormats : public GfxDevice, public ::testing::WithParamInterface<FormatRow> {};

TEST_P(GfxFormats, ClearsAndReadsBack) {
  kit.makeTarget(4, 4, GetParam().format);
  kit.clear(0.25f, 0.5f, 0.75f, 1.0f);
  // The value 0.5 * 255 is 127.5 and may round either way, and wider formats are reduced to 8 bits
  // on the way back, so a difference of one step is allowed. The sRGB row expects the same numbers
  // as the linear one.
  EXPECT_TRUE(near(pixelAt(kit.read(), 4, 2, 2), GetParam().expected, 1));
}

INSTANTIATE_TEST_SUITE_P(Gfx, GfxFormats,
                         ::testing::Values(FormatRow{GFX_FORMAT_R8G8B8A8_UNORM, {64, 128, 191, 255}},
                                           FormatRow{GFX_FORMAT_R8G8B8A8_UNORM_SRGB, {64, 128, 191, 255}},
                                           FormatRow{GFX_FORMAT_B8G8R8A8_UNORM, {64, 128, 191, 255}},
                                           FormatRow{GFX_FORMAT_R32G32B32A32_FLOAT, {64, 128, 191, 255}},
                                           FormatRow{GFX_FORMAT_R16G16B16A16_FLOAT, {64, 128, 191, 255}},
                                           FormatRow{GFX_FORMAT_R10G10B10A2_UNORM, {64, 128, 191, 255}},
                                           FormatRow{GFX_FORMAT_R32_FLOAT, {64, 0, 0, 255}}),
                         [](const auto& i) { return "format" + std::to_string(i.param.format); });

// Descriptions the device refuses: null, no GL error, nothing left alive.
struct TextureRefusal {
  const char* name;
  GfxTexture2DDesc desc;
  bool withData;
};

// Describes a 4x4 texture with one layer and one sample, so each row below spells out only what
// differs. Rows that need another size, layer count or sample count fill in the whole description
// instead.
GfxTexture2DDesc tex(uint32_t format, uint32_t usage, uint32_t bind, uint32_t cpu, uint32_t mips = 1, uint32_t misc = 0) {
  return GfxTexture2DDesc{4, 4, mips, 1, format, {1, 0}, usage, bind, cpu, misc};
}

class GfxTextureRefusals : public GfxDevice, public ::testing::WithParamInterface<TextureRefusal> {};

TEST_P(GfxTextureRefusals, IsNull) {
  // A refusal may come after some objects were already made, so the count must return to its
  // earlier value: a null result alone would not show a leak.
  const int64_t before = device()->liveObjects();
  uint32_t texels[16 * 2] = {};
  // The row sizes fit mips of 4, 2 and 1 texels at 4 bytes each. For the 8-texel-wide shortPitch
  // row a line needs 32 bytes, and the 16 given here are too few.
  GfxSubresourceData data[3] = {{texels, 16, 0}, {texels, 8, 0}, {texels, 4, 0}};
  EXPECT_EQ(device()->createTexture2D(GetParam().desc, GetParam().withData ? data : nullptr), nullptr);
  EXPECT_EQ(device()->liveObjects(), before);
}

constexpr uint32_t kSr = GFX_BIND_SHADER_RESOURCE, kRt = GFX_BIND_RENDER_TARGET, kDs = GFX_BIND_DEPTH_STENCIL;

// Several rows sit just past a limit. A 4x4 texture has the mip levels 4, 2 and 1, so tooManyMips
// asks for a fourth, and tooWide is one more than 16384. In shortPitch the description itself is
// acceptable and only the data passed with it is wrong.
INSTANTIATE_TEST_SUITE_P(
    Gfx, GfxTextureRefusals,
    ::testing::Values(
        TextureRefusal{"cube", tex(28, GFX_USAGE_DEFAULT, kSr, 0, 1, GFX_RESOURCE_MISC_TEXTURECUBE), false},
        TextureRefusal{"b5g6r5", tex(GFX_FORMAT_B5G6R5_UNORM, GFX_USAGE_DEFAULT, kSr, 0), false},
        TextureRefusal{"unknownFormat", tex(0, GFX_USAGE_DEFAULT, kSr, 0), false},
        TextureRefusal{"zeroWidth", GfxTexture2DDesc{0, 4, 1, 1, 28, {1, 0}, 0, kSr, 0, 0}, false},
        TextureRefusal{"tooWide", GfxTexture2DDesc{16385, 4, 1, 1, 28, {1, 0}, 0, kSr, 0, 0}, false},
        TextureRefusal{"array", GfxTexture2DDesc{4, 4, 1, 2, 28, {1, 0}, 0, kSr, 0, 0}, false},
        TextureRefusal{"multisampled", GfxTexture2DDesc{4, 4, 1, 1, 28, {4, 0}, 0, kRt, 0, 0}, false},
        TextureRefusal{"tooManyMips", tex(28, GFX_USAGE_DEFAULT, kSr, 0, 4), false},
        TextureRefusal{"stagingBound", tex(28, GFX_USAGE_STAGING, kSr, GFX_CPU_ACCESS_WRITE), false},
        TextureRefusal{"stagingNoCpu", tex(28, GFX_USAGE_STAGING, 0, 0), false},
        TextureRefusal{"dynamicTwoMips", tex(28, GFX_USAGE_DYNAMIC, kSr, GFX_CPU_ACCESS_WRITE, 2), false},
        TextureRefusal{"dynamicTarget", tex(28, GFX_USAGE_DYNAMIC, kSr | kRt, GFX_CPU_ACCESS_WRITE), false},
        TextureRefusal{"immutableNoData", tex(28, GFX_USAGE_IMMUTABLE, kSr, 0), false},
        TextureRefusal{"defaultWithCpu", tex(28, GFX_USAGE_DEFAULT, kSr, GFX_CPU_ACCESS_READ), false},
        TextureRefusal{"depthAsTarget", tex(GFX_FORMAT_R32_TYPELESS, GFX_USAGE_DEFAULT, kDs | kRt, 0), false},
        TextureRefusal{"depthNoDepthBind", tex(GFX_FORMAT_D32_FLOAT, GFX_USAGE_DEFAULT, kSr, 0), false},
        TextureRefusal{"typedDepthRead", tex(GFX_FORMAT_D32_FLOAT, GFX_USAGE_DEFAULT, kDs | kSr, 0), false},
        TextureRefusal{"colourAsDepth", tex(28, GFX_USAGE_DEFAULT, kDs, 0), false},
        TextureRefusal{"shortPitch", GfxTexture2DDesc{8, 4, 1, 1, 28, {1, 0}, GFX_USAGE_IMMUTABLE, kSr, 0, 0}, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(GfxDevice, ViewsAndBuffersAreChecked) {
  Ref<ClGfxTexture2D> t(device()->createTexture2D(tex(28, GFX_USAGE_DEFAULT, kSr, 0, 3), nullptr));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->desc().mipLevels, 3u);
  GfxShaderResourceViewDesc cube{0, GFX_SRV_DIMENSION_TEXTURECUBE, 0, 3};
  EXPECT_EQ(device()->createShaderResourceView(t.get(), &cube), nullptr) << "cube views are refused";
  // Starts at mip 1 and takes two levels, a range that exists in this texture of three. It is
  // refused all the same: a view has to cover the whole chain, as the one made from a null
  // description does.
  GfxShaderResourceViewDesc partial{0, GFX_SRV_DIMENSION_TEXTURE2D, 1, 2};
  EXPECT_EQ(device()->createShaderResourceView(t.get(), &partial), nullptr);
  EXPECT_EQ(device()->createRenderTargetView(t.get(), nullptr), nullptr) << "no render-target binding";
  Ref<ClGfxShaderResourceView> whole(device()->createShaderResourceView(t.get(), nullptr));
  EXPECT_TRUE(whole);
  struct BufferRow {
    GfxBufferDesc desc;
    bool ok;
  };
  // The first two rows differ only in size: 64 is a multiple of 16, as a constant buffer needs,
  // and 20 is not. The others try a constant buffer shared with another binding, no bytes, dynamic
  // without CPU write access, and immutable without initial data.
  const BufferRow rows[] = {
      {{64, GFX_USAGE_DYNAMIC, GFX_BIND_CONSTANT_BUFFER, GFX_CPU_ACCESS_WRITE, 0, 0}, true},
      {{20, GFX_USAGE_DYNAMIC, GFX_BIND_CONSTANT_BUFFER, GFX_CPU_ACCESS_WRITE, 0, 0}, false},
      {{64, GFX_USAGE_DYNAMIC, GFX_BIND_CONSTANT_BUFFER | GFX_BIND_VERTEX_BUFFER, GFX_CPU_ACCESS_WRITE, 0, 0}, false},
      {{0, GFX_USAGE_DEFAULT, GFX_BIND_VERTEX_BUFFER, 0, 0, 0}, false},
      {{64, GFX_USAGE_DYNAMIC, GFX_BIND_VERTEX_BUFFER, 0, 0, 0}, false},
      {{64, GFX_USAGE_IMMUTABLE, GFX_BIND_INDEX_BUFFER, 0, 0, 0}, false},
      {{64, GFX_USAGE_STAGING, 0, GFX_CPU_ACCESS_READ, 0, 0}, true},
  };
  for (const BufferRow& row : rows) {
    ClGfxBuffer* b = device()->createBuffer(row.desc, nullptr);
    EXPECT_EQ(b != nullptr, row.ok) << row.desc.byteWidth << " bind " << row.desc.bindFlags;
    if (b) b->release();
  }
}

// The layout a program accepts: every input has an element of a fitting type.
struct LayoutRow {
  const char* name;
  std::vector<GfxInputElementDesc> elements;
  bool ok;
};

class GfxLayouts : public GfxDevice, public ::testing::WithParamInterface<LayoutRow> {};

TEST_P(GfxLayouts, MatchTheProgramsInputs) {
  kit.makeProgram(kPassVs, kPassPs);
  // Kept as a raw pointer because null is a valid outcome here, and released by hand when the
  // layout was made.
  ClGfxInputLayout* layout = device()->createInputLayout(GetParam().elements.data(),
                                                         static_cast<uint32_t>(GetParam().elements.size()), kit.program.get());
  EXPECT_EQ(layout != nullptr, GetParam().ok);
  if (layout) layout->release();
}

// The accepted rows show how loose the match is: names ignore case, elements the program does not
// use are allowed, and a position may bring two floats instead of three. The semantic index, the
// base type, the slot and per-vertex stepping are strict.
INSTANTIATE_TEST_SUITE_P(
    Gfx, GfxLayouts,
    ::testing::Values(
        LayoutRow{"exact", positionColorElements(), true},
        LayoutRow{"anyCaseAndExtra",
                  {{"position", 0, GFX_FORMAT_R32G32_FLOAT, 0, 0, 0, 0},
                   {"NORMAL", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, GFX_APPEND_ALIGNED_ELEMENT, 0, 0},
                   {"Color", 0, GFX_FORMAT_B8G8R8A8_UNORM, 0, GFX_APPEND_ALIGNED_ELEMENT, 0, 0}},
                  true},
        LayoutRow{"missingColour", {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0}}, false},
        LayoutRow{"wrongIndex",
                  {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0}, {"COLOR", 1, GFX_FORMAT_R8G8B8A8_UNORM, 0, 12, 0, 0}},
                  false},
        LayoutRow{"integerForFloat",
                  {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0}, {"COLOR", 0, GFX_FORMAT_R32_UINT, 0, 12, 0, 0}},
                  false},
        LayoutRow{"unknownFormat",
                  {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0}, {"COLOR", 0, GFX_FORMAT_R16_UINT, 0, 12, 0, 0}},
                  false},
        LayoutRow{"slotFour",
                  {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 4, 0, 0, 0}, {"COLOR", 0, GFX_FORMAT_R8G8B8A8_UNORM, 0, 12, 0, 0}},
                  false},
        LayoutRow{"perInstance",
                  {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0}, {"COLOR", 0, GFX_FORMAT_R8G8B8A8_UNORM, 0, 12, 1, 1}},
                  false}),
    [](const auto& i) { return std::string(i.param.name); });

// The vertex formats feed the same colour whichever byte order or width they use.
struct VertexFormatRow {
  const char* name;
  uint32_t format;
  uint8_t bytes[16];
  // How many of the 16 bytes are used. It also sets the stride: 12 + 4 = 16 for the packed formats
  // and 12 + 16 = 28 for four floats.
  uint32_t size;
};

class GfxVertexFormats : public GfxDevice, public ::testing::WithParamInterface<VertexFormatRow> {};

TEST_P(GfxVertexFormats, ReadTheColour) {
  const VertexFormatRow& row = GetParam();
  kit.makeTarget(4, 4);
  kit.makeProgram(kPassVs, kPassPs);
  std::vector<GfxInputElementDesc> e = {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0},
                                        {"COLOR", 0, row.format, 0, 12, 0, 0}};
  kit.makeLayout(e);
  const uint32_t stride = 12 + row.size;
  std::vector<uint8_t> v(3 * stride);
  // One triangle with corners at 3 reaches beyond the clip square on two sides, so it covers the
  // whole target and any pixel can be sampled. The full-screen draws in the tests below use the
  // same corners.
  const float pos[3][3] = {{-1, 3, 0}, {3, -1, 0}, {-1, -1, 0}};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(v.data() + i * stride, pos[i], 12);
    std::memcpy(v.data() + i * stride + 12, row.bytes, row.size);
  }
  kit.makeBuffers(v.data(), static_cast<uint32_t>(v.size()), {0, 1, 2});
  kit.clear(0, 0, 0, 0);
  kit.draw(stride, 3);
  // The bgra8 row stores 0, 128, 255, 255, blue first, so red and blue have to be swapped while
  // reading to give the same orange as the rgba8 row.
  EXPECT_TRUE(near(pixelAt(kit.read(), 4, 1, 1), (Rgba{255, 128, 0, 255}), 1)) << pixelAt(kit.read(), 4, 1, 1);
}

// A function, because floats cannot be listed as bytes in an initialiser and must be copied in.
// Green is 128 / 255 so that it ends up at the same byte as in the packed rows.
VertexFormatRow floatRow() {
  VertexFormatRow r{"float4", GFX_FORMAT_R32G32B32A32_FLOAT, {}, 16};
  const float c[4] = {1.0f, 128.0f / 255.0f, 0.0f, 1.0f};
  std::memcpy(r.bytes, c, 16);
  return r;
}

INSTANTIATE_TEST_SUITE_P(Gfx, GfxVertexFormats,
                         ::testing::Values(VertexFormatRow{"rgba8", GFX_FORMAT_R8G8B8A8_UNORM, {255, 128, 0, 255}, 4},
                                           VertexFormatRow{"bgra8", GFX_FORMAT_B8G8R8A8_UNORM, {0, 128, 255, 255}, 4},
                                           floatRow()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(GfxDevice, StartIndexBaseVertexAndShortIndices) {
  kit.makeTarget(4, 4);
  kit.makeProgram(kPassVs, kPassPs);
  kit.makeLayout(positionColorElements());
  const Vertex v[] = {
      {-1, 3, 0, 1, 0, 0, 1}, {3, -1, 0, 1, 0, 0, 1}, {-1, -1, 0, 1, 0, 0, 1}, // red, full
      {-1, 3, 0, 0, 0, 1, 1}, {3, -1, 0, 0, 0, 1, 1}, {-1, -1, 0, 0, 0, 1, 1}, // blue, full
  };
  // The two leading sevens point past the six vertices, so a draw that ignored the start index
  // would not give the expected blue triangle. Without the base vertex the same indices would give
  // the red one.
  kit.makeBuffers(v, sizeof v, {7, 7, 0, 1, 2});
  kit.clear(0, 0, 0, 0);
  kit.draw(sizeof(Vertex), 3, 2, 3); // indices 0, 1, 2 from position 2, plus 3: the blue one
  EXPECT_EQ(pixelAt(kit.read(), 4, 1, 1), (Rgba{0, 0, 255, 255}));
  // Only three of the four indices are drawn; together they fill the 8 bytes the buffer
  // description states. The target is not cleared in between, so red has to be drawn over the
  // blue.
  const uint16_t shorts[] = {0, 1, 2, 0};
  GfxBufferDesc id{8, GFX_USAGE_IMMUTABLE, GFX_BIND_INDEX_BUFFER, 0, 0, 0};
  GfxSubresourceData data{shorts, 0, 0};
  Ref<ClGfxBuffer> ib(device()->createBuffer(id, &data));
  context()->iaSetIndexBuffer(ib.get(), GFX_FORMAT_R16_UINT, 0);
  context()->drawIndexed(3, 0, 0);
  EXPECT_EQ(pixelAt(kit.read(), 4, 1, 1), (Rgba{255, 0, 0, 255}));
}

TEST_F(GfxDevice, DrawsWithMissingPiecesAreSkippedWithoutGlErrors) {
  kit.makeTarget(4, 4);
  kit.makeProgram(kPassVs, kPassPs);
  kit.makeLayout(positionColorElements());
  const Vertex v[] = {{-1, 3, 0, 1, 1, 1, 1}, {3, -1, 0, 1, 1, 1, 1}, {-1, -1, 0, 1, 1, 1, 1}};
  kit.makeBuffers(v, sizeof v, {0, 1, 2});
  kit.clear(0, 0, 0, 0);
  const uint32_t stride = sizeof(Vertex), offset = 0;
  ClGfxBuffer* vb = kit.vertices.get();
  struct Case {
    const char* what;
    ClGfxProgram* program;
    ClGfxInputLayout* layout;
    ClGfxBuffer* vertices;
    ClGfxBuffer* indices;
    uint32_t topology;
  };
  // Each row takes away or changes one piece and keeps the rest valid, so a draw that is not
  // skipped would cover the target in white and show in the pixel check.
  const Case cases[] = {
      {"no program", nullptr, kit.layout.get(), vb, kit.indices.get(), GFX_PRIMITIVE_TOPOLOGY_TRIANGLELIST},
      {"no layout", kit.program.get(), nullptr, vb, kit.indices.get(), GFX_PRIMITIVE_TOPOLOGY_TRIANGLELIST},
      {"no vertex buffer", kit.program.get(), kit.layout.get(), nullptr, kit.indices.get(), GFX_PRIMITIVE_TOPOLOGY_TRIANGLELIST},
      {"no index buffer", kit.program.get(), kit.layout.get(), vb, nullptr, GFX_PRIMITIVE_TOPOLOGY_TRIANGLELIST},
      {"strips", kit.program.get(), kit.layout.get(), vb, kit.indices.get(), 5},
  };
  for (const Case& c : cases) {
    // Every binding is set again in each round, so what the row before took away is back and only
    // the piece named by this one is at fault.
    context()->setProgram(c.program);
    context()->iaSetInputLayout(c.layout);
    context()->iaSetVertexBuffers(0, 1, &c.vertices, &stride, &offset);
    context()->iaSetIndexBuffer(c.indices, GFX_FORMAT_R32_UINT, 0);
    context()->iaSetPrimitiveTopology(c.topology);
    context()->drawIndexed(3, 0, 0);
    EXPECT_EQ(pixelAt(kit.read(), 4, 1, 1), (Rgba{0, 0, 0, 0})) << c.what;
    EXPECT_EQ(static_cast<GlDevice*>(device())->takeError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
  }
  // Here everything but the target is in place. The view is bound again before reading, and the
  // texture must still hold the cleared zeros.
  ClGfxRenderTargetView* none = nullptr;
  context()->omSetRenderTargets(1, &none, nullptr);
  kit.draw(sizeof(Vertex), 3);
  ClGfxRenderTargetView* rtv = kit.view.get();
  context()->omSetRenderTargets(1, &rtv, nullptr);
  EXPECT_EQ(pixelAt(kit.read(), 4, 1, 1), (Rgba{0, 0, 0, 0})) << "no target";
  // The last row of the table left an unsupported topology bound. White here shows that the kit's
  // draw sets the full state again and that a skipped draw leaves nothing behind that blocks the
  // next.
  kit.draw(sizeof(Vertex), 3);
  EXPECT_EQ(pixelAt(kit.read(), 4, 1, 1), (Rgba{255, 255, 255, 255})) << "everything set again";
}

TEST_F(GfxDevice, ScissorLimitsDrawsButNotClears) {
  kit.makeTarget(8, 8);
  kit.makeProgram(kPassVs, kPassPs);
  kit.makeLayout(positionColorElements());
  const Vertex v[] = {{-1, 3, 0, 1, 1, 1, 1}, {3, -1, 0, 1, 1, 1, 1}, {-1, -1, 0, 1, 1, 1, 1}};
  kit.makeBuffers(v, sizeof v, {0, 1, 2});
  // Differs from the description in the depth test only in the eighth value, which turns the
  // scissor on. The rectangle has no effect on a draw without it.
  GfxRasterizerDesc r{GFX_FILL_SOLID, GFX_CULL_NONE, 0, 0, 0, 0, 1, 1, 0, 0};
  Ref<ClGfxRasterizerState> raster(device()->createRasterizerState(r));
  context()->rsSetState(raster.get());
  // Left, top, right, bottom, with the last two exclusive: columns 2-3 and rows 1-2, four pixels
  // in all. Rows count from the top, so a vertical flip would light rows 5 and 6 instead.
  const GfxRect rect{2, 1, 4, 3};
  context()->rsSetScissorRects(1, &rect);
  kit.clear(0, 0, 0, 1);
  kit.draw(sizeof(Vertex), 3);
  std::vector<uint8_t> px = kit.read();
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
      EXPECT_EQ(pixelAt(px, 8, x, y), inside ? (Rgba{255, 255, 255, 255}) : (Rgba{0, 0, 0, 255})) << x << "," << y;
    }
  }
  // The scissor state is still bound. GL's own clear obeys the scissor, so the device has to take
  // it out of the way for the clear, and pixel (7, 7) outside the rectangle shows whether it did.
  kit.clear(0, 1, 0, 1);
  EXPECT_EQ(pixelAt(kit.read(), 8, 7, 7), (Rgba{0, 255, 0, 255})) << "a clear ignores the scissor";
}

// Staging and default textures: the kept CPU copy avoids the read-back only while nothing
// has drawn into the default texture.
TEST_F(GfxDevice, StagingCopiesUseTheKeptBytesUntilTheTextureIsDrawnInto) {
  const uint32_t w = 4, h = 4;
  Ref<ClGfxTexture2D> staging(device()->createTexture2D(tex(28, GFX_USAGE_STAGING, 0, GFX_CPU_ACCESS_WRITE | GFX_CPU_ACCESS_READ), nullptr));
  Ref<ClGfxTexture2D> gpu(device()->createTexture2D(tex(28, GFX_USAGE_DEFAULT, kSr | kRt, 0), nullptr));
  Ref<ClGfxTexture2D> back(device()->createTexture2D(tex(28, GFX_USAGE_STAGING, 0, GFX_CPU_ACCESS_READ), nullptr));
  ASSERT_TRUE(staging && gpu && back);
  GfxMappedSubresource m{};
  ASSERT_EQ(context()->map(staging.get(), 0, GFX_MAP_WRITE, 0, &m), 1);
  EXPECT_EQ(m.rowPitch, w * 4);
  // Written from another thread while mapped: the memory is plain CPU memory.
  std::thread writer([&] {
    // Since 7 is odd, the 64 values are all different, so a swapped channel, a shifted row or a
    // flipped image would fail the comparison after the copy.
    for (uint32_t i = 0; i < w * h * 4; ++i) static_cast<uint8_t*>(m.data)[i] = static_cast<uint8_t>(i * 7 + 1);
  });
  // The join has to come before the unmap: the pointer in m may be used only while the texture is
  // mapped, and the later copy must see the finished bytes.
  writer.join();
  context()->unmap(staging.get(), 0);
  context()->copyResource(gpu.get(), staging.get());
  std::vector<uint8_t> drawn;
  ASSERT_EQ(context()->readBack(gpu.get(), &drawn), 1);
  for (uint32_t i = 0; i < w * h * 4; ++i) ASSERT_EQ(drawn[i], static_cast<uint8_t>(i * 7 + 1)) << i;

  // Taken after the read-back above, so that call is not counted. The copy must then leave the
  // number unchanged, which means that it runs without a single GL call.
  const uint64_t calls = device()->apiCallCount();
  context()->copyResource(back.get(), gpu.get());
  EXPECT_EQ(device()->apiCallCount(), calls) << "the kept copy serves: no read-back";
  ASSERT_EQ(context()->map(back.get(), 0, GFX_MAP_READ, 0, &m), 1);
  EXPECT_EQ(std::memcmp(m.data, drawn.data(), drawn.size()), 0);
  context()->unmap(back.get(), 0);

  Ref<ClGfxRenderTargetView> rtv(device()->createRenderTargetView(gpu.get(), nullptr));
  const float red[4] = {1, 0, 0, 1};
  context()->clearRenderTargetView(rtv.get(), red);
  context()->copyResource(back.get(), gpu.get());
  EXPECT_GT(device()->apiCallCount(), calls) << "drawn into since: read back";
  ASSERT_EQ(context()->map(back.get(), 0, GFX_MAP_READ, 0, &m), 1);
  // The kept bytes began with 1 and 8. Reading 255 and 0 therefore shows that the clear made the
  // old copy invalid and the new contents were fetched.
  EXPECT_EQ(static_cast<uint8_t*>(m.data)[0], 255);
  EXPECT_EQ(static_cast<uint8_t*>(m.data)[1], 0);
  context()->unmap(back.get(), 0);
}

TEST_F(GfxDevice, MapsAreRefusedWhereTheUsageForbidsThem) {
  Ref<ClGfxTexture2D> gpu(device()->createTexture2D(tex(28, GFX_USAGE_DEFAULT, kSr, 0), nullptr));
  Ref<ClGfxTexture2D> dynamic(device()->createTexture2D(tex(28, GFX_USAGE_DYNAMIC, kSr, GFX_CPU_ACCESS_WRITE), nullptr));
  GfxBufferDesc bd{64, GFX_USAGE_DYNAMIC, GFX_BIND_VERTEX_BUFFER, GFX_CPU_ACCESS_WRITE, 0, 0};
  Ref<ClGfxBuffer> buffer(device()->createBuffer(bd, nullptr));
  GfxMappedSubresource m{};
  // A default texture has no CPU access, so a map is refused and m.data stays null. The dynamic
  // objects below were made for writing only, so mapping them for reading fails as well.
  EXPECT_EQ(context()->map(gpu.get(), 0, GFX_MAP_WRITE, 0, &m), 0);
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(context()->map(dynamic.get(), 0, GFX_MAP_READ, 0, &m), 0);
  EXPECT_EQ(context()->map(dynamic.get(), 1, GFX_MAP_WRITE_DISCARD, 0, &m), 0) << "one mip only";
  EXPECT_EQ(context()->map(dynamic.get(), 0, GFX_MAP_WRITE_DISCARD, 0, &m), 1);
  // A second map of the same texture is refused until the unmap, so each successful map needs
  // exactly one unmap. The refusal does not end the first mapping.
  EXPECT_EQ(context()->map(dynamic.get(), 0, GFX_MAP_WRITE_DISCARD, 0, &m), 0) << "mapped already";
  context()->unmap(dynamic.get(), 0);
  EXPECT_EQ(context()->map(buffer.get(), 0, GFX_MAP_READ, 0, &m), 0);
  EXPECT_EQ(context()->map(buffer.get(), 0, GFX_MAP_WRITE_DISCARD, 0, &m), 1);
  // A buffer has no rows, so its pitch is simply its whole size in bytes.
  EXPECT_EQ(m.rowPitch, 64u);
  context()->unmap(buffer.get(), 0);
}

TEST_F(GfxDevice, AnUnmapOfTheWrittenPartUploadsThoseBytes) {
  kit.makeTarget(4, 4);
  kit.makeProgram(kPassVs, kPassPs);
  kit.makeLayout(positionColorElements());
  const uint32_t idx[3] = {0, 1, 2};
  GfxBufferDesc id{sizeof idx, GFX_USAGE_IMMUTABLE, GFX_BIND_INDEX_BUFFER, 0, 0, 0};
  GfxSubresourceData data{idx, 0, 0};
  // Fills the kit's members directly instead of using makeBuffers, because the vertex buffer has
  // to be a dynamic one that can be mapped. The kit's draw then uses them as usual.
  kit.indices.reset(device()->createBuffer(id, &data));
  GfxBufferDesc bd{6 * sizeof(Vertex), GFX_USAGE_DYNAMIC, GFX_BIND_VERTEX_BUFFER, GFX_CPU_ACCESS_WRITE, 0, 0};
  kit.vertices.reset(device()->createBuffer(bd, nullptr));
  ASSERT_TRUE(kit.vertices);
  // The same buffer is written twice, first red and then blue. If the second unmap uploaded
  // nothing, the draw would still show red from the first round.
  for (float blue : {0.0f, 1.0f}) {
    GfxMappedSubresource m{};
    ASSERT_EQ(context()->map(kit.vertices.get(), 0, GFX_MAP_WRITE_DISCARD, 0, &m), 1);
    const Vertex v[3] = {{-1, 3, 0, 1 - blue, 0, blue, 1}, {3, -1, 0, 1 - blue, 0, blue, 1}, {-1, -1, 0, 1 - blue, 0, blue, 1}};
    std::memcpy(m.data, v, sizeof v);
    // The buffer holds six vertices, 168 bytes, and 84 were written. Only vertices 0 to 2 are
    // drawn, so the half that was not written is never read.
    context()->unmapWritten(kit.vertices.get(), sizeof v); // half of the buffer
    kit.clear(0, 0, 0, 0);
    kit.draw(sizeof(Vertex), 3);
    EXPECT_EQ(pixelAt(kit.read(), 4, 1, 1), blue ? (Rgba{0, 0, 255, 255}) : (Rgba{255, 0, 0, 255}));
  }
  // The loop has already unmapped the buffer. The call must do nothing in that case, and must not
  // leave a GL error for the check below.
  context()->unmapWritten(kit.vertices.get(), 16); // not mapped: nothing
  EXPECT_EQ(static_cast<GlDevice*>(device())->takeError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The context moves between threads; a thread that does not hold it trips the debug check.
int g_asserts = 0;
// Returns instead of stopping the process, so the code that tripped the check runs on and the test
// can count. The plain int is enough, because it is read only after the thread is joined.
void countAssert(const char*, const char*, int) { ++g_asserts; }

TEST_F(GfxDevice, TheContextMovesBetweenThreads) {
  kit.makeTarget(4, 4);
  // A GL context can be current on one thread at a time, so this thread has to give it up before
  // the other can take it.
  device()->releaseCurrent();
  EXPECT_EQ(device()->isCurrent(), 0);
  std::atomic<int> ok{0};
  std::thread render([&] {
    // Leaving early keeps ok at 0, and the assertion after the join then reports that the context
    // could not be taken.
    if (device()->makeCurrent() != 1) return;
    kit.clear(0, 0, 1, 1);
    // Submits the clear before the context is given up, so that the thread taking it next sees the
    // result.
    context()->flush();
    ok = device()->isCurrent();
    // Without this the finished thread would still hold the context, and the makeCurrent below it
    // on the main thread could not be relied on.
    device()->releaseCurrent();
  });
  render.join();
  ASSERT_EQ(ok.load(), 1);
  ASSERT_EQ(device()->makeCurrent(), 1);
  EXPECT_EQ(pixelAt(kit.read(), 4, 0, 0), (Rgba{0, 0, 255, 255})) << "the other thread's clear is seen";

  g_asserts = 0;
  PmAssertHandler previous = pmAssertSetHandler(countAssert);
  // The main thread holds the context again at this point, so the call comes from the wrong
  // thread. One call must trip the check exactly once, or not at all in builds with assertions
  // turned off.
  std::thread stranger([&] {
    const GfxViewport vp{0, 0, 4, 4, 0, 1};
    context()->rsSetViewports(1, &vp); // records only: no GL call is made
  });
  stranger.join();
  // Restored only after the join, so the thread cannot reach the previous handler while it is
  // still running.
  pmAssertSetHandler(previous);
  EXPECT_EQ(g_asserts, pmAssertsEnabled ? 1 : 0);
}

std::vector<std::string> g_lines;
// Stores a copy of the text, so the line stays usable after the sink has returned.
void keepLine(const char* line) { g_lines.push_back(line); }

TEST(GfxDebug, DriverMessagesArriveAsOneLineEach) {
  GfxDeviceSet set = makeHeadless(4, 4, 1);
  ASSERT_TRUE(set.device);
  // Emptied after the device is made, so a later count of one refers to the inserted message
  // alone.
  g_lines.clear();
  GfxDebugSink previous = gfxSetDebugSink(keepLine);
  // The length of -1 says that the text ends at its terminator. The message has to reach the sink
  // before it is replaced by the next statement, and its line break must have become a space.
  glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 7, GL_DEBUG_SEVERITY_NOTIFICATION, -1,
                       "first\nsecond");
  gfxSetDebugSink(previous);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_NE(g_lines[0].find("first second"), std::string::npos) << g_lines[0];
  EXPECT_EQ(g_lines[0].find('\n'), std::string::npos);
  // This test has no fixture to clean up after it, so it destroys the device itself.
  gfxDestroy(&set);
}

TEST(GfxCreate, BadSizesAreClearErrors) {
  GfxDeviceSet set{};
  char error[256] = "";
  GfxCreateDesc desc{0, 4, 0, 0};
  // The width is 0, below the smallest size allowed. The call must return 0, name the accepted
  // range in the message and leave the set without a device.
  EXPECT_EQ(gfxCreateHeadless(desc, &set, error, sizeof error), 0);
  EXPECT_NE(std::string(error).find("1-16384"), std::string::npos) << error;
  EXPECT_EQ(set.device, nullptr);
  // The size is valid here, so the missing window alone must be enough for the refusal.
  EXPECT_EQ(gfxCreateWindowed(nullptr, GfxCreateDesc{4, 4, 0, 0}, &set, error, sizeof error), 0);
}

} // namespace
