/*
 * Keeps countdown timers and stopwatches in two static pools and moves those in use forward by a
 * frame's step. Callers take a record, set its fields directly and give it back; in between, the
 * advance functions walk the used part of the pool's pointer list and pick the real or game step
 * by the record's clock. A countdown that reaches 0 stays in use until released.
 */
#include "foundation/time/timers.h"

#include <algorithm>
#include <cfloat>

namespace {

IndexedPool<CountdownTimer, TIMER_POOL_SIZE> gTimers;
IndexedPool<Stopwatch, STOPWATCH_POOL_SIZE> gStopwatches;

inline float stepOf(int32_t clock, float realStep, float gameStep) {
  // Any clock value other than TIMER_CLOCK_REAL counts as game time.
  return clock == TIMER_CLOCK_REAL ? realStep : gameStep;
}

} // namespace

int32_t timerPoolInit() { return indexedPoolInit(gTimers); }
int32_t stopwatchPoolInit() { return indexedPoolInit(gStopwatches); }

CountdownTimer* timerTake() {
  CountdownTimer* timer = indexedPoolTake(gTimers);
  if (timer) {
    timer->duration = 0.0f;
    timer->remaining = 0.0f;
    timer->clock = TIMER_CLOCK_GAME;
  }
  return timer;
}

int32_t timerRelease(CountdownTimer* timer) { return indexedPoolRelease(gTimers, timer); }

Stopwatch* stopwatchTake() {
  Stopwatch* stopwatch = indexedPoolTake(gStopwatches);
  if (stopwatch) {
    stopwatch->elapsed = 0.0f;
    stopwatch->clock = TIMER_CLOCK_GAME;
    stopwatch->running = 0;
  }
  return stopwatch;
}

int32_t stopwatchRelease(Stopwatch* stopwatch) { return indexedPoolRelease(gStopwatches, stopwatch); }

float timersRealStep(float frameSeconds) { return frameSeconds; }

float timersGameStep(float frameSeconds, float timeScale) {
  // Scaling follows the clamp, so the result can exceed the maximum: a 0.5 s frame at scale 2
  // gives 0.3.
  return std::clamp(frameSeconds, 0.0f, TIMERS_GAME_STEP_MAX) * timeScale;
}

void timersAdvance(float frameSeconds, float timeScale) {
  const float realStep = timersRealStep(frameSeconds);
  const float gameStep = timersGameStep(frameSeconds, timeScale);
  timersAdvanceCountdowns(realStep, gameStep);
  timersAdvanceStopwatches(realStep, gameStep);
}

void timersAdvanceCountdowns(float realStep, float gameStep) {
  for (int32_t i = 0; i < gTimers.used; ++i) {
    CountdownTimer* timer = gTimers.pointers[i];
    // Written as a negation so that a NaN is skipped too.
    if (!(timer->remaining > 0.0f)) continue;
    // An overshoot ends at exactly 0: 0.1 left minus a step of 0.15 gives 0, not -0.05.
    timer->remaining = std::clamp(timer->remaining - stepOf(timer->clock, realStep, gameStep), 0.0f, FLT_MAX);
  }
}

void timersAdvanceStopwatches(float realStep, float gameStep) {
  for (int32_t i = 0; i < gStopwatches.used; ++i) {
    Stopwatch* stopwatch = gStopwatches.pointers[i];
    if (stopwatch->running) stopwatch->elapsed += stepOf(stopwatch->clock, realStep, gameStep);
  }
}

const IndexedPool<CountdownTimer, TIMER_POOL_SIZE>& timerPool() { return gTimers; }
const IndexedPool<Stopwatch, STOPWATCH_POOL_SIZE>& stopwatchPool() { return gStopwatches; }
