// Render targets, target groups, the bound target and the pool.
//
// Every object here comes from heap 4 and is built in place; a target that cannot be made
// whole gives back what it made and reports 0, so no half-made target ever reaches a
// group, the pool or a bind.

#include "render/render_target.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "foundation/memory/heap.h"
#include "render/matrix_stack.h"
#include "render/render_gfx.h"
#include "render/render_target_internal.h"
#include "render/texture.h"

namespace {

// The pool has to be a valid empty array from the start, because renderTargetPoolCreate first runs
// the destroy path, which walks and frees it.
RenderTargetState g_targets = [] {
  RenderTargetState s{};
  growArrayConstruct(&s.pool);
  return s;
}();

// Drops one reference and nulls the caller's pointer, so a second call on the same member does
// nothing.
template <typename T>
void releaseRef(T*& object) {
  if (object) object->release();
  object = nullptr;
}

// Returns null without running the constructor when the heap refuses the block. The result must go
// back through heapDelete, not delete, because the memory comes from heapAlloc.
template <typename T, typename... Args>
T* heapNew(Args&&... args) {
  void* block = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(T));
  return block ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

template <typename T>
void heapDelete(T* object) {
  if (!object) return;
  object->~T();
  heapFree(HEAP_SYSTEM_SLOW, object);
}

// A wrapper texture of this module: its sets and bindings go first.
void destroyTexture(ClTexture*& texture) {
  if (!texture) return;
  textureSetPurge(texture);
  heapDelete(texture);
  texture = nullptr;
}

// The label rounds while create() truncates: a width of 640.7 is named 641 but its texture is 640
// wide.
ClTexture* namedTexture(const char* kind, float width, float height) {
  ClTexture* t = heapNew<ClTexture>();
  if (t) std::snprintf(t->name, sizeof t->name, "RTT %s %.0fx%.0f", kind, width, height);
  return t;
}

void destroyTarget(ClRenderTarget* target) { heapDelete(target); }

} // namespace

RenderTargetState& renderTargetState() { return g_targets; }

uint32_t renderTargetColourFormat(int32_t formatType) {
  switch (formatType) {
  case RENDER_TARGET_RGBA8: return GFX_FORMAT_R8G8B8A8_UNORM;
  case RENDER_TARGET_B5G6R5: return GFX_FORMAT_B5G6R5_UNORM;
  case RENDER_TARGET_R32F: return GFX_FORMAT_R32_FLOAT;
  case RENDER_TARGET_RGB10A2: return GFX_FORMAT_R10G10B10A2_UNORM;
  case RENDER_TARGET_RGBA16F: return GFX_FORMAT_R16G16B16A16_FLOAT;
  case RENDER_TARGET_RGBA32F: return GFX_FORMAT_R32G32B32A32_FLOAT;
  default: return GFX_FORMAT_B8G8R8A8_UNORM;
  }
}

// [SECTION] Targets

ClRenderTarget::ClRenderTarget(float w, float h, int32_t type, int32_t withDepth)
    : width(w), height(h), formatType(type), hasDepth(withDepth ? 1 : 0) {}

// With owns at 0 the device objects and wrappers are left alone for whoever else holds them.
ClRenderTarget::~ClRenderTarget() {
  if (owns) release();
}

// Every pointer is null afterwards, so it can run on a half-built target or twice in a row.
// create() relies on this both to start over and to back out.
void ClRenderTarget::release() {
  releaseRef(colourView);
  releaseRef(colourTexture);
  destroyTexture(colour);
  releaseRef(depthView);
  releaseRef(depthTexture2D);
  destroyTexture(depth);
}

