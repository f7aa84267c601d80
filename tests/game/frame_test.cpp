// The clocks, the game speed, the frame time and the frame tick's rows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "foundation/concurrency/lock.h"
#include "foundation/concurrency/task_thread.h"
#include "foundation/concurrency/task_thread_internal.h"
#include "foundation/data/load_queue.h"
#include "foundation/files/file.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "foundation/time/timers.h"
#include "game/app/app.h"
#include "game/app/app_internal.h"
#include "game/app/frame.h"
#include "platform/clock.h"
#include "platform/io_internal.h"
#include "render/graphics_startup.h"
#include "tests/support/test_support.h"

namespace {

// The pools, clocks and speed stack are globals that outlive a test, so each test begins with
// fresh pools, reset clocks and a stack holding the single entry 1.0. A speed pushed by a test
// goes on top of that entry and becomes the one in force.
class Clocks : public testing::Test {
protected:
  void SetUp() override {
    timerPoolInit();
    stopwatchPoolInit();
    appClocksReset();
    gameSpeedReset();
    gameSpeedPush(1.0f);
  }
};

// One time step: the speed pushed, the dt handed to appTimeStep, and the dt each of the two clocks
// must then report.
struct StepRow {
  const char* name;
  float speed;
  float dt;
  float system;
  float gameplay;
};

class TimeStepTable : public Clocks, public testing::WithParamInterface<StepRow> {};

// The system clock takes dt unchanged, even when negative. The gameplay clock first limits dt to
// 0..0.15 and then multiplies by the speed: a stall of 2.0 at speed 0.5 gives 0.15 * 0.5 = 0.075,
// whereas scaling first would give 1.0 and end at 0.15.
TEST_P(TimeStepTable, ClocksStepAsDocumented) {
  const StepRow& row = GetParam();
  gameSpeedPush(row.speed);
  appTimeStep(row.dt);
  EXPECT_EQ(systemClock.dt, row.system);
  EXPECT_FLOAT_EQ(gameplayClock.dt, row.gameplay);
  EXPECT_EQ(systemClock.total, static_cast<double>(row.system));
  // Compared with the clock's own dt, not the row's value, because the scaled float may differ
  // from the literal in its last bits while the total must match the step exactly.
  EXPECT_EQ(gameplayClock.total, static_cast<double>(gameplayClock.dt));
}

// The name generator's result becomes part of the test name, so names must be unique and use
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, TimeStepTable,
    testing::Values(StepRow{"negative", 1.0f, -0.01f, -0.01f, 0.0f}, StepRow{"stall", 1.0f, 2.0f, 2.0f, 0.15f},
                    StepRow{"stall_half_speed", 0.5f, 2.0f, 2.0f, 0.075f},
                    StepRow{"frame", 1.0f, 1.0f / 60, 1.0f / 60, 1.0f / 60},
                    StepRow{"frame_double_speed", 2.0f, 1.0f / 60, 1.0f / 60, 2.0f / 60},
                    StepRow{"at_clamp", 1.0f, 0.15f, 0.15f, 0.15f}, StepRow{"zero", 1.0f, 0.0f, 0.0f, 0.0f},
                    StepRow{"paused", 0.0f, 0.1f, 0.1f, 0.0f}),
    [](const testing::TestParamInfo<StepRow>& i) { return std::string(i.param.name); });

// Without a floor the first timer would reach 0.1 - 0.15 = -0.05. The second step checks that an
// ended timer stays at 0, while the system timer goes 5, 3, 1 in values a float holds exactly.
TEST_F(Clocks, TimersEndAtExactlyZeroAndFollowTheirClock) {
  CountdownTimer* gameTimer = timerTake();
  CountdownTimer* systemTimer = timerTake();
  ASSERT_TRUE(gameTimer && systemTimer);
  gameTimer->remaining = 0.1f;
  systemTimer->clock = CLOCK_SYSTEM;
  systemTimer->remaining = 5.0f;
  appTimeStep(2.0f); // gameplay step 0.15
  EXPECT_EQ(gameTimer->remaining, 0.0f) << "never below 0";
  EXPECT_EQ(systemTimer->remaining, 3.0f) << "the system clock reports the stall in full";
  appTimeStep(2.0f);
  EXPECT_EQ(gameTimer->remaining, 0.0f);
  EXPECT_EQ(systemTimer->remaining, 1.0f);
}

