// Render targets and target groups: off-screen colour textures (the first with a depth
// texture) bound together as the output of a pass, a pool that lends groups by size, the
// bound-target state and the projection of the bound target.
//
//  - Every colour target is also a ClTexture (a non-owning wrapper named
//    "RTT COLOR <w>x<h>"), so the next pass can draw it through a TextureSet; the depth
//    texture has a ClTexture too ("RTT DEPTH <w>x<h>", holding only its R32_FLOAT view).
//  - Colour formats by type: 0 R8G8B8A8, 1 B5G6R5 (refused by the device: such a target
//    is never made), 3 R32_FLOAT, 4 R10G10B10A2, 5 R16G16B16A16_FLOAT, 6 R32G32B32A32_FLOAT,
//    any other B8G8R8A8. Depth is a 32-bit float texture for every type.
//  - Targets are upright: row 0 of a target is its top row, read back first, and v = 0
//    samples it when the target is drawn into another.
//  - A target whose texture or views the device refuses is not made: the creating call
//    returns null (or 0) and leaves nothing behind. Callers skip the pass that needed it;
//    binding null instead would draw into the back buffer.
//  - Destroying a group purges the texture sets and draw bindings of its textures, so a
//    binding a draw-list entry or sprite-batch quad still holds goes stale: groups are
//    destroyed only while no frame holds entries (device shutdown, pool destruction).
//
// Pool tokens: 0 leaves the acquired group free for the next acquire (the bloom's
// intermediates, which differ because the bound group is never handed out); 1 holds it
// until ClRenderTargetGroup::releaseToPool.
//
// Life cycle: renderTargetPoolCreate (graphics start-up, with the post-effect list) ->
// acquires, binds and clears on the render thread -> renderTargetPoolDestroy (shut-down,
// before the texture manager goes). Composition groups (renderTargetGroupCreate) live from
// device creation to device shutdown.
//
// Threads: the render thread, or the main thread while it holds the device's turn (groups
// made at device creation). No locks.
//
// [SECTION] Targets      ClRenderTargetBase, ClRenderTarget
// [SECTION] Groups       ClRenderTargetGroupBase, ClRenderTargetGroup, create and destroy
// [SECTION] Binding      renderBindTargetGroup, renderClear, the back buffer, projections
// [SECTION] Pool         renderTargetPoolCreate, ...Acquire, ...Destroy
#pragma once

#include <cstdint>

#include "foundation/containers/grow_array.h"
#include "platform/gfx/gfx.h"

class ClTexture;

// [SECTION] Targets

enum RenderTargetFormatType : int32_t {
  RENDER_TARGET_RGBA8 = 0,
  RENDER_TARGET_B5G6R5 = 1,
  RENDER_TARGET_BGRA8 = 2, // also every type outside this list
  RENDER_TARGET_R32F = 3,
  RENDER_TARGET_RGB10A2 = 4,
  RENDER_TARGET_RGBA16F = 5,
  RENDER_TARGET_RGBA32F = 6,
};

// The device format of a format type's colour texture.
uint32_t renderTargetColourFormat(int32_t formatType);

class ClRenderTargetBase {
public:
  ClRenderTargetBase() = default;
  ClRenderTargetBase(const ClRenderTargetBase&) = delete;
  ClRenderTargetBase& operator=(const ClRenderTargetBase&) = delete;
  virtual ~ClRenderTargetBase() = default;
  virtual ClTexture* colorTexture() = 0;
  virtual ClTexture* depthTexture() = 0;
  virtual void release() {}
  virtual int32_t create() { return 0; }
};

class ClRenderTarget final : public ClRenderTargetBase {
public:
  // Records the size and format; create() makes the device objects.
  ClRenderTarget(float width, float height, int32_t formatType, int32_t hasDepth);
  ~ClRenderTarget() override;
  ClTexture* colorTexture() override { return colour; }
  ClTexture* depthTexture() override { return depth; }
  // Gives back every device object and both ClTextures (purging their sets and bindings).
  void release() override;
  // Makes the colour texture (width x height truncated to integers, one level) with its
  // render-target view and ClTexture, then, with depth, the depth texture with its
  // depth-stencil view and ClTexture. 1; 0 when the size is outside 1-65535 or the device
  // or the heap refuses anything (everything made is given back).
  int32_t create() override;

