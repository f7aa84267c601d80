/*
 * Reads the monotonic clock in milliseconds and nanoseconds, sleeps until an absolute time on it,
 * and reads the calling thread's CPU time. An installed hook replaces only
 * platformPerformanceCounter; the other readings and the sleep stay on the system clocks.
 */
#include "platform/clock.h"

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

constexpr uint64_t kNanosecondsPerSecond = 1000000000u;

std::atomic<PlatformCounterHook> g_counterHook{nullptr};

} // namespace

uint64_t platformMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

uint64_t platformPerformanceCounterReal() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * kNanosecondsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t platformPerformanceCounter() {
  if (PlatformCounterHook hook = g_counterHook.load(std::memory_order_acquire)) return hook();
  return platformPerformanceCounterReal();
}

uint64_t platformPerformanceFrequency() { return kNanosecondsPerSecond; }

// Returns the previous hook so a caller can put it back; null returns the counter to the real
// clock.
PlatformCounterHook platformSetPerformanceCounterHook(PlatformCounterHook hook) {
  return g_counterHook.exchange(hook, std::memory_order_acq_rel);
}

void platformSleepUntilCounter(uint64_t counter) {
  // The counter is CLOCK_MONOTONIC in nanoseconds, so it is the absolute wake-up time.
  timespec until{};
  until.tv_sec = static_cast<time_t>(counter / kNanosecondsPerSecond);
  until.tv_nsec = static_cast<long>(counter % kNanosecondsPerSecond);
  // Because the deadline is absolute, retrying after a signal does not lengthen the sleep, and a
  // time already past returns at once.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void platformYield() { sched_yield(); }

uint64_t platformThreadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<uint64_t>(now.tv_sec) * kNanosecondsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}
