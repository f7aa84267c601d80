// Immediate quads and blits: full-target copies and post-effect passes drawn at once, each
// through a small buffer pair of its own, outside the sprite batch.
//
//  - 128 pairs are made at graphics start-up (quadImmediateCreate); the first 64 are used,
//    one per quad within a frame, so no buffer is written again while the GPU may still
//    read it. The composition draws at most 7 a frame; the 65th and later quads of a frame
//    are refused (counted, one debug line that frame). quadImmediateFrameEnd (the end of
//    every render frame) starts the count again.
//  - Blit rectangles are (top, left, bottom, right) in pixels; all four 0 means the whole
//    source texture or the whole bound target (the back buffer when none is bound).
//  - A blit draws nothing for a null binding, a binding without a texture set or whose
//    entry 0 has no texture or view, or a source or destination that is empty (width or
//    height not above 0) or not finite. A quad draws nothing for a binding whose shader
//    does not work.
//
// Render thread (the composition). No locks.
#pragma once

#include <cstdint>

struct DrawBinding;

constexpr int32_t QUAD_IMMEDIATE_PAIRS = 128;
constexpr int32_t QUAD_IMMEDIATE_PER_FRAME = 64;

// The immediate vertex (24 bytes): position, colour 0xAARRGGBB (read as B8G8R8A8), texture.
struct QuadImmediateVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(QuadImmediateVertex) == 24, "the immediate vertex keeps its 24 bytes");

struct QuadUv {
  float u, v;
};

struct BlitRect {
  float top, left, bottom, right;
};

// Graphics start-up: the 128 pairs (vertex buffer 96 bytes, index buffer 24, dynamic, CPU
// write). 1; 0 without a device or when a buffer is refused (nothing is left behind).
int32_t quadImmediateCreate();
// Shut-down: releases every pair. Safe to call again.
void quadImmediateRelease();
int32_t quadImmediateCreated();

// Draws one quad of the binding over (x, y)-(x + width, y + height) in the pixels of the
// bound target, with texture coordinates uv0 (top-left) and uv1 (bottom-right), under an
// orthographic projection of the bound target pushed for the quad; afterwards the shader
// is unbound and the binding cache cleared. 1 when drawn, 0 when refused.
int32_t quadImmediateDraw(const DrawBinding* binding, uint32_t colour, float x, float y, float width, float height, QuadUv uv0,
                          QuadUv uv1);
// Quads drawn this frame (0-64) and quads refused this frame.
int32_t quadImmediateCount();
int32_t quadImmediateRefused();
// The end of a render frame (drawn or skipped): both counts back to 0.
void quadImmediateFrameEnd();

// Copies src of the binding's texture (set entry 0) into dst keeping its aspect ratio,
// centred (letter- or pillarboxed). 1 when drawn.
int32_t blitFit(const DrawBinding* binding, BlitRect src, BlitRect dst, uint32_t colour);
// Copies src into the whole of dst, stretched. 1 when drawn.
int32_t blitStretch(const DrawBinding* binding, BlitRect src, BlitRect dst, uint32_t colour);

// The quad blitFit draws (x, y, width, height) for a source of srcWidth x srcHeight pixels
// into dst; 0 for an empty or non-finite rectangle.
struct BlitQuad {
  float x, y, width, height;
};
int32_t blitFitQuad(float srcWidth, float srcHeight, BlitRect dst, BlitQuad* out);
