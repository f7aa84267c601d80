// PacingJitter: paced empty frames headless through the real hand-over (the EGL device,
// the render thread, the whole composition chain of an empty frame, present and the
// 1/60 s wait). Counters:
//  - mean_ms, sigma_ms: the intervals between presents (goal 16.667 +- 0.05, sigma < 0.5);
//  - wait_cpu_share: the render thread's CPU time inside its waits over their wall time
//    (goal < 0.1; a spin would be 1.0);
//  - process_cpu_share: the whole process's CPU time over the run's wall time.
// 600 frames; 30 under PELLMORA_BENCH_SMOKE.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "foundation/data/engine_state.h"
#include "foundation/settings/engine_vars.h"
#include "foundation/settings/settings.h"
#include "platform/window/window.h"
#include "render/graphics_startup.h"
#include "render/render_device.h"
#include "render/render_device_internal.h"
#include "render/render_thread.h"
#include "render/shader.h"

namespace {

std::vector<double> g_presents; // counter ticks (ns)

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void pacingJitter(benchmark::State& state) {
  const int frames = benchSize(600, 30);
  settingsInit();
  engineVarsInit();
  engineStateInit();
  windowForceMode(WINDOW_MODE_HEADLESS);
  GraphicsProfileFields profile{2, 1, 640, 360};
  graphicsStartup(&profile);
  renderSetPresentObserver([](double counter, uint32_t) { g_presents.push_back(counter); });
  double mean = 0, sigma = 0, waitShare = 0, processShare = 0;
  for (auto _ : state) {
    g_presents.clear();
    g_presents.reserve(static_cast<size_t>(frames) + 8);
    // Settle the cadence first: the first frames find the target far behind.
    for (int i = 0; i < 3; ++i) renderFrameSubmit(1.0f / 60.0f);
    g_presents.clear();
    const RenderPacer before = renderPacerState();
    const double cpu0 = processCpuSeconds(), wall0 = wallSeconds();
    for (int i = 0; i < frames; ++i) renderFrameSubmit(1.0f / 60.0f);
    const double cpu1 = processCpuSeconds(), wall1 = wallSeconds();
    const RenderPacer& after = renderPacerState();
    std::vector<double> intervals;
    for (size_t i = 1; i < g_presents.size(); ++i) intervals.push_back((g_presents[i] - g_presents[i - 1]) * 1e-6);
    mean = 0;
    for (double v : intervals) mean += v;
    mean /= intervals.empty() ? 1.0 : static_cast<double>(intervals.size());
    sigma = 0;
    for (double v : intervals) sigma += (v - mean) * (v - mean);
    sigma = intervals.size() > 1 ? std::sqrt(sigma / static_cast<double>(intervals.size() - 1)) : 0.0;
    const double waitWall = static_cast<double>(after.waitWallTicks - before.waitWallTicks);
    waitShare = waitWall > 0 ? static_cast<double>(after.waitCpuNanoseconds - before.waitCpuNanoseconds) / waitWall : 0.0;
    processShare = (cpu1 - cpu0) / (wall1 - wall0);
  }
  state.counters["mean_ms"] = mean;
  state.counters["sigma_ms"] = sigma;
  state.counters["wait_cpu_share"] = waitShare;
  state.counters["process_cpu_share"] = processShare;
  renderSetPresentObserver(nullptr);
  graphicsReleaseAll();
  windowForceMode(WINDOW_MODE_UNDECIDED);
  engineStateShutdown();
  engineVarsShutdown();
  settingsShutdown();
}
BENCHMARK(pacingJitter)->Name("PacingJitter")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
