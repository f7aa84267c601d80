// The primitive batches of one frame on empty tables (both calls, six jobs made, split and
// waited for with the workers up): the cost every rendered frame pays while nothing fills
// the tables. Workers: one per logical processor.
#include <benchmark/benchmark.h>

#include "foundation/concurrency/jobs.h"
#include "render/camera.h"
#include "render/prim_batch.h"
#include "render/sprite_batch.h"

namespace {

void PrimBatchesEmpty(benchmark::State& state) {
  if (!jobSystemInit() || !primBatchesInit()) {
    state.SkipWithError("no job system");
    jobSystemShutdown();
    return;
  }
  const float* camera = cameraGamePosition();
  for (auto _ : state) {
    primBatchesBuild(SPRITE_PASS_UNDRAWN_4, camera);
    primBatchesBuild(SPRITE_PASS_UNDRAWN_2, camera);
  }
  state.counters["workers"] = workersCount();
  primBatchesShutdown();
  jobSystemShutdown();
}
BENCHMARK(PrimBatchesEmpty)->Unit(benchmark::kMicrosecond);

} // namespace
