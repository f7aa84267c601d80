// The render-target module's own state, shared by its files (the bloom borrows from the
// pool) and read by its tests. No promise to anyone else.
#pragma once

#include "render/render_target.h"

struct RenderTargetState {
  GrowArray<RenderTargetPoolEntry> pool;
  ClRenderTargetGroupBase* bound; // null: the back buffer
  ClGfxRenderTargetView* backBufferColour;
  ClGfxDepthStencilView* backBufferDepth;
};

RenderTargetState& renderTargetState();

// renderTargetPoolAcquire that also passes over the groups in exclude (count of them, any
// may be null): a pass never borrows the group it reads or the one it writes last.
ClRenderTargetGroup* renderTargetPoolAcquireExcluding(int32_t token, float width, float height,
                                                      ClRenderTargetGroupBase* const* exclude, int32_t excludeCount);

// The post-effect list's storage, owned by the bloom (post_effect.cpp): made with the pool,
// freed with it.
int32_t postEffectListCreate();
void postEffectListFree();
