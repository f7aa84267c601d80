// Canvases, their placement and the canvas stack.

#include "render/canvas.h"

#include <cmath>
#include <cstdio>

#include "foundation/containers/hash_map.h"
#include "foundation/containers/indexed_pool.h"
#include "foundation/debug/assert.h"
#include "foundation/text/name_hash.h"
#include "render/draw_list_internal.h"
#include "render/render_gfx.h"

namespace {

// Keeps named rectangles, found by name hash in a map that points into a small pool, and places
// other rectangles inside them. canvasGet finds or makes a record and canvasDefine fills it in,
// taking its corner from canvasAlign. The parent there is the top of the rectangle stack or, with
// the stack empty, FULL, so FULL has to be right before others are placed in it. All state is in
// g_canvas; while started is 0 lookups find nothing, but the stack still works.
struct CanvasSystem {
  int32_t started;
  HashMap map; // nameHash -> Canvas
  HeapIndexedPool<Canvas> pool;
  Canvas* current;
  int32_t currentHash;
  CanvasRect stack[CANVAS_STACK_DEPTH];
  int32_t depth;
  int32_t dropped; // pushes refused on the full stack, not yet popped
};

CanvasSystem g_canvas{};

constexpr const char* kFull = "FULL";
constexpr float kDesignHeight = 1080.0f;

// The eight characters hold the underscore, six digits and the terminator; a longer number is cut
// short.
void writeSuffix(Canvas* c) { std::snprintf(c->suffix, sizeof c->suffix, "_%.0f", c->assetHeight); }

// Halves go up for either sign: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
float roundHalfUp(float c) { return std::floor(c + 0.5f); }

} // namespace

// [SECTION] System

int32_t canvasSystemInit() {
  canvasSystemShutdown();
  drawListReset();
  CanvasSystem& s = g_canvas;
  // Shutdown returns early on a stopped system, and pushes do not look at started, so rectangles
  // may be left from before.
  s.depth = s.dropped = 0;
  if (!hashMapInit(&s.map, CANVAS_MAP_CAPACITY) || !indexedPoolCreate(s.pool, CANVAS_POOL)) {
    hashMapFree(&s.map);
    indexedPoolDestroy(s.pool);
    return 0;
  }
  // Set before canvasGet, which returns null while the system is stopped.
  s.started = 1;
  Canvas* full = canvasGet(kFull);
  if (!full) {
    canvasSystemShutdown();
    return 0;
  }
  // The back buffer until the start-up definitions make every canvas resolution
  // independent.
  const RenderGfx& gfx = renderGfx();
  growArrayInit(&full->sizeVariants);
  full->rect = CanvasRect{0.0f, gfx.backBufferWidth, 0.0f, gfx.backBufferHeight};
  full->scale = gfx.backBufferHeight / kDesignHeight;
  full->assetScale = 1.0f;
  full->assetHeight = gfx.backBufferHeight;
  full->assetToDesign = gfx.backBufferHeight / kDesignHeight;
  writeSuffix(full);
  s.current = full;
  s.currentHash = full->nameHash;
  return 1;
}

void canvasSystemShutdown() {
  CanvasSystem& s = g_canvas;
  if (!s.started) return;
  s.started = 0;
  s.current = nullptr;
  s.currentHash = 0;
  s.depth = s.dropped = 0;
  // The variant lists hang off the pooled canvases, so they are freed before the pool that leads
  // to them.
  for (int32_t i = 0; i < s.pool.used; ++i) growArrayFree(&s.pool.pointers[i]->sizeVariants);
  hashMapFree(&s.map);
  indexedPoolDestroy(s.pool);
}

int32_t canvasSystemStarted() { return g_canvas.started; }

Canvas* canvasFind(int32_t hash) {
  if (!g_canvas.started || hash == 0) return nullptr;
  return static_cast<Canvas*>(hashMapFind(&g_canvas.map, hash));
}

Canvas* canvasGet(const char* name) {
  CanvasSystem& s = g_canvas;
  const int32_t hash = nameHash(name);
  // Hash 0 means no canvas here and in canvasFind, so it must never become a key in the map.
  if (!s.started || hash == 0) return nullptr;
  if (Canvas* found = canvasFind(hash)) return found;
  Canvas* c = indexedPoolTake(s.pool);
  if (!c) return nullptr; // the four are taken: other names have no canvas
  const int32_t poolIndex = c->poolIndex;
  *c = Canvas{};
  c->poolIndex = poolIndex;
  growArrayConstruct(&c->sizeVariants);
  c->nameHash = hash;
  if (!hashMapInsert(&s.map, hash, c)) {
    // Otherwise the slot would stay taken with no name leading to it.
    indexedPoolRelease(s.pool, c);
    return nullptr;
  }
  return c;
}

Canvas* canvasDefine(const char* name, uint32_t placementFlags, float x, float y, float width, float height,
                     uint32_t alignFlags, float assetHeight, float designHeight, float visibleHeight) {
  PM_ASSERT(assetHeight > 0.0f && designHeight > 0.0f && "canvasDefine: asset and design heights must be above 0");
  Canvas* c = canvasGet(name);
  if (!c) return nullptr;
  // The parent is read before c changes: "FULL" is defined inside itself.
  const Canvas* full = canvasFind(nameHash(kFull));
  const CanvasRect parent = g_canvas.depth > 0 ? g_canvas.stack[g_canvas.depth - 1] : full ? full->rect : CanvasRect{};
  growArrayFree(&c->sizeVariants);
  growArrayInit(&c->sizeVariants);
  c->nameHash = nameHash(name);
  const CanvasPoint at = canvasAlign(parent, x, y, width, height, placementFlags, alignFlags);
  c->rect.left = at.x;
  c->rect.top = at.y;
  c->rect.right = roundHalfUp(width) + at.x;
  c->rect.bottom = roundHalfUp(height) + at.y;
  if (visibleHeight == 0.0f) visibleHeight = c->rect.bottom - c->rect.top;
  // With 1080 visible, a design height of 1080 and art 2160 high, scale is 1, assetScale 0.5 and
  // assetToDesign 2.
  c->scale = visibleHeight / designHeight;
  c->assetScale = visibleHeight / assetHeight;
  c->assetHeight = assetHeight;
  c->assetToDesign = assetHeight / designHeight;
  writeSuffix(c);
  return c;
}

