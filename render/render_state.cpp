/*
 * Keeps redundant fixed-function state calls away from the device context. Descriptions are filled
 * and hashed first; applying one compares its stored hashes with a file-wide record of what was
 * last set, calls the context for the blocks that differ, and updates the record beside each call.
 * Because the stored hashes are compared and not recomputed, a description edited by hand must be
 * hashed again before it is applied. The force flag bypasses the comparison and is cleared only by
 * an apply that runs to its end.
 */
#include "render/render_state.h"

#include <cfloat>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "render/render_gfx.h"
#include "render/shader.h"

namespace {

// What was set last on the one immediate context. Equal hashes are only trusted when the
// same state object was set, or when the block bytes match the copy kept here: CRC-32 is
// linear, so unequal blocks with equal hashes are easy to make.
struct AppliedState {
  uint32_t samplerHashes[RENDER_STATE_SAMPLERS];
  // Plain addresses with no reference taken: they are compared and never dereferenced, so the
  // record does not keep a state object alive.
  const ClGfxSamplerState* samplerObjects[RENDER_STATE_SAMPLERS];
  GfxSamplerDesc samplers[RENDER_STATE_SAMPLERS];
  uint32_t blendHash;
  uint32_t sampleMask;
  const ClGfxBlendState* blendObject;
  GfxBlendDesc blend;
  uint32_t rasterizerHash;
  const ClGfxRasterizerState* rasterizerObject;
  GfxRasterizerDesc rasterizer;
  uint32_t depthStencilHash;
  uint32_t stencilRef;
  const ClGfxDepthStencilState* depthStencilObject;
  GfxDepthStencilDesc depthStencil;
  int32_t force;
};

// Starts forced because the zeroed record does not describe what the context holds.
AppliedState g_applied = [] {
  AppliedState a{};
  a.force = 1;
  return a;
}();

// The hash rejects most changes cheaply and the object address accepts the usual repeat; the bytes
// are compared only when hashes agree but objects differ. memcmp sees padding too, so blocks built
// without the zero fill can compare unequal, which costs an extra set call but never skips a
// needed one.
template <typename Desc, typename Object>
bool sameBlock(uint32_t hash, uint32_t lastHash, const Object* object, const Object* lastObject, const Desc& bytes,
               const Desc& lastBytes) {
  if (hash != lastHash) return false;
  if (object == lastObject) return true;
  return std::memcmp(&bytes, &lastBytes, sizeof(Desc)) == 0;
}

} // namespace

void renderStateDescHash(RenderStateDesc* desc) {
  if (!desc) return;
  // Hashes unused slots as well, so samplerCount can be changed later without hashing again.
  for (int32_t i = 0; i < RENDER_STATE_SAMPLERS; ++i) desc->samplerHashes[i] = crc32Raw(&desc->samplers[i], sizeof(GfxSamplerDesc));
  desc->blendHash = crc32Raw(&desc->blend, sizeof(GfxBlendDesc));
  desc->rasterizerHash = crc32Raw(&desc->rasterizer, sizeof(GfxRasterizerDesc));
  desc->depthStencilHash = crc32Raw(&desc->depthStencil, sizeof(GfxDepthStencilDesc));
}

void renderStateDescDefaults(RenderStateDesc* desc) {
  if (!desc) return;
  // Zero-filled first: padding bytes hash as 0.
  std::memset(desc, 0, sizeof *desc);
  for (GfxSamplerDesc& s : desc->samplers) {
    s.filter = GFX_FILTER_MIN_MAG_LINEAR_MIP_POINT;
    s.addressU = s.addressV = s.addressW = GFX_TEXTURE_ADDRESS_CLAMP;
    s.mipLodBias = 0.0f;
    s.maxAnisotropy = 1;
    s.comparisonFunc = GFX_COMPARISON_ALWAYS;
    // The other components keep the 0 from the fill, which gives opaque black.
    s.borderColor[3] = 1.0f;
    s.minLod = 0.0f;
    s.maxLod = FLT_MAX;
  }
  for (GfxRenderTargetBlendDesc& t : desc->blend.renderTarget) {
    t.blendEnable = 0;
    t.srcBlend = GFX_BLEND_ONE;
    t.destBlend = GFX_BLEND_ZERO;
    t.blendOp = GFX_BLEND_OP_ADD;
    t.srcBlendAlpha = GFX_BLEND_ONE;
    t.destBlendAlpha = GFX_BLEND_ZERO;
    t.blendOpAlpha = GFX_BLEND_OP_ADD;
    t.renderTargetWriteMask = GFX_COLOR_WRITE_ENABLE_ALL;
  }
  // Has no hash, like stencilRef; renderStateApply compares both directly.
  desc->sampleMask = 0xFFFFFFFFu;
  GfxRasterizerDesc& r = desc->rasterizer;
  r.fillMode = GFX_FILL_SOLID;
  r.cullMode = GFX_CULL_BACK;
  r.depthClipEnable = 1;
  GfxDepthStencilDesc& d = desc->depthStencil;
  d.depthEnable = 0;
  d.depthWriteMask = GFX_DEPTH_WRITE_MASK_ALL;
  d.depthFunc = GFX_COMPARISON_ALWAYS;
  d.stencilEnable = 0;
  d.stencilReadMask = 0xFF;
  d.stencilWriteMask = 0xFF;
  d.frontFace = GfxDepthStencilOpDesc{GFX_STENCIL_OP_KEEP, GFX_STENCIL_OP_KEEP, GFX_STENCIL_OP_KEEP, GFX_COMPARISON_ALWAYS};
  d.backFace = d.frontFace;
  desc->stencilRef = 0;
  renderStateDescHash(desc);
}

