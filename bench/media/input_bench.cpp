// BM_InputFrame: one frame of the input order (device poll, key repeat, frame flip,
// hold-off, action clear), the 16 players' mappers and inputTrackLastDeviceKind, with
// the keyboard and 15 scripted pads connected, buttons and keys held, sticks deflected.
// Reports heap allocations per frame: operator new, and heapAlloc through a link-time
// wrap.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/support/memory_bench_main.h"
#include "bench/support/alloc_count.h"
#include "foundation/settings/settings.h"
#include "foundation/time/timers.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/mapper.h"
#include "platform/input/input_script.h"

namespace {
uint64_t g_heapAllocs = 0;
}

extern "C" void* __real__Z9heapAllocim(int32_t index, size_t size);
extern "C" void* __real__Z16heapAllocAlignedimm(int32_t index, size_t size, size_t alignment);
extern "C" void* __wrap__Z9heapAllocim(int32_t index, size_t size) {
  ++g_heapAllocs;
  return __real__Z9heapAllocim(index, size);
}
extern "C" void* __wrap__Z16heapAllocAlignedimm(int32_t index, size_t size, size_t alignment) {
  ++g_heapAllocs;
  return __real__Z16heapAllocAlignedimm(index, size, alignment);
}

namespace {

std::string benchScript() {
  std::string s;
  for (int h = 1; h <= 15; ++h) {
    const std::string pad = std::to_string(100 + h);
    s += "0 connect " + pad + " xbox360\n";
    s += "0 button " + pad + (h % 2 ? " a" : " dpup") + " down\n";
    s += "0 axis " + pad + " leftx " + (h % 3 ? "0.8" : "-0.3") + "\n";
  }
  s += "0 key Return down\n0 key Up down\n";
  return s;
}

void BM_InputFrame(benchmark::State& state) {
  settingsInit();
  timerPoolInit();
  ClInputScript script;
  std::string error;
  const std::string text = benchScript();
  if (!script.parse(text.data(), text.size(), "bench", false, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  ClScriptedInput devices(&script);
  inputInstallBackends(devices.keyboard(), devices.controllers());
  inputInitialize();
  for (int32_t p = 0; p < INPUT_PLAYER_COUNT; ++p) inputMapperPush(p, inputMapperMenus());
  const auto frame = [] {
    inputFrameUpdate(1.0f / 60.0f);
    inputMapperRunAll();
    inputTrackLastDeviceKind();
  };
  frame(); // the pads connect and the slots fill
  if (inputSlots.type[15] != INPUT_SLOT_CONTROLLER) state.SkipWithError("the pads did not connect");
  // inputInitialize allocated its arrays through heapAlloc: the count must have seen it.
  if (g_heapAllocs == 0) state.SkipWithError("the heapAlloc wrap is not in place");

  const uint64_t newsBefore = benchAllocations();
  const uint64_t heapBefore = g_heapAllocs;
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(inputActionArrays[7][ACTION_RIGHT].frame[inputFrameIndex]);
  }
  state.counters["new_per_frame"] =
      benchmark::Counter(static_cast<double>(benchAllocations() - newsBefore), benchmark::Counter::kAvgIterations);
  state.counters["heapAlloc_per_frame"] =
      benchmark::Counter(static_cast<double>(g_heapAllocs - heapBefore), benchmark::Counter::kAvgIterations);

  inputShutdown();
  inputMapperClearStacks();
  inputInstallBackends(nullptr, nullptr);
  settingsShutdown();
}
BENCHMARK(BM_InputFrame);

} // namespace

int main(int argc, char** argv) { return runBenchmarksWithMemory(argc, argv, 32u << 20, 1u << 20); }
