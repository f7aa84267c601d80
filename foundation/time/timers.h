// Countdown timers and stopwatches, advanced once per frame on one of two clocks.
//  - Clock 0 (real time) steps by the frame time; clock 1 (game time) by the frame time
//    clamped to 0..TIMERS_GAME_STEP_MAX seconds, times the time scale.
//  - Records come from fixed pools (1024 timers, 128 stopwatches); a full pool gives null.
//  - Main thread only.
//  - Results: records or null; releases 1 / 0; the step functions give seconds.
#pragma once

#include <cstdint>

#include "foundation/containers/indexed_pool.h"

constexpr int32_t TIMER_CLOCK_REAL = 0;
constexpr int32_t TIMER_CLOCK_GAME = 1;
constexpr int32_t TIMER_POOL_SIZE = 1024;
constexpr int32_t STOPWATCH_POOL_SIZE = 128;
constexpr float TIMERS_GAME_STEP_MAX = 0.15f; // seconds

struct CountdownTimer {
  float duration;  // seconds
  float remaining; // seconds, never below 0 after an advance
  int32_t clock;   // TIMER_CLOCK_*
  int32_t poolIndex;
};

struct Stopwatch {
  float elapsed; // seconds
  int32_t clock;
  int32_t running; // 1 while it counts
  int32_t poolIndex;
};

// Pool set-up (also empties a pool in use). Return 1.
int32_t timerPoolInit();
int32_t stopwatchPoolInit();

// A timer with duration 0, remaining 0 on the game clock; null when all are in use.
CountdownTimer* timerTake();
// 1, or 0 for a record that is not in use.
int32_t timerRelease(CountdownTimer* timer);
// A stopwatch with elapsed 0, not running, on the game clock; null when all are in use.
Stopwatch* stopwatchTake();
int32_t stopwatchRelease(Stopwatch* stopwatch);

// The step of each clock for one frame of frameSeconds at timeScale.
float timersRealStep(float frameSeconds);
float timersGameStep(float frameSeconds, float timeScale);
// The frame step: every timer in use with remaining > 0 loses its clock's step (the
// result clamped to 0..FLT_MAX); every running stopwatch gains its clock's step.
void timersAdvance(float frameSeconds, float timeScale);
// The two halves of timersAdvance with the clocks' steps (seconds) given, for a caller
// that keeps the clocks itself.
void timersAdvanceCountdowns(float realStep, float gameStep);
void timersAdvanceStopwatches(float realStep, float gameStep);

// The pools, for inspection.
const IndexedPool<CountdownTimer, TIMER_POOL_SIZE>& timerPool();
const IndexedPool<Stopwatch, STOPWATCH_POOL_SIZE>& stopwatchPool();
