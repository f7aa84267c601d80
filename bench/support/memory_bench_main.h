// The body of main() for the benchmarks that need memory up: the heaps start with the
// given arena sizes before Google Benchmark runs and are torn down after it. `before`
// and `after` (optional) run with memory up, around the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

#include "foundation/memory/heap.h"

inline int runBenchmarksWithMemory(int argc, char** argv, size_t arenaBytes, size_t audioBytes,
                                   void (*before)() = nullptr, void (*after)() = nullptr) {
  if (!memStartUp(arenaBytes, audioBytes)) return 1;
  if (before) before();
  benchmark::Initialize(&argc, argv);
  int status = 1;
  if (!benchmark::ReportUnrecognizedArguments(argc, argv)) {
    benchmark::RunSpecifiedBenchmarks();
    status = 0;
  }
  benchmark::Shutdown();
  if (after) after();
  memShutDown();
  return status;
}
