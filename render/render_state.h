// Render state: the complete fixed-function state every shader is drawn with, and the
// filter that sets only what changed since the last draw.
//  - A RenderStateDesc holds the sampler, blend, rasterizer and depth-stencil descriptions
//    in their device form plus a CRC-32 (crc32Raw) of each block: every sampler's 52
//    bytes (all 11, whatever the count), the blend's 264, the rasterizer's 40 and the
//    depth-stencil's 52. The sample mask and stencil reference are not hashed.
//  - renderStateApply compares each block's hash with the one last set; equal hashes are
//    confirmed by the state object (the same one) or the block's bytes, so two different
//    blocks that happen to hash alike are still both set.
//  - The force flag, set at the start of every render frame, makes the next apply set
//    every block.
//  - Render thread, or the main thread while it holds the turn. No locks.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx_types.h"

class ClShader;

constexpr int32_t RENDER_STATE_SAMPLERS = 11;

struct RenderStateDesc {
  int32_t samplerCount; // 0-11 (others are clamped where used)
  GfxSamplerDesc samplers[RENDER_STATE_SAMPLERS];
  GfxBlendDesc blend;
  uint32_t sampleMask;
  GfxRasterizerDesc rasterizer;
  GfxDepthStencilDesc depthStencil;
  uint32_t stencilRef;
  uint32_t samplerHashes[RENDER_STATE_SAMPLERS];
  uint32_t blendHash;
  uint32_t rasterizerHash;
  uint32_t depthStencilHash;
};

// No samplers in use; every sampler MIN_MAG_LINEAR_MIP_POINT, clamped, LOD 0 to FLT_MAX;
// blend off (ONE, ZERO, ADD), all channels; sample mask all ones; solid, cull back,
// clockwise front, depth clip on; depth off, write all, ALWAYS; stencil off, masks 0xFF,
// KEEP and ALWAYS; stencil reference 0. Hashes computed.
void renderStateDescDefaults(RenderStateDesc* desc);
// The defaults with every sampler's minimum LOD at -FLT_MAX, cull none, counter-clockwise
// front, depth clip off and depth function LESS_EQUAL: the base of every shader of the
// program table. Hashes computed.
void renderStateDesc2D(RenderStateDesc* desc);
// Recomputes the four kinds of hash from the blocks.
void renderStateDescHash(RenderStateDesc* desc);

// Sets the blocks of desc whose state differs from the last set, with shader's state
// objects (the ones made from desc). Samplers 0 to samplerCount - 1 (clamped to 0-11);
// later samplers keep what was set before. Clears the force flag. Null desc or shader:
// nothing.
void renderStateApply(const RenderStateDesc* desc, const ClShader* shader);
// Sets the force flag (the start of every render frame).
void renderStateForce();
int32_t renderStateForced();
// Forgets what was set (the device or its state objects are gone) and sets the force
// flag.
void renderStateReset();
