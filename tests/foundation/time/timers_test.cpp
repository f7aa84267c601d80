// Timers and stopwatches on both clocks.
#include <gtest/gtest.h>

#include <ostream>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/time/timers.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/assert_counter.h"

namespace {

// [SECTION] Timers

struct TimerCase {
  const char* name;
  int32_t clock;
  float remaining;
  float frame; // seconds
  float scale;
  // What is left after one step: remaining minus the step, held between 0 and FLT_MAX.
  float expected;
};
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class TimerStep : public testing::TestWithParam<TimerCase> {};

TEST_P(TimerStep, LosesItsClocksStep) {
  const TimerCase& c = GetParam();
  // The pool outlives a single test, so each row starts it afresh; timers left by other rows
  // cannot use it up.
  timerPoolInit();
  CountdownTimer* t = timerTake();
  ASSERT_NE(t, nullptr);
  t->clock = c.clock;
  t->remaining = c.remaining;
  t->duration = c.remaining;
  timersAdvance(c.frame, c.scale);
  EXPECT_FLOAT_EQ(t->remaining, c.expected);
  EXPECT_GE(t->remaining, 0.0f);
  EXPECT_FLOAT_EQ(t->duration, c.remaining) << "duration is not touched";
}

// On the game clock a frame is first limited to 0 to 0.15 s and then scaled: 0.5 s becomes 0.15,
// leaving 0.85, and 0.1 s at scale 2 takes 0.2. The real clock uses the frame as it is. In
// "CappedAtFloatMax" subtracting -FLT_MAX would give infinity, so the result is held at FLT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Table, TimerStep,
    testing::Values(TimerCase{"GameClampsTo015", TIMER_CLOCK_GAME, 1.0f, 0.5f, 1.0f, 0.85f},
                    TimerCase{"RealTakesWholeFrame", TIMER_CLOCK_REAL, 1.0f, 0.5f, 1.0f, 0.5f},
                    TimerCase{"RealIgnoresScale", TIMER_CLOCK_REAL, 1.0f, 0.25f, 3.0f, 0.75f},
                    TimerCase{"GameScaled", TIMER_CLOCK_GAME, 1.0f, 0.1f, 2.0f, 0.8f},
                    TimerCase{"GameNegativeFrameIsZero", TIMER_CLOCK_GAME, 1.0f, -0.5f, 1.0f, 1.0f},
                    TimerCase{"EndsAtExactlyZero", TIMER_CLOCK_GAME, 0.1f, 0.5f, 1.0f, 0.0f},
                    TimerCase{"RealEndsAtZero", TIMER_CLOCK_REAL, 0.1f, 30.0f, 1.0f, 0.0f},
                    TimerCase{"ZeroIsNotTouched", TIMER_CLOCK_GAME, 0.0f, 0.1f, -1.0f, 0.0f},
                    TimerCase{"NegativeScaleAddsTime", TIMER_CLOCK_GAME, 1.0f, 0.1f, -1.0f, 1.1f},
                    TimerCase{"CappedAtFloatMax", TIMER_CLOCK_REAL, FLT_MAX, -FLT_MAX, 1.0f, FLT_MAX}),
    [](const testing::TestParamInfo<TimerCase>& row) { return std::string(row.param.name); });

TEST(Timers, StopwatchesCountOnlyWhileRunning) {
  stopwatchPoolInit();
  Stopwatch* game = stopwatchTake();
  Stopwatch* real = stopwatchTake();
  Stopwatch* idle = stopwatchTake();
  ASSERT_TRUE(game && real && idle);
  EXPECT_EQ(game->clock, TIMER_CLOCK_GAME);
  EXPECT_EQ(game->running, 0);
  game->running = 1;
  real->running = 1;
  real->clock = TIMER_CLOCK_REAL;
  timersAdvance(0.5f, 0.5f);
  timersAdvance(0.1f, 0.5f);
  // The limit applies to each frame before the scale: 0.15 * 0.5 + 0.1 * 0.5 = 0.125. The real
  // stopwatch adds 0.5 + 0.1, unscaled.
  EXPECT_FLOAT_EQ(game->elapsed, 0.15f * 0.5f + 0.1f * 0.5f);
  EXPECT_FLOAT_EQ(real->elapsed, 0.6f);
  EXPECT_EQ(idle->elapsed, 0.0f);
}

TEST(Timers, PoolsAreHardLimitsAndReleasedRecordsComeBackFresh) {
  timerPoolInit();
  std::vector<CountdownTimer*> taken;
  for (int i = 0; i < TIMER_POOL_SIZE; ++i) taken.push_back(timerTake());
  EXPECT_EQ(timerTake(), nullptr);
  // Marks the record with values a fresh timer would not have, so the checks after the next take
  // can tell a reset from leftovers.
  taken[10]->remaining = 5.0f;
  taken[10]->clock = TIMER_CLOCK_REAL;
  EXPECT_EQ(timerRelease(taken[10]), 1);
  {
    // Releasing twice trips an assertion, so the counter has to be in place before the call.
    testsupport::ScopedAssertCounter asserts;
    EXPECT_EQ(timerRelease(taken[10]), 0) << "a second release changes nothing";
    EXPECT_EQ(asserts.hitCount(), asserts.expected(1));
  }
  CountdownTimer* again = timerTake();
  // Every other record is still taken, so the pool can only hand out the one just released.
  EXPECT_EQ(again, taken[10]);
  EXPECT_EQ(again->remaining, 0.0f);
  EXPECT_EQ(again->clock, TIMER_CLOCK_GAME);

  stopwatchPoolInit();
  for (int i = 0; i < STOPWATCH_POOL_SIZE; ++i) ASSERT_NE(stopwatchTake(), nullptr);
  EXPECT_EQ(stopwatchTake(), nullptr);
}

TEST(Timers, ReleasedTimerIsNoLongerAdvanced) {
  timerPoolInit();
  CountdownTimer* t = timerTake();
  t->remaining = 1.0f;
  timerRelease(t);
  timersAdvance(0.1f, 1.0f);
  // The record still belongs to the pool's storage, so it can be read after release. Its value is
  // unchanged, so the reset seen in the test above comes with the next take.
  EXPECT_EQ(t->remaining, 1.0f);
}

} // namespace
