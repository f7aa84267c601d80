// The engine state block.

#include "foundation/data/engine_state.h"

#include <cstring>

#include "foundation/archive/archive.h"
#include "foundation/concurrency/lock.h"
#include "foundation/data/load_queue.h"
#include "foundation/memory/heap.h"
#include "foundation/time/timers.h"

namespace {

// Holds the single state block, which the accessor hands out by reference. Init first clears the
// fields and creates the lock, and raises the ready flag as its last act. Shutdown frees or
// returns what the fields hold at that moment, so whoever stores a pointer here passes its
// ownership on.
EngineStateBlock g_state{};

void freeObject(ListLink* link) { heapFree(HEAP_SYSTEM_SLOW, link); }

} // namespace

EngineStateBlock& engineState() { return g_state; }
int32_t engineStateReady() { return g_state.ready.load(std::memory_order_acquire); }

// The release store of 1 pairs with the acquire load in engineStateReady: a thread that reads 1
// also sees the cleared fields and the lock.
int32_t engineStateInit() {
  g_state.ready.store(0, std::memory_order_release);
  g_state.entry = nullptr;
  g_state.request = nullptr;
  intrusiveListInit(&g_state.objects);
  g_state.timer = nullptr;
  g_state.buffer = nullptr;
  g_state.bufferHeap = HEAP_SYSTEM_SLOW;
  std::memset(g_state.text, 0, sizeof g_state.text);
  g_state.lock = nullptr;
  if (!lockCreate(&g_state.lock)) return 0;
  g_state.ready.store(1, std::memory_order_release);
  return 1;
}

void engineStateShutdown() {
  heapFree(g_state.bufferHeap, g_state.buffer);
  g_state.buffer = nullptr;
  intrusiveListDrain(&g_state.objects, freeObject);
  if (g_state.entry) archiveCloseEntry(g_state.entry);
  g_state.entry = nullptr;
  // This may sleep and step the load queue, so callbacks of other requests can run here.
  if (g_state.request) loadRequestWaitAndFree(g_state.request);
  g_state.request = nullptr;
  if (CountdownTimer* t = g_state.timer) {
    t->duration = 0.0f;
    t->remaining = 0.0f;
    t->clock = TIMER_CLOCK_GAME;
    timerRelease(t);
  }
  g_state.timer = nullptr;
  if (g_state.lock) lockRelease(&g_state.lock);
  g_state.lock = nullptr;
  g_state.ready.store(0, std::memory_order_release);
}
