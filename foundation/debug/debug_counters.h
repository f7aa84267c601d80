// Debug counters: named sample series an on-screen overlay draws one row each.
//  - Records come from a fixed pool of DEBUG_COUNTER_POOL_SIZE; a full pool gives null.
//  - debugCountersDraw runs once per frame: with the overlay on (and the font ready) it
//    draws every counter, then releases each counter of kind 0 and each kind-1 counter
//    that got no sample during the frame. So a counter lives while it is fed every frame.
//  - The overlay is off unless a diagnostic turns it on. Main thread only.
//  - Results: debugCountersInit 1; debugCounterAdd a counter or null when the pool is full.
#pragma once

#include <cstdint>

#include "foundation/containers/indexed_pool.h"

constexpr int32_t DEBUG_COUNTER_POOL_SIZE = 64;
constexpr int32_t DEBUG_COUNTER_NAME_CHARS = 64;
constexpr int32_t DEBUG_COUNTER_SAMPLES = 128;
constexpr int32_t DEBUG_COUNTER_KIND_NAME = 0;
constexpr int32_t DEBUG_COUNTER_KIND_SERIES = 1;
// Row layout in canvas units.
constexpr float DEBUG_COUNTER_FIRST_ROW_Y = 10.0f;
constexpr float DEBUG_COUNTER_ROW_STEP = 25.0f;
constexpr float DEBUG_COUNTER_LATEST_X = 350.0f;
constexpr float DEBUG_COUNTER_SUMMARY_X = 575.0f;

struct DebugCounter {
  char name[DEBUG_COUNTER_NAME_CHARS];
  void* passThrough; // handed to the text drawer with each row
  int32_t kind;      // DEBUG_COUNTER_KIND_*
  float samples[DEBUG_COUNTER_SAMPLES]; // a ring
  int32_t writeIndex;  // ring position of the next sample
  int32_t sampleCount; // at most DEBUG_COUNTER_SAMPLES
  int32_t updatedThisFrame;
  int32_t poolIndex;
};

// Pool set-up; the overlay and font-ready flags are cleared. Returns 1.
int32_t debugCountersInit();
// A counter named `name` (cut to 63 characters), or null when the pool is full.
DebugCounter* debugCounterAdd(const char* name, int32_t kind, void* passThrough);
// Appends one sample to the ring and marks the counter updated for this frame.
void debugCounterAddSample(DebugCounter* counter, float value);

void debugCountersSetOverlay(int32_t on);
// Set by the UI once its fonts are loaded.
void debugCountersSetFontReady(int32_t ready);

// The frame's overlay and release pass.
void debugCountersDraw();

const IndexedPool<DebugCounter, DEBUG_COUNTER_POOL_SIZE>& debugCounterPool();
