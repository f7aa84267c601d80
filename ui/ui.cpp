// UI start-up and shut-down, the per-frame entry points and the seams.

#include "ui/ui.h"

#include <cstdio>

#include "media/input/monkey.h"
#include "render/immediate_quad.h"
#include "ui/focus.h"
#include "ui/pointer.h"
#include "ui/ui_internal.h"

GrowHashMap uiImageMap{};
GrowHashMap uiDeferredImages[2] = {};

namespace {

bool g_initialised = false;
UiRegistrar g_registrar = nullptr;
float g_clockSteps[2] = {0.0f, 0.0f}; // seconds: system, gameplay
UiSwitchHandOver g_handOver = nullptr;

constexpr int32_t kImageMapFirstCapacity = 32;

// Frees every value of map (each one heap-4 block) and the map.
void freeMapBlocks(GrowHashMap* map) {
  if (map->keys) {
    for (int32_t i = 0; i < map->growAt; ++i) {
      if (map->keys[i] != 0) heapFree(HEAP_SYSTEM_SLOW, map->values[i]);
    }
  }
  growHashMapFree(map);
  *map = GrowHashMap{};
}

void defaultSink(const char* line) { std::fprintf(stderr, "ui: %s\n", line); }
UiDebugSink g_sink = defaultSink;

// Calls fn on every widget in the map (the map must not change meanwhile).
template <typename Fn>
void forEachWidget(Fn fn) {
  if (!uiWidgetMap.keys) return;
  for (int32_t i = 0; i < uiWidgetMap.growAt; ++i) {
    if (uiWidgetMap.keys[i] != 0) fn(static_cast<ClWidget*>(uiWidgetMap.values[i]));
  }
}

} // namespace

// [SECTION] Seams

void uiSetCallbackRegistrar(UiRegistrar registrar) { g_registrar = registrar; }

void uiSetClockSteps(float systemSeconds, float gameplaySeconds) {
  g_clockSteps[0] = systemSeconds;
  g_clockSteps[1] = gameplaySeconds;
}

float uiClockStep(int32_t clock) { return clock == 0 || clock == 1 ? g_clockSteps[clock] : 0.0f; }


void uiSetSwitchHandOver(UiSwitchHandOver handOver) { g_handOver = handOver; }
void uiRunSwitchHandOver(ClWidget* switcher, int32_t entryIndex) {
  if (g_handOver) {
    g_handOver(switcher, entryIndex);
  } else {
    uiSwitchHandOverDefault(switcher, entryIndex);
  }
}

UiDebugSink uiSetDebugSink(UiDebugSink sink) {
  const UiDebugSink previous = g_sink;
  g_sink = sink ? sink : defaultSink;
  return previous;
}

void uiDebugLine(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  g_sink(line);
}

// [SECTION] Start-up and shut-down

int32_t uiInit() {
  if (g_initialised) return 1;
  uiGlobalValues.initDefault();
  uiFocusReset();
  uiDetectorsReset();
  growHashMapInit(&uiImageMap, kImageMapFirstCapacity);
  uiLayoutPoolInit();
  growHashMapInit(&uiWidgetMap, 32);
  growHashMapInit(&uiDeferredImages[0], kImageMapFirstCapacity);
  growHashMapInit(&uiDeferredImages[1], kImageMapFirstCapacity);
  uiDeferredEventsInit();
  uiCallbackRegistryInit();
  if (g_registrar) g_registrar();
  uiGlobalValues.setFloatByHash(nameHash("delayMenuInputClickBack"), 0.0f);
  uiExclusiveClickableClear();
  for (int32_t& enabled : uiSourceEnabled) enabled = 1;
  uiLastEventSource = -1;
  growArrayFree(&uiForwardingStack);
  growArrayInit(&uiForwardingStack);
  monkeySetDetectorHook(uiDetectorTargetCount, uiDetectorTargetCentre);
  g_initialised = true;
  return 1;
}

int32_t uiIsInitialised() { return g_initialised ? 1 : 0; }

void uiShutdown() {
  if (!g_initialised) return;
  monkeySetDetectorHook(nullptr, nullptr);
  uiFocusShutdown();
  uiGlobalValues.releaseContents();
  uiDetectorsReleaseAll();
  quadImmediateRelease();
  // Every onDestroy runs while every widget still exists (a callback may look another
  // one up); layouts cannot load meanwhile. Then all are destroyed.
  uiLayoutPoolClose();
  forEachWidget([](ClWidget* widget) { widget->uninit(); });
  // onDestroy callbacks may have focused or listed widgets again.
  uiFocusShutdown();
  forEachWidget([](ClWidget* widget) { uiWidgetDestroy(widget); });
  growHashMapFree(&uiWidgetMap);
  uiWidgetMap = GrowHashMap{};
  freeMapBlocks(&uiDeferredImages[0]);
  freeMapBlocks(&uiDeferredImages[1]);
  uiDeferredEventsClear();
  freeMapBlocks(&uiImageMap);
  uiLayoutPoolRelease();
  uiCallbackRegistryFree();
  growArrayFree(&uiForwardingStack);
  g_initialised = false;
}

// [SECTION] Per frame

void uiTick() {
  if (!g_initialised) return;
  uiDetectorsUpdate();
  uiDispatchPointerEvents();
  uiDispatchPadEvents();
  // The pool may grow while roots tick (a callback loading a layout): count re-read.
  for (int32_t i = 0; i < uiLayoutPoolUsed(); ++i) {
    const UiLayoutEntry* entry = uiLayoutPoolAt(i);
    if (entry->loaded && entry->root) entry->root->tick();
  }
  uiDeferredEventsCountdown();
}

void uiRender() {
  if (!g_initialised) return;
  for (int32_t i = 0; i < uiLayoutPoolUsed(); ++i) {
    const UiLayoutEntry* entry = uiLayoutPoolAt(i);
    if (entry->loaded && entry->root) entry->root->render();
  }
}