TEST_F(Clocks, StopwatchesCountOnlyWhileRunning) {
  Stopwatch* stopped = stopwatchTake();
  Stopwatch* running = stopwatchTake();
  Stopwatch* onSystem = stopwatchTake();
  ASSERT_TRUE(stopped && running && onSystem);
  stopped->elapsed = 4.0f;
  running->running = 1;
  onSystem->running = 1;
  onSystem->clock = CLOCK_SYSTEM;
  gameSpeedPush(0.5f);
  appTimeStep(0.1f);
  appTimeStep(0.1f);
  EXPECT_EQ(stopped->elapsed, 4.0f);
  EXPECT_FLOAT_EQ(running->elapsed, 0.1f);
  EXPECT_FLOAT_EQ(onSystem->elapsed, 0.2f);
}

// Exact equality holds because the expected sum adds the same float, widened to double, in the
// same order as the clocks do. At speed 1 and a step below 0.15 both clocks take identical steps.
TEST_F(Clocks, TotalsAddUpInDouble) {
  constexpr int kFrames = 100000;
  double expected = 0.0;
  float single = 0.0f;
  for (int i = 0; i < kFrames; ++i) {
    appTimeStep(1.0f / 60);
    expected += static_cast<double>(1.0f / 60);
    single += 1.0f / 60;
  }
  EXPECT_EQ(systemClock.total, expected);
  EXPECT_EQ(gameplayClock.total, expected);
  // A single-precision sum is far off after this many frames: the test sees the difference.
  EXPECT_GT(std::fabs(static_cast<double>(single) - expected), 1e-3);
}

TEST_F(Clocks, ClockNumbersNameTheChannels) {
  EXPECT_EQ(clockChannel(CLOCK_SYSTEM), &systemClock);
  EXPECT_EQ(clockChannel(CLOCK_GAMEPLAY), &gameplayClock);
  // Numbers outside the two channels must give null, so a caller has to check the result before
  // using it.
  EXPECT_EQ(clockChannel(2), nullptr);
  EXPECT_EQ(clockChannel(-1), nullptr);
}

// Runs without the Clocks fixture, whose set-up would already have put 1.0 on the stack, so the
// truly empty state can be seen first.
TEST(GameSpeed, EmptyReadsOneFullRefusesAndTheLastEntryStays) {
  gameSpeedReset();
  EXPECT_EQ(gameSpeedTop(), 1.0f);
  EXPECT_EQ(gameSpeedPop(), 0);
  // The entries are 0.5, 1.5, 2.5 and so on, all different, so the top shows which entry is in
  // force. The first one, 0.5, is the one that must survive the pops.
  for (int i = 0; i < GAME_SPEED_STACK_DEPTH; ++i) ASSERT_EQ(gameSpeedPush(0.5f + i), 1) << i;
  EXPECT_EQ(gameSpeedPush(9.0f), 0);
  EXPECT_EQ(gameSpeedTop(), 0.5f + GAME_SPEED_STACK_DEPTH - 1) << "a refused push changes nothing";
  for (int i = 1; i < GAME_SPEED_STACK_DEPTH; ++i) ASSERT_EQ(gameSpeedPop(), 1) << i;
  EXPECT_EQ(gameSpeedPop(), 0) << "the start-up speed is never removed";
  EXPECT_EQ(gameSpeedTop(), 0.5f);
  EXPECT_EQ(gameSpeedStack.count, 1);
}

// [SECTION] Frame time

uint64_t g_counter = 0;
// Stands in for the performance counter, so time moves by exactly what a test adds to g_counter.
uint64_t fakeCounter() { return g_counter; }

