// The UI core's costs: loading and building a 2,000-widget layout (10 values and 2
// events per widget) from its file and from memory, a value lookup by hash, and one
// frame's tick of a 500-widget tree whose colours fade, with the heap blocks and
// operator-new calls it takes per frame.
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
#include "ui/layout.h"
#include "ui/layout_writer.h"
#include "ui/ui.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"

namespace {

// Measures loading a layout, looking up a value and ticking a tree of widgets, each on an engine
// started for that run alone. treeText writes a layout as text and image compiles it to bytes,
// which reach the UI through a file or through a UiLayoutEntry that points into a vector. That
// vector must therefore live until the UI is shut down and the entry's relocation released. Engine
// brings up memory, files and archives, while each benchmark calls uiInit itself.
struct Engine {
  // Memory comes up first and goes down last. Google Benchmark may call a benchmark function
  // several times while it settles the iteration count, so this start and the matching shutdown
  // can repeat within one process.
  Engine() {
    memStartUp(256u << 20, 1u << 20);
    filePoolInit();
    fileLockCreate();
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
    // Drops debug messages, so printing them does not disturb the timings.
    uiSetDebugSink([](const char*) {});
  }
  ~Engine() {
    // The benchmarks have already called uiShutdown by this point, so it has to accept a second
    // call.
    uiShutdown();
    fileLockRelease();
    memShutDown();
  }
};

std::string numbered(const char* prefix, int i, const char* suffix) {
  std::string s(prefix);
  s += std::to_string(i);
  s += suffix;
  return s;
}

// One root, groups of `perGroup` widgets under it, `widgets` in all.
std::string treeText(int widgets, int perGroup, bool values) {
  std::string text = "widget Root\n";
  // Rounds up the groups needed below the root, each taking perGroup + 1 widgets. For 2,000
  // widgets and 49 per group, (1999 + 49) / 50 gives 40 groups, and the check on made leaves the
  // last one with 48.
  const int groups = (widgets - 1 + perGroup) / (perGroup + 1);
  int made = 1;
  for (int g = 0; g < groups && made < widgets; ++g) {
    text += numbered("  widget G", g, "\n");
    ++made;
    // Widgets are numbered by the running total, which also counts the root and the groups. The
    // first one is therefore W2, and with 49 per group W50 is followed by W52.
    for (int i = 0; i < perGroup && made < widgets; ++i, ++made) {
      text += numbered("    widget W", made, "\n");
      if (!values) continue;
      // Odd values are 1.5 and even ones 2.5; the lookup benchmark relies on value7 being 1.5.
      for (int v = 0; v < 10; ++v) text += numbered("      float value", v, v % 2 ? " 1.5\n" : " 2.5\n");
      text += "      event onClick default=systemButtonClick\n        call systemPlaySound \"UISelect\" 1\n";
      text += "      event onFocus\n        call systemSetColour #textColor 0.25\n";
    }
  }
  return text;
}

std::vector<uint8_t> image(const std::string& text) {
  std::vector<uint8_t> out;
  std::string error;
  // The text is generated here, so a compile error means it no longer fits the layout format, and
  // stopping is better than timing an empty image.
  if (!euiWriterCompileText(text, &out, &error)) std::abort();
  return out;
}

void BM_LayoutLoadFromFile(benchmark::State& state) {
  Engine engine;
  const int widgets = benchSize(2000, 200);
  const std::vector<uint8_t> bytes = image(treeText(widgets, 49, true));
  // The process id keeps two runs at the same time out of each other's folder.
  const std::string folder = std::filesystem::temp_directory_path().string() + "/pellmora_ui_bench_" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(folder + "UI");
  archiveWriterWriteFile(folder + "UI/Big.eui", bytes);
  // Layouts are found below the working folder (rooted names are refused).
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  for (auto _ : state) {
    // Each pass needs a fresh UI to load the layout into; its start and shutdown are kept out of
    // the measured time.
    state.PauseTiming();
    uiInit();
    state.ResumeTiming();
    if (uiLoadLayout(".\\", "Big") != 1) state.SkipWithError("the layout did not load");
    state.PauseTiming();
    uiShutdown();
    state.ResumeTiming();
  }
  // Leaves the temporary folder before deleting it.
  std::filesystem::current_path(before);
  std::filesystem::remove_all(folder);
  state.counters["widgets"] = widgets;
  state.counters["fileBytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LayoutLoadFromFile)->Unit(benchmark::kMillisecond);

void BM_LayoutInstantiateFromMemory(benchmark::State& state) {
  Engine engine;
  const int widgets = benchSize(2000, 200);
  const std::vector<uint8_t> bytes = image(treeText(widgets, 49, true));
  std::vector<uint8_t> copy;
  for (auto _ : state) {
    state.PauseTiming();
    uiInit();
    // Instantiation is handed a writable image, so every pass starts from a new copy and bytes
    // stays as compiled.
    copy = bytes;
    UiLayoutEntry entry{};
    entry.image = copy.data();
    entry.imageSize = static_cast<uint32_t>(copy.size());
    state.ResumeTiming();
    if (uiLayoutInstantiate(&entry) != 1) state.SkipWithError("the layout was refused");
    state.PauseTiming();
    // The UI goes down before the relocation is released, in the same order as in the other
    // benchmarks that fill an entry by hand.
    uiShutdown();
    uiLayoutRelease(&entry.relocation);
    state.ResumeTiming();
  }
  state.counters["widgets"] = widgets;
}
BENCHMARK(BM_LayoutInstantiateFromMemory)->Unit(benchmark::kMillisecond);

void BM_GetFloatByHash(benchmark::State& state) {
  Engine engine;
  uiInit();
  std::vector<uint8_t> bytes = image(treeText(3, 1, true)); // Root, G0, W2
  UiLayoutEntry entry{};
  entry.image = bytes.data();
  entry.imageSize = static_cast<uint32_t>(bytes.size());
  uiLayoutInstantiate(&entry);
  const ClWidget* w = uiFindWidget("W2");
  // Hashed once outside the loop, so only the lookup is timed.
  const int32_t hash = nameHash("value7");
  // 1.5 is exact in binary, so comparing with != is sound. After SkipWithError the loop runs no
  // pass, so a null w is never used there.
  if (!w || w->getFloatByHash(hash) != 1.5f) state.SkipWithError("the widget or its value is missing");
  for (auto _ : state) benchmark::DoNotOptimize(w->getFloatByHash(hash));
  uiShutdown();
  uiLayoutRelease(&entry.relocation);
}
BENCHMARK(BM_GetFloatByHash);

void BM_TickWithFades(benchmark::State& state) {
  Engine engine;
  uiInit();
  const int widgets = 500;
  std::vector<uint8_t> bytes = image(treeText(widgets, 24, false));
  UiLayoutEntry entry{};
  entry.image = bytes.data();
  entry.imageSize = static_cast<uint32_t>(bytes.size());
  if (uiLayoutInstantiate(&entry) != 1) std::abort();
  for (int i = 0; i < uiWidgetMap.growAt; ++i) {
    // A zero key marks an empty slot, which has no widget to animate.
    if (!uiWidgetMap.keys[i]) continue;
    auto* w = static_cast<ClWidget*>(uiWidgetMap.values[i]);
    w->textureColour.fadeTo(1.0e7f, 0xFFFFFFFFu, 0.0f); // seconds: runs for the whole benchmark
    // A second animation beside the long fade, so both colours of the widget are moving during the
    // ticks.
    ColourParams pulse{};
    pulse.type = COLOUR_INTERP_PULSE;
    pulse.ease = INTERP_EASE_COSINE;
    pulse.startColour = 0xFF000000u;
    pulse.targetColour = 0xFFFF8000u;
    pulse.duration = 0.75f;
    w->textColour.start(pulse);
  }
  // A fixed step of 1/60 second makes the frames independent of real speed: the 0.75 second pulse
  // spans 45 of them.
  uiSetClockSteps(1.0f / 60.0f, 1.0f / 60.0f);
  HeapStats before{}, after{};
  // Read after the layout and the fades are set up, so their allocations are not charged to the
  // frames.
  heapGetStats(HEAP_SYSTEM_SLOW, &before);
  const uint64_t newsBefore = benchAllocations();
  int64_t frames = 0;
  for (auto _ : state) {
    entry.root->tick();
    uiDeferredEventsCountdown();
    ++frames;
  }
  heapGetStats(HEAP_SYSTEM_SLOW, &after);
  state.counters["widgets"] = uiWidgetMap.count;
  // A difference in chunks in use shows what the frames kept, whereas newPerFrame counts every
  // call to operator new, even if the memory was freed at once. Both give 0 if no frame ran.
  state.counters["heapBlocksPerFrame"] = frames ? static_cast<double>(after.usedChunks - before.usedChunks) / frames : 0;
  state.counters["newPerFrame"] = frames ? static_cast<double>(benchAllocations() - newsBefore) / frames : 0;
  uiShutdown();
  uiLayoutRelease(&entry.relocation);
}
BENCHMARK(BM_TickWithFades)->Unit(benchmark::kMicrosecond);

} // namespace

// The stock main is enough, because each benchmark starts memory through its own Engine.
BENCHMARK_MAIN();
