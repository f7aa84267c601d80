// The render thread, the hand-over and the render frame (see render_thread.h).
//
// Changes from the design this follows, each pinned by a test:
//  - A quit taken by the pump inside renderWaitFrameComplete stays latched (the window
//    layer's latch), so the next windowPumpMessages reports it.
//  - renderWaitFrameComplete returns at once when no frame is in flight (shut-down calls
//    it with none).
//  - Shut-down joins the thread instead of polling its exited flag.
//
// [SECTION] State
// [SECTION] Hand-over   renderFrameSubmit, renderWaitFrameComplete
// [SECTION] Thread      renderThreadMain, renderFrame, renderSkipFrame, present and pace

#include "render/render_thread.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/concurrency/lock.h"
#include "foundation/data/engine_state.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "platform/thread.h"
#include "platform/window/window.h"
#include "render/camera.h"
#include "render/draw_list.h"
#include "render/frame_compose.h"
#include "render/immediate_quad.h"
#include "render/prim_batch.h"
#include "render/render_device.h"
#include "render/render_device_internal.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/sprite_batch.h"

namespace {

// [SECTION] State

constexpr uint32_t kScratchBytes = 0x80000; // 512 KiB per parity
constexpr uint32_t kCompleteSliceMs = 1000;

std::atomic<int32_t> g_inFlight{0};
std::atomic<int32_t> g_quitRequested{0};
std::atomic<int32_t> g_threadExited{0};
std::atomic<uint64_t> g_presented{0};

PlatformSemaphore* g_start = nullptr;
PlatformSemaphore* g_complete = nullptr;
PlatformThread* g_thread = nullptr;
ClGfxDevice* g_device = nullptr;
PlatformMutex* g_lock = nullptr;

// Owned by whoever holds the turn.
int32_t g_doubleBufferIndex = 0;
int32_t g_parity = 0;
ClOneWayMemoryAllocator g_scratch[2];
RenderPacer g_pacer;
RenderPaceOps g_paceOps = renderPaceOpsReal();
bool g_unpaced = false;

// Set while no frame is in flight; read by the render thread.
std::atomic<RenderFrameHook> g_frameHook{nullptr};
std::atomic<RenderPresentObserver> g_presentObserver{nullptr};

bool environmentUnpaced() {
  const char* v = std::getenv("PELLMORA_UNPACED");
  return v && v[0] == '1' && v[1] == '\0';
}

// [SECTION] Thread

// The resets of the frame's end (also of a skipped frame): the primitive batches' counts of
// this double-buffer index, the draw list and the immediate-quad counter.
void frameResets() {
  primBatchesResetCounts(g_doubleBufferIndex);
  drawListFrameEnd();
  quadImmediateFrameEnd();
}

void renderSkipFrame() {
  if (spriteBatchMapped()) spriteBatchEndFrame();
  frameResets();
}

void presentAndPace() {
  ClGfxSwapChain* swapChain = renderGfx().swapChain;
  double now = 0.0;
  const uint32_t interval = renderPaceBegin(&g_pacer, g_paceOps, &now);
  // Present results are ignored: there is no device-loss recovery.
  if (swapChain) swapChain->present(interval, 0);
  g_presented.fetch_add(1, std::memory_order_relaxed);
  if (RenderPresentObserver observer = g_presentObserver.load(std::memory_order_acquire)) observer(now, interval);
  renderPaceEnd(&g_pacer, g_paceOps, !g_unpaced);
}

void renderFrame() {
  // 1.
  renderStateForce();
  g_scratch[g_parity].reset();
  ClLockScope hold(g_lock);
  // 2. Nothing is drawn, presented or paced while the engine is not ready or NOGFX is 1.
  const SettingsEntry* nogfx = settingsFind("NOGFX");
  if (!engineStateReady() || (nogfx && settingsGetInt("NOGFX", 0) == 1)) {
    renderSkipFrame();
    return;
  }
  // 3.
  drawListSortAndEmit();
  // 4.
  primBatchesBuild(SPRITE_PASS_UNDRAWN_4, cameraGamePosition());
  primBatchesBuild(SPRITE_PASS_UNDRAWN_2, cameraGamePosition());
  // 5.
  for (const SpriteBatchListBuild& build : SPRITE_BATCH_BUILD_ORDER) spriteBatchBuildList(build.list, build.mask);
  spriteBatchEndFrame();
  // 6.
  renderComposeFrame();
  // 7.
  presentAndPace();
  // 8.
  g_parity = 1 - g_parity;
  frameResets();
}

void renderThreadMain(void*) {
  for (;;) {
    platformSemaphoreWait(g_start);
    if (g_quitRequested.load(std::memory_order_acquire)) break;
    if (RenderFrameHook hook = g_frameHook.load(std::memory_order_acquire)) hook();
    // The context moves with the turn: current for the frame and the swap.
    const bool current = g_device && g_device->makeCurrent();
    if (current && renderDeviceReady()) renderFrame();
    else if (current) renderSkipFrame();
    // Without the context the batch stays mapped; the next begin frame ends it.
    else frameResets();
    if (current) g_device->releaseCurrent();
    platformSemaphorePost(g_complete);
  }
  g_threadExited.store(1, std::memory_order_release);
}

} // namespace