int32_t canvasAddSizeSuffix(Canvas* canvas, int32_t height) {
  if (!canvas) return 0;
  CanvasSizeVariant v{};
  v.height = height;
  std::snprintf(v.suffix, sizeof v.suffix, "_%d", height);
  return growArrayPush(&canvas->sizeVariants, v);
}

void canvasDefineStartupCanvases() {
  const uint32_t absolute = CANVAS_X_ABSOLUTE | CANVAS_Y_ABSOLUTE;
  const uint32_t centred = CANVAS_X_CENTRE | CANVAS_Y_CENTRE;
  // FULL comes first because this changes it from the back buffer to 1920 x 1080. Inside a 2560 x
  // 1440 back buffer, 16BY9 would land at left 1280 - 960 = 320 and top 720 - 540 = 180 instead of
  // 0, 0.
  canvasAddSizeSuffix(canvasDefine("FULL", absolute, 0, 0, 1920, 1080, absolute, 1080, 1080, 0), 1080);
  canvasAddSizeSuffix(canvasDefine("16BY9", centred, 0, 0, 1920, 1080, centred, 1080, 1080, 0), 1080);
  canvasDefine("ZVWide", absolute, 0, 0, 398, 224, absolute, 224, 224, 0);
  canvasAddSizeSuffix(canvasDefine("ZV", absolute, 0, 0, 320, 224, absolute, 224, 224, 0), 224);
}

Canvas* canvasCurrent() { return g_canvas.current; }

int32_t canvasCurrentNameHash() { return g_canvas.currentHash; }

// [SECTION] Placement

CanvasPoint canvasAlign(const CanvasRect& rect, float x, float y, float w, float h, uint32_t placementFlags,
                        uint32_t alignFlags) {
  const float width = rect.right - rect.left, height = rect.bottom - rect.top;
  // The first placement flag that matches wins; with none the caller's value stands.
  if (!(placementFlags & CANVAS_X_ABSOLUTE)) {
    if (placementFlags & CANVAS_X_FAR) {
      x = width - x;
    } else if (placementFlags & CANVAS_X_CENTRE) {
      x = width * 0.5f + x;
    }
  }
  // Alignment moves the corner by the rectangle's own size, so FAR in both flag sets leaves x
  // units between the right edges: width 1920, x 10 and w 100 give 1910, then 1810.
  if (!(alignFlags & CANVAS_X_ABSOLUTE)) {
    if (alignFlags & CANVAS_X_FAR) {
      x -= w;
    } else if (alignFlags & CANVAS_X_CENTRE) {
      x -= w * 0.5f;
    }
  }
  if (!(placementFlags & CANVAS_Y_ABSOLUTE)) {
    if (placementFlags & CANVAS_Y_FAR) {
      y = height - y;
    } else if (placementFlags & CANVAS_Y_CENTRE) {
      y = height * 0.5f + y;
    }
  }
  if (!(alignFlags & CANVAS_Y_ABSOLUTE)) {
    if (alignFlags & CANVAS_Y_FAR) {
      y -= h;
    } else if (alignFlags & CANVAS_Y_CENTRE) {
      y -= h * 0.5f;
    }
  }
  // Rounding comes before the origin is added, so a fractional origin stays in the result: x 9.6
  // in a rect with left 0.25 gives 10.25.
  return CanvasPoint{roundHalfUp(x) + rect.left, roundHalfUp(y) + rect.top};
}

int32_t canvasAlignByName(CanvasPoint* out, int32_t hash, float x, float y, float w, float h, uint32_t placementFlags,
                          uint32_t alignFlags) {
  if (!out) return 0;
  const CanvasRect* rect = uiCanvasTop();
  if (!rect) {
    const Canvas* c = canvasFind(hash);
    if (!c) return 0;
    rect = &c->rect;
  }
  *out = canvasAlign(*rect, x, y, w, h, placementFlags, alignFlags);
  return 1;
}

// [SECTION] Stack

void uiCanvasPush(const CanvasRect& rect) {
  CanvasSystem& s = g_canvas;
  if (s.depth >= CANVAS_STACK_DEPTH) {
    // After 257 pushes depth is 256 and dropped is 1; the first pop takes dropped back to 0, the
    // second lowers depth to 255.
    ++s.dropped;
    return;
  }
  s.stack[s.depth++] = rect;
}

void uiCanvasPop() {
  CanvasSystem& s = g_canvas;
  // Dropped pushes are the newest ones, since depth cannot fall while any are counted, so they are
  // popped first.
  if (s.dropped > 0) {
    --s.dropped;
    return;
  }
  if (s.depth > 0) --s.depth;
}

int32_t uiCanvasDepth() { return g_canvas.depth; }

const CanvasRect* uiCanvasTop() { return g_canvas.depth > 0 ? &g_canvas.stack[g_canvas.depth - 1] : nullptr; }

int32_t uiCanvasDropped() { return g_canvas.dropped; }
