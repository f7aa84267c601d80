// The frame tick and the game's two clocks.
//
// appFrameTick runs the engine's per-frame services in a fixed order, then the current
// game mode's tick; appTimeStep, which every game mode calls first in its tick, advances
// the clocks, the countdown timers and the stopwatches. Both are ordered tables of rows
// like start-up's; rows of subsystems not built yet are empty. Main thread only; no
// heap use on either path.
#pragma once

#include <cstdint>

// [SECTION] Clocks

// The time step of this frame and the sum of all steps, in seconds.
struct ClockChannel {
  float dt;
  double total;
};

// Clock numbers, the ones timers, stopwatches, deferred events and animations name.
constexpr int32_t CLOCK_SYSTEM = 0;
constexpr int32_t CLOCK_GAMEPLAY = 1;
constexpr int32_t CLOCK_COUNT = 2;
// The gameplay clock never steps more than this per frame (times the speed), so a stall
// does not move the game's timers by more than one such step.
constexpr float CLOCK_GAMEPLAY_STEP_MAX = 0.15f; // seconds

extern ClockChannel systemClock;
extern ClockChannel gameplayClock;
// The channel of a clock number; null outside 0..CLOCK_COUNT-1.
ClockChannel* clockChannel(int32_t clock);

// [SECTION] Game speed

// The gameplay clock's scale: only the top entry is read. Start-up pushes 1.0.
constexpr int32_t GAME_SPEED_STACK_DEPTH = 32;
struct GameSpeedStack {
  float entries[GAME_SPEED_STACK_DEPTH];
  int32_t count;
};
extern GameSpeedStack gameSpeedStack;

// Pushes a speed. Returns 1, or 0 (nothing changed) when all 32 entries are taken.
int32_t gameSpeedPush(float speed);
// Pops the top speed. Returns 1, or 0 (nothing changed) when one entry or none is left:
// the start-up speed is never removed.
int32_t gameSpeedPop();
// The top speed; 1.0 for an empty stack.
float gameSpeedTop();
// Empties the stack (start-up, before it pushes 1.0).
void gameSpeedReset();

// [SECTION] Controller loss
// Written by the front-end tick for the control-device screen.

// Per player: 1 when the player lost his controller.
extern int32_t lostControllerPlayers[2];
// 0 one player, 1 two players, 2 re-selection after a lost controller.
extern int32_t selectDeviceReason;
// 1 while the control-device screen is in use.
extern int32_t deviceSelectActive;

// [SECTION] Frame

// One frame of dt seconds (the measured or fixed frame time). Returns 1 while the
// program goes on, 0 once appQuitRequested is set.
int32_t appFrameTick(float dt);
// The clocks' step for a frame of dt seconds:
//  - system clock: dt (negative steps included), total += dt in double;
//  - gameplay clock: dt clamped to 0..0.15 s, times the speed;
//  - countdown timers in use with time left lose their clock's step, never below 0;
//  - running stopwatches gain their clock's step.
void appTimeStep(float dt);
// Both clocks back to 0 (start-up).
void appClocksReset();
// The frame tick's count back to 0 (start-up): the trace numbers frames from 0.
void appFrameNumberReset();
