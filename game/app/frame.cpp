// The frame tick and the clocks. Both are tables of numbered rows in their documented
// order; an empty row (run null) holds the place of a subsystem not built yet and names
// what fills it.

#include "game/app/frame.h"

#include <algorithm>

#include "foundation/concurrency/jobs.h"
#include "foundation/concurrency/task_thread.h"
#include "foundation/data/load_queue.h"
#include "foundation/debug/debug_counters.h"
#include "foundation/time/timers.h"
#include "game/app/app.h"
#include "game/app/app_internal.h"
#include "game/app/app_services.h"
#include "game/app/shots.h"
#include "game/app/trace.h"
#include "game/modes/game_modes.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/movie/movie.h"
#include "media/input/input.h"
#include "media/input/mapper.h"
#include "media/input/rumble.h"
#include "platform/io.h"

static_assert(CLOCK_SYSTEM == TIMER_CLOCK_REAL && CLOCK_GAMEPLAY == TIMER_CLOCK_GAME,
              "timers name their clock by the same numbers");
static_assert(CLOCK_GAMEPLAY_STEP_MAX == TIMERS_GAME_STEP_MAX, "one clamp for the clock and the timers");

ClockChannel systemClock{};
ClockChannel gameplayClock{};
GameSpeedStack gameSpeedStack{};
int32_t lostControllerPlayers[2] = {0, 0};
int32_t selectDeviceReason = 0;
int32_t deviceSelectActive = 0;

ClockChannel* clockChannel(int32_t clock) {
  switch (clock) {
  case CLOCK_SYSTEM: return &systemClock;
  case CLOCK_GAMEPLAY: return &gameplayClock;
  default: return nullptr;
  }
}

void appClocksReset() {
  systemClock = ClockChannel{};
  gameplayClock = ClockChannel{};
}

// [SECTION] Game speed

int32_t gameSpeedPush(float speed) {
  if (gameSpeedStack.count >= GAME_SPEED_STACK_DEPTH) return 0;
  gameSpeedStack.entries[gameSpeedStack.count++] = speed;
  return 1;
}

int32_t gameSpeedPop() {
  if (gameSpeedStack.count <= 1) return 0;
  --gameSpeedStack.count;
  return 1;
}

float gameSpeedTop() { return gameSpeedStack.count > 0 ? gameSpeedStack.entries[gameSpeedStack.count - 1] : 1.0f; }

void gameSpeedReset() { gameSpeedStack = GameSpeedStack{}; }

// [SECTION] Time step

namespace {

struct TimeStepRow {
  int32_t number;
  const char* name;
  void (*run)(float dt);
};

void stepSystemClock(float dt) {
  systemClock.dt = dt;
  systemClock.total += dt;
}

void stepGameplayClock(float dt) {
  // A negative step (a counter read out of order) is no time at all for the game.
  const float step = (dt < 0.0f ? 0.0f : std::min(dt, CLOCK_GAMEPLAY_STEP_MAX)) * gameSpeedTop();
  gameplayClock.dt = step;
  gameplayClock.total += step;
}

void stepCountdowns(float) { timersAdvanceCountdowns(systemClock.dt, gameplayClock.dt); }
void stepStopwatches(float) { timersAdvanceStopwatches(systemClock.dt, gameplayClock.dt); }

// The player number is the device slot its mapper reads.
void stepInputMappers(float) { inputMapperRunAll(); }

constexpr TimeStepRow kTimeStep[] = {
    {1, "system clock", stepSystemClock},
    {2, "gameplay clock", stepGameplayClock},
    {3, "countdown timers", stepCountdowns},
    {4, "stopwatches", stepStopwatches},
    {5, "input mappers", stepInputMappers},
};

} // namespace

void appTimeStep(float dt) {
  for (const TimeStepRow& row : kTimeStep)
    if (row.run) row.run(dt);
}

// [SECTION] Frame tick

namespace {

struct FrameRow {
  int32_t number;
  const char* name;
  void (*run)(float dt);
};

void tickReapThreads(float) { threadsReap(); }

void tickJobsAndLoads(float) {
  jobPump();
  // Completion routines of overlapped reads run only inside this thread's alertable
  // sleeps; this is the frame's.
  platformSleepEx(0, true);
  loadQueueStep();
  loadQueueSweep();
}

void tickInput(float dt) {
  // The device poll (or the tester), key repeat, the action frame flip, the hold-off
  // countdown; the tester and the repeat run on this frame's real time.
  inputFrameUpdate(dt);
}

void tickRumbleAudioCounters(float) {
  rumbleUpdate();
  ClAudioManager::update();
  debugCountersDraw();
}

// The frame texture graphics start-up makes (null until then).
void tickMovie(float) {
  movieUpdate(gameSession.movieFrameTexture);
  appRendererMovieState();
}

// The store layer's rows (front end): the leaderboard layer's ready state, then the
// store's callback run and the statistics request.
void tickLeaderboardState(float) {
  if (appUpperServices().leaderboardTick) appUpperServices().leaderboardTick();
}

void tickStoreCallbacks(float) {
  if (appUpperServices().storeTick) appUpperServices().storeTick();
}

void tickQuitAction(float) {
  if (inputActionPressed(ACTION_QUIT)) {
    if (!appQuitRequested) appTrace("quit", "action");
    appQuitRequested = 1;
  }
}

// A mode that reports done is exited and the next one entered in this same frame.
void tickGameMode(float dt) { gameModeFrameTick(dt); }

constexpr FrameRow kFrameTick[] = {
    {1, "reap task threads", tickReapThreads},
    {2, "jobs and loads", tickJobsAndLoads},
    {3, "input", tickInput},
    {4, "rumble, audio, debug counters", tickRumbleAudioCounters},
    {5, "leaderboard state", tickLeaderboardState},
    {6, "movie", tickMovie},
    {7, "store callbacks", tickStoreCallbacks},
    {8, "game mode", tickGameMode},
    {9, "quit action", tickQuitAction},
};

constexpr bool rowsNumbered() {
  for (size_t i = 0; i < sizeof kFrameTick / sizeof kFrameTick[0]; ++i)
    if (kFrameTick[i].number != static_cast<int32_t>(i + 1)) return false;
  for (size_t i = 0; i < sizeof kTimeStep / sizeof kTimeStep[0]; ++i)
    if (kTimeStep[i].number != static_cast<int32_t>(i + 1)) return false;
  return true;
}
static_assert(rowsNumbered(), "rows keep their documented numbers");
static_assert(sizeof kFrameTick / sizeof kFrameTick[0] == 9 && sizeof kTimeStep / sizeof kTimeStep[0] == 5);

} // namespace

namespace {
int64_t g_frameNumber = 0;
} // namespace

int32_t appFrameTick(float dt) {
  const int64_t frame = g_frameNumber++;
  appTraceSetFrame(frame);
  for (const FrameRow& row : kFrameTick)
    if (row.run) row.run(dt);
  appTraceStoreCalls();
  appShotsFrameEnd(frame);
  // Row 10: the result.
  return appQuitRequested ? 0 : 1;
}

void appFrameNumberReset() { g_frameNumber = 0; }
