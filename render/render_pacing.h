// The present cadence: one frame every 1/60 s of the render thread's own clock.
//
//  - Before a present (renderPaceBegin): period = frequency / 60; the target is clamped
//    into [now - period, now + period], so a long stall causes no burst of catch-up
//    frames and running early is limited to one period; the sync interval is 1 when now
//    is not past the target, else 0.
//  - After it (renderPaceEnd): waits until the counter reaches the target, then moves
//    the target on by one period. The wait sleeps until about 1 ms before the target and
//    yields for the rest: no busy spin.
//  - Counter, sleeper and yield are a table, so tests run the cadence on a fake clock.
//  - Render thread only (or whichever thread owns the pacer).
#pragma once

#include <cstdint>

struct RenderPaceOps {
  uint64_t (*counter)();                 // ticks, monotonic
  uint64_t frequency;                    // ticks per second
  void (*sleepUntil)(uint64_t counter);  // sleeps until the counter reaches the value
  void (*yield)();
  uint64_t (*threadCpuNanoseconds)();    // CPU time of the waiting thread (statistics)
};

// The real high-resolution counter (nanoseconds), clock_nanosleep, sched_yield.
const RenderPaceOps& renderPaceOpsReal();

// How long before the target the sleep ends and yielding begins: 1 ms.
constexpr uint64_t RENDER_PACE_YIELD_WINDOW_NS = 1000000;

struct RenderPacer {
  double target = 0.0; // counter ticks; 0 at start
  // Statistics of the waits (renderPaceEnd with wait).
  uint64_t waits = 0;
  uint64_t waitWallTicks = 0;
  uint64_t waitCpuNanoseconds = 0;
  uint64_t sleeps = 0;
  uint64_t yields = 0;
};

// Steps before the present. Returns the sync interval (1 on time, 0 late); *now gets the
// counter read (may be null).
uint32_t renderPaceBegin(RenderPacer* pacer, const RenderPaceOps& ops, double* now);
// Steps after the present: the wait (when wait is true) and the next target.
void renderPaceEnd(RenderPacer* pacer, const RenderPaceOps& ops, bool wait);