void renderStateDesc2D(RenderStateDesc* desc) {
  if (!desc) return;
  renderStateDescDefaults(desc);
  for (GfxSamplerDesc& s : desc->samplers) s.minLod = -FLT_MAX;
  desc->rasterizer.cullMode = GFX_CULL_NONE;
  desc->rasterizer.frontCounterClockwise = 1;
  desc->rasterizer.depthClipEnable = 0;
  desc->depthStencil.depthFunc = GFX_COMPARISON_LESS_EQUAL;
  // The defaults were hashed before the overrides above, so the sampler, rasterizer and
  // depth-stencil hashes are stale until this call.
  renderStateDescHash(desc);
}

void renderStateForce() { g_applied.force = 1; }
int32_t renderStateForced() { return g_applied.force; }

void renderStateReset() {
  // Wipes the whole record because a forced apply reaches only the first samplerCount slots; a
  // later slot would otherwise be compared with an object of the old device.
  g_applied = AppliedState{};
  g_applied.force = 1;
}

void renderStateApply(const RenderStateDesc* desc, const ClShader* shader) {
  ClGfxContext* context = renderGfx().context;
  // Returning here leaves the force flag set, so a request made while there is no context still
  // holds for the next apply.
  if (!desc || !shader || !context) return;
  AppliedState& a = g_applied;
  const bool force = a.force != 0;
  // The mask travels in the same call as the blend state, so a change of mask alone sets the blend
  // state again.
  if (force || a.sampleMask != desc->sampleMask ||
      !sameBlock(desc->blendHash, a.blendHash, shader->blendState, a.blendObject, desc->blend, a.blend)) {
    context->omSetBlendState(shader->blendState, nullptr, desc->sampleMask);
    // Recorded only when the call is made. When equal bytes skip a different object, the record
    // goes on naming the object that is really bound.
    a.blendHash = desc->blendHash;
    a.sampleMask = desc->sampleMask;
    a.blendObject = shader->blendState;
    a.blend = desc->blend;
  }
  if (force || !sameBlock(desc->rasterizerHash, a.rasterizerHash, shader->rasterizerState, a.rasterizerObject,
                          desc->rasterizer, a.rasterizer)) {
    context->rsSetState(shader->rasterizerState);
    a.rasterizerHash = desc->rasterizerHash;
    a.rasterizerObject = shader->rasterizerState;
    a.rasterizer = desc->rasterizer;
  }
  // Two draws with identical depth-stencil blocks but references 0 and 1 still reach the context,
  // since the reference is part of this call.
  if (force || a.stencilRef != desc->stencilRef ||
      !sameBlock(desc->depthStencilHash, a.depthStencilHash, shader->depthStencilState, a.depthStencilObject,
                 desc->depthStencil, a.depthStencil)) {
    context->omSetDepthStencilState(shader->depthStencilState, desc->stencilRef);
    a.depthStencilHash = desc->depthStencilHash;
    a.stencilRef = desc->stencilRef;
    a.depthStencilObject = shader->depthStencilState;
    a.depthStencil = desc->depthStencil;
  }
  // Keeps the loop inside the 11-slot arrays: a count of -3 becomes 0 and 20 becomes 11.
  const int32_t count = desc->samplerCount < 0                       ? 0
                        : desc->samplerCount > RENDER_STATE_SAMPLERS ? RENDER_STATE_SAMPLERS
                                                                     : desc->samplerCount;
  // Slots are judged one by one, so a change in slot 3 alone costs a single call for slot 3.
  for (int32_t i = 0; i < count; ++i) {
    if (!force && sameBlock(desc->samplerHashes[i], a.samplerHashes[i], shader->samplerStates[i], a.samplerObjects[i],
                            desc->samplers[i], a.samplers[i]))
      continue;
    ClGfxSamplerState* sampler = shader->samplerStates[i];
    context->psSetSamplers(static_cast<uint32_t>(i), 1, &sampler);
    a.samplerHashes[i] = desc->samplerHashes[i];
    a.samplerObjects[i] = sampler;
    a.samplers[i] = desc->samplers[i];
  }
  a.force = 0;
}
