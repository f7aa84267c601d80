/*
 * Keeps one process-wide device record and, apart from it, an atomic ready flag; replacing the
 * record also drops the bound target, so size queries return the back buffer's until a group is
 * bound again.
 */
#include "render/render_gfx.h"

#include <atomic>

namespace {
RenderGfx g_gfx{};
std::atomic<int32_t> g_deviceReady{0};
} // namespace

RenderGfx& renderGfx() { return g_gfx; }

void renderGfxSet(const GfxDeviceSet& set, float backBufferWidth, float backBufferHeight) {
  g_gfx = RenderGfx{};
  g_gfx.device = set.device;
  g_gfx.context = set.context;
  g_gfx.swapChain = set.swapChain;
  g_gfx.backBufferWidth = backBufferWidth;
  g_gfx.backBufferHeight = backBufferHeight;
}

void renderBoundTargetSize(float* width, float* height) {
  const bool bound = g_gfx.targetBound != 0;
  if (width) *width = bound ? g_gfx.boundWidth : g_gfx.backBufferWidth;
  if (height) *height = bound ? g_gfx.boundHeight : g_gfx.backBufferHeight;
}

// Pairs with the acquire load below: a thread that reads 1 also sees what was written before the
// flag was set.
void renderSetDeviceReady(int32_t ready) { g_deviceReady.store(ready ? 1 : 0, std::memory_order_release); }

int32_t renderDeviceReady() { return g_deviceReady.load(std::memory_order_acquire); }
