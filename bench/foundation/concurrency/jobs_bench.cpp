// Job graph costs with 1-16 workers: submit-to-start latency of one task, a create+wait
// round trip of a fanned-out job, and the pump's own overhead with nothing to hand out.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "foundation/concurrency/jobs.h"
#include "foundation/concurrency/jobs_internal.h"
#include "bench/support/memory_bench_main.h"
#include "foundation/memory/heap.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lives on the benchmark's stack and is written inside the task; it is read only after jobWait has
// returned.
struct LatencyProbe {
  Clock::time_point started;
};

// Hands the job's context on as the data of its single task, which is how the probe's address
// reaches stampExecute.
void oneTaskSplit(void* context, Job* job) { jobSubmitTask(job, context); }
void stampExecute(void* data) { static_cast<LatencyProbe*>(data)->started = Clock::now(); }

std::atomic<int64_t> g_sink{0};
// Submits 64 tasks whose data is the index itself in pointer form; it is converted back to a
// number and never dereferenced.
void fanSplit(void*, Job* job) {
  for (intptr_t i = 0; i < 64; ++i) jobSubmitTask(job, reinterpret_cast<void*>(i));
}
// A small fixed load of 2000 steps. Adding the sum to g_sink keeps the loop from being optimised
// away; relaxed order is enough because no other data is published through it.
void fanExecute(void* data) {
  int64_t s = 0;
  for (int64_t k = 0; k < 2000; ++k) s += (k ^ reinterpret_cast<intptr_t>(data)) & 7;
  g_sink.fetch_add(s, std::memory_order_relaxed);
}

// Starts and stops the whole job system around each run, so that every worker count begins with a
// fresh set of workers.
class JobsBench : public benchmark::Fixture {
public:
  void SetUp(benchmark::State& state) override {
    // Has to come before jobSystemInit for the init to see the count of this run.
    workersSetCountOverride(static_cast<int32_t>(state.range(0)));
    jobSystemInit();
    jobRegisterType(0, JobType{oneTaskSplit, stampExecute, nullptr});
    jobRegisterType(1, JobType{fanSplit, fanExecute, nullptr});
  }
  void TearDown(benchmark::State&) override {
    jobSystemShutdown();
    // Reset after the shutdown so that one run's count does not carry over.
    workersSetCountOverride(0);
  }
};

BENCHMARK_DEFINE_F(JobsBench, SubmitToStart)(benchmark::State& state) {
  LatencyProbe probe;
  for (auto _ : state) {
    Job* job = nullptr;
    const Clock::time_point t0 = Clock::now();
    jobCreate(0, &probe, &job);
    jobWait(job);
    // Only the span from before jobCreate to the stamp in the task is reported; the rest of
    // jobWait is left out, which is why the benchmark is registered with UseManualTime.
    state.SetIterationTime(std::chrono::duration<double>(probe.started - t0).count());
  }
}
// Doubles from 1 to 16, giving 1, 2, 4, 8 and 16 workers.
BENCHMARK_REGISTER_F(JobsBench, SubmitToStart)->RangeMultiplier(2)->Range(1, 16)->UseManualTime();

BENCHMARK_DEFINE_F(JobsBench, FanOut64RoundTrip)(benchmark::State& state) {
  for (auto _ : state) {
    Job* job = nullptr;
    jobCreate(1, nullptr, &job);
    jobWait(job);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK_REGISTER_F(JobsBench, FanOut64RoundTrip)->RangeMultiplier(2)->Range(1, 16);

BENCHMARK_DEFINE_F(JobsBench, IdlePump)(benchmark::State& state) {
  for (auto _ : state) jobPump();
}
BENCHMARK_REGISTER_F(JobsBench, IdlePump)->RangeMultiplier(2)->Range(1, 16);

} // namespace

int main(int argc, char** argv) { return runBenchmarksWithMemory(argc, argv, 64u << 20, 4u << 20); }