class FrameTime : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(memStartUp(32u << 20, 1u << 20), 1);
    ASSERT_EQ(settingsInit(), 1);
    previous_ = platformSetPerformanceCounterHook(fakeCounter);
    g_counter = 5'000'000'000ull; // the counter does not start at 0
    // Must follow the hook and the counter value, so that a start reading comes from the fake
    // counter and not from the real one.
    appFrameTimeStart();
  }
  void TearDown() override {
    platformSetPerformanceCounterHook(previous_);
    settingsShutdown();
    memShutDown();
  }
  // The text is held in a member so that the pointer passed to settingsSetText stays valid after
  // this helper returns. The text must be set before settingsParse runs.
  void settings(const std::string& text) {
    text_ = text;
    settingsInit();
    settingsSetText(text_.data(), text_.size());
    settingsParse();
  }
  // Frame times for counter advances (nanoseconds) before each frame.
  std::vector<float> frames(const std::vector<uint64_t>& advances) {
    std::vector<float> dts;
    for (uint64_t a : advances) {
      // The counter moves before the measurement, so result i belongs to advance i.
      g_counter += a;
      dts.push_back(appMeasureFrameTime());
    }
    return dts;
  }
  PlatformCounterHook previous_ = nullptr;
  std::string text_;
};

// The first advance, about 123 ms, is ignored in favour of 0.016. After that 20,000,000 ticks at
// 1e9 per second give 0.020, and an unmoved counter gives 0.
TEST_F(FrameTime, FirstFrameIsSixteenMillisecondsThenTheCounterCounts) {
  ASSERT_EQ(platformPerformanceFrequency(), 1'000'000'000u);
  const std::vector<float> dts = frames({123'456'789, 20'000'000, 33'000'000, 0});
  EXPECT_EQ(dts[0], 0.016f) << "whatever the counter says";
  EXPECT_FLOAT_EQ(dts[1], 0.020f);
  EXPECT_FLOAT_EQ(dts[2], 0.033f);
  EXPECT_EQ(dts[3], 0.0f);
}

// When fixed is false, value is not looked at and the measured times are expected.
struct FixedRow {
  const char* ini;
  bool fixed;
  float value;
};

class FixedFrameTime : public FrameTime, public testing::WithParamInterface<FixedRow> {};

TEST_P(FixedFrameTime, ReplacesEveryFrameOnlyWhenUsable) {
  const FixedRow& row = GetParam();
  settings(row.ini);
  const std::vector<float> dts = frames({1'000'000, 20'000'000, 40'000'000});
  // A usable value replaces the first frame's 0.016 as well, so all three results must equal it
  // exactly.
  if (row.fixed) {
    for (float dt : dts) EXPECT_EQ(dt, row.value) << row.ini;
  } else {
    EXPECT_EQ(dts[0], 0.016f) << row.ini;
    EXPECT_FLOAT_EQ(dts[1], 0.020f) << row.ini;
    EXPECT_FLOAT_EQ(dts[2], 0.040f) << row.ini;
  }
}

// Usable means a number above zero. Zero, negatives, text that is no number and a missing key all
// fall back to the counter.
INSTANTIATE_TEST_SUITE_P(Values, FixedFrameTime,
                         testing::Values(FixedRow{"FIXED_DT 0.02\n", true, 0.02f},
                                         // An integer is a number of seconds, not float bits.
                                         FixedRow{"FIXED_DT 1\n", true, 1.0f}, FixedRow{"FIXED_DT -1\n", false, 0},
                                         FixedRow{"FIXED_DT abc\n", false, 0}, FixedRow{"FIXED_DT 0\n", false, 0},
                                         FixedRow{"FIXED_DT -0.5\n", false, 0}, FixedRow{"OTHER 0.02\n", false, 0}));

// [SECTION] Frame tick

class FrameTick : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(memStartUp(32u << 20, 1u << 20), 1);
    ASSERT_EQ(threadsInit(), 1);
    ASSERT_EQ(fileLockCreate(), 1);
    ASSERT_EQ(settingsInit(), 1);
    timerPoolInit();
    stopwatchPoolInit();
    appClocksReset();
    gameSpeedReset();
    gameSpeedPush(1.0f);
    // The flag is global, and a value left at 1 would make the first tick report the end.
    appQuitRequested = 0;
  }
  void TearDown() override {
    // The stand-in game mode brought graphics up on its first tick; its objects live in
    // the heaps that go below.
    graphicsReleaseAll();
    loadQueueShutdown();
    settingsShutdown();
    fileLockRelease();
    threadsShutdown();
    // The heaps go last, after the services set up on top of them have been shut down.
    memShutDown();
    appQuitRequested = 0;
  }
};

