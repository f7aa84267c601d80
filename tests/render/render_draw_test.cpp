// Drawing through the shaders on llvmpipe: texture orientation and exact coverage, every
// registered name's blend against an independent model of the D3D blend formula, the
// named constants reaching the programs, and the failures that must draw nothing.
// Cases still wanted: a constant declared in both stages by one program.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/render_fixture.h"

using namespace rendertest;

namespace {

// Creates the registered programs and the instance colour before each test, so a body can find a
// shader by name, bind and clear a target, draw a quad and compare the pixels read back.
// RenderBlendRows builds on it to run one test per blend row. RenderScratch derives from
// RenderTest instead, since it puts its own shader files in place before the programs are created.
class RenderDraw : public RenderTest {
protected:
  void SetUp() override {
    RenderTest::SetUp();
    // A fatal failure inside SetUp makes gtest skip the test body, so no test runs against a
    // partly created set of programs. The count has to change together with the table of
    // registered shaders.
    ASSERT_EQ(shaderProgramsCreate(), 17);
    registerInstanceColour();
  }
};

TEST_F(RenderDraw, TextureRowZeroIsOnTopAndPointCopiesTripleExactly) {
  std::vector<uint8_t> src(4 * 4 * 4);
  for (uint32_t i = 0; i < 16; ++i) {
    // With i at most 15 none of these products wraps: red ends at 240, green at 15 and blue at
    // 105. A swapped, flipped or blended texel therefore shows up as a different colour.
    src[4 * i] = static_cast<uint8_t>(16 * i);          // distinct per texel
    src[4 * i + 1] = static_cast<uint8_t>(255 - 16 * i);
    src[4 * i + 2] = static_cast<uint8_t>(i * 7);
    src[4 * i + 3] = 255;
  }
  ClGfxShaderResourceView* texture = makeTexture(4, 4, src);
  // Twelve pixels over four texels gives every texel a block of 3 by 3 pixels, so pixel (7, 2)
  // must equal texel (2, 0). Filtering would mix neighbours at the block edges, and a flipped
  // picture would put row 3 on top.
  bindTarget(12, 12);
  clearTarget(0, 0, 0, 0);
  ClShader* copy = shaderFind("sh_copy_no_filt");
  ASSERT_TRUE(copy && copy->working);
  // The white vertex colour multiplies the texel by one, which is what allows the comparison below
  // to be exact.
  drawQuad(copy, texture, 0xFFFFFFFFu, 0, 0, 12, 12);
  const std::vector<uint8_t> out = readTarget();
  gfxtest::dumpPng("copy_no_filt_12x12", out, 12, 12);
  for (uint32_t y = 0; y < 12; ++y) {
    for (uint32_t x = 0; x < 12; ++x) {
      const Rgba want = pixelAt(src, 4, x / 3, y / 3);
      ASSERT_EQ(pixelAt(out, 12, x, y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(glError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The edges are what matters here: pixel (3, 3) belongs to the quad and pixel (4, 4) does not, so
// a half-pixel error in the projection or the viewport would add or lose a row or column.
TEST_F(RenderDraw, AQuadCoversExactlyItsPixels) {
  bindTarget(8, 8);
  // The target starts opaque. Inside the quad this shader's alpha sums to 1 * 1 + 1 * 1 = 2 and
  // saturates, so both regions are expected to have alpha 255.
  clearTarget(0, 0, 0, 1);
  drawQuad(shaderFind("sh_blend_color"), nullptr, 0xFFFFFFFFu, 0, 0, 4, 4);
  const std::vector<uint8_t> out = readTarget();
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const bool inside = x < 4 && y < 4;
      EXPECT_EQ(pixelAt(out, 8, x, y), inside ? (Rgba{255, 255, 255, 255}) : (Rgba{0, 0, 0, 255})) << x << "," << y;
    }
  }
}

// [SECTION] Blend rows: a model of the D3D blend formula, written from the table of
// registered shaders, against what llvmpipe draws.

enum Program { COLOR, TEX_MULT, TEX_PREMULT, BLUR, EXTRACT, COPY };
enum Factor { F_ZERO, F_ONE, F_SRC_ALPHA, F_INV_SRC_ALPHA, F_DEST_COLOR };

// One registered shader as the model sees it: which source colour its program yields, and the
// factors for colour (src, dst) and for alpha (srcAlpha, dstAlpha). When blend is false the
// factors are not consulted and the source replaces the target.
struct BlendRow {
  const char* name;
  Program program;
  bool blend;
  Factor src, dst, srcAlpha, dstAlpha;
};

// Gives the multiplier for one channel. The alpha factors use sa, the source alpha, whatever the
// channel is, while F_DEST_COLOR uses d, the target's value in that same channel.
double factor(Factor f, double s, double sa, double d) {
  switch (f) {
  case F_ZERO: return 0;
  case F_ONE: return 1;
  case F_SRC_ALPHA: return sa;
  case F_INV_SRC_ALPHA: return 1 - sa;
  case F_DEST_COLOR: return d;
  }
  (void)s;
  return 0;
}

class RenderBlendRows : public RenderDraw, public ::testing::WithParamInterface<BlendRow> {};

// Draws one quad with the row's shader over a known target colour and works out the same pixel in
// doubles from the row's factors. The model has no term for the instance colour, so the rows whose
// program declares it hold only while that constant is white.
TEST_P(RenderBlendRows, MatchTheBlendFormula) {
  const BlendRow& row = GetParam();
  const uint32_t argb = 0x80CC6633u; // (0.8, 0.4, 0.2, 0.5)
  const Rgba texel{200, 100, 50, 160};
  // Whole multiples of 1/255, so the clear colour is stored in an 8-bit target without a rounding
  // error of its own.
  const double dst[4] = {64 / 255.0, 128 / 255.0, 191 / 255.0, 159 / 255.0};
  // All texels are equal, so point and linear sampling return the same value and one model serves
  // the filtered and the unfiltered shaders.
  ClGfxShaderResourceView* texture = makeTexture(2, 2, solid(2, 2, texel));
  // The post effects read the texel as it is: threshold 0, one weight of 1 at offset 0.
  float weights[15] = {1.0f};
  ASSERT_EQ(shaderConstantSet("g_afBlurWeights", weights, 15), 1);
  const float offsets[15][4] = {};
  shaderSetBlurOffsets(offsets, 15);
  const float zero = 0.0f;
  ASSERT_EQ(shaderConstantSet("g_fBlurThreshold", &zero, 1), 1);
  bindTarget(4, 4);
  clearTarget(static_cast<float>(dst[0]), static_cast<float>(dst[1]), static_cast<float>(dst[2]), static_cast<float>(dst[3]));
  ClShader* shader = shaderFind(row.name);
  ASSERT_TRUE(shader && shader->working);
  drawQuad(shader, texture, argb, 0, 0, 4, 4);
  const Rgba got = pixelAt(readTarget(), 4, 1, 1);

  const double c[4] = {0xCC / 255.0, 0x66 / 255.0, 0x33 / 255.0, 0x80 / 255.0};
  const double t[4] = {texel.r / 255.0, texel.g / 255.0, texel.b / 255.0, texel.a / 255.0};
  double s[4];
  for (int i = 0; i < 4; ++i) {
    switch (row.program) {
    case COLOR: s[i] = c[i]; break;
    case TEX_MULT:
    case COPY: s[i] = t[i] * c[i]; break;
    // Colour is multiplied by the vertex alpha here, because these rows blend with F_ONE as the
    // source factor. Red gives 200/255 * 0.8 * 0.502 = 0.315, and alpha gives 160/255 * 0.502 =
    // 0.315.
    case TEX_PREMULT: s[i] = i < 3 ? t[i] * c[i] * c[3] : t[3] * c[3]; break;
    case BLUR:
    case EXTRACT: s[i] = t[i]; break;
    }
  }
  double out[4];
  for (int i = 0; i < 4; ++i) {
    if (!row.blend) {
      out[i] = s[i];
      continue;
    }
    // Alpha, channel 3, has its own pair of factors, as in D3D, where the colour and alpha blends
    // are set separately.
    const Factor fs = i < 3 ? row.src : row.srcAlpha, fd = i < 3 ? row.dst : row.dstAlpha;
    // The min stands for the clamp at the top of an 8-bit target. For sh_blend_color, red is 0.8 *
    // 0.502 + 0.251 * 0.498 = 0.527, which rounds to 134; alpha is 0.502 * 0.502 + 0.624 * 1 =
    // 0.875, which rounds to 223.
    out[i] = std::min(1.0, s[i] * factor(fs, s[i], s[3], dst[i]) + dst[i] * factor(fd, s[i], s[3], dst[i]));
  }
  const Rgba want{static_cast<int>(std::lround(out[0] * 255)), static_cast<int>(std::lround(out[1] * 255)),
                  static_cast<int>(std::lround(out[2] * 255)), static_cast<int>(std::lround(out[3] * 255))};
  // One step of tolerance per channel, because the model rounds once at the end while the drawn
  // value may be rounded at a different point or computed in lower precision.
  EXPECT_TRUE(near(got, want, 1)) << "got " << got << ", the formula gives " << want;
}

// Seventeen rows, matching the count SetUp asserts. Nothing here compares this list with the
// program table, so a newly registered shader is not covered until it gets a row. The shader name
// becomes the test name, hence it must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Render, RenderBlendRows,
    ::testing::Values(
        BlendRow{"sh_blend_tex_premult_color", TEX_PREMULT, true, F_ONE, F_INV_SRC_ALPHA, F_ONE, F_ONE},
        BlendRow{"sh_blend_tex_premult_color_point_sample", TEX_PREMULT, true, F_ONE, F_INV_SRC_ALPHA, F_ONE, F_ONE},
        BlendRow{"sh_blend_color", COLOR, true, F_SRC_ALPHA, F_INV_SRC_ALPHA, F_SRC_ALPHA, F_ONE},
        BlendRow{"sh_blend_tex_mult_color", TEX_MULT, true, F_SRC_ALPHA, F_INV_SRC_ALPHA, F_SRC_ALPHA, F_ONE},
        BlendRow{"sh_add_color", COLOR, true, F_SRC_ALPHA, F_ONE, F_SRC_ALPHA, F_ONE},
        BlendRow{"sh_add_tex_mult_color", TEX_MULT, true, F_SRC_ALPHA, F_ONE, F_ZERO, F_INV_SRC_ALPHA},
        BlendRow{"sh_multiply_color", COLOR, true, F_DEST_COLOR, F_ZERO, F_ONE, F_ZERO},
        BlendRow{"postfx_blur15", BLUR, false, F_ONE, F_ZERO, F_ONE, F_ZERO},
        BlendRow{"PostFx_extractThreshold", EXTRACT, false, F_ONE, F_ZERO, F_ONE, F_ZERO},
        BlendRow{"system_copy_nofiltering", COPY, true, F_ONE, F_INV_SRC_ALPHA, F_ONE, F_ZERO},
        BlendRow{"system_copy_nofiltering_no_blending", COPY, false, F_ONE, F_ZERO, F_ONE, F_ZERO},
        BlendRow{"system_copy_tv", COPY, false, F_ONE, F_ZERO, F_ONE, F_ZERO},
        BlendRow{"system_copy_rewind", COPY, false, F_ONE, F_ZERO, F_ONE, F_ZERO},
        BlendRow{"sh_copy_no_filt", TEX_MULT, false, F_ONE, F_ZERO, F_ONE, F_ZERO},
        BlendRow{"sh_copy_filt", TEX_MULT, false, F_ONE, F_ZERO, F_ONE, F_ZERO},
        BlendRow{"sh_copy_filt_blend", TEX_MULT, true, F_SRC_ALPHA, F_INV_SRC_ALPHA, F_ONE, F_ONE},
        BlendRow{"sh_copy_no_filt_blend", TEX_MULT, true, F_SRC_ALPHA, F_INV_SRC_ALPHA, F_ONE, F_ONE}),
    [](const auto& i) { return std::string(i.param.name); });

// [SECTION] Shaders and constants

TEST_F(RenderDraw, EveryNameWorksAndIsFoundInAnyCase) {
  int32_t rows = 0;
  const ShaderProgramRow* table = shaderProgramTable(&rows);
  ASSERT_EQ(rows, 17);
  for (int32_t i = 0; i < rows; ++i) {
    const ClShader* s = shaderFind(table[i].name);
    ASSERT_TRUE(s) << table[i].name;
    EXPECT_EQ(s->working, 1) << table[i].name;
    // The shader reports the program it was built from, not the name it is registered under.
    // Several registered names can thus share one program and still be separate entries.
    EXPECT_STREQ(s->getName(), table[i].program);
  }
  EXPECT_EQ(shaderProgramsReady(), 1);
  EXPECT_EQ(shaderFind("PostFx_ExtractThreshold"), shaderFind("PostFx_extractThreshold"));
  EXPECT_EQ(shaderFind("POSTFX_BLUR15"), shaderFind("postfx_blur15"));
  EXPECT_EQ(shaderFind("sh_no_such_shader"), nullptr);
}

// The inputs are compared by index, so their order is part of what is checked, not just the set of
// them. The matrix has to appear among the matrices only; counted as an ordinary constant too, it
// would make constantCount 2.
TEST_F(RenderDraw, TheSignatureReflectsCodesAndFormats) {
  const ClShader* s = shaderFind("sh_copy_filt");
  ASSERT_EQ(s->inputCount, 3);
  const int32_t codes[3] = {1, 13, 18};
  const uint32_t formats[3] = {6, 2, 16};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s->inputs[i].semanticCode, codes[i]) << i;
    EXPECT_EQ(s->inputs[i].desc.format, formats[i]) << i;
  }
  ASSERT_EQ(s->matrixCount, 1);
  EXPECT_EQ(s->matrices[0].kind, SHADER_MATRIX_WORLD_VIEW_PROJ);
  EXPECT_EQ(s->matrices[0].stage, GFX_STAGE_VERTEX);
  ASSERT_EQ(s->constantCount, 1);
  EXPECT_EQ(s->constants[0].stage, GFX_STAGE_PIXEL);
  EXPECT_EQ(s->constants[0].typeCode, SHADER_CONSTANT_FLOAT4);
}

// Draws white with a white and then a mid-grey instance colour through each program. Programs that
// declare the constant must darken and the others must not change, which shows that one shared
// value reaches each block that has a place for it.
TEST_F(RenderDraw, TheInstanceColourIsOneConstantThatHalvesEveryDeclaringProgram) {
  const ShaderConstant* c = shaderConstantFind("g_cCurrentInstanceColor");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->type, SHADER_CONSTANT_FLOAT4);
  EXPECT_EQ(c->count, 1);
  EXPECT_EQ(shaderConstantCount(), 4) << "instance colour, threshold, weights, offsets: each once";
  ClGfxShaderResourceView* white = makeTexture(2, 2, solid(2, 2, Rgba{255, 255, 255, 255}));
  bindTarget(4, 4);
  int declaring = 0;
  for (const char* program : {"prog_color", "prog_tex_mult_color", "prog_tex_premult_color", "postfx_blur15",
                              "postfx_extract_threshold", "system_copy_nofiltering"}) {
    SCOPED_TRACE(program);
    RenderStateDesc d;
    renderStateDesc2D(&d);
    d.samplerCount = 1;
    // Registered under a name of its own, so the shader does not collide with the standard one
    // made from the same program.
    ClShader* s = shaderCreateNamed(program, (std::string("plain_") + program).c_str(), &d);
    ASSERT_TRUE(s && s->working);
    bool declares = false;
    // Compares addresses, not names: the shader's entry has to point at the very object
    // shaderConstantFind returned.
    for (int32_t i = 0; i < s->constantCount; ++i) declares = declares || s->constants[i].constant == c;
    const float one = 1.0f;
    float weights[15] = {1.0f};
    // With the whole weight on tap 0 the blur neither brightens nor darkens. The offsets are not
    // set here and do not matter, as every texel is white.
    shaderConstantSet("g_afBlurWeights", weights, 15);
    shaderConstantSet("g_fBlurThreshold", &one, 0);
    Rgba full{}, half{};
    for (uint32_t colour : {0xFFFFFFFFu, 0xFF808080u}) {
      shaderSetColorConstant("g_cCurrentInstanceColor", colour);
      clearTarget(0, 0, 0, 0);
      drawQuad(s, white, 0xFFFFFFFFu, 0, 0, 4, 4);
      (colour == 0xFFFFFFFFu ? full : half) = pixelAt(readTarget(), 4, 2, 2);
    }
    shaderSetColorConstant("g_cCurrentInstanceColor", 0xFFFFFFFFu);
    EXPECT_EQ(full, (Rgba{255, 255, 255, 255}));
    // Grey 0x80 times white gives 128 in the colour channels, while the constant's alpha of 0xFF
    // leaves alpha at 255.
    if (declares) {
      ++declaring;
      EXPECT_TRUE(near(half, (Rgba{128, 128, 128, 255}), 1)) << half;
    } else {
      EXPECT_EQ(half, full) << "a program without the constant does not see it";
    }
  }
  // Keeps the loop from passing for the wrong reason: if no shader ever pointed at the constant,
  // every program would take the else branch.
  EXPECT_EQ(declaring, 3);
}

TEST_F(RenderDraw, TwoRegistrationsShareTheThreshold) {
  RenderStateDesc d;
  shaderProgramDesc(8, &d);
  ClShader* second = shaderCreateNamed("postfx_extract_threshold", "extract_again", &d);
  ClShader* first = shaderFind("PostFx_extractThreshold");
  ASSERT_TRUE(second && second->working && first);
  ASSERT_EQ(first->constantCount, 1);
  // Both shaders hold the same constant object, so the single shaderConstantSet below has to reach
  // both of their blocks.
  EXPECT_EQ(first->constants[0].constant, second->constants[0].constant);
  ClGfxShaderResourceView* texture = makeTexture(2, 2, solid(2, 2, Rgba{191, 191, 191, 191}));
  const float threshold = 0.25f;
  ASSERT_EQ(shaderConstantSet("g_fBlurThreshold", &threshold, 1), 1);
  bindTarget(4, 4);
  for (ClShader* s : {first, second}) {
    clearTarget(0, 0, 0, 0);
    drawQuad(s, texture, 0xFFFFFFFFu, 0, 0, 4, 4);
    // The threshold is subtracted from every channel, alpha included, with no rescaling: 191 -
    // 0.25 * 255 = 127.25, which is stored as 127.
    EXPECT_TRUE(near(pixelAt(readTarget(), 4, 1, 1), (Rgba{127, 127, 127, 127}), 1)) << pixelAt(readTarget(), 4, 1, 1);
  }
}

// Weights are float[15] packed in the values but 16 bytes apart in the block: a one-hot
// weight at tap 3 with a one-texel offset moves the picture by exactly one pixel.
TEST_F(RenderDraw, AOneHotBlurTapShiftsByExactlyOnePixel) {
  std::vector<uint8_t> src(8 * 8 * 4);
  for (uint32_t i = 0; i < 64; ++i) {
    src[4 * i] = static_cast<uint8_t>(i * 4);
    src[4 * i + 1] = static_cast<uint8_t>(255 - i * 3);
    src[4 * i + 2] = static_cast<uint8_t>((i * 37) & 0xFF);
    src[4 * i + 3] = 255;
  }
  ClGfxShaderResourceView* texture = makeTexture(8, 8, src);
  ClShader* blur = shaderFind("postfx_blur15");
  bindTarget(8, 8);
  struct Shift {
    int dx, dy;
  };
  for (Shift shift : {Shift{1, 0}, Shift{0, 1}, Shift{-1, 0}}) {
    float weights[15] = {};
    // Copying the values tightly packed would put this weight at byte 12, inside the 16-byte slot
    // of element 0, where the shader does not look for tap 3. The picture would come out black
    // instead of shifted.
    weights[3] = 1.0f;
    ASSERT_EQ(shaderConstantSet("g_afBlurWeights", weights, 15), 1);
    float offsets[15][4] = {};
    // Offsets are in texture coordinates, so one texel of an 8-wide texture is 1/8. Every sample
    // then lands on a texel centre again, which is why the comparison can be exact even if the
    // sampler filters.
    offsets[3][0] = shift.dx / 8.0f;
    offsets[3][1] = shift.dy / 8.0f;
    shaderSetBlurOffsets(offsets, 15);
    clearTarget(0, 0, 0, 0);
    drawQuad(blur, texture, 0xFFFFFFFFu, 0, 0, 8, 8);
    const std::vector<uint8_t> out = readTarget();
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Taps that leave the texture must repeat its edge. With a shift of (1, 0), pixel 7 asks
        // for column 8 and gets column 7. A positive dy reads the row below, so the sign of the
        // vertical axis is checked as well.
        const int sx = std::clamp(x + shift.dx, 0, 7), sy = std::clamp(y + shift.dy, 0, 7);
        ASSERT_EQ(pixelAt(out, 8, x, y), pixelAt(src, 8, sx, sy)) << x << "," << y << " shift " << shift.dx << "," << shift.dy;
      }
    }
  }
}

