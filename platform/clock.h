// Monotonic clocks.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary fixed point (boot); never goes backwards and is not
// affected by changes of the wall clock.
uint64_t platformMilliseconds();

// The high-resolution counter that frame times are measured with: ticks of
// platformPerformanceFrequency() per second since an arbitrary fixed point, monotonic.
// While a test hook is installed it returns the hook's value instead.
uint64_t platformPerformanceCounter();
// Ticks per second of platformPerformanceCounter (constant for the process).
uint64_t platformPerformanceFrequency();
// Installs hook (null restores the real counter) and returns the previous one. Tests
// feed frame times through it; nothing else may install one.
using PlatformCounterHook = uint64_t (*)();
PlatformCounterHook platformSetPerformanceCounterHook(PlatformCounterHook hook);
// The real counter, never hooked: for waits that must follow real time (pacing).
uint64_t platformPerformanceCounterReal();

// Sleeps (no spinning) until platformPerformanceCounterReal reaches `counter`, or returns
// at once when it has. A signal that interrupts the sleep resumes it.
void platformSleepUntilCounter(uint64_t counter);
// Gives the rest of the calling thread's time slice away (sched_yield).
void platformYield();
// CPU time the calling thread has used, in nanoseconds (CLOCK_THREAD_CPUTIME_ID).
uint64_t platformThreadCpuNanoseconds();
