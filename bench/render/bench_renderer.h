// The renderer's device-side state as the benchmarks bring it up on a device set they
// made: the set installed at w x h, the shader programs with the instance colour white,
// the matrix stacks and render state reset. withTextures adds the texture manager and
// marks the device ready (what the sprite batch and targets need).
#pragma once

#include "platform/gfx/gfx.h"
#include "render/matrix_stack.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/shader.h"
#include "render/texture.h"

inline void benchRendererUp(const GfxDeviceSet& set, float w, float h, bool withTextures) {
  renderGfxSet(set, w, h);
  shaderSystemInit();
  shaderProgramsCreate();
  shaderConstantRegister("g_cCurrentInstanceColor", SHADER_CONSTANT_FLOAT4, 1);
  shaderSetColorConstant("g_cCurrentInstanceColor", 0xFFFFFFFFu);
  matrixStacksReset();
  renderStateReset();
  if (withTextures) {
    textureManagerInit();
    renderSetDeviceReady(1);
  }
}
