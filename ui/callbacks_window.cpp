// Window and scroll-area callbacks: windows draw an optional background and frame their
// children on the canvas stack; scroll areas draw their stencil quad, set the clip
// rectangle hot spots are clipped to, and frame their children in a moving rectangle.
// The area list is kept (nothing reads it yet) in blocks that never move.

#include <cmath>
#include <cstring>

#include "foundation/memory/heap.h"
#include "render/canvas.h"
#include "ui/pointer.h"
#include "ui/ui_draw_internal.h"
#include "ui/widget.h"
#include "ui/widget_callbacks_internal.h"

namespace {

constexpr int32_t h(const char* name) { return nameHash(name); }

constexpr int32_t kCanvas = h("canvas");

// Blocks of 8, 16, 32 ... records: a record never moves once made.
constexpr int32_t kAreaBlocks = 16;
constexpr int32_t kFirstBlock = 8;
UiScrollArea* g_blocks[kAreaBlocks] = {};
int32_t g_areaCount = 0;

int32_t blockCapacity(int32_t block) { return kFirstBlock << block; }

UiScrollArea* areaAt(int32_t index) {
  for (int32_t b = 0; b < kAreaBlocks && g_blocks[b]; ++b) {
    if (index < blockCapacity(b)) return &g_blocks[b][index];
    index -= blockCapacity(b);
  }
  return nullptr;
}

// A zero-filled record appended; when no block can be had, the last record is reused.
UiScrollArea* appendArea() {
  int32_t index = g_areaCount;
  int32_t b = 0;
  while (b < kAreaBlocks && g_blocks[b] && index >= blockCapacity(b)) index -= blockCapacity(b), ++b;
  if (b < kAreaBlocks && !g_blocks[b]) {
    g_blocks[b] = static_cast<UiScrollArea*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(UiScrollArea) * blockCapacity(b)));
  }
  if (b >= kAreaBlocks || !g_blocks[b]) return g_areaCount > 0 ? areaAt(g_areaCount - 1) : nullptr;
  UiScrollArea* area = &g_blocks[b][index];
  std::memset(area, 0, sizeof *area);
  ++g_areaCount;
  return area;
}

// The top-left of a w x h rectangle at the layout's scaled position in the top of the
// canvas stack (or the canvas); false without geometry or canvas.
bool placeRect(const ClWidget* w, int32_t layoutHash, float width, float height, bool round, CanvasRect* out,
               float* scale) {
  UiPlacement p{};
  if (!uiReadPlacement(w, layoutHash, &p)) return false;
  const int32_t canvasHash = w->getIntByHash(kCanvas);
  const Canvas* canvas = canvasFind(canvasHash);
  if (!canvas) return false;
  const float s = canvas->scale;
  const float rw = round ? std::floor(s * width + 0.5f) : s * width;
  const float rh = round ? std::floor(s * height + 0.5f) : s * height;
  CanvasPoint corner{};
  if (!canvasAlignByName(&corner, canvasHash, s * p.x, s * p.y, rw, rh, p.placementFlags, p.alignFlags)) return false;
  *out = CanvasRect{corner.x, corner.x + rw, corner.y, corner.y + rh};
  if (scale) *scale = s;
  return true;
}

bool backBuffer(float* width, float* height) {
  *width = uiBackBufferWidth();
  *height = uiBackBufferHeight();
  return *width != 0.0f && *height != 0.0f;
}

} // namespace

int32_t uiScrollAreaRegisteredThisFrame = 0;

int32_t uiScrollAreaCount() { return g_areaCount; }
const UiScrollArea* uiScrollAreaAt(int32_t index) {
  return index >= 0 && index < g_areaCount ? areaAt(index) : nullptr;
}

void uiScrollAreasRelease() {
  for (UiScrollArea*& block : g_blocks) {
    heapFree(HEAP_SYSTEM_SLOW, block);
    block = nullptr;
  }
  g_areaCount = 0;
  uiScrollAreaRegisteredThisFrame = 0;
}

// [SECTION] Windows

void ClWidget::createWindowHotSpot() {
  if (getPtrDetector() || transitionDone == 0) return;
  float size[2];
  if (!uiReadFloatPair(this, h("size"), size)) return;
  CanvasRect r{};
  float bw = 0.0f, bh = 0.0f;
  if (!placeRect(this, h("widgetLayout"), size[0], size[1], false, &r, nullptr) || !backBuffer(&bw, &bh)) return;
  setPtrDetector(uiDetectorCreate(this, r.left / bw, r.top / bh, r.right / bw, r.bottom / bh, 0));
}

