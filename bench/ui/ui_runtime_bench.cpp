// The UI runtime's per-frame costs: uiTick of a 500-widget layout with 16 enabled input
// sources, 4 connected slots (pad events every other frame) and 256 pointer detectors
// under a moving pointer, with the heap blocks and operator-new calls it takes per frame;
// and one grid move on a full 32 x 32 grid.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/bench_smoke.h"
#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap.h"
#include "media/audio/audio_manager.h"
#include "media/audio/audio_manager_internal.h"
#include "media/input/input.h"
#include "ui/callbacks.h"
#include "ui/focus.h"
#include "ui/grid.h"
#include "ui/layout.h"
#include "ui/layout_writer.h"
#include "ui/pointer.h"
#include "ui/ui.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"

namespace {

void registerRuntime() {
  uiRegisterSystemCallbacks();
  uiRegisterGridCallbacks();
}

// Memory, the file layer, input (no devices) and a started UI with a layout loaded from a
// scratch folder.
struct Engine {
  Engine() {
    memStartUp(256u << 20, 1u << 20);
    filePoolInit();
    fileLockCreate();
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
    uiSetDebugSink([](const char*) {});
    inputInstallBackends(nullptr, nullptr);
    inputInitialize();
    ClAudioManager::resumeForFocusGain();
    uiSetCallbackRegistrar(registerRuntime);
    uiInit();
    folder = std::filesystem::temp_directory_path().string() + "/pellmora_ui_runtime_bench_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder + "UI");
  }
  ~Engine() {
    uiShutdown();
    uiSetCallbackRegistrar(nullptr);
    inputShutdown();
    audioManagerResetFocus();
    std::filesystem::remove_all(folder);
    fileLockRelease();
    memShutDown();
  }
  bool load(const std::string& name, const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!euiWriterCompileText(text, &bytes, &error)) return false;
    archiveWriterWriteFile(folder + "UI/" + name + ".eui", bytes);
    // Layouts are found below the working folder (rooted names are refused).
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const bool loaded = uiLoadLayout(".\\", name.c_str()) == 1;
    std::filesystem::current_path(before);
    return loaded;
  }
  std::string folder;
};

std::string numbered(const char* prefix, int i, const char* suffix = "") {
  std::string s(prefix);
  s += std::to_string(i);
  s += suffix;
  return s;
}

// A shown screen with a 6 x 4 grid of buttons that forward their directions, and panels
// of timed widgets up to `widgets` in all.
std::string menuText(int widgets) {
  std::string t = "widget Root\n  widget TopLevelSwitcher\n    switch Screen\n    widget Screen\n"
                  "      event onTransitionIn\n        call systemImmediateTransitionIn\n"
                  "      event onTransitionInDoneAndIAmInFocus\n        call systemSetFocus #B0\n"
                  "      widget Grid\n        event onLoad\n          call systemGridRegisterChildren\n";
  for (const char* d : {"Left", "Right", "Down", "Up"}) {
    t += std::string("        event on") + d + "\n          call systemGridHandle" + d + "\n";
  }
  int made = 5;
  for (int b = 0; b < 24; ++b, ++made) {
    t += numbered("        widget B", b, "\n");
    t += "          intpair gridPos " + std::to_string(b % 6) + " " + std::to_string(b / 6) + "\n";
    for (const char* d : {"Left", "Right", "Down", "Up"}) {
      t += std::string("          event on") + d + "\n            call systemForwardEventToParent\n";
    }
    t += "          event onFocus\n            call systemIdle\n";
  }
  for (int p = 0; made < widgets; ++p) {
    t += numbered("      widget P", p, "\n");
    ++made;
    for (int i = 0; i < 24 && made < widgets; ++i, ++made) {
      t += numbered("        widget W", made, "\n");
      if (i % 4 == 0) t += "          event onTick\n            call systemSetTransitionDoneAndClickEventMaskAfterTimer\n";
    }
  }
  return t;
}