// [SECTION] Test programs in a scratch folder

const char* const kColourPs = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Builds a vertex shader whose only uniform is a matrix with the given name, so a test can vary
// the spelling alone. It passes the colour on as vColor, the input the scratch pixel shaders
// declare.
std::string vertexWith(const std::string& matrix) {
  return "#version 330 core\nlayout(std140, row_major) uniform V { mat4 " + matrix +
         "; };\nlayout(location = 0) in vec3 POSITION;\nlayout(location = 1) in vec4 COLOR;\nout vec4 vColor;\n"
         "void main() { gl_Position = " + matrix + " * vec4(POSITION, 1.0); vColor = COLOR; }\n";
}

// Adds small programs written for one case each, next to the standard ones, which the tests still
// look up by name. None of them is created in SetUp; a test does that through make.
class RenderScratch : public RenderTest {
protected:
  void SetUp() override {
    RenderTest::SetUp();
    const std::string plainVs = vertexWith("g_m4WorldViewProj");
    // Two of the failure cases rest on what is left out: test_missing has a vertex half only, and
    // test_absent_entirely has no entry at all.
    useScratchShaders({
        {"test_upper.vsh", vertexWith("G_M4WORLDVIEWPROJ")},
        {"test_upper.psh", kColourPs},
        {"test_missing.vsh", plainVs},
        {"test_broken.vsh", "#version 330 core\nvoid main() { gl_Position = vec4(oops); }\n"},
        {"test_broken.psh", kColourPs},
        {"test_twoblocks.vsh", plainVs},
        {"test_twoblocks.psh", R"(#version 330 core
layout(std140, row_major) uniform A { vec4 g_cFirst; };
layout(std140, row_major) uniform B { vec4 g_cSecond; };
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor * g_cFirst * g_cSecond; }
)"},
        // A later, shorter declaration of the weights, followed by a canary in its block.
        {"test_short_weights.vsh", plainVs},
        {"test_short_weights.psh", R"(#version 330 core
layout(std140, row_major) uniform P { float g_afBlurWeights[4]; vec4 g_cCanary; };
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(g_afBlurWeights[0], g_afBlurWeights[3], 0.0, 1.0) * g_cCanary; }
)"},
        // The weights as the last thing in a block of exactly 64 bytes.
        {"test_tail_weights.vsh", plainVs},
        {"test_tail_weights.psh", R"(#version 330 core
layout(std140, row_major) uniform P { float g_afBlurWeights[4]; };
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(g_afBlurWeights[0] + g_afBlurWeights[3]); }
)"},
        {"test_big.vsh", plainVs},
        {"test_big.psh", R"(#version 330 core
layout(std140, row_major) uniform P { vec4 g_av4Big[100]; };
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = g_av4Big[63] + g_av4Big[64]; }
)"},
        {"test_long.vsh", plainVs},
        {"test_long.psh", R"(#version 330 core
layout(std140, row_major) uniform P { vec4 g_cAConstantWhoseNameRunsOnPastThirtyNineCharacters; };
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = g_cAConstantWhoseNameRunsOnPastThirtyNineCharacters; }
)"},
    });
    // The standard programs come first, so postfx_blur15 declares g_afBlurWeights with 15 elements
    // before any scratch program declares it with 4. The tests on shorter declarations depend on
    // that order.
    shaderProgramsCreate();
    registerInstanceColour();
    // Drops whatever the setup logged, so a test that counts debug lines sees only those it
    // caused.
    debugLines().clear();
  }

  // Registers a scratch program under the given name with the plain 2D state. It does not check
  // the result, because the failure tests need the shader that came back not working.
  ClShader* make(const char* program, const char* name) {
    RenderStateDesc d;
    renderStateDesc2D(&d);
    return shaderCreateNamed(program, name, &d);
  }
};

