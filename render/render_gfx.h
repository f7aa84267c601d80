// The device the renderer draws with, and the sizes its passes read.
//  - One device set for the process: graphics start-up sets it once the device exists;
//    shutdown clears it. The renderer's modules read it through renderGfx().
//  - Bound target: the size of the target group last bound (a later module binds them),
//    or the back buffer's when none is bound.
//  - Render thread and the main thread while it holds the turn; no locks (the device-ready
//    flag is atomic: producers on worker threads read it).
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

struct RenderGfx {
  ClGfxDevice* device;
  ClGfxContext* context;
  ClGfxSwapChain* swapChain;
  float backBufferWidth;  // pixels
  float backBufferHeight;
  int32_t targetBound;    // 1 while a target group is bound
  float boundWidth;       // of the bound target group's first colour texture
  float boundHeight;
};

RenderGfx& renderGfx();

// Makes set the renderer's device (null members clear it) with the back buffer's size.
void renderGfxSet(const GfxDeviceSet& set, float backBufferWidth, float backBufferHeight);
// Width and height of the bound target, or of the back buffer when none is bound.
void renderBoundTargetSize(float* width, float* height);

// The device-ready flag: set by graphics start-up once the device and its resources exist,
// cleared at shutdown. Any thread may read it.
void renderSetDeviceReady(int32_t ready);
int32_t renderDeviceReady();