// [SECTION] Hand-over

void renderFrameSubmit(float gameplayStepSeconds) {
  // 1.
  cameraBlenderStep(gameplayStepSeconds);
  // 2.
  if (!renderDeviceReady() || !g_thread) return;
  // 3.
  g_doubleBufferIndex = 1 - g_doubleBufferIndex;
  if (g_device) g_device->releaseCurrent();
  g_inFlight.store(1, std::memory_order_release);
  platformSemaphorePost(g_start);
  renderWaitFrameComplete();
}

void renderWaitFrameComplete() {
  if (!g_inFlight.load(std::memory_order_acquire)) return;
  while (!platformSemaphoreWaitMs(g_complete, kCompleteSliceMs)) {
    // A slow frame: the messages are pumped; a quit taken here stays latched.
    windowPumpMessages();
  }
  g_inFlight.store(0, std::memory_order_release);
  if (g_device) g_device->makeCurrent();
}

int32_t renderFrameInFlight() { return g_inFlight.load(std::memory_order_acquire); }
int32_t renderDoubleBufferIndex() { return g_doubleBufferIndex; }
void renderSetDoubleBufferIndex(int32_t index) { g_doubleBufferIndex = index ? 1 : 0; }
int32_t renderFrameParity() { return g_parity; }
ClOneWayMemoryAllocator* renderFrameScratch() { return &g_scratch[g_parity]; }
uint64_t renderFramesPresented() { return g_presented.load(std::memory_order_relaxed); }

void renderComposeFrame() { frameCompose(); }

// [SECTION] Internals

void renderSetFrameHook(RenderFrameHook hook) { g_frameHook.store(hook, std::memory_order_release); }
void renderSetPresentObserver(RenderPresentObserver observer) { g_presentObserver.store(observer, std::memory_order_release); }
void renderSetPaceOps(const RenderPaceOps* ops) {
  g_paceOps = ops ? *ops : renderPaceOpsReal();
  g_pacer = RenderPacer{};
}
const RenderPacer& renderPacerState() { return g_pacer; }
int32_t renderUnpaced() { return g_unpaced ? 1 : 0; }
void renderThreadSetDevice(ClGfxDevice* device) { g_device = device; }
void renderSetLock(PlatformMutex* lock) { g_lock = lock; }
int32_t renderThreadRunning() { return g_thread ? 1 : 0; }

int32_t renderThreadStart() {
  if (g_thread) return 1;
  g_quitRequested.store(0);
  g_threadExited.store(0);
  g_inFlight.store(0);
  g_presented.store(0);
  g_pacer = RenderPacer{};
  g_parity = 0;
  g_unpaced = windowIsHeadless() && environmentUnpaced();
  g_start = platformSemaphoreCreate();
  g_complete = platformSemaphoreCreate();
  if (g_start && g_complete) g_thread = platformThreadStart(renderThreadMain, nullptr);
  if (!g_thread) {
    platformSemaphoreDestroy(g_start);
    platformSemaphoreDestroy(g_complete);
    g_start = g_complete = nullptr;
    return 0;
  }
  return 1;
}

void renderThreadStop() {
  if (!g_thread) return;
  // Never while a frame is in flight: the hand-over waits for it first.
  renderWaitFrameComplete();
  g_quitRequested.store(1, std::memory_order_release);
  platformSemaphorePost(g_start);
  platformThreadJoin(g_thread);
  g_thread = nullptr;
  platformSemaphoreDestroy(g_start);
  platformSemaphoreDestroy(g_complete);
  g_start = g_complete = nullptr;
}

int32_t renderScratchCreate() {
  for (ClOneWayMemoryAllocator& scratch : g_scratch) {
    if (scratch.start) continue;
    char* block = static_cast<char*>(heapAlloc(HEAP_SYSTEM_SLOW, kScratchBytes));
    if (!block) return 0;
    scratch.capacity = kScratchBytes;
    scratch.start = scratch.current = scratch.highWater = block;
  }
  return 1;
}

void renderScratchRelease() {
  for (ClOneWayMemoryAllocator& scratch : g_scratch) {
    if (scratch.start) heapFree(HEAP_SYSTEM_SLOW, scratch.start);
    scratch.capacity = 0;
    scratch.start = scratch.current = scratch.highWater = nullptr;
  }
}
