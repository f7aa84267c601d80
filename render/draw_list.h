// The layered draw list: the textured, coloured quads that the UI, the text layout and the
// HUD add during the main thread's frame, sorted by the render thread at the start of its
// frame and emitted into the sprite batch under the pass mask of each layer range.
//
//  - Up to 12,288 entries a frame; further adds are dropped silently. An add whose binding
//    is null, not from the binding pool, or whose shader is missing or does not work (a
//    producer error) is ignored.
//  - Order: layer ascending, then binding address ascending, then entry number (the order
//    of the adds), so every frame gives the same pixels.
//  - Layer ranges and the sprite-batch pass bit each goes to (DRAW_LIST_EMIT_RANGES):
//      0-1799 stage (256), 1800-1899 wide stage (128), 1900-2499 stage (256),
//      2500-2699 1920 x 1080 before the stage picture (512), 2700-2799 after it (2048),
//      2800-3999 before it (512). Layers above 3999 are counted but never drawn.
//  - An emitted entry is one sprite-batch quad: vertices (x, y) (x+w, y) (x, y+h)
//    (x+w, y+h) with texture corners (uMin, vMin) .. (uMax, vMax), z = layer x zFactor, the
//    colour with red and blue exchanged; indices f, f+1, f+2, f+1, f+3, f+2; depth -layer;
//    the entry's binding and clip id (always 0). An entry the batch refuses is dropped.
//
// Frame: drawListAdd (main thread) -> drawListSortAndEmit (render thread, before the
// sprite-batch lists are built) -> drawListFrameEnd (render thread, at the end of the
// frame, drawn or skipped). The lists of the canvas system (canvasSystemInit) gate the
// render-thread steps: they do nothing until it has started.
//
// No lock: the main thread and the render thread take strict turns.
#pragma once

#include <cstdint>

struct DrawBinding;

constexpr int32_t DRAW_LIST_CAPACITY = 12288;
constexpr uint16_t DRAW_LIST_LAST_DRAWN_LAYER = 3999;

struct DrawQuad {
  float x, y, width, height; // canvas-absolute units
  float uMin, vMin, uMax, vMax;
  DrawBinding* binding;
  uint32_t colour; // 0xAARRGGBB
};

struct DrawListRange {
  uint16_t firstLayer;
  uint16_t lastLayer;
  uint32_t mask; // sprite-batch pass bit
};
inline constexpr DrawListRange DRAW_LIST_EMIT_RANGES[6] = {
    {0, 1799, 0x100},    {1800, 1899, 0x80},  {1900, 2499, 0x100},
    {2500, 2699, 0x200}, {2700, 2799, 0x800}, {2800, 3999, 0x200},
};

// Main thread. uvMin and uvMax: (u, v) of the top-left and bottom-right corners (null:
// (0, 0) and (1, 1)).
void drawListAdd(uint16_t layer, DrawBinding* binding, float x, float y, float width, float height, uint32_t colour,
                 const float* uvMin, const float* uvMax);
// Entries added this frame.
int32_t drawListCount();

// Render thread, when the canvas system has started: sorts the entries, sets the clip id
// to 0 and emits the six ranges of DRAW_LIST_EMIT_RANGES with zFactor 0.
void drawListSortAndEmit();
// Render thread: emits the sorted entries whose layer lies in firstLayer..lastLayer under
// mask. Nothing when the sprite batch has not been created.
void drawListEmitLayers(uint32_t mask, uint16_t firstLayer, uint16_t lastLayer, float zFactor);
// Render thread, at the end of every frame: the list empty again (when started).
void drawListFrameEnd();
