// The present cadence on a fake clock: sync intervals, the targets, the clamp after a
// stall and after a clock stepped back, and how the waits spend their time.
#include <gtest/gtest.h>

#include <vector>

#include "render/render_pacing.h"

namespace {

constexpr uint64_t kFrequency = 1000000000; // ticks per second, as the real counter
constexpr double kPeriod = kFrequency / 60.0;
constexpr uint64_t kYieldStep = 20000;      // each yield moves the fake clock 20 us
constexpr uint64_t kWork = 2000000;         // 2 ms of frame work between presents

struct Call {
  enum Kind { Sleep, Yield } kind;
  uint64_t at;     // the clock when called
  uint64_t until;  // Sleep: the wake-up asked for
};

uint64_t g_now = 0;
uint64_t g_sleepShortBy = 0; // the first sleep of a frame wakes this early
std::vector<Call> g_calls;

const RenderPaceOps kFake = {
    [] { return g_now; }, kFrequency,
    [](uint64_t until) {
      g_calls.push_back({Call::Sleep, g_now, until});
      const uint64_t wake = until > g_sleepShortBy ? until - g_sleepShortBy : until;
      g_sleepShortBy = 0;
      if (wake > g_now) g_now = wake;
    },
    [] {
      g_calls.push_back({Call::Yield, g_now, 0});
      g_now += kYieldStep;
    },
    [] { return uint64_t{0}; }};

class Pacing : public testing::Test {
protected:
  void SetUp() override {
    g_now = 50 * kFrequency;
    g_sleepShortBy = 0;
    g_calls.clear();
  }
  // One frame: work, then the present's begin and end. Returns the interval.
  uint32_t frame(uint64_t work = kWork) {
    g_now += work;
    g_calls.clear();
    const uint32_t interval = renderPaceBegin(&pacer, kFake, &began);
    renderPaceEnd(&pacer, kFake, true);
    return interval;
  }
  // Past the first frames, which find the initial target of 0 far behind.
  void settle() {
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_EQ(frame(), 1u);
  }
  RenderPacer pacer;
  double began = 0;
};

TEST_F(Pacing, OnTimeFramesUseIntervalOneAndEndAPeriodApart) {
  settle();
  double lastTarget = pacer.target;
  uint64_t lastWake = g_now;
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(frame(), 1u) << i;
    EXPECT_NEAR(pacer.target - lastTarget, kPeriod, 1e-3) << "targets 1/60 s apart";
    const double woke = static_cast<double>(g_now);
    EXPECT_GE(woke, lastTarget) << "the wait reached its target";
    EXPECT_LT(woke, lastTarget + kYieldStep + 1) << "and stopped there";
    EXPECT_NEAR(static_cast<double>(g_now - lastWake), kPeriod, kYieldStep + 1.0);
    lastTarget = pacer.target;
    lastWake = g_now;
  }
}

TEST_F(Pacing, FiveLatePeriodsRaiseTheTargetAndAllowOneMoreUnwaitedFrame) {
  settle();
  g_now += static_cast<uint64_t>(5 * kPeriod);
  g_calls.clear();
  EXPECT_EQ(renderPaceBegin(&pacer, kFake, &began), 0u) << "a late frame presents without waiting for the blank";
  EXPECT_DOUBLE_EQ(pacer.target, began - kPeriod) << "the target is raised to the counter minus one period";
  renderPaceEnd(&pacer, kFake, true);
  EXPECT_TRUE(g_calls.empty()) << "nothing to wait for";
  // At most one further frame goes without waiting...
  EXPECT_EQ(frame(), 0u);
  EXPECT_TRUE(g_calls.empty());
  // ...then waiting resumes.
  EXPECT_EQ(frame(), 1u);
  EXPECT_FALSE(g_calls.empty());
  EXPECT_EQ(frame(), 1u);
}

TEST_F(Pacing, AClockSteppedBackWaitsAtMostOnePeriod) {
  settle();
  g_now -= static_cast<uint64_t>(10 * kPeriod);
  const uint64_t before = g_now;
  EXPECT_EQ(renderPaceBegin(&pacer, kFake, &began), 1u);
  EXPECT_DOUBLE_EQ(pacer.target, began + kPeriod);
  renderPaceEnd(&pacer, kFake, true);
  EXPECT_LE(static_cast<double>(g_now - before), kPeriod + kYieldStep);
}

TEST_F(Pacing, WaitsSleepAndYieldOnlyInTheLastMillisecond) {
  settle();
  for (uint64_t shortBy : {uint64_t{0}, uint64_t{3000000}}) {
    for (int i = 0; i < 10; ++i) {
      g_sleepShortBy = shortBy; // a sleeper that wakes 3 ms early is simply asked again
      const double target = pacer.target;
      ASSERT_EQ(frame(), 1u);
      int sleeps = 0;
      for (const Call& c : g_calls) {
        if (c.kind == Call::Sleep) {
          ++sleeps;
          EXPECT_NEAR(static_cast<double>(c.until), target - RENDER_PACE_YIELD_WINDOW_NS, 1.0)
              << "sleeps end 1 ms before the target";
        } else {
          EXPECT_LE(target - static_cast<double>(c.at), static_cast<double>(RENDER_PACE_YIELD_WINDOW_NS))
              << "a yield more than 1 ms before the target is a spin";
        }
      }
      EXPECT_EQ(sleeps, shortBy ? 2 : 1);
      EXPECT_LE(g_calls.size(), 1 + 2 * RENDER_PACE_YIELD_WINDOW_NS / kYieldStep + 2);
    }
  }
}

TEST_F(Pacing, UnpacedPresentsNeverWaitButKeepTheTargets) {
  settle();
  for (int i = 0; i < 5; ++i) {
    g_now += kWork;
    g_calls.clear();
    const double target = pacer.target;
    renderPaceBegin(&pacer, kFake, &began);
    renderPaceEnd(&pacer, kFake, false);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_GT(pacer.target, target);
  }
}

} // namespace