int32_t ClRenderTarget::create() {
  release();
  ClGfxDevice* device = renderGfx().device;
  // Sizes come from callers' arithmetic (scale x size): outside this range the integer
  // conversion itself would be undefined, and the device refuses above 16384 anyway.
  if (!device || !(width >= 1.0f && width <= 65535.0f && height >= 1.0f && height <= 65535.0f)) return 0;
  // The range test above is negated as a whole, so a NaN size is refused too. The fraction is
  // dropped only here: width stays 640.9 while the texture gets 640.
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  GfxTexture2DDesc d{};
  d.width = w;
  d.height = h;
  d.mipLevels = 1;
  d.arraySize = 1;
  d.format = renderTargetColourFormat(formatType);
  d.sampleDesc = {1, 0};
  d.usage = GFX_USAGE_DEFAULT;
  d.bindFlags = GFX_BIND_RENDER_TARGET | GFX_BIND_SHADER_RESOURCE;
  // Each step runs only if the one before succeeded, so the single check on colour and its view
  // covers the whole chain.
  colourTexture = device->createTexture2D(d, nullptr);
  if (colourTexture) colourView = device->createRenderTargetView(colourTexture, nullptr);
  if (colourView) colour = namedTexture("COLOR", width, height);
  if (colour) textureWrap(colour, colourTexture);
  if (!colour || !colour->view) {
    release();
    return 0;
  }
  if (!hasDepth) return 1;
  GfxTexture2DDesc z = d;
  // A typeless format lets two views read the same bits differently: D32_FLOAT for depth testing
  // and R32_FLOAT for sampling in a shader.
  z.format = GFX_FORMAT_R32_TYPELESS;
  z.bindFlags = GFX_BIND_DEPTH_STENCIL | GFX_BIND_SHADER_RESOURCE;
  depthTexture2D = device->createTexture2D(z, nullptr);
  ClGfxShaderResourceView* depthRead = nullptr;
  if (depthTexture2D) {
    const GfxShaderResourceViewDesc readDesc{GFX_FORMAT_R32_FLOAT, GFX_SRV_DIMENSION_TEXTURE2D, 0, 1};
    depthRead = device->createShaderResourceView(depthTexture2D, &readDesc);
    const GfxDepthStencilViewDesc targetDesc{GFX_FORMAT_D32_FLOAT, GFX_DSV_DIMENSION_TEXTURE2D, 0, 0};
    depthView = device->createDepthStencilView(depthTexture2D, &targetDesc);
  }
  if (depthRead && depthView) depth = namedTexture("DEPTH", width, height);
  // No member holds depthRead yet, so release() would miss it and it has to be dropped separately.
  // Once it is stored in the wrapper below, it must no longer be released here.
  if (!depth) {
    releaseRef(depthRead);
    release();
    return 0;
  }
  // The depth ClTexture holds only the view; the target owns the texture.
  depth->owns = 0;
  depth->view = depthRead;
  depth->width = width;
  depth->height = height;
  return 1;
}

// [SECTION] Groups

ClRenderTargetGroupBase::ClRenderTargetGroupBase() { growArrayConstruct(&targets); }

ClRenderTargetGroupBase::~ClRenderTargetGroupBase() {
  // Has to come before the targets are destroyed: it puts the back buffer's views on the context
  // and clears the bound pointer, so neither still refers to this group.
  if (renderTargetState().bound == this) renderBindTargetGroup(nullptr);
  // Only members of the array are destroyed; a depthTarget that is not also in the array stays
  // with its owner.
  if (owns) {
    for (int32_t i = 0; i < targets.count; ++i) destroyTarget(targets.data[i]);
  }
  growArrayFree(&targets);
}

int32_t ClRenderTargetGroupBase::addColorTarget(int32_t formatType) {
  const ClRenderTarget* base = first();
  if (!base) return 0;
  ClRenderTarget* t = heapNew<ClRenderTarget>(base->width, base->height, formatType, 0);
  if (!t) return 0;
  // The group takes the target only when the push succeeds, so a failure of either step leaves it
  // to be destroyed here.
  if (!t->create() || !growArrayPush(&targets, t)) {
    destroyTarget(t);
    return 0;
  }
  return 1;
}

// A constructor cannot return a failure, so an empty targets array is the signal;
// renderTargetGroupCreate turns it into null.
ClRenderTargetGroup::ClRenderTargetGroup(float width, float height) {
  ClRenderTarget* t = heapNew<ClRenderTarget>(width, height, RENDER_TARGET_RGBA8, 1);
  if (!t) return;
  if (!t->create() || !growArrayPush(&targets, t)) destroyTarget(t);
}