void systemWindowRender(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  if (self->getIntByHash(h("usePointerInput")) != 0) self->createWindowHotSpot();
  float size[2];
  CanvasRect r{};
  if (!uiReadFloatPair(self, h("size"), size) || !placeRect(self, h("widgetLayout"), size[0], size[1], true, &r, nullptr)) {
    return;
  }
  if (self->getIntByHash(h("backgroundRenderEnabled")) != 0) {
    uiDrawQuadUntextured(self->getIntByHash(h("backgroundLayer")), self->getIntByHash(h("backgroundShader")),
                         static_cast<uint32_t>(self->getIntByHash(h("backgroundColor"))), r);
  }
  if (self->getIntByHash(h("ignoreForPositioningPurposes")) == 0) uiCanvasPush(r);
}

void systemWindowRegisterWithPointer(ClWidget* self, const UiEventCall*) {
  if (self) self->createWindowHotSpot();
}

void systemWindowUnregisterWithPointer(ClWidget* self, const UiEventCall*) {
  if (self) self->destroyHotSpot();
}

void systemWindowGetPointer(ClWidget* self, const UiEventCall*) {
  if (self) self->fireEventByName("onWindowPointerEnter");
}

void systemWindowLosePointer(ClWidget* self, const UiEventCall*) {
  if (self) self->fireEventByName("onWindowPointerLeave");
}

// [SECTION] Scroll areas

void systemRegisterScrollFingerArea(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  float size[2];
  CanvasRect r{};
  if (!uiReadFloatPair(self, h("scrollAreaSize"), size) ||
      !placeRect(self, h("scrollAreaLayout"), size[0], size[1], false, &r, nullptr)) {
    return;
  }
  const int32_t name = self->getIntByHash(h("scrollAreaName"));
  UiScrollArea* area = nullptr;
  for (int32_t i = 0; i < g_areaCount && !area; ++i) {
    if (areaAt(i)->nameHash == name) area = areaAt(i);
  }
  if (!area) area = appendArea();
  if (area) {
    area->owner = self;
    area->scroll[0] = area->scroll[1] = 0.0f;
    area->counter = 0;
    area->canvasHash = self->getIntByHash(kCanvas);
    area->nameHash = name;
    area->renderYOffset = self->getFloatByHash(h("scrollAreaRenderYOffset"));
    area->x0 = r.left, area->x1 = r.right, area->y0 = r.top, area->y1 = r.bottom;
  }
  float bw = 0.0f, bh = 0.0f;
  if (backBuffer(&bw, &bh)) {
    // One detector per area widget, moved on every registration (a new one each frame
    // would drain the pool). Muted: it raises no widget events.
    if (PointerDetector* old = static_cast<PointerDetector*>(self->getPtrDetector())) uiDetectorDestroy(old);
    self->setPtrDetector(uiDetectorCreate(self, r.left / bw, r.top / bh, r.right / bw, r.bottom / bh, 1));
  }
  uiScrollAreaRegisteredThisFrame = 1;
}

void systemScrollFingerPushOnWindowStackForChildRender(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  float size[2];
  CanvasRect r{};
  if (!uiReadFloatPair(self, h("scrollAreaSize"), size) ||
      !placeRect(self, h("scrollAreaLayout"), size[0], size[1], true, &r, nullptr)) {
    return;
  }
  uiDrawQuadUntextured(self->getIntByHash(h("stencilLayer")), self->getIntByHash(h("stencilShader")), 0u, r);
  float bw = 0.0f, bh = 0.0f;
  if (backBuffer(&bw, &bh)) {
    uiClipRect[0] = r.left / bw;
    uiClipRect[1] = r.right / bw;
    uiClipRect[2] = r.top / bh;
    uiClipRect[3] = r.bottom / bh;
  }
  // The children's frame: the area's pixel size at the moving layout's position.
  UiPlacement p{};
  if (!uiReadPlacement(self, h("movingWidgetLayoutForChildren"), &p)) return;
  const Canvas* canvas = canvasFind(self->getIntByHash(kCanvas));
  const float s = canvas->scale; // placeRect found the canvas
  const float w = r.right - r.left, hh = r.bottom - r.top;
  CanvasPoint corner{};
  if (canvasAlignByName(&corner, self->getIntByHash(kCanvas), s * p.x, s * p.y, w, hh, p.placementFlags, p.alignFlags)) {
    uiCanvasPush(CanvasRect{corner.x, corner.x + w, corner.y, corner.y + hh});
  }
}

void systemScrollFingerNothing(ClWidget*, const UiEventCall*) {}
