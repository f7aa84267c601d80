// One frame of the application shell with its engine up (task threads, workers, the
// load queue, the file lock): appFrameTick, whose game-mode row runs appTimeStep, with
// 1024 countdown timers and 128 stopwatches in use; and appTimeStep alone. Reports the
// heap allocations per frame, operator new and the engine's heap 4 both.
#include <benchmark/benchmark.h>

#include "bench/support/memory_bench_main.h"
#include "bench/support/alloc_count.h"
#include "foundation/concurrency/jobs.h"
#include "foundation/concurrency/task_thread.h"
#include "foundation/data/load_queue.h"
#include "foundation/files/file.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "foundation/time/timers.h"
#include "game/app/app.h"
#include "game/app/frame.h"

namespace {

void fillPools() {
  timerPoolInit();
  stopwatchPoolInit();
  // Long enough that no timer reaches 0 while the benchmark runs: each stays in the walk.
  for (int32_t i = 0; i < TIMER_POOL_SIZE; ++i) {
    CountdownTimer* t = timerTake();
    t->remaining = 1.0e9f;
    t->clock = i % 2;
  }
  for (int32_t i = 0; i < STOPWATCH_POOL_SIZE; ++i) {
    Stopwatch* s = stopwatchTake();
    s->running = i % 4 != 0;
    s->clock = i % 2;
  }
}

int32_t heapChunksInUse() {
  heapCollectStats();
  HeapStats stats{};
  return heapGetStats(HEAP_SYSTEM_SLOW, &stats) ? stats.usedChunks : -1;
}

template <typename Frame>
void runFrames(benchmark::State& state, Frame frame) {
  fillPools();
  frame(); // first-use set-up (the thread's completion queue) is not a frame's cost
  const uint64_t newsBefore = benchAllocations();
  const int32_t chunksBefore = heapChunksInUse();
  for (auto _ : state) frame();
  state.counters["new_per_frame"] =
      benchmark::Counter(static_cast<double>(benchAllocations() - newsBefore), benchmark::Counter::kAvgIterations);
  state.counters["heap4_chunks_delta"] = static_cast<double>(heapChunksInUse() - chunksBefore);
  benchmark::DoNotOptimize(systemClock.total);
}

void BM_FrameTick(benchmark::State& state) {
  runFrames(state, [] { benchmark::DoNotOptimize(appFrameTick(1.0f / 60)); });
}
BENCHMARK(BM_FrameTick);

void BM_TimeStep(benchmark::State& state) {
  runFrames(state, [] { appTimeStep(1.0f / 60); });
}
BENCHMARK(BM_TimeStep);

void engineUp() {
  threadsInit();
  fileLockCreate();
  settingsInit();
  jobSystemInit();
  gameSpeedReset();
  gameSpeedPush(1.0f);
}

void engineDown() {
  jobSystemShutdown();
  loadQueueShutdown();
  settingsShutdown();
  fileLockRelease();
  threadsShutdown();
}

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithMemory(argc, argv, 64u << 20, 1u << 20, engineUp, engineDown);
}