// The entry stays in the pool and only becomes available again. A group that is not pooled, or is
// already free, is left as it is.
void ClRenderTargetGroup::releaseToPool() {
  GrowArray<RenderTargetPoolEntry>& pool = renderTargetState().pool;
  for (int32_t i = 0; i < pool.count; ++i) {
    if (pool.data[i].group == this && pool.data[i].token != 0) {
      pool.data[i].token = 0;
      return;
    }
  }
}

ClRenderTargetGroup* renderTargetGroupCreate(float width, float height) {
  ClRenderTargetGroup* g = heapNew<ClRenderTargetGroup>(width, height);
  if (g && !g->first()) {
    heapDelete(g);
    g = nullptr;
  }
  return g;
}

// Not for a pooled group: its pool entry would keep the freed pointer, and the next acquire or
// pool destruction would use it.
void renderTargetGroupDestroy(ClRenderTargetGroup* group) { heapDelete(group); }

// [SECTION] Binding

void renderBindTargetGroup(ClRenderTargetGroupBase* group) {
  RenderGfx& gfx = renderGfx();
  // Recorded before the context is checked, so the bound group and its size are tracked even
  // without a device.
  g_targets.bound = group;
  ClGfxContext* context = gfx.context;
  if (!group) {
    gfx.targetBound = 0;
    gfx.boundWidth = gfx.boundHeight = 0.0f;
    if (!context) return;
    ClGfxRenderTargetView* view = g_targets.backBufferColour;
    context->omSetRenderTargets(view ? 1 : 0, &view, g_targets.backBufferDepth);
    const GfxViewport vp{0, 0, gfx.backBufferWidth, gfx.backBufferHeight, 0, 1};
    context->rsSetViewports(1, &vp);
    return;
  }
  const ClRenderTarget* base = group->first();
  gfx.targetBound = 1;
  // An empty group gives a bound size of 0 x 0, and the context then gets no colour views.
  gfx.boundWidth = base && base->colour ? base->colour->width : 0.0f;
  gfx.boundHeight = base && base->colour ? base->colour->height : 0.0f;
  if (!context) return;
  ClGfxRenderTargetView* views[GFX_RENDER_TARGETS] = {};
  uint32_t count = 0;
  // The position in the array is the output slot; targets beyond GFX_RENDER_TARGETS are not bound.
  for (int32_t i = 0; i < group->targets.count && count < GFX_RENDER_TARGETS; ++i) views[count++] = group->targets.data[i]->colourView;
  ClGfxDepthStencilView* depth = nullptr;
  if (base && base->hasDepth) depth = group->depthTarget ? group->depthTarget->depthView : base->depthView;
  context->omSetRenderTargets(count, views, depth);
  const GfxViewport vp{0, 0, base ? base->width : 0.0f, base ? base->height : 0.0f, 0, 1};
  context->rsSetViewports(1, &vp);
}

ClRenderTargetGroupBase* renderBoundTargetGroup() { return g_targets.bound; }

void renderTargetSetBackBuffer(ClGfxRenderTargetView* colour, ClGfxDepthStencilView* depth) {
  // Only records the views. The context keeps its current ones until
  // renderBindTargetGroup(nullptr) runs.
  g_targets.backBufferColour = colour;
  g_targets.backBufferDepth = depth;
}

