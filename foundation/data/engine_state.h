// The engine state block: a small record that start-up initialises and shut-down frees.
// Its ready flag gates the render thread's frame work, so it is atomic.
// Results: engineStateInit 1 / 0; engineStateReady 1 while the block is up.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/containers/intrusive_list.h"

struct ArchiveOpenEntry;
struct CountdownTimer;
struct LoadRequest;
struct PlatformMutex;

constexpr int32_t ENGINE_STATE_TEXT_CHARS = 768;

struct EngineStateBlock {
  ArchiveOpenEntry* entry;
  LoadRequest* request;
  IntrusiveList objects; // items are heap-4 blocks whose first field is their ListLink
  CountdownTimer* timer;
  void* buffer;
  int32_t bufferHeap;
  char text[ENGINE_STATE_TEXT_CHARS];
  PlatformMutex* lock;
  std::atomic<int32_t> ready;
};

// Clears the block, creates its lock, sets the ready flag. 1; 0 when no lock could be
// had (the flag stays clear).
int32_t engineStateInit();
// Frees the buffer, the object list's items, closes the entry, waits for and frees the
// load request, returns the timer (duration 0, remaining 0, game clock) and the lock to
// their pools, clears the ready flag.
void engineStateShutdown();
EngineStateBlock& engineState();
int32_t engineStateReady();
