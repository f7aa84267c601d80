// The headless quit signals and the high-resolution counter with its test hook.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/quit_signal.h"

namespace {

// The two signals are tried in turn with a clear before each, because the request is sticky and
// the first one would otherwise answer for the second.
TEST(QuitSignals, EachOneRequestsAQuitAndTheProcessLives) {
  ASSERT_EQ(platformQuitSignalsInstall(), 1);
  for (int sig : {SIGTERM, SIGINT}) {
    platformQuitSignalClear();
    EXPECT_EQ(platformQuitSignalled(), 0);
    // raise returns only after the handler has run in this thread, so the flag can be read at once
    // with no wait.
    ASSERT_EQ(raise(sig), 0);
    EXPECT_EQ(platformQuitSignalled(), 1) << sig;
    EXPECT_EQ(platformQuitSignalled(), 1) << "the request stays until cleared";
  }
  platformQuitSignalClear();
  // Back to the default action, so that a later SIGTERM or Ctrl-C ends the test process again.
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
}

uint64_t g_fed = 0;
uint64_t fed() { return g_fed; }

TEST(PerformanceCounter, CountsNanosecondsAndTheHookReplacesOnlyTheHookedReading) {
  EXPECT_EQ(platformPerformanceFrequency(), 1'000'000'000u);
  const uint64_t a = platformPerformanceCounter();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const uint64_t b = platformPerformanceCounter();
  EXPECT_GE(b - a, 5'000'000u) << "ticks are nanoseconds";
  EXPECT_LT(b - a, 5'000'000'000u);

  g_fed = 42;
  const PlatformCounterHook previous = platformSetPerformanceCounterHook(fed);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(platformPerformanceCounter(), 42u);
  g_fed = 7; // a test may feed any sequence, backwards too
  EXPECT_EQ(platformPerformanceCounter(), 7u);
  EXPECT_GE(platformPerformanceCounterReal(), b) << "real time goes on under the hook";
  // Setting a hook returns the one it replaces; putting back the null pointer returns the counter
  // to real time.
  EXPECT_EQ(platformSetPerformanceCounterHook(previous), fed);
  EXPECT_GE(platformPerformanceCounter(), b);
}

} // namespace
