// Canvases: named coordinate frames that 2D producers place their rectangles in, with the
// scale between canvas units and art pixels and the file-name suffix of the art's
// resolution ("_1080", "_224"); and the canvas stack of rectangles with which nested
// widgets (scroll areas) replace the canvas rectangle for a while.
//
//  - Four canvases, defined at graphics start-up inside "FULL" (canvasDefineStartupCanvases):
//      "FULL"   0..1920 x 0..1080  "_1080"  variants {1080}
//      "16BY9"  0..1920 x 0..1080  "_1080"  variants {1080}   (placed from the centre)
//      "ZVWide" 0..398 x 0..224    "_224"   no variants
//      "ZV"     0..320 x 0..224    "_224"   variants {224}
//    The pool holds exactly four: a fifth name has no canvas (canvasGet returns null,
//    canvasDefine does nothing).
//  - The current canvas is "FULL" from canvasSystemInit on; the UI reads its scales and
//    variants.
//  - The stack holds 256 rectangles. A push onto the full stack is dropped and counted; the
//    pop that matches it pops nothing, so the rectangles below stay in place.
//
// Life cycle: canvasSystemInit (graphics start-up, after the device) -> definitions ->
// placement on the main thread -> canvasSystemShutdown (application shut-down).
//
// Main thread. No locks.
//
// [SECTION] Records     CanvasRect, CanvasSizeVariant, Canvas, placement flags
// [SECTION] System      canvasSystemInit, canvasSystemShutdown, canvasGet, canvasDefine
// [SECTION] Placement   canvasAlign, canvasAlignByName
// [SECTION] Stack       uiCanvasPush, uiCanvasPop
#pragma once

#include <cstdint>

#include "foundation/containers/grow_array.h"

// [SECTION] Records

constexpr int32_t CANVAS_POOL = 4;
constexpr int32_t CANVAS_MAP_CAPACITY = 8; // a map keeps one slot empty
constexpr int32_t CANVAS_STACK_DEPTH = 256;
constexpr int32_t CANVAS_SUFFIX_CHARS = 8;
constexpr int32_t CANVAS_VARIANT_SUFFIX_CHARS = 16;

// Placement flags (placementFlags) and alignment flags (alignFlags) of canvasAlign.
constexpr uint32_t CANVAS_X_ABSOLUTE = 0x01;  // placement: x from the left; alignment: no shift
constexpr uint32_t CANVAS_X_CENTRE = 0x02;    // from the centre; shift by half the width
constexpr uint32_t CANVAS_X_FAR = 0x04;       // from the right; shift by the width
constexpr uint32_t CANVAS_Y_ABSOLUTE = 0x08;
constexpr uint32_t CANVAS_Y_CENTRE = 0x10;
constexpr uint32_t CANVAS_Y_FAR = 0x20;

struct CanvasRect {
  float left, right, top, bottom;
};

struct CanvasPoint {
  float x, y;
};

struct CanvasSizeVariant {
  int32_t height;
  char suffix[CANVAS_VARIANT_SUFFIX_CHARS]; // "_<height>"
};

struct Canvas {
  int32_t nameHash;
  CanvasRect rect;      // in the parent frame's units
  float scale;          // visible height / design height
  float assetScale;     // visible height / asset height
  float assetHeight;    // pixels the canvas's art is made for
  float assetToDesign;  // asset height / design height
  char suffix[CANVAS_SUFFIX_CHARS]; // "_<asset height>"
  GrowArray<CanvasSizeVariant> sizeVariants;
  int32_t poolIndex;
};

// [SECTION] System

// Empties the draw list; makes the name map and the pool; makes "FULL" the back-buffer
// rectangle (scale height / 1080, asset height the height, an empty variant list) and the
// current canvas; the current clip id 0; the stack empty; started. 1, or 0 when heap 4
// refused a block (the system then stays stopped). Calling it again starts afresh.
int32_t canvasSystemInit();
// If started: stopped, no current canvas, the stack empty, every variant list, the map and
// the pool freed.
void canvasSystemShutdown();
int32_t canvasSystemStarted();

// Graphics start-up: defines the four canvases with their variants (see the top).
void canvasDefineStartupCanvases();

// The canvas of that name, taken from the pool and mapped when the name is new. Null
// before start-up, for an empty name, or when the four are taken.
Canvas* canvasGet(const char* name);
// The canvas mapped under nameHash, or null.
Canvas* canvasFind(int32_t nameHash);

// Defines (or redefines) the canvas of that name: a fresh empty variant list, the rectangle
// placed with canvasAlign inside "FULL" (or the top of the stack when it is not empty),
// right = floor(width + 0.5) + left, bottom = floor(height + 0.5) + top, visibleHeight 0
// meaning bottom - top, then the scales and the suffix. Returns the canvas, or null as
// canvasGet. assetHeight and designHeight must be above 0.
Canvas* canvasDefine(const char* name, uint32_t placementFlags, float x, float y, float width, float height,
                     uint32_t alignFlags, float assetHeight, float designHeight, float visibleHeight);
// Appends the variant {height, "_<height>"} to the canvas's list. 1, or 0 when it was
// dropped (null canvas, no memory).
int32_t canvasAddSizeSuffix(Canvas* canvas, int32_t height);

// The current canvas ("FULL" once started, else null) and its name hash.
Canvas* canvasCurrent();
int32_t canvasCurrentNameHash();

// [SECTION] Placement

// The top-left corner of a w x h rectangle placed in rect, in the units of the frame that
// holds rect. Horizontal placement by the first of 0x01 (x), 0x04 (width - x), 0x02
// (width / 2 + x), else x; unless alignFlags has 0x01, 0x04 subtracts w, else 0x02 w / 2.
// Vertically the same with 0x08, 0x20, 0x10. Each coordinate is rounded (floor(c + 0.5)),
// then rect's left and top are added.
CanvasPoint canvasAlign(const CanvasRect& rect, float x, float y, float w, float h, uint32_t placementFlags,
                        uint32_t alignFlags);
// canvasAlign in the top of the stack when it is not empty (the name is not looked at),
// else in the rectangle of the canvas mapped under nameHash. 1 with *out set; 0 with *out
// untouched for an unknown canvas (names from layout data): the caller draws nothing.
int32_t canvasAlignByName(CanvasPoint* out, int32_t nameHash, float x, float y, float w, float h, uint32_t placementFlags,
                          uint32_t alignFlags);

// [SECTION] Stack

void uiCanvasPush(const CanvasRect& rect);
void uiCanvasPop();
// Rectangles on the stack (0-256), the top (null when empty), and pushes dropped since the
// stack was last below full and not yet popped.
int32_t uiCanvasDepth();
const CanvasRect* uiCanvasTop();
int32_t uiCanvasDropped();
