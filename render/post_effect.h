// Post effects: the "Bloom1" blur (a separable 15-tap Gaussian that softens the in-game
// shadow layer) and the full-target pass every effect draws with.
//
//  - bloomSetup writes the "Bloom1" record (made at its first call): sizes, shaders,
//    weights and offsets. bloomApply runs it: extract (threshold) into a pooled target A,
//    the horizontal blur of A into a pooled target B, the vertical blur of B into the
//    output. A and B are borrowed with token 0 and are never the source or the output.
//  - The record lives in a list made with the render-target pool and freed with it
//    (renderTargetPoolCreate, renderTargetPoolDestroy).
//  - Kernels: sigma = taps x 0.5 / 2.8 x strength; weight d (d = 0..7, stored at 2d-1 and
//    2d for d > 0) = exp(-d^2 / (2 sigma^2)), normalised to sum 1. A strength that is not
//    above 0 or not finite gives the identity kernel (weight 0 = 1, the rest 0), which
//    copies. Offsets are +-d / blur width (horizontal) and +-d / blur height (vertical)
//    in texture units; a blur size below 1 x 1 makes the offsets 0 and bloomApply a no-op.
//  - Every pass is skipped, drawing nothing, when a target it needs is not made, the
//    shaders are not ready or a group has no colour texture.
//
// Render thread (the composition's shadow pass). No locks.
#pragma once

#include <cstdint>

class ClRenderTargetGroupBase;
class ClShader;

constexpr int32_t POST_EFFECT_TAPS = 15;
constexpr int32_t POST_EFFECT_MODE_SEPARABLE = 3; // the blur's second pass writes the output
constexpr int32_t POST_EFFECT_NAME_CHARS = 16;

struct PostEffectSize {
  float width;
  float height;
};

struct PostEffect {
  char name[POST_EFFECT_NAME_CHARS];
  float targetWidth, targetHeight;
  float blurWidth, blurHeight; // scale x target size
  ClShader* extractShader;     // "PostFx_ExtractThreshold"
  float threshold;
  ClShader* blurShader;        // "PostFx_Blur15"
  int32_t taps;
  float strength;
  int32_t mode;
  ClShader* combineShader;     // null
  float horizontalOffsets[POST_EFFECT_TAPS][4];
  float verticalOffsets[POST_EFFECT_TAPS][4];
  float weights[POST_EFFECT_TAPS];
};

// Sets up "Bloom1" for a target of size: blur size scale x size, the threshold, the
// kernel of strength. 1, or 0 when the record could not be made (no memory).
int32_t bloomSetup(float scale, PostEffectSize size, float threshold, float strength);
// Runs "Bloom1" from source into output (they may be the same group). Nothing without a
// record, a source or an output, or with a blur size below 1 x 1. Leaves output bound.
void bloomApply(ClRenderTargetGroupBase* source, ClRenderTargetGroupBase* output);
// Covers the bound target, (0, 0) to its size, with one immediate quad of shader reading
// the first colour texture of group, texture coordinates (0, 0) to (1, 1), in the
// 0xAARRGGBB colour. Nothing until the shaders are ready, or for a null group or shader.
void postFxPass(ClRenderTargetGroupBase* group, ClShader* shader, uint32_t colour);

// The record named name (case-insensitive), or null.
const PostEffect* postEffectFind(const char* name);
// Fills weights[0..taps) with the kernel of strength (see the top). taps is odd, 1-15.
void postEffectKernel(float strength, int32_t taps, float* weights);