void renderClear(uint32_t colour, float depth) {
  ClGfxContext* context = renderGfx().context;
  if (!context) return;
  // Reorders 0xAARRGGBB into red, green, blue, alpha: 0x80FF0000 becomes 1, 0, 0 and about 0.502.
  // Alpha needs no mask because the shift leaves just its 8 bits.
  const float rgba[4] = {static_cast<float>(colour >> 16 & 0xFF) / 255.0f, static_cast<float>(colour >> 8 & 0xFF) / 255.0f,
                         static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f};
  const ClRenderTargetGroupBase* group = g_targets.bound;
  if (!group) {
    if (g_targets.backBufferColour) context->clearRenderTargetView(g_targets.backBufferColour, rgba);
    if (g_targets.backBufferDepth) context->clearDepthStencilView(g_targets.backBufferDepth, GFX_CLEAR_DEPTH, depth, 0);
    return;
  }
  for (int32_t i = 0; i < group->targets.count; ++i) context->clearRenderTargetView(group->targets.data[i]->colourView, rgba);
  const ClRenderTarget* base = group->first();
  if (base && base->hasDepth) {
    // The same choice of depth view as in renderBindTargetGroup; the two must stay in step, or the
    // clear would hit a different depth buffer from the one drawn with.
    ClGfxDepthStencilView* view = group->depthTarget ? group->depthTarget->depthView : base->depthView;
    if (view) context->clearDepthStencilView(view, GFX_CLEAR_DEPTH, depth, 0);
  }
}

void renderPushTargetOrtho() {
  float w = 0.0f, h = 0.0f;
  renderBoundTargetSize(&w, &h);
  renderPushOrtho(w, h);
}

void renderPopMatrices() {
  matrixStackPop(MATRIX_ROW_PROJECTION);
  matrixStackPop(MATRIX_ROW_VIEW);
}

// [SECTION] Pool

int32_t renderTargetPoolCreate() {
  // Makes a repeated call start from an empty pool instead of losing track of the groups already
  // in it.
  renderTargetPoolDestroy();
  const int32_t pool = growArrayInit(&g_targets.pool);
  // Called before either result is tested, so the effect list is still set up when the pool array
  // is refused.
  const int32_t effects = postEffectListCreate();
  return pool && effects ? 1 : 0;
}

ClRenderTargetGroup* renderTargetPoolAcquireExcluding(int32_t token, float width, float height,
                                                      ClRenderTargetGroupBase* const* exclude, int32_t excludeCount) {
  GrowArray<RenderTargetPoolEntry>& pool = g_targets.pool;
  for (int32_t i = 0; i < pool.count; ++i) {
    RenderTargetPoolEntry& e = pool.data[i];
    // Skipping the bound group keeps a pass from being handed the texture it is drawing into. With
    // token 0, two acquires of one size return the same group unless the first is bound in
    // between.
    if (e.token != 0 || e.group == g_targets.bound) continue;
    bool excluded = false;
    for (int32_t x = 0; x < excludeCount && !excluded; ++x) excluded = exclude[x] == e.group;
    const ClRenderTarget* base = e.group->first();
    // Sizes are compared as exact floats, so a request for 640.5 does not reuse a 640 group
    // although both textures are 640 wide.
    if (excluded || !base || base->width != width || base->height != height || base->formatType != RENDER_TARGET_RGBA8) continue;
    // Token 0 leaves the entry free, so the caller has the group only until another acquire picks
    // it.
    e.token = token;
    return e.group;
  }
  ClRenderTargetGroup* g = renderTargetGroupCreate(width, height);
  if (!g) return nullptr;
  if (!growArrayPush(&pool, RenderTargetPoolEntry{g, token})) {
    // Unpooled it would never be freed.
    renderTargetGroupDestroy(g);
    return nullptr;
  }
  return g;
}

ClRenderTargetGroup* renderTargetPoolAcquire(int32_t token, float width, float height) {
  return renderTargetPoolAcquireExcluding(token, width, height, nullptr, 0);
}

void renderTargetPoolDestroy() {
  GrowArray<RenderTargetPoolEntry>& pool = g_targets.pool;
  // Tokens are ignored, so held groups go too and every pointer handed out by an acquire becomes
  // invalid. If one of them is bound, its destructor switches to the back buffer.
  for (int32_t i = 0; i < pool.count; ++i) renderTargetGroupDestroy(pool.data[i].group);
  growArrayFree(&pool);
  postEffectListFree();
}

int32_t renderTargetPoolCount() { return g_targets.pool.count; }