void BM_UiTick(benchmark::State& state) {
  Engine engine;
  const int widgets = 500;
  if (!engine.load("Menu", menuText(widgets)) || !uiSwitchTopLevel("Screen")) {
    state.SkipWithError("the menu did not load");
    return;
  }
  // Four connected slots: the keyboard and three pads; slot 1 also carries the pointer.
  for (int s = 0; s < 4; ++s) {
    inputSlots.connected[s] = 1;
    inputSlots.type[s] = s == 0 ? INPUT_SLOT_KEYBOARD : INPUT_SLOT_CONTROLLER;
  }
  for (int i = 0; i < UI_DETECTOR_COUNT; ++i) {
    const float x = static_cast<float>(i % 16) / 16.0f, y = static_cast<float>(i / 16) / 16.0f;
    uiDetectorCreate(uiFindWidget(numbered("B", i % 24).c_str()), x * 0.5f, y * 0.5f, x * 0.5f + 0.5f, y * 0.5f + 0.5f, 0);
  }
  uiSetClockSteps(1.0f / 60.0f, 1.0f / 60.0f);
  int64_t frames = 0;
  uint64_t tickNews = 0; // operator-new calls inside uiTick (the harness makes its own)
  auto frame = [&frames, &tickNews] {
    // The input frame: flip, clear, then every other frame Down or Up on slot 2 and the
    // pointer a step further.
    inputFrameIndex ^= 1;
    inputClearActionFrame();
    if (frames % 2 == 0) inputActionAdd(2, frames % 4 == 0 ? ACTION_DOWN : ACTION_UP, 1.0f);
    float* controls = inputSlots.controls[1];
    controls[CONTROL_POINTER0_ACTIVE] = 1.0f;
    controls[CONTROL_POINTER0_X] = static_cast<float>(frames % 97) / 97.0f;
    controls[CONTROL_POINTER0_Y] = static_cast<float>(frames % 89) / 89.0f;
    const uint64_t news = benchAllocations();
    uiTick();
    tickNews += benchAllocations() - news;
    ++frames;
  };
  // The first frames create the timers' values; the steady state allocates nothing.
  for (int i = 0; i < 8; ++i) frame();
  HeapStats before{}, after{};
  heapGetStats(HEAP_SYSTEM_SLOW, &before);
  tickNews = 0;
  static int64_t dispatched;
  dispatched = 0;
  uiSetDispatchObserver([](const ClWidget*, int32_t) { ++dispatched; });
  const int64_t first = frames;
  for (auto _ : state) frame();
  const int64_t measured = frames - first;
  heapGetStats(HEAP_SYSTEM_SLOW, &after);
  state.counters["widgets"] = uiWidgetMap.count;
  state.counters["detectors"] = uiDetectorsUsed();
  state.counters["heapBlocksPerFrame"] = measured ? static_cast<double>(after.usedChunks - before.usedChunks) / measured : 0;
  state.counters["newPerFrame"] = measured ? static_cast<double>(tickNews) / static_cast<double>(measured) : 0;
  state.counters["eventsPerFrame"] = measured ? static_cast<double>(dispatched) / static_cast<double>(measured) : 0;
  uiSetDispatchObserver(nullptr);
  std::memset(&inputSlots, 0, sizeof inputSlots);
}
BENCHMARK(BM_UiTick)->Unit(benchmark::kMicrosecond);

void BM_GridMoveFullTable(benchmark::State& state) {
  Engine engine;
  std::string t = "widget G\n";
  for (int c = 0; c < UI_GRID_SIDE; ++c) {
    for (int r = 0; r < UI_GRID_SIDE; ++r) {
      t += "  widget N" + std::to_string(c) + "_" + std::to_string(r) + "\n";
      t += "    intpair gridPos " + std::to_string(c) + " " + std::to_string(r) + "\n";
    }
  }
  if (!engine.load("Full", t)) {
    state.SkipWithError("the grid did not load");
    return;
  }
  ClWidget* grid = uiFindWidget("G");
  grid->setVisibleRecursively(1);
  uiGridRegisterChildren(grid);
  // The forwarder stays in the middle; every move searches a full half of the table.
  ClWidget* from = uiFindWidget("N16_16");
  uiForwardingStackPush(from);
  const int32_t directions[] = {UI_GRID_LEFT, UI_GRID_RIGHT, UI_GRID_DOWN, UI_GRID_UP};
  int64_t moves = 0;
  for (auto _ : state) {
    uiSetFocus(from, UI_SOURCE_ANY);
    uiGridMove(grid, directions[moves & 3], false);
    ++moves;
  }
  uiForwardingStackPop();
  state.counters["cells"] = UI_GRID_SIDE * UI_GRID_SIDE;
}
BENCHMARK(BM_GridMoveFullTable)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