TEST_F(RenderScratch, AnUpperCaseMatrixNameIsTheWorldViewProjection) {
  ClShader* s = make("test_upper", "upper");
  ASSERT_TRUE(s && s->working);
  ASSERT_EQ(s->matrixCount, 1);
  EXPECT_EQ(s->matrices[0].kind, SHADER_MATRIX_WORLD_VIEW_PROJ);
  // The matrix must not also be taken for an ordinary constant because of its unusual case.
  EXPECT_EQ(s->constantCount, 0);
  bindTarget(8, 8);
  clearTarget(0, 0, 0, 1);
  // Drawn away from the origin so that the matrix contents count: pixel (5, 5) is only hit and (2,
  // 2) only missed if the projection was really written to the block.
  drawQuad(s, nullptr, 0xFFFF0000u, 4, 4, 4, 4);
  const std::vector<uint8_t> out = readTarget();
  EXPECT_EQ(pixelAt(out, 8, 5, 5), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(out, 8, 2, 2), (Rgba{0, 0, 0, 255}));
}

struct FailureRow {
  const char* program;
  const char* lineHas; // a piece of the one debug line
};

class RenderFailures : public RenderScratch, public ::testing::WithParamInterface<FailureRow> {};

// Follows a shader that could not be built through its whole life: it is registered, reports
// itself once, leaves the target alone when drawn, and does not disturb the next shader.
TEST_P(RenderFailures, StayRegisteredDrawNothingAndRaiseNoGlError) {
  const FailureRow& row = GetParam();
  ClShader* s = make(row.program, "failing");
  ASSERT_TRUE(s);
  EXPECT_EQ(shaderFind("failing"), s) << "registered although it does not work";
  EXPECT_EQ(s->working, 0);
  // One line of the shader's own (debug builds add the driver's messages as lines of theirs).
  std::vector<std::string> own;
  for (const std::string& line : debugLines()) {
    // rfind with position 0 matches only at the start of the line, so this keeps lines that begin
    // with the prefix and drops the driver's messages.
    if (line.rfind("shader ", 0) == 0) own.push_back(line);
  }
  // Fatal on purpose, as the checks below index own[0].
  ASSERT_EQ(own.size(), 1u);
  EXPECT_NE(own[0].find("\"failing\""), std::string::npos) << own[0];
  EXPECT_NE(own[0].find(row.lineHas), std::string::npos) << own[0];
  bindTarget(4, 4);
  // Blue is a colour the white quad could not leave behind, so finding it again proves that
  // nothing was drawn.
  clearTarget(0, 0, 1, 1);
  drawQuad(s, nullptr, 0xFFFFFFFFu, 0, 0, 4, 4);
  EXPECT_EQ(pixelAt(readTarget(), 4, 1, 1), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(glError(), static_cast<GLenum>(GL_NO_ERROR));
  // The next working shader draws as usual.
  drawQuad(shaderFind("sh_blend_color"), nullptr, 0xFFFFFFFFu, 0, 0, 4, 4);
  EXPECT_EQ(pixelAt(readTarget(), 4, 1, 1), (Rgba{255, 255, 255, 255}));
}

// Each piece of text pins down the cause: a missing half is reported by its file name, a compile
// error carries the offending identifier, and a program with neither file is reported by its
// vertex half.
INSTANTIATE_TEST_SUITE_P(Render, RenderFailures,
                         ::testing::Values(FailureRow{"test_missing", "test_missing.psh"},
                                           FailureRow{"test_broken", "oops"},
                                           FailureRow{"test_twoblocks", "second constant block"},
                                           FailureRow{"test_absent_entirely", "test_absent_entirely.vsh"}),
                         [](const auto& i) { return std::string(i.param.program); });

// The pool holds 15 weights while these two programs have room for 4. The test reads the block
// right after the upload, when an overrun would show in the bytes, and then draws to check that
// the shader sees the same values.
TEST_F(RenderScratch, AShorterLaterDeclarationGetsOnlyItsElements) {
  const ShaderConstant* weights = shaderConstantFind("g_afBlurWeights");
  ASSERT_TRUE(weights);
  EXPECT_EQ(weights->count, 15) << "the first declarer fixed the count";
  ASSERT_TRUE(shaderConstantRegister("g_cCanary", SHADER_CONSTANT_FLOAT4, 1));
  ASSERT_EQ(shaderSetColorConstant("g_cCanary", 0xFF4080C0u), 255);
  float w[15];
  for (int i = 0; i < 15; ++i) w[i] = 0.1f * static_cast<float>(i + 1);
  ASSERT_EQ(shaderConstantSet("g_afBlurWeights", w, 15), 1);
  for (const char* program : {"test_short_weights", "test_tail_weights"}) {
    SCOPED_TRACE(program);
    ClShader* s = make(program, program);
    ASSERT_TRUE(s && s->working);
    // The order matters from here on: the upload fills the mapped memory, the checks read it
    // through ps.mapped, and only then does commitConstants hand it over for the draw.
    ShaderStageBuffer& ps = s->stages[GFX_STAGE_PIXEL];
    shaderUploadConstants(s);
    ASSERT_TRUE(ps.mapped);
    for (int i = 0; i < 4; ++i) {
      float v;
      // Array elements in a std140 block start 16 bytes apart, so the four weights sit at bytes 0,
      // 16, 32 and 48.
      std::memcpy(&v, ps.mapped + 16 * i, 4);
      EXPECT_FLOAT_EQ(v, w[i]) << i;
    }
    // Tells the two programs apart by size: the canary makes the block 64 + 16 = 80 bytes, while
    // the tail program ends at 64. A fifth weight would land at byte 64, exactly on the canary's
    // red.
    if (ps.size > 64) {
      float canary[4];
      std::memcpy(canary, ps.mapped + 64, 16);
      EXPECT_FLOAT_EQ(canary[0], 0x40 / 255.0f) << "the canary after the weights is untouched";
      EXPECT_FLOAT_EQ(canary[3], 1.0f);
    } else {
      EXPECT_EQ(ps.size, 64u) << "the weights end the block (a write past it would reach the sanitizer)";
    }
    s->commitConstants();
    bindTarget(4, 4);
    clearTarget(0, 0, 0, 0);
    drawQuad(s, nullptr, 0xFFFFFFFFu, 0, 0, 4, 4);
    const Rgba got = pixelAt(readTarget(), 4, 1, 1);
    if (ps.size > 64) {
      // Red is 0.1 * 64 = 6.4 and green 0.4 * 128 = 51.2, so about 6 and 51 are expected. Green
      // also proves that element 3 was read from its own slot.
      EXPECT_TRUE(near(got, (Rgba{static_cast<int>(std::lround(0.1 * 0x40)), static_cast<int>(std::lround(0.4 * 0x80)), 0, 255}), 1))
          << got;
    } else {
      // The shader adds weights 0 and 3: 0.1 + 0.4 = 0.5, or about 128 in every channel.
      EXPECT_TRUE(near(got, (Rgba{128, 128, 128, 128}), 1)) << got;
    }
  }
}

TEST_F(RenderScratch, MoreVectorsThanTheValuesHoldAreCut) {
  ClShader* s = make("test_big", "big");
  ASSERT_TRUE(s && s->working);
  const ShaderConstant* big = shaderConstantFind("g_av4Big");
  ASSERT_TRUE(big);
  // Four floats to a vector means 256 / 4 = 64 whole vectors, so the count is cut to 64 and
  // elements 0 to 63 are the ones that get values.
  EXPECT_EQ(big->count, 64) << "100 vectors do not fit 256 values";
  std::vector<float> ones(SHADER_CONSTANT_VALUES, 0.25f);
  ASSERT_EQ(shaderConstantSet("g_av4Big", ones.data(), SHADER_CONSTANT_VALUES), 1);
  shaderUploadConstants(s);
  const ShaderStageBuffer& ps = s->stages[GFX_STAGE_PIXEL];
  // The block keeps the size the program declared, 100 * 16 bytes; only the number of values
  // copied into it is cut.
  ASSERT_EQ(ps.size, 1600u);
  float v[4];
  std::memcpy(v, ps.mapped + 16 * 63, 16);
  EXPECT_FLOAT_EQ(v[3], 0.25f);
  // Element 64 starts at byte 1024, just past the last one written. The shader adds elements 63
  // and 64, so the pixel is 0.25 + 0 = 0.25, about 64.
  std::memcpy(v, ps.mapped + 16 * 64, 16);
  EXPECT_FLOAT_EQ(v[0], 0.0f) << "element 64 is never written";
  bindTarget(4, 4);
  clearTarget(0, 0, 0, 0);
  drawQuad(s, nullptr, 0xFFFFFFFFu, 0, 0, 4, 4);
  EXPECT_TRUE(near(pixelAt(readTarget(), 4, 1, 1), (Rgba{64, 64, 64, 64}), 1));
}

TEST_F(RenderScratch, LongNamesAreCutButFoundByTheirFullName) {
  ClShader* s = make("test_long", "long");
  ASSERT_TRUE(s && s->working);
  ASSERT_EQ(s->constantCount, 1);
  const char* full = "g_cAConstantWhoseNameRunsOnPastThirtyNineCharacters";
  EXPECT_EQ(std::strlen(s->constants[0].name), 39u);
  EXPECT_EQ(std::strncmp(s->constants[0].name, full, 39), 0);
  // The hash is taken from the full name, not from the 39 characters that are kept. Otherwise the
  // lookup by full name below would miss.
  EXPECT_EQ(s->constants[0].nameHash, nameHash(full));
  ASSERT_EQ(shaderSetColorConstant(full, 0xFF00FF00u), 255);
  bindTarget(4, 4);
  clearTarget(0, 0, 0, 0);
  drawQuad(s, nullptr, 0xFFFFFFFFu, 0, 0, 4, 4);
  EXPECT_EQ(pixelAt(readTarget(), 4, 1, 1), (Rgba{0, 255, 0, 255}));
}

TEST_F(RenderScratch, TheConstantAfterTheLastIsRefused) {
  const int32_t before = shaderConstantCount();
  char name[32];
  // Starts from the constants already registered, so the loop fills exactly the remaining places
  // whatever the standard programs use.
  for (int32_t i = before; i < SHADER_CONSTANT_POOL; ++i) {
    std::snprintf(name, sizeof name, "g_fFiller%d", i);
    ASSERT_TRUE(shaderConstantRegister(name, SHADER_CONSTANT_FLOAT, 1)) << i;
  }
  EXPECT_EQ(shaderConstantCount(), SHADER_CONSTANT_POOL);
  // Cleared again so that the single line expected below can only come from the refusal.
  debugLines().clear();
  EXPECT_EQ(shaderConstantRegister("g_fTheOneTooMany", SHADER_CONSTANT_FLOAT, 1), nullptr);
  ASSERT_EQ(debugLines().size(), 1u);
  EXPECT_NE(debugLines()[0].find("g_fTheOneTooMany"), std::string::npos);
  EXPECT_EQ(shaderConstantFind("g_fTheOneTooMany"), nullptr);
  EXPECT_TRUE(shaderConstantRegister("g_fFiller10", SHADER_CONSTANT_FLOAT, 1)) << "known names still resolve";
  // A shader declaring a refused constant works and simply gets nothing written.
  ClShader* s = make("test_long", "long_after_full");
  ASSERT_TRUE(s && s->working);
  // The null pointer marks a constant without a value; both the upload and the draw have to cope
  // with it.
  EXPECT_EQ(s->constants[0].constant, nullptr);
  bindTarget(4, 4);
  drawQuad(s, nullptr, 0xFFFFFFFFu, 0, 0, 4, 4);
  EXPECT_EQ(glError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Equal layout keys are told apart by the element list kept with each entry.
TEST_F(RenderScratch, EqualLayoutKeysStillGiveEachListItsLayout) {
  ClShader* s = shaderFind("sh_copy_filt");
  const GfxInputElementDesc a[] = {kQuadCandidates[0].desc, kQuadCandidates[1].desc, kQuadCandidates[2].desc};
  GfxInputElementDesc b[3] = {a[0], a[1], a[2]};
  // The lists now differ in this one format only, so nothing but a comparison of the elements can
  // separate them once the keys are equal.
  b[1].format = GFX_FORMAT_R8G8B8A8_UNORM; // another colour byte order
  // Zero asks inputLayoutGet to work out the key and hand it back; the nonzero keys passed further
  // down are used as they are.
  uint32_t keyA = 0;
  ClGfxInputLayout* la = inputLayoutGet(a, 3, s, &keyA);
  ASSERT_TRUE(la);
  EXPECT_EQ(keyA, shaderLayoutKey(a, 3, s->vertexSource));
  uint32_t keyB = keyA; // forced equal
  ClGfxInputLayout* lb = inputLayoutGet(b, 3, s, &keyB);
  ASSERT_TRUE(lb);
  EXPECT_NE(la, lb);
  // A fresh copy for each lookup, since the key is passed by pointer and the call may write to it.
  uint32_t again = keyA;
  EXPECT_EQ(inputLayoutGet(a, 3, s, &again), la);
  again = keyA;
  EXPECT_EQ(inputLayoutGet(b, 3, s, &again), lb);
  // The same list for another shader (another source) is another entry.
  uint32_t other = 0;
  EXPECT_NE(inputLayoutGet(a, 3, shaderFind("sh_blend_tex_mult_color"), &other), la);
  // A list the program cannot read is refused and not cached.
  const GfxInputElementDesc noColour[] = {a[0], a[2]};
  uint32_t k = 0;
  EXPECT_EQ(inputLayoutGet(noColour, 2, s, &k), nullptr);
}

TEST_F(RenderScratch, ChosenInputsAreKeptPerCandidateTable) {
  ClShader* s = shaderFind("PostFx_extractThreshold");
  ShaderInputElements e = shaderInputElements(s, kQuadCandidates, 3);
  ASSERT_EQ(e.count, 2) << "the program reads no colour";
  EXPECT_STREQ(e.elements[0].semanticName, "POSITION");
  EXPECT_STREQ(e.elements[1].semanticName, "TEXCOORD");
  // Leaving out the colour does not repack the rest: the offset still describes the quad vertex as
  // it lies in memory.
  EXPECT_EQ(e.elements[1].alignedByteOffset, 16u);
  ShaderInputElements again = shaderInputElements(s, kQuadCandidates, 3);
  EXPECT_EQ(again.elements, e.elements) << "made once, kept with the shader";
  // The sprite vertex's candidates give their own list.
  const ShaderInputCandidate sprite[] = {
      {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 24, 0, 0}, SHADER_SEMANTIC_POSITION},
      {{"COLOR", 0, GFX_FORMAT_R8G8B8A8_UNORM, 0, 8, 0, 0}, SHADER_SEMANTIC_COLOR},
      {{"NORMAL", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 12, 0, 0}, SHADER_SEMANTIC_NORMAL},
      {{"TEXCOORD", 0, GFX_FORMAT_R32G32_FLOAT, 0, 0, 0, 0}, SHADER_SEMANTIC_TEXCOORD},
  };
  ShaderInputElements other = shaderInputElements(s, sprite, 4);
  ASSERT_EQ(other.count, 2);
  // The choice is kept per shader and candidate table. Reusing the quad's list for this vertex
  // would read position from the wrong bytes, as here it lies at 24, behind texture coordinates at
  // 0, colour at 8 and the normal at 12.
  EXPECT_NE(other.elements, e.elements);
  EXPECT_EQ(other.elements[0].alignedByteOffset, 24u);
  EXPECT_EQ(other.elements[1].alignedByteOffset, 0u);
}

} // namespace
