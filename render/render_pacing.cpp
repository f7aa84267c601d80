/*
 * Holds presents to 60 per second by moving a target, in counter ticks, forward one period per
 * frame. The begin step judges on time or late against that target and the end step waits for it,
 * so the two must run in that order with the same ops table. The pacer carries the target from one
 * frame to the next.
 */
#include "render/render_pacing.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"

namespace {

const RenderPaceOps kReal = {platformPerformanceCounterReal, 1000000000u, platformSleepUntilCounter, platformYield,
                             platformThreadCpuNanoseconds};

} // namespace

const RenderPaceOps& renderPaceOpsReal() { return kReal; }

uint32_t renderPaceBegin(RenderPacer* pacer, const RenderPaceOps& ops, double* now) {
  const double period = static_cast<double>(ops.frequency) / 60.0;
  const double t = static_cast<double>(ops.counter());
  // At 1e9 ticks per second a period is about 16,666,667 ticks. A new pacer's target of 0 read at
  // 5,000,000,000 rises to about 4,983,333,333, so that call returns 0.
  pacer->target = std::clamp(pacer->target, t - period, t + period);
  if (now) *now = t;
  return t <= pacer->target ? 1u : 0u;
}

void renderPaceEnd(RenderPacer* pacer, const RenderPaceOps& ops, bool wait) {
  const double period = static_cast<double>(ops.frequency) / 60.0;
  if (wait) {
    const uint64_t began = ops.counter();
    const uint64_t cpuBegan = ops.threadCpuNanoseconds ? ops.threadCpuNanoseconds() : 0;
    // The target as a counter value: the first tick at or after it.
    const double targetTicks = pacer->target;
    const double window = static_cast<double>(ops.frequency) * (static_cast<double>(RENDER_PACE_YIELD_WINDOW_NS) / 1e9);
    uint64_t now = began;
    while (static_cast<double>(now) < targetTicks) {
      const double left = targetTicks - static_cast<double>(now);
      if (left > window) {
        // Sleep until the yield window opens; a sleep that ends early comes round again.
        ops.sleepUntil(static_cast<uint64_t>(std::ceil(targetTicks - window)));
        ++pacer->sleeps;
      } else {
        ops.yield();
        ++pacer->yields;
      }
      now = ops.counter();
    }
    ++pacer->waits;
    pacer->waitWallTicks += now > began ? now - began : 0;
    if (ops.threadCpuNanoseconds) pacer->waitCpuNanoseconds += ops.threadCpuNanoseconds() - cpuBegan;
  }
  // Steps from the old target, not from now, so a wait that overshoots does not shift later
  // frames.
  pacer->target += period;
}
