// The registered shaders: 17 names over 8 programs, each with its render state.
//  - Every row starts from the 2D preset, except the two that start from the row before
//    (sh_add_color, sh_add_tex_mult_color): they keep that row's sampler because the
//    description is not reset in between.
//  - Samplers clamp in U, V and W; "depth test" is depth on, writes off, LESS_EQUAL;
//    "depth off" is depth off with writes off. Colour writes are on for every channel.
#include "render/shader.h"
#include "render/shader_internal.h"

namespace {

constexpr ShaderProgramRow kRows[] = {
    {"sh_blend_tex_premult_color", "prog_tex_premult_color"},
    {"sh_blend_tex_premult_color_point_sample", "prog_tex_premult_color"},
    {"sh_blend_color", "prog_color"},
    {"sh_blend_tex_mult_color", "prog_tex_mult_color"},
    {"sh_add_color", "prog_color"},
    {"sh_add_tex_mult_color", "prog_tex_mult_color"},
    {"sh_multiply_color", "prog_color"},
    {"postfx_blur15", "postfx_blur15"},
    {"PostFx_extractThreshold", "postfx_extract_threshold"},
    {"system_copy_nofiltering", "system_copy_nofiltering"},
    {"system_copy_nofiltering_no_blending", "system_copy_nofiltering"},
    {"system_copy_tv", "system_copy_tv"},
    {"system_copy_rewind", "system_copy_rewind"},
    {"sh_copy_no_filt", "prog_tex_mult_color"},
    {"sh_copy_filt", "prog_tex_mult_color"},
    {"sh_copy_filt_blend", "prog_tex_mult_color"},
    {"sh_copy_no_filt_blend", "prog_tex_mult_color"},
};
constexpr int32_t kRowCount = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
static_assert(kRowCount == 17, "the program table has 17 rows");

void blend(RenderStateDesc* d, uint32_t src, uint32_t dst, uint32_t op, uint32_t srcA, uint32_t dstA, uint32_t opA) {
  GfxRenderTargetBlendDesc& t = d->blend.renderTarget[0];
  t.blendEnable = 1;
  t.srcBlend = src;
  t.destBlend = dst;
  t.blendOp = op;
  t.srcBlendAlpha = srcA;
  t.destBlendAlpha = dstA;
  t.blendOpAlpha = opA;
}

void blendOff(RenderStateDesc* d) { d->blend.renderTarget[0].blendEnable = 0; }

void depthTest(RenderStateDesc* d) {
  d->depthStencil.depthEnable = 1;
  d->depthStencil.depthWriteMask = GFX_DEPTH_WRITE_MASK_ZERO;
  d->depthStencil.depthFunc = GFX_COMPARISON_LESS_EQUAL;
}

void depthOff(RenderStateDesc* d) {
  d->depthStencil.depthEnable = 0;
  d->depthStencil.depthWriteMask = GFX_DEPTH_WRITE_MASK_ZERO;
}

// Sampler i: filter and, for "largest mip level 0", maximum LOD 0.
void sampler(RenderStateDesc* d, int32_t i, uint32_t filter, bool mipZeroOnly) {
  GfxSamplerDesc& s = d->samplers[i];
  s.filter = filter;
  if (mipZeroOnly) s.maxLod = 0.0f;
  if (d->samplerCount < i + 1) d->samplerCount = i + 1;
}

constexpr uint32_t kLinear = GFX_FILTER_MIN_MAG_MIP_LINEAR;
constexpr uint32_t kPoint = GFX_FILTER_MIN_MAG_MIP_POINT;
constexpr uint32_t kLinearMipPoint = GFX_FILTER_MIN_MAG_LINEAR_MIP_POINT;

// Fills descs[0..17) in table order.
void buildDescs(RenderStateDesc* descs) {
  RenderStateDesc d;
  auto fresh = [&d] { renderStateDesc2D(&d); };
  int32_t row = 0;
  auto keep = [&] {
    renderStateDescHash(&d);
    descs[row++] = d;
  };
  // sh_blend_tex_premult_color
  fresh();
  sampler(&d, 0, kLinear, false);
  blend(&d, GFX_BLEND_ONE, GFX_BLEND_INV_SRC_ALPHA, GFX_BLEND_OP_ADD, GFX_BLEND_ONE, GFX_BLEND_ONE, GFX_BLEND_OP_ADD);
  depthTest(&d);
  keep();
  // sh_blend_tex_premult_color_point_sample
  fresh();
  sampler(&d, 0, kPoint, true);
  blend(&d, GFX_BLEND_ONE, GFX_BLEND_INV_SRC_ALPHA, GFX_BLEND_OP_ADD, GFX_BLEND_ONE, GFX_BLEND_ONE, GFX_BLEND_OP_ADD);
  depthTest(&d);
  keep();
  // sh_blend_color
  fresh();
  blend(&d, GFX_BLEND_SRC_ALPHA, GFX_BLEND_INV_SRC_ALPHA, GFX_BLEND_OP_ADD, GFX_BLEND_SRC_ALPHA, GFX_BLEND_ONE, GFX_BLEND_OP_ADD);
  depthTest(&d);
  keep();
  // sh_blend_tex_mult_color
  fresh();
  sampler(&d, 0, kLinear, false);
  blend(&d, GFX_BLEND_SRC_ALPHA, GFX_BLEND_INV_SRC_ALPHA, GFX_BLEND_OP_ADD, GFX_BLEND_SRC_ALPHA, GFX_BLEND_ONE, GFX_BLEND_OP_ADD);
  depthTest(&d);
  keep();
  // sh_add_color: from the previous row (its linear sampler stays).
  blend(&d, GFX_BLEND_SRC_ALPHA, GFX_BLEND_ONE, GFX_BLEND_OP_ADD, GFX_BLEND_SRC_ALPHA, GFX_BLEND_ONE, GFX_BLEND_OP_ADD);
  depthTest(&d);
  keep();
  // sh_add_tex_mult_color: from the previous row, sampler anisotropic 16.
  d.samplers[0].filter = GFX_FILTER_ANISOTROPIC;
  d.samplers[0].maxAnisotropy = 16;
  d.samplerCount = 1;
  blend(&d, GFX_BLEND_SRC_ALPHA, GFX_BLEND_ONE, GFX_BLEND_OP_ADD, GFX_BLEND_ZERO, GFX_BLEND_INV_SRC_ALPHA, GFX_BLEND_OP_ADD);
  depthTest(&d);
  keep();
  // sh_multiply_color
  fresh();
  blend(&d, GFX_BLEND_DEST_COLOR, GFX_BLEND_ZERO, GFX_BLEND_OP_ADD, GFX_BLEND_ONE, GFX_BLEND_ZERO, GFX_BLEND_OP_ADD);
  depthTest(&d);
  keep();
  // postfx_blur15, PostFx_extractThreshold: two preset samplers, no blend, no depth.
  for (int i = 0; i < 2; ++i) {
    fresh();
    d.samplerCount = 2;
    blendOff(&d);
    depthOff(&d);
    keep();
  }
  // system_copy_nofiltering
  fresh();
  sampler(&d, 0, kPoint, true);
  blend(&d, GFX_BLEND_ONE, GFX_BLEND_INV_SRC_ALPHA, GFX_BLEND_OP_ADD, GFX_BLEND_ONE, GFX_BLEND_ZERO, GFX_BLEND_OP_ADD);
  depthOff(&d);
  keep();
  // system_copy_nofiltering_no_blending
  fresh();
  sampler(&d, 0, kPoint, true);
  blendOff(&d);
  depthOff(&d);
  keep();
  // system_copy_tv, system_copy_rewind
  for (int i = 0; i < 2; ++i) {
    fresh();
    sampler(&d, 0, kPoint, true);
    sampler(&d, 1, kLinearMipPoint, true);
    sampler(&d, 2, kLinearMipPoint, true);
    blendOff(&d);
    depthOff(&d);
    keep();
  }
  // sh_copy_no_filt, sh_copy_filt
  fresh();
  sampler(&d, 0, kPoint, false);
  blendOff(&d);
  depthOff(&d);
  keep();
  fresh();
  sampler(&d, 0, kLinear, false);
  blendOff(&d);
  depthOff(&d);
  keep();
  // sh_copy_filt_blend, sh_copy_no_filt_blend
  for (uint32_t filter : {kLinear, kPoint}) {
    fresh();
    sampler(&d, 0, filter, false);
    blend(&d, GFX_BLEND_SRC_ALPHA, GFX_BLEND_INV_SRC_ALPHA, GFX_BLEND_OP_ADD, GFX_BLEND_ONE, GFX_BLEND_ONE, GFX_BLEND_OP_ADD);
    depthOff(&d);
    keep();
  }
}

} // namespace

const ShaderProgramRow* shaderProgramTable(int32_t* count) {
  if (count) *count = kRowCount;
  return kRows;
}

int32_t shaderProgramDesc(int32_t row, RenderStateDesc* desc) {
  if (row < 0 || row >= kRowCount || !desc) return 0;
  static const struct Descs {
    RenderStateDesc d[kRowCount];
    Descs() { buildDescs(d); }
  } descs;
  *desc = descs.d[row];
  return 1;
}

int32_t shaderProgramsCreate() {
  int32_t working = 0;
  for (int32_t i = 0; i < kRowCount; ++i) {
    RenderStateDesc desc;
    shaderProgramDesc(i, &desc);
    ClShader* shader = shaderCreateNamed(kRows[i].program, kRows[i].name, &desc);
    if (shader && shader->working) ++working;
  }
  shaderSystem().ready = working == kRowCount ? 1 : 0;
  return working;
}
