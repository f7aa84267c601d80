/*
 * Keeps sample rings in a fixed pool and turns them into rows of UI text once per frame.
 * debugCounterAdd takes a zeroed record, debugCounterAddSample feeds it and raises its frame flag,
 * and debugCountersDraw sends the rows through uiDrawTextThroughHook before it clears flags and
 * releases records. The pool and the two overlay switches are shared without a lock. A counter
 * pointer is good only until a draw pass releases that counter.
 */
#include "foundation/debug/debug_counters.h"

#include <cstdio>
#include <cstring>

#include "foundation/debug/ui_text_hook.h"
#include "foundation/text/name_hash.h"

namespace {

IndexedPool<DebugCounter, DEBUG_COUNTER_POOL_SIZE> gCounters;
int32_t gOverlay = 0;
int32_t gFontReady = 0;

constexpr int32_t kRowTextChars = 63;

// One text of a row: widened byte by byte, at most 63 characters.
void drawRowText(const DebugCounter& counter, float x, float y, const char* text) {
  char16_t wide[kRowTextChars + 1];
  int32_t n = 0;
  // The step through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (; n < kRowTextChars && text[n]; ++n) wide[n] = static_cast<char16_t>(static_cast<unsigned char>(text[n]));
  wide[n] = 0;

  UiTextCall call{};
  call.context = {nameHash("16BY9"), nameHash("sh_blend_tex_premult_color"), nameHash("QuixExt")};
  call.drawKey = 3989;
  call.size = 16;
  call.alignFlags = 9;
  call.x = x;
  call.y = y;
  call.flags2 = 9;
  call.fitToBox = 1;
  call.boxWidth = 0.0f;
  call.boxHeight = 0.0f;
  call.option = 1;
  call.passThrough = counter.passThrough;
  call.text = wide;
  call.clips = nullptr;
  call.clipCount = 0;
  call.scale[0] = 2.0f;
  call.scale[1] = 2.0f;
  call.argb = 0xFF000000u;
  uiDrawTextThroughHook(call);
}

void drawRow(const DebugCounter& counter, float y) {
  char name[DEBUG_COUNTER_NAME_CHARS];
  std::memcpy(name, counter.name, sizeof name);
  name[DEBUG_COUNTER_NAME_CHARS - 1] = '\0';
  drawRowText(counter, 0.0f, y, name);
  if (counter.kind != DEBUG_COUNTER_KIND_SERIES) return;

  int32_t count = counter.sampleCount;
  if (count < 0) count = 0;
  if (count > DEBUG_COUNTER_SAMPLES) count = DEBUG_COUNTER_SAMPLES;
  float sum = 0.0f;
  // Starts at 0, so a series of only negative samples shows a peak of 0.
  float peak = 0.0f;
  // The ring fills from slot 0, so the first count slots are the valid ones; sum and peak do not
  // depend on their age.
  for (int32_t i = 0; i < count; ++i) {
    sum += counter.samples[i];
    if (counter.samples[i] > peak) peak = counter.samples[i];
  }
  const float average = count > 0 ? sum / static_cast<float>(count) : 0.0f;
  // The latest sample lies just before writeIndex: 5 means slot 4, and 0 means the ring has
  // wrapped to slot 127.
  const int32_t latestIndex =
      counter.writeIndex > 0 && counter.writeIndex <= DEBUG_COUNTER_SAMPLES ? counter.writeIndex - 1 : DEBUG_COUNTER_SAMPLES - 1;
  const float latest = counter.samples[latestIndex];

  char text[128];
  // A series with zero average and zero peak shows a dash. Otherwise values above a million are
  // scaled, so 2500000 prints as 2.5M.
  const bool any = average != 0.0f || peak != 0.0f;
  if (!any)
    std::snprintf(text, sizeof text, "         -");
  else if (latest > 1000000.0f)
    std::snprintf(text, sizeof text, "%10.1fM", static_cast<double>(latest / 1000000.0f));
  else
    std::snprintf(text, sizeof text, "%10.1f", static_cast<double>(latest));
  drawRowText(counter, DEBUG_COUNTER_LATEST_X, y, text);

  if (any)
    std::snprintf(text, sizeof text, "ave: %10.1f peak: %10.1f", static_cast<double>(average), static_cast<double>(peak));
  else
    std::snprintf(text, sizeof text, "          ");
  drawRowText(counter, DEBUG_COUNTER_SUMMARY_X, y, text);
}

} // namespace

int32_t debugCountersInit() {
  gOverlay = 0;
  gFontReady = 0;
  return indexedPoolInit(gCounters);
}

DebugCounter* debugCounterAdd(const char* name, int32_t kind, void* passThrough) {
  DebugCounter* counter = indexedPoolTake(gCounters);
  if (!counter) return nullptr;
  // poolIndex is the pool's own bookkeeping and has to survive the clearing.
  const int32_t index = counter->poolIndex;
  std::memset(counter, 0, sizeof *counter);
  counter->poolIndex = index;
  // The record was just zeroed and at most 63 characters are copied, so the name stays terminated.
  if (name) std::strncpy(counter->name, name, DEBUG_COUNTER_NAME_CHARS - 1);
  counter->kind = kind;
  counter->passThrough = passThrough;
  return counter;
}

void debugCounterAddSample(DebugCounter* counter, float value) {
  if (!counter) return;
  if (counter->writeIndex < 0 || counter->writeIndex >= DEBUG_COUNTER_SAMPLES) counter->writeIndex = 0;
  counter->samples[counter->writeIndex] = value;
  counter->writeIndex = (counter->writeIndex + 1) % DEBUG_COUNTER_SAMPLES;
  // Stops at 128 while writeIndex keeps wrapping, so a full ring averages its last 128 samples.
  if (counter->sampleCount < DEBUG_COUNTER_SAMPLES) ++counter->sampleCount;
  counter->updatedThisFrame = 1;
}

void debugCountersSetOverlay(int32_t on) { gOverlay = on ? 1 : 0; }
void debugCountersSetFontReady(int32_t ready) { gFontReady = ready ? 1 : 0; }

void debugCountersDraw() {
  if (gOverlay && gFontReady) {
    float y = DEBUG_COUNTER_FIRST_ROW_Y;
    for (int32_t i = 0; i < gCounters.used; ++i, y += DEBUG_COUNTER_ROW_STEP) drawRow(*gCounters.pointers[i], y);
  }
  // Runs with the overlay off too, so unfed counters still return to the pool. Walking backwards
  // keeps the entries still to be visited in place when a release shrinks the list.
  for (int32_t i = gCounters.used - 1; i >= 0; --i) {
    DebugCounter* counter = gCounters.pointers[i];
    // Clearing the flag makes the counter earn the next frame with a new sample. A series added
    // but not fed before this pass is released here.
    if (counter->updatedThisFrame && counter->kind != DEBUG_COUNTER_KIND_NAME)
      counter->updatedThisFrame = 0;
    else
      indexedPoolRelease(gCounters, counter);
  }
}

const IndexedPool<DebugCounter, DEBUG_COUNTER_POOL_SIZE>& debugCounterPool() { return gCounters; }