// A tick returns 1 to go on and 0 to stop. The 0.25 step shows both clocks at work: the system
// clock keeps it, the gameplay clock limits it to 0.15.
TEST_F(FrameTick, GoesOnUntilQuitIsRequestedAndStepsTheClocks) {
  EXPECT_EQ(appFrameTick(0.25f), 1);
  EXPECT_EQ(systemClock.dt, 0.25f) << "the mode's tick runs the time step";
  EXPECT_EQ(gameplayClock.dt, 0.15f);
  appQuitRequested = 1;
  EXPECT_EQ(appFrameTick(0.01f), 0);
  EXPECT_EQ(systemClock.dt, 0.01f) << "the frame that sees the quit still runs whole";
}

void quickTask(ThreadState*, void*) {}

// Nobody joins a detached thread, so the frame tick has to clear it from the finished list. The
// wait for the finished flag comes first, since a thread still running would not yet be due for
// reaping.
TEST_F(FrameTick, ReapsFinishedDetachedThreads) {
  ThreadHandle handle{nullptr, quickTask, nullptr};
  ASSERT_EQ(threadStart(&handle), 1);
  ASSERT_EQ(threadDetach(&handle), 1);
  while (!handle.state->finished.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  appFrameTick(0.016f);
  // The finished list is shared between threads, so its count is read with the thread lock held.
  ClLockScope hold(threadLock());
  EXPECT_EQ(threadFinishedList()->count, 0);
}

// Counts callback calls; its address travels through the request as the user pointer, so it must
// outlive the request.
struct LoadSeen {
  int32_t done = 0;
  int32_t failed = 0;
};

TEST_F(FrameTick, AdvancesTheLoadQueueAndRunsReadCompletions) {
  const std::string folder = testsupport::makeScratchDir("frame-load");
  const std::string path = folder + "/blob.bin";
  ASSERT_TRUE(testsupport::writeFileBytes(path, std::vector<uint8_t>(3000, 7)));
  platformIoSetExecutor(PLATFORM_IO_INLINE);
  LoadSeen seen;
  LoadRequest* request = loadQueueAdd(
      path.c_str(), HEAP_SYSTEM_SLOW, 1, [](LoadRequest*, void* user) { ++static_cast<LoadSeen*>(user)->done; },
      [](LoadRequest*, void* user, int32_t, int32_t) { ++static_cast<LoadSeen*>(user)->failed; }, &seen);
  ASSERT_NE(request, nullptr);
  // The tick steps the queue once and sleeps alertably once: the read's completion only
  // runs in such a sleep, so a tick without it would never finish the request.
  int32_t ticks = 0;
  // The limit of 20 ticks turns a request that never completes into a failed expectation instead
  // of an endless loop.
  while (!seen.done && !seen.failed && ticks < 20) {
    appFrameTick(0.016f);
    ++ticks;
  }
  // The executor choice is global, so the threaded one is put back for the tests that follow.
  platformIoSetExecutor(PLATFORM_IO_THREAD);
  EXPECT_EQ(seen.done, 1);
  EXPECT_EQ(seen.failed, 0);
  EXPECT_GT(ticks, 1) << "one state per frame";
  EXPECT_EQ(request->size, 3000u);
  // Frees the request, which is why its size is checked before this call.
  loadRequestWaitAndFree(request);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

} // namespace