  int32_t owns = 1;
  ClGfxTexture2D* colourTexture = nullptr;
  ClGfxRenderTargetView* colourView = nullptr;
  ClGfxTexture2D* depthTexture2D = nullptr;
  ClGfxDepthStencilView* depthView = nullptr;
  float width;
  float height;
  int32_t formatType;
  int32_t hasDepth;
  ClTexture* colour = nullptr;
  ClTexture* depth = nullptr;
};

// [SECTION] Groups

class ClRenderTargetGroupBase {
public:
  ClRenderTargetGroupBase();
  ClRenderTargetGroupBase(const ClRenderTargetGroupBase&) = delete;
  ClRenderTargetGroupBase& operator=(const ClRenderTargetGroupBase&) = delete;
  // Destroys and frees the targets when owning; frees the array.
  virtual ~ClRenderTargetGroupBase();
  // Adds a target of the first target's colour size, without depth. 1, or 0 (nothing
  // added) without a first target, when the target is not made or the array cannot grow.
  virtual int32_t addColorTarget(int32_t formatType);

  // The first target decides the group's size and carries its depth.
  GrowArray<ClRenderTarget*> targets;
  ClRenderTarget* depthTarget = nullptr; // null: the first target's depth is used
  int32_t owns = 1;

  ClRenderTarget* first() const { return targets.count > 0 ? targets.data[0] : nullptr; }
};

class ClRenderTargetGroup final : public ClRenderTargetGroupBase {
public:
  // One target of type 0 with depth; check first() (null when it was not made).
  ClRenderTargetGroup(float width, float height);
  // The first pool entry of this group with a non-zero token gets token 0.
  void releaseToPool();
};

// A group of one width x height target (type 0, with depth) from heap 4, or null when the
// target is not made or memory is out. Destroy it with renderTargetGroupDestroy.
ClRenderTargetGroup* renderTargetGroupCreate(float width, float height);
// Destroys a group of renderTargetGroupCreate (purging its textures' sets and bindings) and
// frees it; the bound target is forgotten when it is this one. Null is ignored. Pooled
// groups go with renderTargetPoolDestroy instead.
void renderTargetGroupDestroy(ClRenderTargetGroup* group);

// [SECTION] Binding

// Binds the render-target views of all the group's targets in order with the depth view
// (of the depth target, else the first target, when the first target has depth) and a
// viewport over the first target; null binds the back buffer's views with a viewport of
// the back-buffer size. The group becomes the bound target (its size the bound size).
void renderBindTargetGroup(ClRenderTargetGroupBase* group);
// The group last bound, or null for the back buffer.
ClRenderTargetGroupBase* renderBoundTargetGroup();
// Clears every colour view of the bound group (or the back buffer) to the 0xAARRGGBB
// colour and, when the first target has depth (the back buffer: when it has a depth view),
// its depth to depth.
void renderClear(uint32_t colour, float depth);
// The back buffer's views, bound by renderBindTargetGroup(null): set by device creation
// (null both at device shutdown). No references are taken; the device owner keeps them
// alive while they are set.
void renderTargetSetBackBuffer(ClGfxRenderTargetView* colour, ClGfxDepthStencilView* depth);

// renderPushOrtho with the size of the bound group's first colour texture, or of the back
// buffer when none is bound.
void renderPushTargetOrtho();
// Pops the projection and the view once each; the new tops become current.
void renderPopMatrices();

// [SECTION] Pool

constexpr int32_t RENDER_TARGET_TOKEN_FREE = 0;
constexpr int32_t RENDER_TARGET_TOKEN_HELD = 1;

struct RenderTargetPoolEntry {
  ClRenderTargetGroup* group;
  int32_t token;
};

// Graphics start-up: the pool array (8 entries) and the post-effect list (8 records). 1,
// or 0 when heap 4 refused a block (both then grow on first use).
int32_t renderTargetPoolCreate();
// The first pooled group with token 0 that is not the bound target and whose first target
// is width x height of type 0, given the token; otherwise a new group, pooled with the
// token. Null, pooling nothing, when the group is not made (a size the device refuses,
// no device, no memory) or the pool array cannot grow.
ClRenderTargetGroup* renderTargetPoolAcquire(int32_t token, float width, float height);
// Destroys and frees every pooled group; frees the pool array and the post-effect list.
void renderTargetPoolDestroy();
// Groups in the pool.
int32_t renderTargetPoolCount();
